#pragma once

// The microtomy station's landing screen: the cassette scan (field and global scanner) inside the
// station-home frame (app bar with the signed-in user, profile and device-settings pages, the
// two watches).

#include "view/widgets/StationHomeFrame.h"

class QLineEdit;
class QPushButton;
class QLabel;
class BarcodeKeyboardListener;
class MicrotomyHomeBloc;
class MicrotomyAreaBloc;

class MicrotomyHomeView : public StationHomeFrame {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Microtomy");

    explicit MicrotomyHomeView(QWidget* parent = nullptr);
    ~MicrotomyHomeView() override;

    // A code from the global scanner, through the gate of the home.
    void handleBarcodeScan(const QString& code);

private:
    QWidget* buildHomeBody();
    void sendScan(const QString& text);
    void submitField();
    void refreshScanRow();
    void renderUser();

    MicrotomyHomeBloc& m_homeBloc;
    MicrotomyAreaBloc& m_areaBloc;
    QWidget* m_scanPage = nullptr;
    QLineEdit* m_scanField = nullptr;
    QPushButton* m_arrow = nullptr;
    QLabel* m_validation = nullptr;
    BarcodeKeyboardListener* m_listener = nullptr;
};
