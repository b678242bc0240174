#pragma once

// The dialogs the embedding home's flows open that live with other screens: the re-embedding
// reason, the previous-state override reason and the cassette picker. The screen layer installs
// the real ones; tests install their own. Without any installed, every dialog counts as closed
// without a value.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/CassetteDetailsModel.h"
#include "data/models/ModuleName.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

struct OverrideReasonRequest {
    QString labOrgId;
    qint64 caseId = 0;
    QString caseStatus;
    qint64 materialId = 0;
    ModuleName station = ModuleName::embedding;
    QString displayName;
    QString jarText;
    bool recordsAudit = true;
    bool closesOnlyItself = false;
    bool operator==(const OverrideReasonRequest&) const = default;
};

struct CassettePickerRequest {
    QList<CassetteDetailsModel> cassettes;
    QString title;
    AccountCaseTypeConfig configuration;
    bool fromEmbeddingScreen = false;
    bool redoEmbedding = false;
    QString redoEmbeddingReason;
    bool operator==(const CassettePickerRequest&) const = default;
};

class EmbeddingDialogs {
public:
    virtual ~EmbeddingDialogs() = default;

    // "Re-embedding Reason": [true, reason] on Done; nothing when closed.
    virtual QCoro::Task<std::optional<std::pair<bool, QString>>> redoEmbeddingReason(QString labOrgId) = 0;
    // "Skip Previous State Validation": [true, reason] on Done; [false, ""] when closed.
    virtual QCoro::Task<std::pair<bool, QString>> overrideReason(OverrideReasonRequest request) = 0;
    // Opens the picker and returns at once.
    virtual void openCassettePicker(CassettePickerRequest request) = 0;

    // The installed dialogs; a set that answers "closed" when none is installed.
    static EmbeddingDialogs& current();
    static void setCurrent(EmbeddingDialogs* dialogs);
};
