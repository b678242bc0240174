#pragma once

// The fetching behind a dropdown's suggestion list: a 300 ms debounce on typing, at most one
// fetch in flight and at most one waiting behind it. A reply is shown only while it answers the
// latest request: an edit that asked for newer suggestions (or took the text below the minimum
// length) makes the running fetch's reply stale, and a stale reply is dropped.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <optional>

class SuggestionsFetcher : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QVariantList>(QString)>;
    static constexpr int kDebounceMs = 300;

    // `currentText` is read when a fetch starts, so a queued fetch asks for the text of that moment.
    SuggestionsFetcher(Fetch fetch, int minimumCharacters, std::function<QString()> currentText,
                       QObject* parent = nullptr);

    // The list has just been opened: with no minimum length it fetches for the text at once.
    void start();
    // Every change of the field's text; caret moves (the same text) change nothing.
    void textChanged(const QString& text);

    // The last result; absent until one arrives (and after the text went below the minimum).
    const std::optional<QVariantList>& suggestions() const { return m_suggestions; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    int fetchCount() const { return m_fetchCount; }
    bool hasQueued() const { return m_queued; }
    bool isDebouncing() const { return m_debounce.isActive(); }

signals:
    void loadingStarted();
    // A result (or a failure) was applied.
    void resultArrived();
    // The text went below the minimum length: suggestions absent, not loading.
    void cleared();

private:
    void requestFetch();
    QCoro::Task<> drive();
    QCoro::Task<> fetchOnce();

    Fetch m_fetch;
    int m_minimumCharacters;
    std::function<QString()> m_currentText;
    QString m_lastText;
    QTimer m_debounce;
    std::optional<QVariantList> m_suggestions;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_running = false;
    bool m_queued = false;
    quint64 m_generation = 0;
    int m_fetchCount = 0;
};
