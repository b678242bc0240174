#include "view/grossing_module/grossing_area/fields/web/GrossDescriptionWebArea.h"

#include "utils/Console.h"

#include <QDebug>
#include <QLabel>
#include <QQuickWindow>
#include <QStackedLayout>
#include <QWebChannel>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

int g_live = 0;
QUrl g_pageUrl;

// The profile's last word on every request of the page, whatever the page's own policy let
// through: only our resources load.
class OwnResourcesOnly final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.requestUrl().scheme() == QStringLiteral("qrc"))
            return;
        Console::line(QStringLiteral("Gross description editor: request refused: "),
                      Console::schemeAndHost(info.requestUrl()));
        info.block(true);
    }
};

// Stays on the editor page: every navigation elsewhere, every new window and every permission
// request is refused without asking.
class EditorPage final : public QWebEnginePage {
public:
    EditorPage(QWebEngineProfile* profile, int& denied, QObject* parent)
        : QWebEnginePage(profile, parent), m_denied(denied)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    ++m_denied;
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [this](QWebEngineFileSystemAccessRequest request) {
                    ++m_denied;
                    request.reject();
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        const bool ours = isMainFrame && url == GrossDescriptionWebArea::pageUrl();
        if (!ours)
            Console::line(QStringLiteral("Gross description editor: navigation refused: "),
                          Console::schemeAndHost(url));
        return ours;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString&) override
    {
        // The page's messages quote the links they refuse (a pasted image's, signature and all).
        if (level == ErrorMessageLevel)
            Console::line(QStringLiteral("Gross description editor page: "),
                          QString::number(line) + QStringLiteral(": ") + Console::linksReduced(message));
    }

private:
    int& m_denied;
};

} // namespace

const QUrl GrossDescriptionWebArea::kPageUrl(QStringLiteral("qrc:/editor/grossDescription.html"));

QUrl GrossDescriptionWebArea::pageUrl()
{
    return g_pageUrl.isEmpty() ? kPageUrl : g_pageUrl;
}

void GrossDescriptionWebArea::setPageUrl(const QUrl& url)
{
    g_pageUrl = url;
}

GrossDescriptionChannel::GrossDescriptionChannel(std::function<bool()> fromEditorPage, QObject* parent)
    : QObject(parent), m_fromEditorPage(std::move(fromEditorPage))
{
}

bool GrossDescriptionChannel::accepted(const QString& html, const QString& text) const
{
    if (!m_fromEditorPage()) {
        qWarning() << "Gross description editor: a call from another page was refused";
        return false;
    }
    if (html.size() > kMaxText || text.size() > kMaxText) {
        qWarning() << "Gross description editor: an oversized message was refused";
        return false;
    }
    return true;
}

void GrossDescriptionChannel::ready()
{
    if (accepted({}, {}))
        emit pageReady();
}

void GrossDescriptionChannel::loaded(const QString& html, const QString& text)
{
    if (accepted(html, text))
        emit pageLoaded(html, text);
}

void GrossDescriptionChannel::input(const QString& html, const QString& text)
{
    if (accepted(html, text))
        emit pageInput(html, text);
}

void GrossDescriptionChannel::labelsApplied(const QString& html, const QString& text)
{
    if (accepted(html, text))
        emit pageLabelsApplied(html, text);
}

