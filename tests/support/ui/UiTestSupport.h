#pragma once

// Helpers for screen tests: real widgets, offscreen.

#include <QMetaType>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace test {

// The text a label shows, or a widget's tooltip shows, as Qt decides between markup and plain
// text (a "<b>" in an automatic-format label is drawn as bold, not as "<b>").
QString shownText(const QLabel* label);
QString shownToolTip(const QWidget* widget);
// The text a button shows: "&&" drawn as "&", a single "&" not drawn (it marks the Alt shortcut
// letter after it).
QString shownText(const QAbstractButton* button);

// Rows for a text field that holds at most `limit` characters: an edit that would pass the limit
// leaves the text as it was, or keeps only what fits of a paste, at the cursor, and never half
// an emoji. checkLimitedText makes the row's edit on `edit` (text set, cursor placed, then keys
// typed or a paste) and compares the text and cursor it shows.
void limitedTextRows(int limit);
void checkLimitedText(QPlainTextEdit* edit);

// A left click in the middle of `widget`, as a finger or a mouse gives it.
void tap(QWidget* widget);

// A plain top-level window of the given size, shown and exposed, for placing widgets in.
std::unique_ptr<QWidget> exposedWindow(const QSize& size);
// Saves what `widget` shows as "<name>.png" in the folder QUORVEX_TEST_ARTIFACTS names, when it
// names one (screenshots for a look at the screens, never committed).
void saveArtefact(QWidget* widget, const QString& name);
// The same for a picture already taken (a grab of the whole screen under a real display).
void saveArtefact(const QPixmap& picture, const QString& name);
// True when nothing covers the centre of `widget` in its window: what lies topmost there is the
// widget or one of its children (routes are children of the window, stacked topmost last).
bool shownOnTop(const QWidget* widget);

// How a keyboard-wedge scanner's keys reach the application under X.
enum class WedgeStyle {
    plain,        // each key pressed and released in turn
    shiftUpEarly, // Shift goes up before the capital's release is handled: the release reads lower case
    remapped,     // keys bound for one character (xdotool type): releases carry no text and key 0,
                  // and the line ends with a line feed instead of Return
    interleaved,  // the next key goes down before the last one comes up
};
// Sends `label` and Enter to `target` as a scanner on X delivers it: presses and releases with
// native key codes and their own times, 8 ms apart, starting at `startMs` (0: the current clock).
void wedgeScan(QWidget* target, const QString& label, WedgeStyle style, qint64 startMs = 0);

// Records the text of every label shown while it lives: a message that a later one replaces
// at once (a snack bar followed by another) can still be asserted.
class ShownTexts : public QObject {
public:
    ShownTexts();
    bool seen(const QString& text) const { return m_texts.contains(text); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList m_texts;
};

} // namespace test

Q_DECLARE_METATYPE(test::WedgeStyle)
