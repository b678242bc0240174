#pragma once

// The grossing screen for one jar: the case header with the station's actions, the supplements
// counters, the seven panels and the way out. The grossing form fills panel 0.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/JarDetailsModel.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class CaseCommentDialogue;
class GrossingAreaBloc;
class GrossingAutoSave;
class GrossingBloc;
class GrossingHeader;
class GrossingScanBox;
class GrossingScreenActions;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class VerificationBottomNavBar;

class GrossingView : public QWidget {
    Q_OBJECT
public:
    GrossingView(JarDetailsModel jarDetails, AccountCaseTypeConfig caseTypeConfig, bool forceReload = false,
                 QWidget* parent = nullptr);
    ~GrossingView() override;

private:
    void installFormHooks();

public:
    // The screen's three 1-second timers (connectivity watch, record blink, auto-save check).
    QList<QTimer*> timers() const;
    GrossingScreenActions& actions() const { return *m_actions; }
    GrossingAutoSave& autoSave() const { return *m_autoSave; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static GrossingBloc& grossingBloc();
    static GrossingAreaBloc& form();
    void render();
    // Header and body ignore pointer input while the form disables the screen's actions.
    void renderActionLock();
    void renderCounters();
    void renderPanel();
    QWidget* buildError();
    QWidget* buildNavStrip();
    void renderBar();
    QCoro::Task<> onBarTap(int index);
    void goToPanel(int index);
    bool isTopRoute() const;
    bool isScanSectionVisible() const;
    void onWedgeScan(const QString& code);
    void onHomePressed();
    void onPrintPressed();
    void blinkTick();
    void prepareCommentDialog();
    CaseCommentDialogue* takePreparedCommentDialog();
    // A scanned cassette's comment dialog, after the frame that shows the scan. Its own frame
    // holds the screen's guard: the screen may be gone when it resumes.
    static QCoro::Task<std::optional<QStringList>>
    openCommentDialog(QPointer<GrossingView> guard, QString comments, QString title, int index);

    JarDetailsModel m_jar;
    AccountCaseTypeConfig m_caseTypeConfig;
    bool m_forceReload = false;
    std::optional<QString> m_printConfiguration;
    QStackedWidget* m_root = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorMessage = nullptr;
    GrossingHeader* m_header = nullptr;
    QWidget* m_counters = nullptr;
    QScrollArea* m_body = nullptr;
    QVBoxLayout* m_panelHolder = nullptr;
    QPointer<QWidget> m_panel;
    int m_panelIndex = -1;
    qint64 m_panelCase = -1;
    QPointer<QTimer> m_connectivityWatch;
    QTimer* m_blinkTimer = nullptr;
    GrossingScreenActions* m_actions = nullptr;
    GrossingAutoSave* m_autoSave = nullptr;
    VerificationBottomNavBar* m_bar = nullptr;
    QToolButton* m_showBar = nullptr;
    bool m_barVisible = true;
    QList<int> m_headerShows; // save active, Finish, site not submitted, as last drawn
    GrossingScanBox* m_scanBox = nullptr;
    bool m_leaving = false;
    QPointer<CaseCommentDialogue> m_nextCommentDialog; // built ahead, hidden, no cassette yet
};
