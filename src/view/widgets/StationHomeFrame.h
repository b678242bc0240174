#pragma once

// What every station home has around its work: the app bar (page title, signed-in user, profile,
// settings, home, help and sign-out), the settings menu, the page swap between the station's scan
// page, the profile and the device settings, the two watches and the back action's exit
// question. A home supplies its scan page, its station's pages and menu entries and its sign-out
// event.

#include "data/models/ModuleName.h"
#include "utils/widgets/LandingPageOverlay.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

class StationHomeFrame : public QWidget {
    Q_OBJECT
public:
    static inline const QString kProfileTitle = QStringLiteral("Profile Information");
    static inline const QString kDeviceSettingsTitle = QStringLiteral("Device Settings");
    static inline const QString kSelectProcess = QStringLiteral("Select Process");
    enum Page { scanPage = 0, profilePage = 1, deviceSettingsPage = 2 };

    struct Look {
        QString names; // object names: <names>AppBar, <names>Title, <names>UserName, <names>Settings, ...
        ModuleName station = ModuleName::none;
        int buttonSize = 56;
        int iconSize = 30;
        // The number pageIndex() gives while the device settings show.
        int deviceSettingsIndex = deviceSettingsPage;
    };

    explicit StationHomeFrame(const Look& look, QWidget* parent = nullptr);
    ~StationHomeFrame() override;

    // The station's own page, shown first and by the home button; the frame takes it.
    void setScanPage(QWidget* page);
    // A scan page that, like the other pages, is built afresh each time it opens and goes when
    // it is left.
    void setScanPageBuilder(std::function<QWidget*()> build);
    QWidget* scanPageWidget() const { return m_scanPage; }
    // A page of the station's own under its number, shown with its title in the app bar.
    void addStationPage(int index, const QString& title, std::function<QWidget*()> build);
    int pageIndex() const { return m_pageIndex; }
    void showPage(int index);

    // Entries between "Device Settings" and "Select Process" in the settings menu.
    void setStationMenuEntries(QList<OverlayOption> entries) { m_stationEntries = std::move(entries); }
    // Entries before "Device Settings". With them the menu always opens, and "Select Process" is
    // offered only when several stations are configured.
    void setLeadingMenuEntries(QList<OverlayOption> entries) { m_leadingEntries = std::move(entries); }
    // Runs before the scan page is left for help or shown again by the home button.
    void setOnLeavingScan(std::function<void()> run) { m_onLeavingScan = std::move(run); }
    // Runs each time the scan page is shown.
    void setOnScanPageShown(std::function<void()> run) { m_onScanPageShown = std::move(run); }
    // The power button: the home adds its log-out event, and calls signedOut() when it has ended.
    void setOnSignOut(std::function<void()> run) { m_onSignOut = std::move(run); }
    // Only the sign-out this frame asked for leaves from here; after a time-out the session watch
    // shows the sign-in screen itself.
    void signedOut(bool expired);

    // The user block: shown texts (already shortened) and their hover tips; no organisation line
    // without an organisation. Hidden until a user is shown.
    void showUser(const QString& name, const QString& nameTip, const QString& organization,
                  const QString& organizationTip);
    void clearUser();
    QTimer* sessionWatch() const { return m_sessionWatch; }

    // The scan page's column, so that the station's title and its card stand at the same place on
    // every station: the title first, the card added with Qt::AlignHCenter, a stretch last.
    static constexpr int kLandingTop = 30;
    static constexpr int kLandingSpacing = 20;
    static QVBoxLayout* landingColumn(QWidget* content);
    static QLabel* landingTitle(const QString& text, const QString& objectName, QWidget* parent);

private:
    QWidget* buildAppBar();
    QToolButton* roundIcon(const QString& name, const QString& asset, const QString& tip);
    void onTapOfSettings();

    struct StationPage {
        QString title;
        std::function<QWidget*()> build;
    };

    Look m_look;
    QStackedWidget* m_pages = nullptr;
    QPointer<QWidget> m_scanPage;
    std::function<QWidget*()> m_buildScanPage;
    QMap<int, StationPage> m_stationPages;
    int m_pageIndex = scanPage;
    QLabel* m_title = nullptr;
    QWidget* m_userBlock = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_organization = nullptr;
    QToolButton* m_settings = nullptr;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
    QList<OverlayOption> m_stationEntries;
    QList<OverlayOption> m_leadingEntries;
    std::function<void()> m_onLeavingScan;
    std::function<void()> m_onScanPageShown;
    std::function<void()> m_onSignOut;
    bool m_signingOut = false;
};
