#pragma once

// What the receiving image popup and its state holder need of the receiving station: the open
// package with its selected ordering facility, the signed-in user and the receiving
// configuration, the package save, and the facility's attachment list kept in step. The receiving
// station implements it over its own state holders; until one is registered, nothing is open.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/PackageDetailsModel.h"
#include "data/models/ReceivingAttachment.h"
#include "data/models/UserModel.h"
#include "utils/ReplyBinding.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

// The package open on the receiving screen (its state holder is loaded).
struct ReceivingOpenPackage {
    PackageDetailsModel packageDetailsModel;
    std::optional<PackageLocationDetails> selectedPackage;
};

// The receiving home's loaded state.
struct ReceivingHomeContext {
    UserModel userModel;
    AccountCaseTypeConfig accountCaseTypeConfig;
};

// The package save the image popup asks for before an upload.
struct SaveReceivingRequest {
    PackageDetailsModel package;
    QString courier;
    bool receivingCompleted = false;
    bool receiptCheck = false;
    QString action = QStringLiteral("save");
    bool validateBeforeSaving = false;
};

class ReceivingStationInterface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Nothing while the receiving screen's state holder is not loaded.
    virtual std::optional<ReceivingOpenPackage> openPackage() const = 0;
    // Nothing while the receiving home's state holder is not loaded.
    virtual std::optional<ReceivingHomeContext> home() const = 0;

    // Stores the package: the stored package's id, or 0 when the save failed in any way. With
    // validation off it always completes.
    virtual QCoro::Task<qint64> saveReceiving(SaveReceivingRequest request) = 0;

    // Binds a reply to the package open now: it holds while that load of that package is open.
    virtual BoundReply bindOpenPackage() const = 0;

    // Appends the attachment to the facility's list (the selected facility's when none is named),
    // or, without one, removes the entry at the position when it lies within the list; marks the
    // package edited.
    virtual void addOrRemoveAttachments(std::optional<ReceivingAttachment> attachment,
                                        std::optional<int> position,
                                        std::optional<qint64> facilityAccountId = std::nullopt) = 0;

    // The attachments the back end holds now for the facility of the open package, read afresh;
    // nothing when that cannot be read (nor is there a station that could).
    virtual QCoro::Task<std::optional<QList<ReceivingAttachment>>> storedAttachments(qint64 facilityAccountId)
    {
        Q_UNUSED(facilityAccountId)
        co_return std::nullopt;
    }

signals:
    // The open package or the home's state changed.
    void stateChanged();
};

// No receiving station on this workstation (yet): nothing is open and no save succeeds.
class NoReceivingStation final : public ReceivingStationInterface {
    Q_OBJECT
public:
    using ReceivingStationInterface::ReceivingStationInterface;
    std::optional<ReceivingOpenPackage> openPackage() const override { return std::nullopt; }
    std::optional<ReceivingHomeContext> home() const override { return std::nullopt; }
    QCoro::Task<qint64> saveReceiving(SaveReceivingRequest) override { co_return 0; }
    BoundReply bindOpenPackage() const override { return BoundReply(nullptr, m_nothingOpen); }
    void addOrRemoveAttachments(std::optional<ReceivingAttachment>, std::optional<int>,
                                std::optional<qint64>) override
    {
    }

private:
    LoadGeneration m_nothingOpen;
};
