#pragma once

// The case-assembly station's home: the scan landing view with its "Case Assembly" and
// "Packages" tabs inside the station-home frame (user, profile, settings with "General Settings",
// home, help, sign-out, the two watches). A case loaded in Case mode opens the case screen from
// here.

#include "view/widgets/StationHomeFrame.h"

class BarcodeKeyboardListener;
class CaseAssemblyHomeBloc;
class CaseAssemblyAreaBloc;
class CaseAssemblyScaningPage;
class DynamicTabBar;

class CaseAssemblyHomeView : public StationHomeFrame {
    Q_OBJECT
public:
    static inline const QString kGeneralSettings = QStringLiteral("General Settings");

    explicit CaseAssemblyHomeView(QWidget* parent = nullptr);
    ~CaseAssemblyHomeView() override;

    // A code from the global scanner, through the home's gate.
    void handleBarcodeScan(const QString& code);

private:
    void onCassetteScan();
    void renderUser();
    CaseAssemblyScaningPage* scanningPage() const;

    CaseAssemblyHomeBloc& m_homeBloc;
    CaseAssemblyAreaBloc& m_areaBloc;
    DynamicTabBar* m_tabs = nullptr;
    BarcodeKeyboardListener* m_listener = nullptr;
    // A case loaded before the home had its override flag: opened once the flag is in.
    bool m_openWhenReady = false;
};
