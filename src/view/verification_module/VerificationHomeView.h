#pragma once

// The verification station's start screen: the "Scan a Jar" page whose scans and typed entries
// load a case through the work area's state holder, the app bar with the signed-in user, the
// profile and device-settings pages, and the session and connectivity watches.

#include <QPointer>
#include <QWidget>

class BarcodeKeyboardListener;
class QLabel;
class QMouseEvent;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class VerificationAreaBloc;
class VerificationHomeBloc;
struct UserModel;

class VerificationHomeView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Verification");
    static inline const QString kPanelTitle = QStringLiteral("Scan a Jar");
    static inline const QString kHint = QStringLiteral("Scan Accession# / Material ID");
    static inline const QString kDeviceSettings = QStringLiteral("Device Settings");
    static inline const QString kSelectProcess = QStringLiteral("Select Process");

    explicit VerificationHomeView(QWidget* parent = nullptr);

    int pageIndex() const { return m_page; }
    // A scanner code as the listener reports it.
    void handleBarcodeScan(const QString& code);

protected:
    // A tap outside the scan field takes the focus away from it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buidAppBar();
    QWidget* buildHomeBody();
    void onTapOfSettingsIcon();
    void showPage(int index);
    void submitTyped(bool scrollToTop);
    void render();
    void showUser(const UserModel& user);
    bool acceptsScan() const;

    VerificationHomeBloc& m_home;
    VerificationAreaBloc& m_area;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_scanPage = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_arrow = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_appName = nullptr;
    QLabel* m_pageTitle = nullptr;
    QWidget* m_userBlock = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_organization = nullptr;
    QToolButton* m_settings = nullptr;
    QPointer<QWidget> m_otherPage;
    int m_page = 0;
    BarcodeKeyboardListener* m_listener = nullptr;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
};
