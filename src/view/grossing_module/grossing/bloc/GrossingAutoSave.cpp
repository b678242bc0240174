/*
 * Runs the idle check as coroutines on a repeating timer: start() reads the interval text and
 * starts the timer, and a timeout runs tick(), which reads the text again and weighs it against
 * the idle time. m_ticking keeps timer ticks from overlapping, and m_armed demands a tick without
 * a save before the next save. The object may be destroyed during a wait, so both coroutines check
 * a QPointer before touching members.
 */
#include "view/grossing_module/grossing/bloc/GrossingAutoSave.h"

#include "data/SessionManager.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Clock.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

GrossingAutoSave::GrossingAutoSave(Hooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("grossingAutoSaveTimer"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A tick still reading the store lets the next one pass.
        if (!m_ticking)
            detach(tick(), QStringLiteral("Error in the grossing auto-save: "));
    });
}

QCoro::Task<std::optional<QString>> GrossingAutoSave::interval()
{
    if (m_hooks.readInterval)
        co_return co_await m_hooks.readInterval();
    co_return co_await SessionManager::instance().getAutoSaveInSeconds();
}

QCoro::Task<> GrossingAutoSave::start()
{
    const QPointer<GrossingAutoSave> self(this);
    const std::optional<QString> text = co_await interval();
    // The text "null" still starts the timer; tick() is what compares it with kOff.
    if (!self || !text)
        co_return;
    m_timer->start();
}

void GrossingAutoSave::stop()
{
    m_timer->stop();
}

bool GrossingAutoSave::isRunning() const
{
    return m_timer->isActive();
}

int GrossingAutoSave::intervalSeconds(const std::optional<QString>& text)
{
    bool ok = false;
    const int seconds = text ? text->trimmed().toInt(&ok) : 0;
    // " 30 " gives 30; "null", "abc" or no text gives 15.
    return ok ? seconds : kDefaultSeconds;
}

QCoro::Task<> GrossingAutoSave::tick()
{
    const QPointer<GrossingAutoSave> self(this);
    m_ticking = true;
    std::optional<QString> text;
    try {
        text = co_await interval();
    } catch (...) {
        // Without this reset a failed read would block the timer's later ticks.
        if (self)
            m_ticking = false;
        throw;
    }
    if (!self)
        co_return;
    m_ticking = false;
    const qint64 now = Utils::clock().nowMs();
    // With a limit of 15, 14999 ms idle gives 14 and waits, 15000 ms gives 15 and passes.
    const qint64 since = std::max(Utils::lastUpdatedTime(), m_baseline);
    if ((now - since) / 1000 >= intervalSeconds(text)) {
        const bool top = m_hooks.isTopRoute && m_hooks.isTopRoute();
        const bool overlay = m_hooks.isOverlayShown && m_hooks.isOverlayShown();
        const bool edited = m_hooks.isFormEdited && m_hooks.isFormEdited();
        if (text != kOff && m_armed && top && !overlay && edited) {
            if (m_hooks.save)
                m_hooks.save();
            m_armed = false;
            emit autoSaved();
            // Starts over: the interval is read again and the timer restarts.
            m_timer->stop();
            detach(start(), QStringLiteral("Error restarting the grossing auto-save: "));
            co_return;
        }
        if (!top) {
            m_baseline = now; // the idle time starts again once the screen is uncovered
            co_return;
        }
    }
    m_armed = true;
}

#include "moc_GrossingAutoSave.cpp"
