#pragma once

// The searching behind the search field with a floating results list: a 500 ms debounce, local
// filtering below the minimum query length, a request counter so that only the answer to the
// latest query is ever applied, and the caller's own loading flag, which holds searches back.
// The widget draws; this decides what there is to draw.

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <optional>

class SearchFieldController : public QObject {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QVariantList>(QString)>;

    struct Timings {
        int debounceMs = 500;
        int noticeWindowMs = 500; // one change notice per query within this time
        int externalWaitStepMs = 100;
        int externalWaitSteps = 50;
        int pauseBeforeSearchMs = 50;
        int overlayUpdateMs = 100;
        int restartAfterExternalMs = 150;
    };

    struct Options {
        Search searchItems;
        std::function<void(const QString&)> onSearchChanged;
        QVariantList localItems;
        int minimumQueryLength = 0;
        std::function<QString()> currentText;
        std::function<bool()> hasFocus;
        Timings timings;
    };

    explicit SearchFieldController(Options options, QObject* parent = nullptr);

    // The field's text changed (typed or set).
    void textChanged(const QString& text);
    // A change typed by the user: the caller hears of it at once.
    void textEdited(const QString& text);
    // The caller's loading flag, as given at its latest rebuild.
    void setExternalLoading(bool loading);
    // An item was chosen: the text the caller may have just written is not a new query.
    void itemChosen();

    const QVariantList& items() const { return m_items; }
    bool isLoading() const { return m_loading; }
    bool isExternalLoading() const { return m_external; }
    bool anyLoading() const { return m_loading || m_external; }
    const std::optional<QString>& error() const { return m_error; }
    int searchCount() const { return m_searchCount; }

    // The list shows a message: loading, a failure, or a long enough query that found nothing.
    bool shouldShowEmptyOrError() const;
    // Anything at all for the list to show.
    bool hasSomethingToShow() const;

    static QString displayText(const QVariant& item);

signals:
    // Redraw the field and, when there is one, the list.
    void changed();
    // Show the list when there is something to show, or redraw it (only while focused).
    void overlayUpdateRequested();
    // The delayed overlay update after a change of loading.
    void overlayUpdateDue();

private:
    void debounceFired();
    void filterItems(const QString& query);
    void scheduleOverlayUpdate();
    QCoro::Task<> performSearch(QString query);
    QString text() const { return m_options.currentText(); }

    Options m_options;
    QVariantList m_items;
    bool m_loading = false;
    bool m_external = false;
    bool m_rememberedLoading = false;
    std::optional<QString> m_error;
    quint64 m_requestCounter = 0;
    QString m_lastSearchedQuery;
    QString m_lastNotifiedQuery;
    std::optional<QElapsedTimer> m_lastNotice;
    QString m_lastSeenText;
    QString m_pendingText;
    QTimer m_debounce;
    QTimer m_overlayTimer;
    int m_searchCount = 0;
};
