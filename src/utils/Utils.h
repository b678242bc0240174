#pragma once

#include "utils/ScreenInterface.h"

// Process-wide helpers shared by every station. Further helpers join this namespace from the
// headers that build them.
namespace Utils {

// The screen that state holders and helpers talk to. Without one set, a silent screen that
// answers every popup with nothing is used (headless tools).
ScreenInterface& navigatorKey();
void setNavigatorKey(ScreenInterface* screen);

inline void showSnackBar(const QString& message)
{
    navigatorKey().showSnackBar({message});
}
// Shown once the bar on show has gone, never over it (a save's message behind a print's outcome).
inline void showQueuedSnackBar(const QString& message)
{
    SnackBarRequest request{message};
    request.queued = true;
    navigatorKey().showSnackBar(request);
}
inline void showCommonLoadingIndicator()
{
    navigatorKey().showLoader();
}
inline void closeCommonLoadingIndicator()
{
    navigatorKey().closeLoader();
}
inline bool isLoaderVisible()
{
    return navigatorKey().isLoaderVisible();
}
inline bool isPopupOpen()
{
    return navigatorKey().isPopupOpen();
}
inline void setPopupOpen(bool open)
{
    navigatorKey().setPopupOpen(open);
}
inline void loadAudio(const QString& path)
{
    navigatorKey().playSound(path);
}

// True when the text holds a "<" with a ">" somewhere after it (a tag, or anything shaped like one).
bool isHTML(const QString& text);

// Whether a scanned label holds the case's accession number (letter case ignored), unless it is
// the label of another case whose number only begins with it: S24-10;A holds "S24-1" but is no
// material of S24-1. Without a delimiter the number anywhere in the label counts.
bool holdsAccession(const QString& label, const QString& accessionNumber, const QString& delimiter);

// The letters of a position counted from 1, as spreadsheet columns: 1 "A", 26 "Z", 27 "AA".
QString letters(qint64 position);

// The start of `text`, at most `size` UTF-16 units long, never ending between the two halves of
// a character outside the basic plane (an emoji).
QString leftWhole(const QString& text, qsizetype size);

// A text field's text and cursor.
struct EditedText {
    QString text;
    qsizetype cursor = 0;
};
// What a text field holding at most `limit` UTF-16 units keeps of an edit that turned `before`
// into `after`, the cursor at `cursor` after it. An edit that fits, or that does not lengthen
// the text, is taken; of one that would pass the limit only what fits of the inserted part stays,
// at the cursor, whole characters only; when nothing of it fits, `before` stays as it was.
EditedText limitedEdit(const QString& before, const QString& after, qsizetype cursor, qsizetype limit);

} // namespace Utils

// Defined in Sounds.cpp: an inline QString costs start-up code in every file that includes it.
namespace Sounds {
extern const QString success;
extern const QString failedAir;
extern const QString errorAlert;
extern const QString errorBuzz;
} // namespace Sounds
