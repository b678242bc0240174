#pragma once

// The verification case screen: the case header with save, print, home and Finish; on the work
// page the notes and tags counters and the scan field; one of seven pages from the bottom bar.
// It routes scanned labels to the work area, auto-saves edited jars after a spell without
// activity, and asks before unsaved work is left.

#include "view/widgets/CaseCountCard.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class VerificationAreaBloc;
class VerificationAutoSave;
class VerificationBloc;
class VerificationBottomNavBar;
class VerificationPageFlow;
class VerificationPanelsLink;

class VerificationView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kAccessionCopied = QStringLiteral("Accession Number Copied to Clipboard");
    static inline const QString kScanHint = QStringLiteral("Start Scanning");

    explicit VerificationView(const QString& scanData, QWidget* parent = nullptr);
    ~VerificationView() override;

    // The screen's pictures, drawn at the home while it waits for a scan: a first case's screen
    // then takes them from the cache.
    static void drawIconsAhead();

    // The screen's fonts, loaded at the home while it waits for a scan.
    static void loadFontsAhead();

    VerificationAutoSave& autoSave() const { return *m_autoSave; }
    QTimer* connectivityWatch() const { return m_connectivityWatch; }
    // Nothing over the screen: no dialog, overlay or page.
    bool isTopRoute() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildNotesRow();
    void render();
    void renderOnce();
    void renderHeader();
    void renderNotesRow();
    void syncPage();
    QWidget* buildPage(int index);
    void placeToggleTab();

    void handleBarcodeScan(const QString& code);
    void submitField();
    void onPrint();
    void onSave();
    void onFinish();
    QCoro::Task<> onPopBackAction();
    QCoro::Task<> onBarTap(int index);
    void toggleBottomNavBar(bool fromTab);
    void pop();

    VerificationAreaBloc& m_area;
    VerificationBloc& m_page;
    const QString m_scanData;
    std::unique_ptr<VerificationPanelsLink> m_panels;
    VerificationPageFlow* m_flow;
    VerificationAutoSave* m_autoSave;
    QTimer* m_connectivityWatch;
    QString m_printConfiguration;

    QWidget* m_header = nullptr;
    QWidget* m_priority = nullptr;
    QString m_priorityShown;
    QLabel* m_patient = nullptr;
    QPushButton* m_accession = nullptr;
    QToolButton* m_save = nullptr;
    std::optional<bool> m_saveEdited; // what the save icon was drawn for
    QToolButton* m_print = nullptr;
    QToolButton* m_home = nullptr;
    QWidget* m_finish = nullptr;
    QWidget* m_notesRow = nullptr;
    CaseCountCard::Parts m_notesCard;
    CaseCountCard::Parts m_tagsCard;
    QLineEdit* m_field = nullptr;
    QToolButton* m_fieldIcon = nullptr;
    QWidget* m_rule = nullptr;
    QVBoxLayout* m_pageHost = nullptr;
    QPointer<QWidget> m_pageWidget;
    int m_pageShown = -1;
    bool m_rendering = false;
    bool m_renderAgain = false;
    QWidget* m_qaActions = nullptr;
    VerificationBottomNavBar* m_bar = nullptr;
    QToolButton* m_toggleTab = nullptr;
};
