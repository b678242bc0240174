#pragma once

// The verification station's start screen: the "Scan a Jar" page whose scans and typed entries
// load a case through the work area's state holder, inside the station-home frame (app bar with
// the signed-in user, profile and device-settings pages, the two watches).

#include "view/widgets/StationHomeFrame.h"

class BarcodeKeyboardListener;
class QLabel;
class QMouseEvent;
class QLineEdit;
class QScrollArea;
class QToolButton;
class VerificationAreaBloc;
class VerificationHomeBloc;

class VerificationHomeView : public StationHomeFrame {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Verification");
    static inline const QString kPanelTitle = QStringLiteral("Scan a Jar");
    static inline const QString kHint = QStringLiteral("Scan Accession# / Material ID");
    static constexpr int kDeviceSettingsPage = 3;

    explicit VerificationHomeView(QWidget* parent = nullptr);

    // A scanner code as the listener reports it.
    void handleBarcodeScan(const QString& code);

protected:
    // A tap outside the scan field takes the focus away from it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildHomeBody();
    void submitTyped(bool scrollToTop);
    void render();
    bool acceptsScan() const;

    VerificationHomeBloc& m_home;
    VerificationAreaBloc& m_area;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_arrow = nullptr;
    QLabel* m_error = nullptr;
    BarcodeKeyboardListener* m_listener = nullptr;
};
