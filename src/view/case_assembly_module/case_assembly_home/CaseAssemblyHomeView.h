#pragma once

// The case-assembly station's home: the app bar (user, profile, settings, home, help, sign-out),
// the two watches, and the scan landing view with its "Case Assembly" and "Packages" tabs. A
// case loaded in Case mode opens the case screen from here.

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class BarcodeKeyboardListener;
class CaseAssemblyHomeBloc;
class CaseAssemblyAreaBloc;
class CaseAssemblyScaningPage;
class DynamicTabBar;

class CaseAssemblyHomeView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kProfileTitle = QStringLiteral("Profile Information");
    static inline const QString kDeviceSettingsTitle = QStringLiteral("Device Settings");
    static inline const QString kGeneralSettings = QStringLiteral("General Settings");
    static inline const QString kSelectProcess = QStringLiteral("Select Process");

    explicit CaseAssemblyHomeView(QWidget* parent = nullptr);
    ~CaseAssemblyHomeView() override;

    int pageIndex() const;
    // A code from the global scanner, through the home's gate.
    void handleBarcodeScan(const QString& code);

private:
    QWidget* buidAppBar();
    QToolButton* roundIcon(const QString& objectName, const QString& asset, const QString& tip);
    void showPage(int index);
    void onTapOfSettings();
    void onCassetteScan();
    void renderUser();
    CaseAssemblyScaningPage* scanningPage() const;

    CaseAssemblyHomeBloc& m_homeBloc;
    CaseAssemblyAreaBloc& m_areaBloc;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_landing = nullptr;
    DynamicTabBar* m_tabs = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_organization = nullptr;
    QToolButton* m_settings = nullptr;
    QPointer<QWidget> m_profilePage;
    QPointer<QWidget> m_devicePage;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
    BarcodeKeyboardListener* m_listener = nullptr;
    bool m_signingOut = false;
};
