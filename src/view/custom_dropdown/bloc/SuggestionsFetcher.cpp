#include "view/custom_dropdown/bloc/SuggestionsFetcher.h"

#include "utils/Async.h"
#include "utils/Console.h"

#include <QPointer>

SuggestionsFetcher::SuggestionsFetcher(Fetch fetch, int minimumCharacters,
                                       std::function<QString()> currentText, QObject* parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_minimumCharacters(minimumCharacters),
      m_currentText(std::move(currentText)), m_lastText(m_currentText())
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &SuggestionsFetcher::requestFetch);
}

void SuggestionsFetcher::start()
{
    if (m_minimumCharacters == 0)
        requestFetch();
}

void SuggestionsFetcher::textChanged(const QString& text)
{
    if (text == m_lastText)
        return;
    m_lastText = text;
    m_debounce.stop();
    if (text.size() >= m_minimumCharacters) {
        m_debounce.start();
        return;
    }
    // Too short to ask: nothing is fetched, neither now nor behind the running fetch, and a
    // reply still on its way no longer fits.
    ++m_generation;
    m_queued = false;
    m_loading = false;
    m_suggestions.reset();
    emit cleared();
}

void SuggestionsFetcher::requestFetch()
{
    if (m_running) {
        // One fetch waits behind the running one, however many edits arrive meanwhile.
        m_queued = true;
        ++m_generation;
        return;
    }
    detach(drive(), QStringLiteral("Error fetching suggestions: "));
}

QCoro::Task<> SuggestionsFetcher::drive()
{
    QPointer<SuggestionsFetcher> self(this);
    do {
        m_queued = false;
        co_await fetchOnce();
        if (!self)
            co_return;
    } while (m_queued);
}

QCoro::Task<> SuggestionsFetcher::fetchOnce()
{
    QPointer<SuggestionsFetcher> self(this);
    const quint64 generation = ++m_generation;
    m_running = true;
    m_loading = true;
    m_error.reset();
    ++m_fetchCount;
    emit loadingStarted();

    // The fetch function is copied into this frame: the list may be closed while it runs.
    Fetch fetch = m_fetch;
    std::optional<QVariantList> result;
    std::optional<QString> failure;
    try {
        result = co_await fetch(m_currentText());
    } catch (...) {
        failure = Console::describe(std::current_exception());
    }
    if (!self)
        co_return;
    m_running = false;
    if (generation != m_generation)
        co_return;
    m_loading = false;
    m_suggestions = std::move(result);
    m_error = std::move(failure);
    emit resultArrived();
}

#include "moc_SuggestionsFetcher.cpp"
