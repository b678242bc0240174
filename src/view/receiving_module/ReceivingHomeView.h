#pragma once

// The receiving station's start screen: the courier buttons and the tracking number (typed or
// scanned) that open the receiving screen once the layout configuration is fetched, inside the
// station-home frame (app bar with the signed-in user, profile and device-settings pages, the two
// watches).

#include "view/widgets/StationHomeFrame.h"

class BarcodeKeyboardListener;
class FlowLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QToolButton;
class ReceivingHomeBloc;
struct UserModel;

class ReceivingHomeView : public StationHomeFrame {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Receiving Station");
    static inline const QString kPanelTitle = QStringLiteral("Scan a Package");
    static inline const QString kHint = QStringLiteral("Scan Tracking#");
    static inline const QString kCourier = QStringLiteral("Courier");
    static inline const QString kNoCouriers = QStringLiteral("No Courior to display");
    static inline const QString kSelectCourier = QStringLiteral("Please select a courier");

    explicit ReceivingHomeView(QWidget* parent = nullptr);

    QString selectedCourier() const { return m_selectedCourier; }
    // A scanner code as the listener reports it.
    void handleBarcodeScan(const QString& code);

protected:
    // A tap outside the tracking field takes the focus away from it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildHomeBody();
    void submitTyped();
    void render();
    void renderCouriers();
    void renderUser(const UserModel& user);
    bool acceptsScan() const;
    void refuseWithoutCourier();

    ReceivingHomeBloc& m_home;
    QLineEdit* m_field = nullptr;
    QToolButton* m_arrow = nullptr;
    QWidget* m_courierBlock = nullptr;
    QWidget* m_courierButtons = nullptr;
    FlowLayout* m_courierFlow = nullptr;
    QLabel* m_noCouriers = nullptr;
    QString m_selectedCourier;
    QStringList m_shownCouriers;
    BarcodeKeyboardListener* m_listener = nullptr;
};
