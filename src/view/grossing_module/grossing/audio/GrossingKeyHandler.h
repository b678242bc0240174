#pragma once

// The grossing screen's keyboard handler: Ctrl+R opens the recorder and, while the audio overlay
// is shown, Ctrl with P, S, D, Q, B, F or Y drives it. Keys are never consumed, and every key
// press counts as activity. Lives as long as the screen.

#include <QObject>
#include <functional>

class QKeyEvent;

class GrossingKeyHandler : public QObject {
    Q_OBJECT
public:
    // `openRecorder` opens the overlay the way the voice-record button does.
    GrossingKeyHandler(QObject* parent, std::function<void()> openRecorder);
    ~GrossingKeyHandler() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handle(QKeyEvent* key);

    std::function<void()> m_openRecorder;
};
