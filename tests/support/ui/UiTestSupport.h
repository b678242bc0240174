#pragma once

// Helpers for screen tests: real widgets, offscreen.

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace test {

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
