#pragma once

// The grossing station's landing screen: the jar-label scan (field and global scanner) inside the
// station-home frame (app bar with the signed-in user, profile, grossing templates and device
// settings pages, the two watches), and what each answer of a scan leads to.

#include "view/widgets/StationHomeFrame.h"

class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class BarcodeKeyboardListener;
class HomeBloc;
struct HomeLoadedState;

class HomeView : public StationHomeFrame {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Grossing");
    static inline const QString kGrossingTemplates = QStringLiteral("Grossing Templates");
    static constexpr int kTemplatesPage = 2;
    static constexpr int kDeviceSettingsPage = 3;

    explicit HomeView(QWidget* parent = nullptr);
    ~HomeView() override;

    // A code from the global scanner, through the gate of the home.
    void handleBarcodeScan(const QString& code);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildScanPage();
    void submitField();
    void refreshScanRow();
    void render();
    void actOn(const HomeLoadedState& state);
    void overridePreviousStage(const HomeLoadedState& state);

    HomeBloc& m_homeBloc;
    QLineEdit* m_scanField = nullptr;
    QPushButton* m_arrow = nullptr;
    QLabel* m_validation = nullptr;
    BarcodeKeyboardListener* m_listener = nullptr;
};
