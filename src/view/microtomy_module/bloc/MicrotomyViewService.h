#pragma once

// What the microtomy case screen, its bottom bar and its cassette picker do beyond drawing: the
// scan hand-off, the saves and discards before a page change or before leaving, the page actions
// and the picker's move to the chosen cassette. Headless: the widgets call these and render.

#include "data/models/MicrotomyCaseModels.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBlocEvents.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBlocStates.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class CorvaLog;
class MicrotomyAreaBloc;

namespace MicrotomyViewService {

inline const QString kSaveQuestion =
    QStringLiteral("You have modified the data on this page. Do you wish to save these changes?");
inline const QString kDiscardQuestion =
    QStringLiteral("Your changes will be discarded. Do you wish to continue?");
// The bottom bar's question, with its trailing blank.
inline const QString kPageSaveQuestion = kSaveQuestion + QLatin1Char(' ');

inline constexpr int kAttachmentsPage = 6;

// A scanned or typed label of the case screen: a slide to verify, or another cassette to open.
void onScan(MicrotomyAreaBloc& area, const QString& text);

// "save", "Done" or "Finish" for the open cassette.
QString saveActionType(const MicrotomyAreaLoaded& state);
SaveMicrotomyAreaEven saveEvent(const MicrotomyAreaLoaded& state, const QString& from, bool popOnSave,
                                bool showLoader);

// Unsaved work of the case screen.
struct UnsavedWork {
    bool qa = false;          // QA or flag answers
    bool area = false;        // the slide work
    bool pendingFile = false; // a supplement file chosen and not uploaded
    bool any() const { return qa || area || pendingFile; }
};
UnsavedWork unsavedWork(CorvaLog& c);
QString leaveQuestion(const UnsavedWork& work);

// "Yes" of the leave question: saves QA or flags and the cassette (a plain save) when they are
// edited, then gives up a pending file; true when every save succeeded (the screen may go).
QCoro::Task<bool> saveBeforeLeaving(CorvaLog& c);
// "No" of the leave question when the screen goes: the edits are dropped.
void discardBeforeLeaving(CorvaLog& c);

// The page action of the bottom bar's icon `index`, shown from page `currentPage`.
void runPageAction(CorvaLog& c, int index, int currentPage);
// An answer to the bottom bar's question, asked on `currentPage` for a move to `index`.
QCoro::Task<> answerPageQuestion(CorvaLog& c, bool yes, int index, int currentPage);

// The picker's move to the chosen cassette (it has closed already): deals with the open cassette
// when the scan came from the case screen, then opens the chosen one.
QCoro::Task<> pickerFinishOrNavigate(MicrotomyAreaBloc& area, MicrotomyCassetteInfoModel chosen,
                                     bool isFromMicrotomyArea, QString from,
                                     std::optional<QString> previousStateReason);

} // namespace MicrotomyViewService
