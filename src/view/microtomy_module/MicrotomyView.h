#pragma once

// The microtomy case screen: the case header, the notes row with its scan field, the page chosen
// in the bottom bar (the slide work area or a shared case panel), printing, finish and the guarded
// way back to the home.

#include "data/models/MicrotomyCaseModels.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class BarcodeKeyboardListener;
class MicrotomyAreaView;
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

    // Draws the pictures a case opens with into the shared picture cache, so that the first case
    // does not render them on its way in.
    static void drawIconsAhead();

    // The screen's fonts, loaded at the home while it waits for a scan.
    static void loadFontsAhead();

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
    void prepareAreaPage();
    QWidget* buildPage(int index, QWidget* parent);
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
    // The work area built while the case loads; it takes the case only once it is shown.
    QPointer<MicrotomyAreaView> m_preparedArea;
    QPointer<QWidget> m_qaActions;
    int m_pageIndex = -1;
    MicrotomyBottomNav* m_bottomNav = nullptr;
    QToolButton* m_toggleTab = nullptr;
    QToolButton* m_jarPrevious = nullptr;
    QToolButton* m_jarNext = nullptr;
    QPointer<QTimer> m_connectivityWatch;
    BarcodeKeyboardListener* m_listener = nullptr;
    QString m_printConfiguration;
    // What the header and the notes row were last built from: six state holders render this
    // screen, and most of their changes leave both as they are.
    struct HeaderShown {
        MicrotomyCaseInfo info;
        QString cassette;
        bool print = false;
        std::optional<QString> finish;
        bool operator==(const HeaderShown&) const = default;
    };
    struct NotesShown {
        qint64 caseId = 0;
        qsizetype notes = 0;
        qsizetype tags = 0;
        bool operator==(const NotesShown&) const = default;
    };
    std::optional<HeaderShown> m_headerShown;
    std::optional<NotesShown> m_notesShown;
};
