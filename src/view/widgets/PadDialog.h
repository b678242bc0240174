#pragma once

#include "view/widgets/KeyedRoute.h"

#include <QFrame>
#include <QVariant>

class QKeyEvent;

// The content of a pad: its keys are forwarded by whatever route hosts it, and it asks that
// route to close.
class PadContent : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    // A key-down or key-repeat event while the hosting route is on top; true consumes it.
    virtual bool handleKey(QKeyEvent* event) = 0;
    virtual void focusMovedToNothing() {}
    // Gives the focus to the field that takes it at opening.
    virtual void takeFirstFocus() = 0;

signals:
    // Close the hosting route with `value` (invalid for none).
    void closeRequested(const QVariant& value);
    // A "Cores" pad asks the cores picker that opened it to close as well.
    void openerCloseRequested();
};

// The caller's blue dialog (#005A9E, corner radius 10) that hosts one pad as a modal route.
class PadDialog : public KeyedRoute {
    Q_OBJECT
public:
    // Takes ownership of the content.
    PadDialog(QWidget* window, PadContent* content);

    PadContent* content() const { return m_content; }

protected:
    bool handleKey(QKeyEvent* event) override;
    void focusMovedToNothing() override;
    void showEvent(QShowEvent* event) override;

private:
    PadContent* m_content;
    bool m_focused = false;
};
