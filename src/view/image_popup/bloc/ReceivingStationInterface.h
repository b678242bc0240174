#pragma once

// What the receiving image popup and its state holder need of the receiving station: the open
// package with its selected ordering facility, the signed-in user and the receiving
// configuration, the package save, and the facility's attachment list kept in step. The receiving
// station implements it over its own state holders; until one is registered, nothing is open.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/PackageDetailsModel.h"
#include "data/models/ReceivingAttachment.h"
#include "data/models/UserModel.h"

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

    // Appends the attachment to the selected facility's list, or, without one, removes the entry
    // at the position when it lies within the list; marks the package edited.
    virtual void addOrRemoveAttachments(std::optional<ReceivingAttachment> attachment,
                                        std::optional<int> position) = 0;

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
    void addOrRemoveAttachments(std::optional<ReceivingAttachment>, std::optional<int>) override {}
};
