#include "view/case_tags/bloc/CasetagsBloc.h"

#include "data/SessionManager.h"
#include "data/repository/CasetagsRepo.h"
#include "utils/Utils.h"
#include "view/case_tags/bloc/CaseTagsRules.h"

#include <QPointer>

CasetagsBloc::CasetagsBloc(CasetagsRepo& repo, QObject* parent)
    : Bloc(CasetagsInitial{}, parent), m_repo(repo)
{
}

void CasetagsBloc::on(EmitCasetagsEvent event)
{
    // After an unconfirmed save the edits stay on the case read anew: the next save sends only
    // the changes its stored tags lack.
    QList<CaseTagModel> edits;
    const auto* loaded = std::get_if<CaseTagsLoaded>(&state());
    if (m_unconfirmedCase == event.caseId && loaded && loaded->caseId == event.caseId)
        edits = loaded->newCaseTags;
    m_unconfirmedCase.reset();
    emitState(CaseTagsLoaded{event.caseId, std::move(event.caseTags), std::move(edits), false,
                             std::move(event.organizationTags)});
}

QCoro::Task<> CasetagsBloc::on(ToggleCaseTags event)
{
    if (!std::holds_alternative<CaseTagsLoaded>(state()))
        co_return;
    if (!event.value) {
        CaseTagsLoaded next = std::get<CaseTagsLoaded>(state());
        next.newCaseTags.clear();
        emitState(next);
        co_return;
    }
    const QPointer<CasetagsBloc> self(this);
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!self)
        co_return;
    const auto* loaded = std::get_if<CaseTagsLoaded>(&state());
    if (!loaded || loaded->caseId != event.caseId)
        co_return; // another case was loaded meanwhile
    CaseTagsLoaded next = *loaded;
    next.newCaseTags =
        CaseTagsRules::toggled(loaded->newCaseTags.isEmpty() ? loaded->caseTags : loaded->newCaseTags,
                               *event.value, event.isActiveNow, event.caseId, user ? user->userId : -1);
    emitState(next);
}

QCoro::Task<> CasetagsBloc::on(SaveCaseTagsCommonEvent event)
{
    const auto* loaded = std::get_if<CaseTagsLoaded>(&state());
    if (!loaded) {
        if (event.onDone)
            event.onDone(false);
        co_return;
    }
    const qint64 caseId = loaded->caseId;
    if (m_unconfirmedCase == caseId) {
        Utils::showSnackBar(Written::kNotConfirmed);
        if (event.onDone)
            event.onDone(false);
        co_return;
    }
    const QList<CaseTagModel> changes = CaseTagsRules::changes(loaded->caseTags, loaded->newCaseTags);
    Utils::showCommonLoadingIndicator();
    CaseTagsLoaded saving = *loaded;
    saving.isCaseTagLoading = true;
    emitState(saving);

    bool ok = true;
    WriteResult<QList<CaseTagModel>> written;
    if (!changes.isEmpty()) {
        const QPointer<CasetagsBloc> self(this);
        written = co_await m_repo.saveCaseTags(changes);
        if (!self)
            co_return;
        ok = written.value.has_value();
        if (written.unknown)
            m_unconfirmedCase = caseId;
    }
    const std::optional<QList<CaseTagModel>>& saved = written.value;
    // The reply belongs to its case: once another case is loaded it changes nothing.
    if (const auto* now = std::get_if<CaseTagsLoaded>(&state()); now && now->caseId == caseId) {
        CaseTagsLoaded next = *now;
        next.isCaseTagLoading = false;
        if (saved) {
            next.caseTags = *saved;
            next.newCaseTags.clear();
        } else if (ok) {
            next.newCaseTags.clear(); // the stored tags already hold every edit
        }
        emitState(next);
        Utils::closeCommonLoadingIndicator();
        if (!ok)
            Utils::showSnackBar(written.unknown ? Written::kNotConfirmed : kSaveFailed);
    } else {
        Utils::closeCommonLoadingIndicator();
    }
    if (event.onDone)
        event.onDone(ok);
}

#include "moc_CasetagsBloc.cpp"
