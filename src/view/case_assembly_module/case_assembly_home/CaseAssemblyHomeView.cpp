/*
 * Builds the station's home page and decides when a scanned case opens the case screen. Scanner
 * codes pass handleBarcodeScan to the scan page, and a change of the area bloc's state leads to
 * onCassetteScan one event-loop turn later. Opening needs a loaded case from the area bloc and the
 * override flag from the home bloc. They can arrive in either order, so m_openWhenReady carries
 * the request over when the case comes first. Both blocs are held by reference and must outlive
 * the view.
 */
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyHomeView.h"

#include "app/CorvaLog.h"
#include "data/SharedPref.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly/CaseAssemblyView.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyScaningPage.h"
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHomeBloc.h"
#include "view/case_assembly_module/case_assembly_widgets/DynamicTabBar.h"
#include "view/microtomy_module/bloc/MicrotomyHomeBloc.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"

#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>

CaseAssemblyHomeView::CaseAssemblyHomeView(QWidget* parent)
    : StationHomeFrame({QStringLiteral("caseAssemblyHome"), ModuleName::caseassembly, 56, 30}, parent),
      m_homeBloc(CorvaLog::current().get<CaseAssemblyHomeBloc>()),
      m_areaBloc(CorvaLog::current().get<CaseAssemblyAreaBloc>())
{
    setObjectName(QStringLiteral("caseAssemblyHome"));
    // The scan page has to stay the first tab, because scanningPage looks it up at index 0.
    m_tabs = new DynamicTabBar(
        {{QStringLiteral("Case Assembly"), [] { return new CaseAssemblyScaningPage; }},
         {QStringLiteral("Packages"), [] { return new PackageListAndSearchView; }}},
        0, [](int) {}, QColor(ThemeColor::brandBlue), QColor(ThemeColor::readOnlyText), this);
    m_tabs->setObjectName(QStringLiteral("caseAssemblyScanLanding"));
    setScanPage(m_tabs);
    setStationMenuEntries(
        {{kGeneralSettings, [] {
              Utils::navigatorKey().navigate({Routes::caseAssemblySettings, RouteRequest::Mode::push, {}});
              LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
                  &CorvaLog::current().get<ProfileInformationBloc>());
          }}});
    setOnScanPageShown([this] {
        if (CaseAssemblyScaningPage* scan = scanningPage())
            scan->field()->setFocus();
    });
    setOnSignOut([this] { m_homeBloc.add(stationhome::OnLogOutEvent{false}); });
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });

    // Besides redrawing the user, this picks up a case that was waiting for the home state.
    // onCassetteScan checks everything again, as the situation may have changed by the time the
    // timer fires.
    connect(&m_homeBloc, &BlocBase::stateChanged, this, [this] {
        renderUser();
        if (m_openWhenReady && std::holds_alternative<CaseAssemblyHomeLoadedState>(m_homeBloc.state()))
            QTimer::singleShot(0, this, &CaseAssemblyHomeView::onCassetteScan);
    });
    connect(&m_homeBloc, &CaseAssemblyHomeBloc::signedOut, this, &StationHomeFrame::signedOut);
    // Looked at once the loading handler has finished (its overlay closed).
    connect(&m_areaBloc, &BlocBase::stateChanged, this,
            [this] { QTimer::singleShot(0, this, &CaseAssemblyHomeView::onCassetteScan); });
    // The signal reports only later changes, so the present state is drawn once by hand. The
    // connections come before the load event so that its result is not missed.
    renderUser();
    m_homeBloc.add(LoadHomeEventCAM{});
    CorvaLog::current().get<CaseAssemblyBulkReload>().fetchBulkList(true);
    // The case screen's pictures are drawn while the home waits for a scan.
    QTimer::singleShot(0, this, [] {
        CaseAssemblyView::drawIconsAhead();
        CaseAssemblyView::loadFontsAhead();
    });
}

CaseAssemblyHomeView::~CaseAssemblyHomeView() = default;

// Returns null when the first page is not a scanning page, so callers test the result.
CaseAssemblyScaningPage* CaseAssemblyHomeView::scanningPage() const
{
    return qobject_cast<CaseAssemblyScaningPage*>(m_tabs->page(0));
}

void CaseAssemblyHomeView::handleBarcodeScan(const QString& code)
{
    // A code typed into a focused text field is that field's (handled once, by its Enter).
    // The window's focus widget, also while the window is not active: the keys go there.
    QWidget* focused = window() ? window()->focusWidget() : nullptr;
    // The visibility test keeps a hidden field that still has the focus from swallowing scans.
    if ((qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused)) && focused->isVisible())
        return;
    CaseAssemblyScaningPage* page = scanningPage();
    if (!page || !page->isVisible() || pageIndex() != scanPage)
        return;
    // A code that arrives under a loader, popup or overlay, or on another route, is dropped and
    // not kept for later.
    if (Utils::isLoaderVisible() || Utils::isPopupOpen() || OverlayDialog::topRoute(this) ||
        Utils::navigatorKey().currentRoute() != Routes::caseAssemblyHome)
        return;
    const QString text = code.trimmed();
    if (text.isEmpty())
        return;
    // Routing waits until the current key handling is done. The page may be deleted before then,
    // hence the guarded pointer.
    QTimer::singleShot(0, page, [page = QPointer<CaseAssemblyScaningPage>(page), text] {
        if (page)
            page->routeScan(text);
    });
}

void CaseAssemblyHomeView::onCassetteScan()
{
    // Cleared first, so a waiting request is used up by this attempt. It is set again only if the
    // home state is still not loaded.
    m_openWhenReady = false;
    const CaseAssemblyAreaLoaded* loaded = m_areaBloc.loaded();
    if (!loaded || loaded->popCaseAssemblyArea)
        return;
    // The area bloc can change state several times for one case. Once the case screen is the
    // current route, further calls stop here and do not push it again.
    if (Utils::navigatorKey().currentRoute() != Routes::caseAssemblyHome || OverlayDialog::topRoute(this))
        return;
    // Outside Case mode a loaded case does not open the case screen.
    if (!CaseAssemblyScaningPage::storedCaseMode())
        return;
    const auto* home = std::get_if<CaseAssemblyHomeLoadedState>(&m_homeBloc.state());
    if (!home) {
        // A second scan of the same case would load an equal state and open nothing.
        m_openWhenReady = true;
        return;
    }
    Utils::navigatorKey().navigate(
        {Routes::caseAssembly,
         RouteRequest::Mode::push,
         {{Routes::overridePreviousStateValidationArg, home->overridePreviousStateValidation}}});
}

// Until the home state is loaded the user is cleared, so no old name stays in the bar. The frame
// gets each line both shortened and in full.
void CaseAssemblyHomeView::renderUser()
{
    const auto* loaded = std::get_if<CaseAssemblyHomeLoadedState>(&m_homeBloc.state());
    if (!loaded) {
        clearUser();
        return;
    }
    // The app bar's rules are the stations' common ones.
    const QString name = MicrotomyHomeBloc::displayName(loaded->userModel);
    const QString org = MicrotomyHomeBloc::organizationLine(loaded->userModel);
    showUser(MicrotomyHomeBloc::shortened(name), name, MicrotomyHomeBloc::shortened(org), org);
}

#include "moc_CaseAssemblyHomeView.cpp"
