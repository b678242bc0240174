#pragma once

// Opens a widget by growing its height from nothing and closes it by shrinking it back to nothing,
// over a set time with an ease-out curve; the layout around it follows every frame. The widget is
// hidden once closed and keeps no height limit once open.

#include <QObject>
#include <QPointer>

class QPropertyAnimation;
class QWidget;

class HeightUnfold : public QObject {
    Q_OBJECT
public:
    HeightUnfold(QWidget* target, int durationMs);

    // Opens or closes the target; not animated, at once.
    void setOpen(bool open, bool animated = true);
    bool isOpen() const { return m_open; }
    // The height is still changing.
    bool isRunning() const;
    void setDuration(int ms);
    int duration() const;

private:
    QPointer<QWidget> m_target;
    QPropertyAnimation* m_animation = nullptr;
    bool m_open = false;
};
