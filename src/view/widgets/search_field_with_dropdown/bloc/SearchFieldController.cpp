/*
 * Turns text changes into searches and keeps the items, error and loading flags that a view reads
 * after each signal. A changed text restarts the debounce timer; when it fires, a short query
 * filters the local items and a longer one goes to performSearch, unless it was the last one
 * searched. After a wait the text is read again through currentText and compared with the query,
 * and a request number tells an overtaken search from the latest. currentText and hasFocus are
 * called without a check, so both must be set.
 */
#include "view/widgets/search_field_with_dropdown/bloc/SearchFieldController.h"

#include "utils/Async.h"
#include "utils/Console.h"

#include <QCoroTimer>
#include <QPointer>
#include <chrono>

SearchFieldController::SearchFieldController(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_items(m_options.localItems)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(m_options.timings.debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &SearchFieldController::debounceFired);
    m_overlayTimer.setSingleShot(true);
    m_overlayTimer.setInterval(m_options.timings.overlayUpdateMs);
    connect(&m_overlayTimer, &QTimer::timeout, this, &SearchFieldController::overlayUpdateDue);
}

QString SearchFieldController::displayText(const QVariant& item)
{
    return item.toString();
}

void SearchFieldController::textEdited(const QString& text)
{
    if (m_options.onSearchChanged)
        m_options.onSearchChanged(text);
}

void SearchFieldController::textChanged(const QString& text)
{
    // A repeated text does not restart the timer. itemChosen stores the field's text in
    // m_lastSeenText, so a later report of that same text ends here.
    if (text == m_lastSeenText)
        return;
    m_lastSeenText = text;
    m_pendingText = text;
    m_debounce.start();
}

void SearchFieldController::itemChosen()
{
    m_lastSeenText = text();
}

void SearchFieldController::debounceFired()
{
    const QString query = text();
    // The field may hold a text that was never reported through textChanged; such a text is not
    // searched.
    if (query != m_pendingText)
        return;

    // With a minimum of 3, "ab" is filtered locally and "abc" goes on to the search. Forgetting
    // the last query lets "abc" be searched again after a return to "ab". With a minimum of 0 this
    // branch is never taken.
    if (query.size() < m_options.minimumQueryLength) {
        m_lastSearchedQuery.clear();
        m_lastNotifiedQuery.clear();
        m_lastNotice.reset();
        m_error.reset();
        m_loading = false;
        filterItems(query);
        emit overlayUpdateRequested();
        if (m_options.onSearchChanged)
            m_options.onSearchChanged(query);
        return;
    }

    // With a window of 500 ms, the same query is not announced again after 300 ms but is after 600
    // ms.
    const bool recentlyNotified = query == m_lastNotifiedQuery && m_lastNotice &&
                                  m_lastNotice->elapsed() <= m_options.timings.noticeWindowMs;
    if (!recentlyNotified) {
        if (m_options.onSearchChanged)
            m_options.onSearchChanged(query);
        m_lastNotifiedQuery = query;
        m_lastNotice.emplace();
        m_lastNotice->start();
    }
    if (query == m_lastSearchedQuery)
        return;
    m_lastSearchedQuery = query;
    // The zero timer waits for the event loop, and the text is compared again because it may have
    // changed by then.
    QTimer::singleShot(0, this, [this, query] {
        if (text() == query)
            detach(performSearch(query), QStringLiteral("Error in search field: "));
    });
}

void SearchFieldController::filterItems(const QString& query)
{
    // An empty query brings back the whole local list; otherwise "AN" keeps "Banana", as case is
    // ignored and any position counts.
    if (query.isEmpty()) {
        m_items = m_options.localItems;
    } else {
        m_items.clear();
        for (const QVariant& item : m_options.localItems)
            if (displayText(item).toLower().contains(query.toLower()))
                m_items.append(item);
    }
    emit changed();
}

void SearchFieldController::setExternalLoading(bool loading)
{
    if (loading == m_external)
        return;
    const bool wasOn = m_external;
    m_external = loading;

    const QString query = text();
    if (wasOn && !loading && !query.isEmpty() && query.size() >= m_options.minimumQueryLength &&
        m_options.hasFocus()) {
        // What the caller loaded may change the answer: search the same query again.
        m_lastSearchedQuery.clear();
        if (m_loading) {
            m_loading = false;
            emit changed();
        }
        QTimer::singleShot(m_options.timings.restartAfterExternalMs, this, [this, query] {
            if (text() == query && m_options.hasFocus())
                detach(performSearch(query), QStringLiteral("Error in search field: "));
        });
    }
    // Only a change of the combined state schedules an update, so the external flag coming on
    // during a search of our own schedules none.
    const bool state = m_external || m_loading;
    if (state != m_rememberedLoading) {
        m_rememberedLoading = state;
        scheduleOverlayUpdate();
    }
}

void SearchFieldController::scheduleOverlayUpdate()
{
    // Starting a running timer begins its interval anew, so several requests close together give
    // one overlayUpdateDue.
    m_overlayTimer.start();
}

bool SearchFieldController::shouldShowEmptyOrError() const
{
    const QString query = text();
    return m_loading || m_external || m_error ||
           (query.size() >= m_options.minimumQueryLength && !query.isEmpty() && m_items.isEmpty());
}

bool SearchFieldController::hasSomethingToShow() const
{
    return anyLoading() || !m_items.isEmpty() || shouldShowEmptyOrError();
}

// The query is taken by value so that the coroutine keeps its own copy across the waits.
QCoro::Task<> SearchFieldController::performSearch(QString query)
{
    using std::chrono::milliseconds;
    // Becomes null when the controller is destroyed; it must be tested after every co_await before
    // a member is touched.
    QPointer<SearchFieldController> self(this);
    if (text() != query)
        co_return;

    const Timings timings = m_options.timings;
    // By default this waits at most 50 steps of 100 ms, 5 seconds, and then searches even if the
    // external flag is still on.
    for (int step = 0; step < timings.externalWaitSteps && m_external; ++step) {
        co_await QCoro::sleepFor(milliseconds(timings.externalWaitStepMs));
        if (!self || text() != query)
            co_return;
    }

    const bool earlier = m_rememberedLoading;
    if (!m_external)
        m_loading = true;
    m_error.reset();
    emit changed();
    m_rememberedLoading = true;
    if (!earlier)
        scheduleOverlayUpdate();

    // The number is taken before the pause, so a newer request started during the pause or the
    // search makes this one stop at its next check.
    const quint64 id = ++m_requestCounter;
    co_await QCoro::sleepFor(milliseconds(timings.pauseBeforeSearchMs));
    if (!self || id != m_requestCounter || text() != query)
        co_return;

    // Copied into this frame: the field may go away while the search runs.
    Search search = m_options.searchItems;
    ++m_searchCount;
    QVariantList answer;
    std::optional<QString> failure;
    try {
        answer = co_await search(query);
    } catch (...) {
        failure = Console::describe(std::current_exception());
    }
    if (!self || id != m_requestCounter)
        co_return;
    // An answer counts only while the text still matches; a failure of the latest request is kept
    // even if the text has moved on.
    if (!failure && text() != query)
        co_return;

    m_items = failure ? QVariantList{} : answer;
    if (!m_external)
        m_loading = false;
    m_error = failure;
    m_rememberedLoading = m_external || m_loading;
    if (earlier && !m_rememberedLoading)
        scheduleOverlayUpdate();
    emit changed();
    emit overlayUpdateRequested();
}

#include "moc_SearchFieldController.cpp"
