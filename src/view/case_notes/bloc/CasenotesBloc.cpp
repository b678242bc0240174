#include "view/case_notes/bloc/CasenotesBloc.h"

#include "data/repository/CasenotesRepo.h"
#include "utils/Utils.h"

#include <QPointer>
#include <algorithm>

namespace {

qsizetype copiesOfNote(const QList<CaseNoteModel>& notes, const QString& text)
{
    return std::count_if(notes.begin(), notes.end(), [&](const CaseNoteModel& n) { return n.notes == text; });
}

} // namespace

CasenotesBloc::CasenotesBloc(CasenotesRepo& repo, QObject* parent)
    : Bloc(CasenotesInitial{}, parent), m_repo(repo)
{
}

void CasenotesBloc::on(EmitCaseNoteEvent event)
{
    if (m_unconfirmed && m_unconfirmed->caseId == event.caseId) {
        m_unconfirmed->reread = true;
        m_unconfirmed->stored =
            copiesOfNote(event.caseNotes, m_unconfirmed->notes) > m_unconfirmed->copiesBefore;
    }
    emitState(CaseNotesLoaded{event.caseId, std::move(event.caseNotes), false});
}

QCoro::Task<> CasenotesBloc::on(SaveCaseNoteCommonEvent event)
{
    const auto* loaded = std::get_if<CaseNotesLoaded>(&state());
    if (!loaded || loaded->caseId != event.caseId) {
        // The dialog offers the input only for the case loaded; anything else is not saved.
        if (event.onDone)
            event.onDone(NoteSave::NotSaved);
        co_return;
    }
    if (m_unconfirmed && m_unconfirmed->caseId == event.caseId && m_unconfirmed->notes == event.notes) {
        const Unconfirmed earlier = *m_unconfirmed;
        if (!earlier.reread) {
            // Its last save may be stored: not again before the case shows its notes anew.
            Utils::showSnackBar(Written::kNotConfirmed);
            if (event.onDone)
                event.onDone(NoteSave::Unconfirmed);
            co_return;
        }
        m_unconfirmed.reset();
        if (earlier.stored) {
            if (event.onDone)
                event.onDone(NoteSave::Saved);
            co_return;
        }
    }
    const qsizetype copiesBefore = copiesOfNote(loaded->caseNotes, event.notes);
    CaseNotesLoaded saving = *loaded;
    saving.isSaving = true;
    emitState(saving);

    const QPointer<CasenotesBloc> self(this);
    const WriteResult<QList<CaseNoteModel>> written =
        co_await m_repo.saveCaseNotes(event.caseId, event.notes);
    if (!self)
        co_return;
    const std::optional<QList<CaseNoteModel>>& saved = written.value;
    if (written.unknown)
        m_unconfirmed = Unconfirmed{event.caseId, event.notes, copiesBefore};
    // The reply belongs to its case: once another case is open it changes nothing on screen.
    const auto* now = std::get_if<CaseNotesLoaded>(&state());
    if (now && now->caseId == event.caseId) {
        CaseNotesLoaded next = *now;
        next.isSaving = false;
        if (saved)
            next.caseNotes = *saved;
        emitState(next);
    }
    // A note not stored is reported whichever case is open now (not after a sign-out): the user
    // may have closed its dialog and moved on, taking it for saved.
    if (!saved && now)
        Utils::showSnackBar(written.unknown ? Written::kNotConfirmed : kSaveFailed);
    if (event.onDone)
        event.onDone(saved ? NoteSave::Saved : written.unknown ? NoteSave::Unconfirmed : NoteSave::NotSaved);
}

#include "moc_CasenotesBloc.cpp"
