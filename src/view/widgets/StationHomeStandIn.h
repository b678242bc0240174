#pragma once

// A station's home until the station's own screens exist: it names the station and offers what
// every home offers around its work — device settings, profile, station selection and sign-out.

#include "data/models/ModuleName.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
struct UserModel;

class StationHomeStandIn : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDeviceSettings = QStringLiteral("Device Settings");
    static inline const QString kProfile = QStringLiteral("Profile Information");
    static inline const QString kSelectProcess = QStringLiteral("Select Process");
    static inline const QString kHome = QStringLiteral("Home");

    StationHomeStandIn(ModuleName station, const QString& route, const QString& title,
                       QWidget* parent = nullptr);

private:
    QWidget* buildAppBar(const QString& title);
    void openMenu();
    void showPage(QWidget* page);
    void showUser(const UserModel& user);
    void loadUser();
    void powerPressed();

    ModuleName m_station;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_homePage = nullptr;
    QPointer<QWidget> m_profilePage;
    QToolButton* m_settings = nullptr;
    QLabel* m_userName = nullptr;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
};
