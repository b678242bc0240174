/*
 * Runs a repeating tick that decides from idle time, screen state and edit marks whether to save
 * the open form through EmbeddingService. start() sets the baseline and the timer; each tick()
 * that gets past its first test rereads the stored interval, so a changed setting takes effect
 * without a restart. A save needs an earlier tick to have set m_armed, and m_saving keeps two
 * saves from overlapping.
 */
#include "view/embedding_module/embedding/bloc/EmbeddingAutoSave.h"

#include "data/SessionManager.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Clock.h"
#include "utils/Console.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"

#include <QPointer>

EmbeddingAutoSave::EmbeddingAutoSave(EmbeddingService& service, EmbeddingScreenContext context,
                                     QObject* parent)
    : QObject(parent), m_service(service), m_context(std::move(context))
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { detach(tick(), QStringLiteral("Error in the embedding auto save: ")); });
}

// Blanks around the number are dropped, so " 30 " gives 30, while "30s" does not parse and gives
// 15.
int EmbeddingAutoSave::intervalSeconds(const std::optional<QString>& text)
{
    if (!text)
        return kDefaultSeconds;
    bool ok = false;
    const int seconds = text->trimmed().toInt(&ok);
    return ok ? seconds : kDefaultSeconds;
}

QCoro::Task<> EmbeddingAutoSave::start()
{
    // The object may be deleted during the await, so self is tested before a member is touched.
    QPointer<EmbeddingAutoSave> self(this);
    std::optional<QString> interval;
    try {
        interval = co_await SessionManager::instance().getAutoSaveInSeconds();
    } catch (...) {
        Console::line(QStringLiteral("Error initializing auto save in embedding service: "),
                      Console::describe(std::current_exception()));
        co_return;
    }
    if (!self || !interval)
        co_return;
    m_armed = false;
    m_baseline = Utils::clock().nowMs();
    m_timer.start();
}

QCoro::Task<> EmbeddingAutoSave::tick()
{
    if (m_saving)
        co_return;
    QPointer<EmbeddingAutoSave> self(this);
    std::optional<QString> interval;
    try {
        interval = co_await SessionManager::instance().getAutoSaveInSeconds();
    } catch (...) {
        Console::line(QStringLiteral("Error reading auto save seconds in embedding service: "),
                      Console::describe(std::current_exception()));
        interval.reset();
    }
    // m_saving is tested again because another tick may have begun a save while this one waited
    // for the interval.
    if (!self || !m_context.mounted() || m_saving)
        co_return;
    const qint64 now = Utils::clock().nowMs();
    // The later of the two stamps counts, and the division drops part seconds: 14,999 ms gives 14,
    // still below an interval of 15.
    const qint64 idleSeconds = (now - std::max(Utils::lastUpdatedTime(), m_baseline)) / 1000;
    const auto* screen = std::get_if<EmbeddingLoaded>(&m_service.screen().state());
    const auto* area = std::get_if<EmbeddingAreaLoaded>(&m_service.area().state());
    const auto* home = m_service.home().loaded();
    if (idleSeconds < intervalSeconds(interval) || !screen || !area || !home) {
        m_armed = true;
        co_return;
    }
    const bool onTop = m_context.onTop();
    // The stored text null turns saving off here, though intervalSeconds() reads it as 15.
    const bool saveAllowed = !(interval && interval->trimmed() == QStringLiteral("null"));
    if (saveAllowed && m_armed && onTop && area->isEmbeddingAreaEdited &&
        !m_service.area().isSaving(screen->caseInformation.caseId)) {
        m_saving = true;
        m_armed = false;
        EmbeddingSaveOptions options;
        options.isAutoSave = true;
        const bool saved =
            co_await m_service.saveEmbeddingArea(m_context, home->currentCassette, true, false, options);
        if (!self)
            co_return;
        m_saving = false;
        if (saved)
            m_baseline = Utils::clock().nowMs();
        else
            m_armed = true; // the edits stay; the next tick tries again
        co_return;
    }
    // A covered screen restarts the idle count, so no save follows at once when the dialog closes.
    if (!onTop)
        m_baseline = now;
    m_armed = true;
}

#include "moc_EmbeddingAutoSave.cpp"
