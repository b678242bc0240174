#include "view/case_notes/bloc/CasenotesBloc.h"

#include "data/repository/CasenotesRepo.h"
#include "utils/Utils.h"

#include <QPointer>

CasenotesBloc::CasenotesBloc(CasenotesRepo& repo, QObject* parent)
    : Bloc(CasenotesInitial{}, parent), m_repo(repo)
{
}

void CasenotesBloc::on(EmitCaseNoteEvent event)
{
    emitState(CaseNotesLoaded{event.caseId, std::move(event.caseNotes), false});
}

QCoro::Task<> CasenotesBloc::on(SaveCaseNoteCommonEvent event)
{
    const auto* loaded = std::get_if<CaseNotesLoaded>(&state());
    if (!loaded || loaded->caseId != event.caseId) {
        // The dialog offers the input only for the case loaded; anything else is not saved.
        if (event.onDone)
            event.onDone(false);
        co_return;
    }
    CaseNotesLoaded saving = *loaded;
    saving.isSaving = true;
    emitState(saving);

    const QPointer<CasenotesBloc> self(this);
    const std::optional<QList<CaseNoteModel>> saved =
        co_await m_repo.saveCaseNotes(event.caseId, event.notes);
    if (!self)
        co_return;
    // The reply belongs to its case: once another case is open it changes nothing on screen.
    if (const auto* now = std::get_if<CaseNotesLoaded>(&state()); now && now->caseId == event.caseId) {
        CaseNotesLoaded next = *now;
        next.isSaving = false;
        if (saved)
            next.caseNotes = *saved;
        emitState(next);
        if (!saved)
            Utils::showSnackBar(kSaveFailed);
    }
    if (event.onDone)
        event.onDone(saved.has_value());
}

#include "moc_CasenotesBloc.cpp"
