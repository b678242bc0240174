#pragma once

// The tags of the open case and the organisation's tag list, shared by every station: their
// counters read it, the tags dialog switches values through it.

#include "data/models/CaseTagModel.h"
#include "utils/Bloc.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <functional>
#include <optional>
#include <variant>

class CasetagsRepo;

// A station loaded a case: its tags and the organisation's tag groups.
struct EmitCasetagsEvent {
    qint64 caseId = 0;
    QList<CaseTagModel> caseTags;
    QJsonArray organizationTags;
};
// Switches one value of the tag list; without a value every edit is dropped.
struct ToggleCaseTags {
    std::optional<QJsonObject> value;
    bool isActiveNow = false;
    qint64 caseId = 0;
};
// `onDone` hears whether the save succeeded (nothing to send counts as success).
struct SaveCaseTagsCommonEvent {
    std::function<void(bool saved)> onDone;
};
using CasetagsEvent = std::variant<EmitCasetagsEvent, ToggleCaseTags, SaveCaseTagsCommonEvent>;

struct CasetagsInitial {
    bool operator==(const CasetagsInitial&) const = default;
};
struct CaseTagsLoaded {
    qint64 caseId = 0;
    QList<CaseTagModel> caseTags;    // as the back end holds them
    QList<CaseTagModel> newCaseTags; // the edited copy; empty while nothing was changed
    bool isCaseTagLoading = false;
    QJsonArray organizationTags;
    bool operator==(const CaseTagsLoaded&) const = default;
};
using CasetagsState = std::variant<CasetagsInitial, CaseTagsLoaded>;

class CasetagsBloc : public Bloc<CasetagsBloc, CasetagsState, CasetagsEvent> {
    Q_OBJECT
public:
    static inline const QString kSaveFailed = QStringLiteral("Failed to Save Data.");

    explicit CasetagsBloc(CasetagsRepo& repo, QObject* parent = nullptr);

    void on(EmitCasetagsEvent event);
    QCoro::Task<> on(ToggleCaseTags event);
    QCoro::Task<> on(SaveCaseTagsCommonEvent event);

    // Whether the case's last tag save went out without a reply: its edits may be stored.
    bool isUnconfirmed(qint64 caseId) const { return m_unconfirmedCase == caseId; }

private:
    CasetagsRepo& m_repo;
    // The case whose last tag save went unconfirmed: nothing is sent for it before it is loaded
    // again, and then only what its stored tags still lack.
    std::optional<qint64> m_unconfirmedCase;
};
