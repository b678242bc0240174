#pragma once

// The microtomy case screen: the case header, the notes row with its scan field, the page chosen
// in the bottom bar (the slide work area or a shared case panel), printing, finish and the guarded
// way back to the home.

#include <QPointer>
#include <QWidget>

class BarcodeKeyboardListener;
class MicrotomyBottomNav;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

// Lets the microtomy state holder open the shared override reason dialog over `window`.
void installMicrotomyOverrideDialog(QWidget* window);

class MicrotomyView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNameCopied = QStringLiteral("Patient Name Copied to Clipboard");
    static inline const QString kAccessionCopied = QStringLiteral("Accession Number Copied to Clipboard");

    explicit MicrotomyView(QWidget* parent = nullptr);
    ~MicrotomyView() override;

    // A code from the scanner, through the screen's gate.
    void handleBarcodeScanMicrotomy(const QString& code);
    // The home icon and the back request: leaves, asking first when work is unsaved.
    void onPopBackAction();
    bool isConnectivityWatchActive() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderHeader();
    void renderNotesRow();
    void renderOverlays();
    void ensurePage();
    void dropPage();
    QWidget* buildPage(int index);
    QWidget* buildError();
    void submitField(bool checkRoute);
    void onTapOfPrint();
    void onFinish();
    void leave();
    bool isTopRoute() const;

    QStackedWidget* m_body = nullptr;
    QWidget* m_blank = nullptr;
    QWidget* m_main = nullptr;
    QWidget* m_error = nullptr;
    QWidget* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_notesRow = nullptr;
    QWidget* m_notesCards = nullptr;
    QLineEdit* m_scanField = nullptr;
    QToolButton* m_scanIcon = nullptr;
    QVBoxLayout* m_pageHolder = nullptr;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_qaActions;
    int m_pageIndex = -1;
    MicrotomyBottomNav* m_bottomNav = nullptr;
    QToolButton* m_toggleTab = nullptr;
    QToolButton* m_jarPrevious = nullptr;
    QToolButton* m_jarNext = nullptr;
    QPointer<QTimer> m_connectivityWatch;
    BarcodeKeyboardListener* m_listener = nullptr;
    QString m_printConfiguration;
};
