#pragma once

// The receiving station as the images popup sees it: the open package and the home's state from
// the station's state holders, the package save and the attachment changes through them.

#include "view/image_popup/bloc/ReceivingStationInterface.h"

class ReceivingAreaBloc;
class ReceivingHomeBloc;

class ReceivingStation final : public ReceivingStationInterface {
    Q_OBJECT
public:
    ReceivingStation(ReceivingAreaBloc& area, ReceivingHomeBloc& home, QObject* parent = nullptr);

    std::optional<ReceivingOpenPackage> openPackage() const override;
    std::optional<ReceivingHomeContext> home() const override;
    QCoro::Task<qint64> saveReceiving(SaveReceivingRequest request) override;
    BoundReply bindOpenPackage() const override;
    void addOrRemoveAttachments(std::optional<ReceivingAttachment> attachment, std::optional<int> position,
                                std::optional<qint64> facilityAccountId) override;
    QCoro::Task<std::optional<QList<ReceivingAttachment>>>
    storedAttachments(qint64 facilityAccountId) override;

private:
    ReceivingAreaBloc& m_area;
    ReceivingHomeBloc& m_home;
};
