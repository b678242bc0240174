#pragma once

// The grossing station's landing screen: the jar-label scan (field and global scanner), the app
// bar with the signed-in user, the profile, grossing templates and device settings pages, the
// two watches, and what each answer of a scan leads to.

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class BarcodeKeyboardListener;
class HomeBloc;
struct HomeLoadedState;

class HomeView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Grossing");
    static inline const QStringList kPageTitles{QString(), QStringLiteral("Profile Information"),
                                                QStringLiteral("Grossing Templates"),
                                                QStringLiteral("Device Settings")};

    explicit HomeView(QWidget* parent = nullptr);
    ~HomeView() override;

    int pageIndex() const { return m_page; }
    // A code from the global scanner, through the gate of the home.
    void handleBarcodeScan(const QString& code);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buidAppBar();
    QWidget* buildScanPage();
    void showPage(int index);
    void onTapOfSettings();
    void submitField();
    void refreshScanRow();
    void render();
    void actOn(const HomeLoadedState& state);
    void overridePreviousStage(const HomeLoadedState& state);

    HomeBloc& m_homeBloc;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_scanPage = nullptr;
    int m_page = 0;
    QLabel* m_title = nullptr;
    QWidget* m_appName = nullptr;
    QWidget* m_userBlock = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_organization = nullptr;
    QLineEdit* m_scanField = nullptr;
    QPushButton* m_arrow = nullptr;
    QLabel* m_validation = nullptr;
    QToolButton* m_settings = nullptr;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
    BarcodeKeyboardListener* m_listener = nullptr;
    bool m_signingOut = false;
};
