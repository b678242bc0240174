#pragma once

#include <QObject>

// One opening of the session time-out countdown. The session watch owns it and counts it down;
// the screen shows it, reports the user's choice and says when the dialog is gone.
class SessionCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int kStartSeconds = 30;

    explicit SessionCountdown(QObject* parent = nullptr) : QObject(parent) {}

    int counter() const { return m_counter; }
    // True while the dialog is on screen.
    bool isShown() const { return m_shown; }

    // Watch side.
    void setCounter(int seconds)
    {
        if (seconds == m_counter)
            return;
        m_counter = seconds;
        emit counterChanged(seconds);
    }
    void requestClose() { emit closeRequested(); }

    // Screen side.
    void setShown(bool shown) { m_shown = shown; }
    void staySignedIn() { emit stayPressed(); }
    void signOut() { emit signOutPressed(); }

signals:
    void counterChanged(int seconds);
    void closeRequested();
    void stayPressed();
    void signOutPressed();

private:
    int m_counter = kStartSeconds;
    bool m_shown = false;
};
