#pragma once

// The embedding station's landing screen: scan (or type) a cassette label, see the blocks
// embedded today, and reach the profile, device settings, station selection, help and sign-out
// from the app bar. Every check of a scanned cassette happens in EmbeddingHomeBloc.

#include <QPointer>
#include <QWidget>

class BarcodeKeyboardListener;
class BlockScanned;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class QWidget;

class EmbeddingHomeView : public QWidget {
    Q_OBJECT
public:
    enum Page { scanPage = 0, profilePage = 1, deviceSettingsPage = 2, blocksPage = 4 };

    explicit EmbeddingHomeView(QWidget* parent = nullptr);
    ~EmbeddingHomeView() override;

    int page() const { return m_page; }

protected:
    // A tap outside the scan field takes the focus away from it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildScanPage();
    void showPage(int page);
    void render();
    void submit(const QString& text, bool scrollToTop);
    void onScanned(const QString& code);
    void openSettings();
    void powerPressed();

    int m_page = -1;
    QStackedWidget* m_body = nullptr;
    QPointer<QWidget> m_current;
    QPointer<QLineEdit> m_scanField;
    QPointer<QLabel> m_scanError;
    QPointer<QToolButton> m_submit;
    QPointer<QWidget> m_chipHolder;
    QPointer<BlockScanned> m_blocks;
    QLabel* m_title = nullptr;
    QWidget* m_appName = nullptr;
    QWidget* m_userBlock = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_orgName = nullptr;
    QToolButton* m_settings = nullptr;
    BarcodeKeyboardListener* m_listener = nullptr;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
    int m_chipCount = -2; // what the chip shows; -1 for the placeholder
};
