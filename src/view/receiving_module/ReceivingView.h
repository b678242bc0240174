#pragma once

// The receiving screen: the header with the tracking number, the courier, the home icon and
// Finish; the work area or the audit trail above the bottom bar; the bar's toggle tab.

#include "data/models/AccountCaseTypeConfig.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class ReceivingAreaBloc;
class ReceivingBloc;
class ReceivingBottomNav;
class ReceivingHomeBloc;

class ReceivingView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDiscardQuestion =
        QStringLiteral("Changes will be discarded, Do you wish to continue?");
    static inline const QString kChangesDiscarded = QStringLiteral("Changes Discarded");

    ReceivingView(const AccountCaseTypeConfig& config, const QString& trackingNumber, const QString& courier,
                  QWidget* parent = nullptr);
    ~ReceivingView() override;

    // The screen's pictures, drawn at the home while it waits for a package.
    static void drawIconsAhead();
    // The screen's fonts, loaded at the home while it waits for a package.
    static void loadFontsAhead();

    void onPopBackAction();
    QTimer* connectivityWatch() const { return m_connectivityWatch; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    void render();
    void renderNavIcons(int index);
    void onTapOfHomeIconRV();
    void finish();
    void toggleBottomNavBar(bool hasState);
    void showPage(int index);
    void leave(bool discarded);

    AccountCaseTypeConfig m_config;
    QString m_trackingNumber;
    QString m_courier;
    ReceivingBloc& m_page;
    ReceivingAreaBloc& m_area;
    ReceivingHomeBloc& m_home;
    QWidget* m_header = nullptr;
    QLabel* m_tracking = nullptr;
    QLabel* m_courierLabel = nullptr;
    QWidget* m_finish = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_areaPage = nullptr;
    QPointer<QWidget> m_auditPage;
    QWidget* m_bar = nullptr;
    QToolButton* m_editIcon = nullptr;
    QToolButton* m_auditIcon = nullptr;
    QToolButton* m_toggleTab = nullptr;
    QPointer<QTimer> m_connectivityWatch;
    int m_iconsIndex = -1;
    bool m_savedThisVisit = false;
    bool m_leaving = false;
};
