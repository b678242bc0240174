#include "view/splash/SplashView.h"

#include "app/services/SessionWatch.h"
#include "data/SessionManager.h"
#include "data/services/ApiServices.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/shell/Theme.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QLabel>
#include <QPointer>
#include <QSvgWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// An SVG drawn at a fixed aspect ratio inside the width it is given.
class AspectSvg : public QSvgWidget {
public:
    AspectSvg(const QString& file, double aspect, QWidget* parent)
        : QSvgWidget(file, parent), m_aspect(aspect)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(w / m_aspect); }
    QSize sizeHint() const override { return {500, int(500 / m_aspect)}; }

private:
    double m_aspect;
};

} // namespace

SplashView::SplashView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splashView"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* layout = new QVBoxLayout(this);
    auto* welcome = new QLabel(QStringLiteral("Welcome"), this);
    welcome->setObjectName(QStringLiteral("splashWelcome"));
    welcome->setFont(Theme::font(44, QFont::Bold));
    welcome->setAlignment(Qt::AlignCenter);

    auto* logo = new AspectSvg(QStringLiteral(":/assets/common/Quorvex+_Logo-Vertical.svg"), 6.25, this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    auto* footer = new QSvgWidget(QStringLiteral(":/assets/common/meridane_logo_footer.svg"), this);
    footer->setObjectName(QStringLiteral("splashFooterLogo"));
    footer->setFixedSize(160, 40);

    // Free space spread evenly between the items.
    layout->addStretch(1);
    layout->addWidget(welcome);
    layout->addStretch(1);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(5);
    layout->addStretch(1);
    layout->addSpacing(22);
    layout->addStretch(1);
    layout->addWidget(footer, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // Both outlive the splash: every key press anywhere counts as activity for the whole run, and
    // the session watch keeps ticking (it stops its own timer when it signs the user out).
    Utils::installKeyActivityListener();
    Utils::startSessionWatch(QCoreApplication::instance());
}

void SplashView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Runs after the first frame, like the start of every run.
    QTimer::singleShot(0, this, [this] { detach(run(), QStringLiteral("Splash error: ")); });
}

QCoro::Task<> SplashView::initData()
{
    // Every run begins signed out; the tenant and the cached configuration stay.
    co_await SessionManager::instance().deleteUserDetail();
    co_await SessionManager::instance().deleteLoginType();
    // What the sign-in reads comes into memory while the splash shows, not while a user waits.
    detach(SessionManager::instance().preload(), QStringLiteral("Reading the session store: "));
    // So does the platform's network information, which the first request would load, and the
    // connection the sign-in goes over.
    Utils::connectivity().hasConnection();
    ApiServices::instance().prepareConnections();
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(kWaitMs);
    co_await wait;
}

QCoro::Task<> SplashView::run()
{
    QPointer<SplashView> self(this);
    try {
        co_await initData();
    } catch (...) {
        // A failed deletion ends the wait early; the sign-in screen shows all the same.
    }
    if (!self)
        co_return;
    Utils::navigatorKey().navigate({Routes::login, RouteRequest::Mode::replaceAll, {}});
}

#include "moc_SplashView.cpp"
