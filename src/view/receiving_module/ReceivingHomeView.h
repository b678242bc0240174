#pragma once

// The receiving station's start screen: the courier buttons and the tracking number (typed or
// scanned) that open the receiving screen once the layout configuration is fetched, the app bar
// with the signed-in user, the profile and device-settings pages, and the session and
// connectivity watches.

#include <QPointer>
#include <QWidget>

class BarcodeKeyboardListener;
class FlowLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QStackedWidget;
class QTimer;
class QToolButton;
class ReceivingHomeBloc;
struct UserModel;

class ReceivingHomeView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Receiving Station");
    static inline const QString kPanelTitle = QStringLiteral("Scan a Package");
    static inline const QString kHint = QStringLiteral("Scan Tracking#");
    static inline const QString kCourier = QStringLiteral("Courier");
    static inline const QString kNoCouriers = QStringLiteral("No Courior to display");
    static inline const QString kSelectCourier = QStringLiteral("Please select a courier");
    static inline const QString kDeviceSettings = QStringLiteral("Device Settings");
    static inline const QString kSelectProcess = QStringLiteral("Select Process");

    explicit ReceivingHomeView(QWidget* parent = nullptr);

    int pageIndex() const { return m_page; }
    QString selectedCourier() const { return m_selectedCourier; }
    // A scanner code as the listener reports it.
    void handleBarcodeScan(const QString& code);

protected:
    // A tap outside the tracking field takes the focus away from it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildHomeBody();
    void onTapOfSettingsIcon();
    void showPage(int index);
    void submitTyped();
    void render();
    void renderCouriers();
    void showUser(const UserModel& user);
    bool acceptsScan() const;
    void refuseWithoutCourier();

    ReceivingHomeBloc& m_home;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_scanPage = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_arrow = nullptr;
    QWidget* m_courierBlock = nullptr;
    QWidget* m_courierButtons = nullptr;
    FlowLayout* m_courierFlow = nullptr;
    QLabel* m_noCouriers = nullptr;
    QLabel* m_appName = nullptr;
    QLabel* m_pageTitle = nullptr;
    QWidget* m_userBlock = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_organization = nullptr;
    QToolButton* m_settings = nullptr;
    QPointer<QWidget> m_otherPage;
    QString m_selectedCourier;
    QStringList m_shownCouriers;
    int m_page = 0;
    BarcodeKeyboardListener* m_listener = nullptr;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
};
