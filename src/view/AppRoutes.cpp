#include "view/AppRoutes.h"

#include "utils/Routes.h"
#include "view/Navigator.h"
#include "view/help/HelpView.h"
#include "view/splash/SplashView.h"

#include <QLabel>

void registerAppRoutes()
{
    Navigator::registerRoute(Routes::splash, [](const QVariantMap&) { return new SplashView; });
    Navigator::registerRoute(Routes::help, [](const QVariantMap&) { return new HelpView; });
    // The sign-in screen replaces this empty route when it lands.
    Navigator::registerRoute(Routes::login, [](const QVariantMap&) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("loginView"));
        return page;
    });
}
