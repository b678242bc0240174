#pragma once

// The microtomy station's landing screen: the cassette scan (field and global scanner), the app
// bar with the signed-in user, the profile and device-settings pages, and the two watches.

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class BarcodeKeyboardListener;
class MicrotomyHomeBloc;
class MicrotomyAreaBloc;

class MicrotomyHomeView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Microtomy");
    static inline const QString kProfileTitle = QStringLiteral("Profile Information");
    static inline const QString kDeviceSettingsTitle = QStringLiteral("Device Settings");
    static inline const QString kSelectProcess = QStringLiteral("Select Process");

    explicit MicrotomyHomeView(QWidget* parent = nullptr);
    ~MicrotomyHomeView() override;

    int pageIndex() const;
    // A code from the global scanner, through the gate of the home.
    void handleBarcodeScan(const QString& code);

private:
    QWidget* buidAppBar();
    QWidget* buildHomeBody();
    QToolButton* roundIcon(const QString& objectName, const QString& asset, const QString& tip);
    void showPage(int index);
    void onTapOfSettings();
    void sendScan(const QString& text);
    void submitField();
    void refreshScanRow();
    void renderUser();

    MicrotomyHomeBloc& m_homeBloc;
    MicrotomyAreaBloc& m_areaBloc;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_scanPage = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_organization = nullptr;
    QLineEdit* m_scanField = nullptr;
    QPushButton* m_arrow = nullptr;
    QLabel* m_validation = nullptr;
    QToolButton* m_settings = nullptr;
    QPointer<QWidget> m_profilePage;
    QPointer<QWidget> m_devicePage;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
    BarcodeKeyboardListener* m_listener = nullptr;
    bool m_signingOut = false;
};
