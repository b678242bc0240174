#pragma once

#include "data/models/UserModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

// One account the signed-in e-mail has: the application (tenant) and the user there.
struct AccountEntry {
    QString applicationId;
    UserModel user;
    bool operator==(const AccountEntry&) const = default;
};

// The login screen's way of letting the user pick one of several accounts; nothing when the
// screen went away before a choice was made.
using AccountChooser = std::function<QCoro::Task<std::optional<AccountEntry>>(QList<AccountEntry>)>;

struct OnLoginEvent {
    std::optional<QString> qrCode; // absent for a login-id sign-in
    QString loginId;
    AccountChooser context; // opens the account choice over the login screen
};

struct DeviceAndModuleSettingConfiguration {};

struct PreviousStateValidationCmtsEvent {
    QString labOrgId;
};

struct RedoEmbeddingCmtsEvent {
    QString labOrgId;
};

struct RecordAuditEvent {
    qint64 caseId = 0;
    QString reason;
    QString actionDetails;
    QString auditType = QStringLiteral("cases");
    QString caseStatus;
    qint64 materialId = 0;
    QString materialType;
    bool overridden = true;
    QString actionPerformed;
    QString previousState;
    bool operator==(const RecordAuditEvent&) const = default;
};

struct GetPrintingServicesEvent {};

using LoginEvent =
    std::variant<OnLoginEvent, DeviceAndModuleSettingConfiguration, PreviousStateValidationCmtsEvent,
                 RecordAuditEvent, GetPrintingServicesEvent, RedoEmbeddingCmtsEvent>;
