#pragma once

// The case screen of case assembly: the case's header, the notes and tags counters with the
// slide scan field, eight pages (the slide pane and the shared case panels) chosen from the
// bottom bar, Finish, and leaving with the question when work is unsaved.

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class BarcodeKeyboardListener;
class CaseAssemblyAreaBloc;
class CaseAssemblyBloc;
class CaseAssemblyBottomNav;
class QTimer;

class CaseAssemblyView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSaveQuestion =
        QStringLiteral("You have modified the data on this page. Do you wish to save these changes?");
    static inline const QString kDiscardQuestion =
        QStringLiteral("Your changes will be discarded. Do you wish to continue?");
    static inline const QString kCopied = QStringLiteral("Accession Number Copied to Clipboard");

    explicit CaseAssemblyView(bool overridePreviousStateValidation, QWidget* parent = nullptr);
    ~CaseAssemblyView() override;

    // The screen's pictures, drawn at the home while it waits for a scan: a first case's screen
    // then takes them from the cache.
    static void drawIconsAhead();

    // The screen's fonts, loaded at the home while it waits for a scan.
    static void loadFontsAhead();

    void handleBarcodeScan(const QString& code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderOverlays();
    void positionOverlays();
    void renderHeader();
    void renderNotesRow();
    void showPage(int index);
    void submitScan();
    void onHomePressed();
    void requestPage(int target);
    void switchTo(int target);
    bool hasUnsavedWork() const;
    // Saves every dirty part (QA, then the pane through Finish) and drops a pending file; true
    // when every save succeeded.
    QCoro::Task<bool> saveAll(bool closeAfterPaneSave);
    QCoro::Task<> leave();
    QCoro::Task<> leavePage(int current, int target);

    bool m_override = false;
    CaseAssemblyAreaBloc& m_area;
    CaseAssemblyBloc& m_nav;
    QWidget* m_header = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QWidget* m_notesRow = nullptr;
    QLineEdit* m_scanField = nullptr;
    QScrollArea* m_pageArea = nullptr;
    QToolButton* m_expand = nullptr;
    QWidget* m_qaActions = nullptr; // holds the QA panel's own action bar, built on a QA page
    QToolButton* m_jarPrevious = nullptr;
    QToolButton* m_jarNext = nullptr;
    CaseAssemblyBottomNav* m_bottomNav = nullptr;
    int m_shownPage = -1;
    qint64 m_countsCase = 0;                           // the case whose badge counts were asked for
    QStringList m_shownHeader;                         // what the header was built from
    std::optional<std::array<qint64, 3>> m_shownNotes; // case, notes and tags counted on the row
    QPointer<QTimer> m_connectivityWatch;
    BarcodeKeyboardListener* m_listener = nullptr;
};
