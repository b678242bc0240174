#pragma once

// Helpers for screen tests: real widgets, offscreen.

#include <QObject>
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
// True when nothing covers the centre of `widget` in its window: what lies topmost there is the
// widget or one of its children (routes are children of the window, stacked topmost last).
bool shownOnTop(const QWidget* widget);

// Every snack bar message shown while it lives, in order: a bar that a later one replaces at once
// is still seen, where polling what is on screen could miss it.
class SnackBarLog : public QObject {
public:
    SnackBarLog();
    ~SnackBarLog() override;
    QStringList messages;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace test