GrossDescriptionWebArea::GrossDescriptionWebArea(QWidget* parent) : QWidget(parent)
{
    ++g_live;
    setObjectName(QStringLiteral("grossDescriptionWebArea"));
    // The host holds no header of this library: it hears the page through the surface.
    connect(this, &GrossDescriptionWebArea::input, this, [this](const QString& html, const QString& text) {
        if (onInput)
            onInput(html, text);
    });
    connect(this, &GrossDescriptionWebArea::labelsApplied, this,
            [this](const QString& html, const QString& text) {
                if (onLabelsApplied)
                    onLabelsApplied(html, text);
            });
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);

    // Off the record: nothing of the page is written to disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(new OwnResourcesOnly(m_profile));
    m_page = new EditorPage(m_profile, m_denied, nullptr);
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    m_page->setBackgroundColor(Qt::transparent);

    m_channel = new GrossDescriptionChannel([this] { return m_page && m_page->url() == pageUrl(); }, this);
    m_webChannel = new QWebChannel(this);
    m_webChannel->registerObject(QStringLiteral("editor"), m_channel);
    m_page->setWebChannel(m_webChannel);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("grossDescriptionWebView"));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setPage(m_page);
    m_loading = new QLabel(QStringLiteral("Loading..."), this);
    m_loading->setObjectName(QStringLiteral("grossDescriptionLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setFixedSize(100, 50);
    stack->addWidget(m_loading);
    stack->addWidget(m_view);
    stack->setCurrentWidget(m_loading);

    connect(m_channel, &GrossDescriptionChannel::pageReady, this, [this] {
        m_ready = true;
        if (m_pending)
            emit m_channel->contentPushed(*std::exchange(m_pending, std::nullopt));
        for (const QStringList& values : std::exchange(m_pendingLabels, {}))
            emit m_channel->labelsPushed(values);
    });
    connect(m_channel, &GrossDescriptionChannel::pageLoaded, this,
            [this](const QString& html, const QString& text) {
                m_loading->hide();
                if (onLoaded)
                    onLoaded(html, text);
                emit contentShown();
            });
    connect(m_channel, &GrossDescriptionChannel::pageInput, this, &GrossDescriptionWebArea::input);
    connect(m_channel, &GrossDescriptionChannel::pageLabelsApplied, this,
            &GrossDescriptionWebArea::labelsApplied);
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // Only the editor page's own load counts: a refused navigation elsewhere keeps the page.
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.url() == pageUrl())
            fail(QString::number(info.errorCode()), info.errorString().isEmpty()
                                                        ? QStringLiteral("The editor page did not load.")
                                                        : info.errorString());
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    fail(QString::number(exitCode), QStringLiteral("The editor page stopped unexpectedly."));
            });
    m_page->load(pageUrl());
}

GrossDescriptionWebArea::~GrossDescriptionWebArea()
{
    --g_live;
    // The view goes before its page, and the page before its profile.
    delete m_view;
    delete m_page;
    m_page = nullptr;
    delete m_profile;
}

void GrossDescriptionWebArea::fail(const QString& code, const QString& message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_ready = false;
    qWarning().noquote() << "Gross description editor: the page failed:" << code << message;
    emit failed(code, message);
    if (onFailed)
        onFailed(code, message);
}

QWebEnginePage* GrossDescriptionWebArea::page() const
{
    return m_page;
}

int GrossDescriptionWebArea::liveCount()
{
    return g_live;
}

void GrossDescriptionWebArea::setContent(const QString& html)
{
    if (!m_ready) {
        // Newer than any label update kept so far.
        m_pending = html;
        m_pendingLabels.clear();
        return;
    }
    emit m_channel->contentPushed(html);
}

void GrossDescriptionWebArea::updateLabels(const QStringList& newAndOld)
{
    // A form change made while the page starts goes once its content is in.
    if (!m_ready) {
        if (!m_failed)
            m_pendingLabels.append(newAndOld);
        return;
    }
    emit m_channel->labelsPushed(newAndOld);
}

// The engine's own start-up hook. It runs by itself only when the engine is loaded before the
// application object; loaded later, as here, it is called once before the first view.
namespace QtWebEngineCore {
void initialize();
} // namespace QtWebEngineCore

extern "C" Q_DECL_EXPORT GrossDescriptionWebSurface* quorvex_create_description_web(QWidget* parent)
{
    static const bool initialised = [] {
        // The editor's frames drawn in software, unless the workstation's set-up chose a
        // renderer: on a bench without a GPU, OpenGL is the software rasteriser, which loads
        // LLVM and spends 30 to 90 ms of the user-interface thread on each of the editor's frames
        // (a scan waits behind it), where a frame of this page drawn in software takes a few ms.
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QtWebEngineCore::initialize();
        return true;
    }();
    Q_UNUSED(initialised);
    return new GrossDescriptionWebArea(parent);
}

#include "moc_GrossDescriptionWebArea.cpp"
