#pragma once

// The HTML area of the gross-description editor: one web view running the editor page from our
// resources, an off-the-record profile, and one narrow channel object. It is built as a library
// of its own, loaded only when an editor first needs HTML mode.

#include "view/grossing_module/grossing_area/fields/GrossDescriptionWebSurface.h"

#include <QObject>
#include <QUrl>
#include <QWidget>

class QLabel;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The one object the page sees. Calls are taken only while the page shows the editor page.
class GrossDescriptionChannel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxText = 4 * 1024 * 1024;
    GrossDescriptionChannel(std::function<bool()> fromEditorPage, QObject* parent);

    Q_INVOKABLE void ready();
    Q_INVOKABLE void loaded(const QString& html, const QString& text);
    Q_INVOKABLE void input(const QString& html, const QString& text);
    Q_INVOKABLE void labelsApplied(const QString& html, const QString& text);

signals:
    // Host to page.
    void contentPushed(const QString& html);
    void labelsPushed(const QStringList& values);
    // Page to host, after the checks.
    void pageReady();
    void pageLoaded(const QString& html, const QString& text);
    void pageInput(const QString& html, const QString& text);
    void pageLabelsApplied(const QString& html, const QString& text);

private:
    bool accepted(const QString& html, const QString& text) const;
    std::function<bool()> m_fromEditorPage;
};

class GrossDescriptionWebArea : public QWidget, public GrossDescriptionWebSurface {
    Q_OBJECT
public:
    static const QUrl kPageUrl;
    // The page the areas load: kPageUrl unless a test points them elsewhere.
    static QUrl pageUrl();
    static void setPageUrl(const QUrl& url);

    explicit GrossDescriptionWebArea(QWidget* parent = nullptr);
    ~GrossDescriptionWebArea() override;

    void setContent(const QString& html) override;
    void updateLabels(const QStringList& newAndOld) override;
    QWidget* widget() override { return this; }

    QWebEngineView* view() const { return m_view; }
    QWebEnginePage* page() const;
    GrossDescriptionChannel* channel() const { return m_channel; }
    bool isReady() const { return m_ready; }
    bool hasFailed() const { return m_failed; }
    int deniedPermissions() const { return m_denied; }

    // How many web areas exist now (at most one is ever made at a time).
    static int liveCount();

signals:
    void input(const QString& html, const QString& text);
    void labelsApplied(const QString& html, const QString& text);
    void contentShown();
    void failed(const QString& code, const QString& message);

private:
    void fail(const QString& code, const QString& message);

    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
    QWebChannel* m_webChannel = nullptr;
    GrossDescriptionChannel* m_channel = nullptr;
    QLabel* m_loading = nullptr;
    bool m_ready = false;
    bool m_failed = false;
    std::optional<QString> m_pending;
    QList<QStringList> m_pendingLabels; // label updates made after it, in order
    int m_denied = 0;
};
