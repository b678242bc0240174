#pragma once

#include "utils/widgets/OverlayDialog.h"

#include <QPointer>

class QLabel;
class SessionCountdown;

// "Your Session Is About To Expire!": shows the watch's countdown and hands the user's choice
// back to it. Neither a click beside it nor Esc closes it.
class SessionCountdownDialog : public OverlayDialog {
    Q_OBJECT
public:
    SessionCountdownDialog(QWidget* window, SessionCountdown& countdown);
    ~SessionCountdownDialog() override;

private:
    QPointer<SessionCountdown> m_countdown;
    QLabel* m_counter;
};
