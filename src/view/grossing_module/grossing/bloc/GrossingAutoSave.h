#pragma once

// The grossing screen's idle auto-save check: a 1-second tick that saves an edited form once the
// configured interval has passed since the last edit, never in two consecutive ticks, never while
// the screen is covered or the audio overlay is shown, never with the interval "null". Its ticks
// leave the inactivity clock alone: while the screen is covered they restart only their own idle
// baseline, so the session time-out still comes.

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class QTimer;

class GrossingAutoSave : public QObject {
    Q_OBJECT
public:
    static inline const QString kOff = QStringLiteral("null");
    static constexpr int kDefaultSeconds = 15;

    struct Hooks {
        std::function<bool()> isTopRoute;
        std::function<bool()> isOverlayShown;
        std::function<bool()> isFormEdited;
        std::function<void()> save; // builds the request and adds the auto-save
        // The stored interval text; the session store when unset.
        std::function<QCoro::Task<std::optional<QString>>()> readInterval;
    };

    GrossingAutoSave(Hooks hooks, QObject* parent);

    // Reads the interval; starts the 1-second timer unless none is stored.
    QCoro::Task<> start();
    void stop();
    bool isRunning() const;
    bool isArmed() const { return m_armed; }
    QTimer* timer() const { return m_timer; }

    // One tick; the timer runs it, tests call it with their own clock.
    QCoro::Task<> tick();

    // The limit a stored text gives: its whole number, else 15.
    static int intervalSeconds(const std::optional<QString>& text);

signals:
    void autoSaved();

private:
    QCoro::Task<std::optional<QString>> interval();

    Hooks m_hooks;
    QTimer* m_timer;
    bool m_armed = false;
    bool m_ticking = false;
    qint64 m_baseline = 0;
};
