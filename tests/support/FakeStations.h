#pragma once

// Small stand-ins for the embedding and receiving stations, as the image popups reach them.

#include "view/case_images/bloc/EmbeddingStationInterface.h"
#include "view/image_popup/bloc/ReceivingStationInterface.h"

#include <QList>
#include <functional>

namespace test {

class FakeEmbeddingStation final : public EmbeddingStationInterface {
public:
    std::optional<EmbeddingCaseInformation> information;
    std::optional<CassetteDetailsModel> cassette;

    std::optional<EmbeddingCaseInformation> caseInformation() const override { return information; }
    std::optional<CassetteDetailsModel> currentCassette() const override { return cassette; }
};

// One package open with its facilities; the selected facility is the one at `selectedIndex`.
class FakeReceivingStation final : public ReceivingStationInterface {
    Q_OBJECT
public:
    bool loaded = false;
    std::optional<ReceivingHomeContext> homeContext;
    PackageDetailsModel package;
    int selectedIndex = -1;
    qint64 idGivenOnSave = 0; // the id a never-stored package gets (0: its save fails)
    bool failSave = false;
    QList<SaveReceivingRequest> saves;
    // (attachment name or "", position or -1) in the order told
    QList<QPair<QString, int>> changes;
    QList<std::optional<qint64>> changedFacilities; // the facility each change named
    // What the back end holds for a facility, as the real station reads it again; unset: unreadable.
    std::function<QList<ReceivingAttachment>(qint64 facilityAccountId)> stored;

    void open(PackageDetailsModel model, int selected);
    std::optional<PackageLocationDetails> selected() const;

    std::optional<ReceivingOpenPackage> openPackage() const override;
    std::optional<ReceivingHomeContext> home() const override { return homeContext; }
    QCoro::Task<qint64> saveReceiving(SaveReceivingRequest request) override;
    // Holds until the next open().
    BoundReply bindOpenPackage() const override
    {
        return BoundReply(const_cast<FakeReceivingStation*>(this), m_opens);
    }
    void addOrRemoveAttachments(std::optional<ReceivingAttachment> attachment, std::optional<int> position,
                                std::optional<qint64> facilityAccountId) override;
    QCoro::Task<std::optional<QList<ReceivingAttachment>>>
    storedAttachments(qint64 facilityAccountId) override
    {
        if (!stored)
            co_return std::nullopt;
        co_return stored(facilityAccountId);
    }

private:
    LoadGeneration m_opens;
};

} // namespace test
