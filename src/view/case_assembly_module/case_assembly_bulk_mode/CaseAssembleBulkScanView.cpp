#include "view/case_assembly_module/case_assembly_bulk_mode/CaseAssembleBulkScanView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/LoadingGuard.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeFailedDropdown.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeListView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeTableHeader.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkPackageBar.h"
#include "view/case_assembly_module/case_assembly_home/PackageDetailsView.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/widgets/CommonPopup.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// After a sign-out the box stays empty.
QCoro::Task<> reloadIfSignedIn(QPointer<CaseAssemblyBulkBloc> bloc)
{
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (bloc && user)
        bloc->add(FetchBulkListRequested{true});
}

} // namespace

CaseAssembleBulkScanView::CaseAssembleBulkScanView(const QString& initialScan,
                                                   std::optional<SlidePackageDetailsModel> packageDetails,
                                                   bool isAddToPackage, QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<CaseAssemblyBulkBloc>()),
      m_package(isAddToPackage ? std::move(packageDetails) : std::nullopt),
      m_overlay(std::make_unique<CurrentBulkScanOverlayOpener>(this, m_bloc))
{
    setObjectName(QStringLiteral("caseAssemblyBulkScreen"));
    setFocusPolicy(Qt::ClickFocus);
    m_bloc.setOverlayController(m_overlay.get());
    m_bloc.setFinishTarget(m_package.has_value(), m_package ? m_package->packageId : 0);
    if (m_package)
        m_bloc.add(LoadPrefillForAddToPackageRequested{true, bulkpackage::packagePathUserId(*m_package)});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // App bar: product name, home icon (Exit), Finish (Save); or the package's bar.
    QWidget* bar = m_package ? buildPackageBar() : Utils::blueAppBar(QStringLiteral("bulkAppBar"), this);
    if (!m_package) {
        auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
        barRow->addStretch();
        auto* home = new QToolButton(bar);
        home->setObjectName(QStringLiteral("bulkHomeIcon"));
        home->setFocusPolicy(Qt::NoFocus);
        home->setAutoRaise(true);
        home->setIcon(QIcon(
            Utils::svgPixmap(QStringLiteral("assets/common/home.svg"), QSize(30, 30), QColor(Qt::white))));
        home->setIconSize(QSize(30, 30));
        connect(home, &QToolButton::clicked, this, &CaseAssembleBulkScanView::exitAlert);
        barRow->addWidget(home);
        m_finish = Utils::buildFinishButton(
            QStringLiteral("Finish"), [this] { save(); }, bar);
        m_finish->setObjectName(QStringLiteral("bulkFinish"));
        barRow->addWidget(m_finish);
    }
    column->addWidget(bar);

    auto* body = new QWidget(this);
    auto* b = new QVBoxLayout(body);
    column->addWidget(body, 1);

    // Header row: the two chips, then the scan field.
    auto* header = new QHBoxLayout;
    m_scannedChip = new QPushButton(body);
    m_scannedChip->setObjectName(QStringLiteral("bulkScannedChip"));
    m_scannedChip->setFocusPolicy(Qt::NoFocus);
    connect(m_scannedChip, &QPushButton::clicked, this, [this] { onTabChange(BulkModeTab::scanned); });
    header->addWidget(m_scannedChip);
    header->addStretch();
    m_scan = new QLineEdit(body);
    m_scan->setObjectName(QStringLiteral("bulkScanField"));
    m_scan->setPlaceholderText(QStringLiteral("Start Scanning"));
    m_scan->setMinimumWidth(360);
    const auto scanBorder = [this] {
        m_scan->setStyleSheet(QStringLiteral("border: 2px solid %1; padding: 6px;")
                                  .arg(m_scan->text().trimmed().isEmpty() ? ThemeColor::lightBlue
                                                                          : ThemeColor::scanFieldActive));
    };
    scanBorder();
    connect(m_scan, &QLineEdit::textChanged, this, [scanBorder] {
        Utils::updateLastUpdatedTime();
        scanBorder();
    });
    connect(m_scan, &QLineEdit::returnPressed, this, &CaseAssembleBulkScanView::verifyScan);
    header->addWidget(m_scan);
    b->addLayout(header);

    // Search row: the search field and the grouping.
    m_searchRow = new QWidget(body);
    auto* sr = new QHBoxLayout(m_searchRow);
    sr->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(m_searchRow);
    m_search->setObjectName(QStringLiteral("bulkSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    sr->addWidget(m_search, 1);
    // "Group By" with its floating list, the one the package details show.
    m_groupBy = new GroupByDropdownPackageDetails(
        [this](BulkListGroupBy groupBy) { m_bloc.add(VerifiedListGroupingChanged{groupBy}); }, m_searchRow);
    m_groupBy->setObjectName(QStringLiteral("bulkGroupBy"));
    m_groupBy->styleSearchBeside(m_search);
    sr->addWidget(m_groupBy);
    b->addWidget(m_searchRow);
    m_failedChip = new BulkModeFailedDropdown(
        m_bloc, m_search, [this] { onTabChange(BulkModeTab::failed); }, body);
    header->insertWidget(1, m_failedChip);

    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(400);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchTimer.start(); });
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        m_bloc.add(SearchVerifiedListRequested{m_search->text(), false});
    });

    m_failedTitle = new QLabel(body);
    m_failedTitle->setObjectName(QStringLiteral("bulkFailedTitle"));
    b->addWidget(m_failedTitle);
    m_list = new BulkModeListView(m_bloc, this, body);
    m_tableHeader = new BulkModeTableHeader(m_list, body);
    b->addWidget(m_tableHeader);
    b->addWidget(m_list, 1);
    m_loading = new QLabel(QStringLiteral("Loading…"), body);
    m_loading->setObjectName(QStringLiteral("bulkLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    b->addWidget(m_loading, 1);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("bulkMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(ThemeColor::grey));
    b->addWidget(m_message, 1);

    connect(&m_bloc, &BlocBase::stateChanged, this, &CaseAssembleBulkScanView::render);
    connect(&m_bloc, &CaseAssemblyBulkBloc::bulkScreenCloseRequested, this,
            &CaseAssembleBulkScanView::closeOwnRoute);
    // A save that went through leaves Finish off until the screen closes.
    connect(&m_bloc, &CaseAssemblyBulkBloc::finishEnded, this, [this](bool saved) {
        if (!saved)
            setFinishEnabled(true);
    });
    // Opened while the box is still being loaded (a package's "Add Slide" right after its
    // details opened): the loader shows until the box is ready, and scans wait for it.
    if (m_bloc.state().isLoading)
        m_loadGuard = std::make_unique<LoadingGuard>();
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { heardScan(code); });
    render();
    // The landing's label becomes the first scan once the screen is in the window, so that the
    // overlay it opens covers the window.
    QTimer::singleShot(0, this, [this, initialScan] {
        if (!initialScan.isEmpty()) {
            m_scan->setText(initialScan);
            verifyScan();
        }
        if (isVisible() && !OverlayDialog::topRoute(this))
            m_scan->setFocus();
    });
}

CaseAssembleBulkScanView::~CaseAssembleBulkScanView()
{
    closeScreen();
}

void CaseAssembleBulkScanView::closeScreen()
{
    if (m_closed)
        return;
    m_closed = true;
    m_loadGuard.reset();
    m_searchTimer.stop();
    disconnect(&m_bloc, nullptr, this, nullptr);
    if (CurrentBulkScanOverlay* open = m_overlay->current())
        open->closeRoute();
    m_bloc.setOverlayController(nullptr);
    m_bloc.add(ClearBulkListCacheRequested{});
    m_bloc.currentScanList.clear();
    m_bloc.pendingVerifyList.clear();
    // The package details under this screen read the package again after a save.
    if (m_package && m_isSaveRequested)
        CorvaLog::current().get<PackageDetailsBloc>().add(FetchPackageDetails{m_package->packageId});
    detach(reloadIfSignedIn(QPointer<CaseAssemblyBulkBloc>(&m_bloc)),
           QStringLiteral("Error reloading the bulk box: "));
}

void CaseAssembleBulkScanView::verifyScan()
{
    const QString text = m_scan->text().trimmed();
    if (text.isEmpty())
        return;
    m_scan->clear();
    m_bloc.add(SlideFetchRequested{text, false, false, std::nullopt});
}

void CaseAssembleBulkScanView::onTabChange(BulkModeTab tab)
{
    const bool changed = tab != m_bloc.state().currentTab;
    m_bloc.add(BulkModeTabChanged{tab});
    if (changed)
        m_search->clear();
}

void CaseAssembleBulkScanView::setFinishEnabled(bool enabled)
{
    m_saving = !enabled;
    if (m_finish)
        m_finish->setEnabled(enabled);
    if (m_addToPackage)
        m_addToPackage->setEnabled(enabled);
}

void CaseAssembleBulkScanView::save()
{
    if (m_saving || m_closed)
        return;
    setFinishEnabled(false);
    detach(saveAfterRetry(), QStringLiteral("Error in the bulk save: "));
}

QCoro::Task<> CaseAssembleBulkScanView::saveAfterRetry()
{
    QPointer<CaseAssembleBulkScanView> self(this);
    // Cases whose validation got no answer are asked again before the failures are counted.
    co_await m_bloc.revalidateUnanswered();
    if (!self || m_closed)
        co_return;
    // A slide still handed over or validated may yet fail; a failed one must be settled first.
    if (m_bloc.isBusy() || m_bloc.failedCountForSave() > 0) {
        Utils::showSnackBar(CaseAssemblyBulkBloc::kFinishValidation);
        setFinishEnabled(true);
        co_return;
    }
    m_isSaveRequested = true;
    m_bloc.add(FinishBulkScanRequested{m_package.has_value(), m_package ? m_package->packageId : 0});
}

void CaseAssembleBulkScanView::closeOwnRoute()
{
    if (CurrentBulkScanOverlay* open = m_overlay->current())
        open->closeRoute();
    auto* stack = qobject_cast<QStackedWidget*>(parentWidget());
    if (!stack || stack->currentWidget() == this) {
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
        return;
    }
    // Covered by another route: only this one goes.
    stack->removeWidget(this);
    deleteLater();
}

void CaseAssembleBulkScanView::mousePressEvent(QMouseEvent* event)
{
    // A tap that no control takes leaves every field without the focus.
    if (QWidget* focused = window() ? window()->focusWidget() : nullptr)
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

void CaseAssembleBulkScanView::heardScan(const QString& code)
{
    if (m_closed || !isVisible())
        return;
    OverlayDialog* top = OverlayDialog::topRoute(this);
    const bool overlayOpen = top && top == m_overlay->current();
    // A code typed into a focused text field is that field's, handled once by its Enter.
    QWidget* focusHolder = overlayOpen ? static_cast<QWidget*>(top) : window();
    QWidget* focused = focusHolder ? focusHolder->focusWidget() : nullptr;
    if ((qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused)) && focused->isVisible())
        return;
    // A field that took the Enter (a popup's re-scan field, say) may have closed by now.
    if (m_listener->lastEnterPressedInTextField())
        return;
    const QString text = code.trimmed();
    if (text.isEmpty())
        return;
    if (overlayOpen) {
        m_bloc.add(SlideFetchRequested{text, true, false, std::nullopt});
        return;
    }
    auto* stack = qobject_cast<QStackedWidget*>(parentWidget());
    if (top || Utils::isLoaderVisible() || Utils::isPopupOpen() || (stack && stack->currentWidget() != this))
        return;
    m_bloc.add(SlideFetchRequested{text, false, false, std::nullopt});
}

void CaseAssembleBulkScanView::exitAlert()
{
    // The box decides, not the list as searched: a search that shows nothing hides no scan.
    if (!m_bloc.hasVerifiedRun()) {
        closeOwnRoute();
        return;
    }
    detach(askExit(), QStringLiteral("Error in the bulk exit question: "));
}

QCoro::Task<> CaseAssembleBulkScanView::askExit()
{
    QPointer<CaseAssembleBulkScanView> self(this);
    PopupRequest request;
    request.title = QStringLiteral("Exit");
    request.message = kExitQuestion;
    request.popupType = CommonPopupType::info;
    request.width = 500;
    request.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes")},
                       PopupButton{QStringLiteral("No"), QStringLiteral("no")}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(request);
    if (!self || !answer.is(QStringLiteral("yes")))
        co_return;
    self->closeOwnRoute();
}

void CaseAssembleBulkScanView::render()
{
    const CaseAssemblyBulkState& state = m_bloc.state();
    if (m_loadGuard && !state.isLoading)
        m_loadGuard.reset();
    if (m_package)
        renderPackageBar();
    const bool failedTab = state.currentTab == BulkModeTab::failed;
    m_scannedChip->setText(QStringLiteral("Scanned  %1").arg(state.verifiedList.size()));
    const QString chipStyle =
        QStringLiteral("background: %1; color: white; border-radius: 14px; padding: 6px 12px; %2")
            .arg(ThemeColor::successGreen,
                 failedTab ? QString() : QStringLiteral("border: 2px solid %1;").arg(ThemeColor::black));
    // A style sheet set again re-polishes the chip: only when it changes.
    if (chipStyle != m_chipStyle) {
        m_chipStyle = chipStyle;
        m_scannedChip->setStyleSheet(chipStyle);
    }

    // The failed tab shows the chosen category of what the search finds.
    QMap<FailedBulkCategory, QList<BulkEntry>> categories;
    if (failedTab)
        categories = CaseAssemblyBulkBloc::failedCategoryList(state);
    const QList<BulkEntry> shown = failedTab ? categories.value(state.failedCategoryBy) : state.verifiedList;
    const bool loading = state.isLoading;
    const bool hasRows = !shown.isEmpty();
    const bool searching = !m_search->text().isEmpty();
    // While loading only the list area shows the animation; header and scan field stay.
    m_loading->setVisible(loading);
    m_searchRow->setVisible(!loading && (hasRows || searching || failedTab));
    m_tableHeader->setVisible(!loading && hasRows);
    m_list->setVisible(!loading && hasRows);
    m_message->setVisible(!loading && !hasRows);
    m_message->setText(searching ? kNotFound : m_package ? kStart : kStartBulk);
    m_failedTitle->setVisible(failedTab && !loading);
    if (failedTab && !loading)
        m_failedTitle->setText(QStringLiteral("%1 <span style='color:%2'>(%3)</span>")
                                   .arg(bulkenums::label(state.failedCategoryBy), ThemeColor::brandOrange)
                                   .arg(categories.value(state.failedCategoryBy).size()));
    m_tableHeader->setGroupBy(state.groupBy);
    m_list->showRecords(loading ? QList<BulkEntry>() : shown, state);
}

// ---- add-to-package mode -----------------------------------------------------------------------------

QWidget* CaseAssembleBulkScanView::buildPackageBar()
{
    const QString name = QStringLiteral("bulkPackageAppBar");
    auto* bar = new QWidget(this);
    bar->setObjectName(name);
    bar->setFixedHeight(74);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(name, ThemeColor::brandBlue));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    auto* title = new QLabel(bulkpackage::title(*m_package), bar);
    title->setObjectName(QStringLiteral("bulkPackageTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: bold;"));
    row->addWidget(title);
    if (!m_package->packageSlides.isEmpty() && !m_package->receiverName.isEmpty()) {
        row->addSpacing(24);
        auto* icon = new QLabel(bar);
        icon->setPixmap(Utils::svgPixmap(QStringLiteral("assets/case_assembly/pathologist.svg"),
                                         QSize(24, 24), QColor(Qt::white)));
        row->addWidget(icon);
        auto* receiver = new QLabel(bar);
        receiver->setObjectName(QStringLiteral("bulkPackageReceiver"));
        receiver->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
        receiver->setMaximumWidth(320);
        receiver->setText(receiver->fontMetrics().elidedText(m_package->receiverName, Qt::ElideRight, 320));
        row->addWidget(receiver);
    }
    row->addStretch();
    m_assign = new QToolButton(bar);
    m_assign->setObjectName(QStringLiteral("bulkAssignIcon"));
    m_assign->setFocusPolicy(Qt::NoFocus);
    m_assign->setAutoRaise(true);
    m_assign->setToolTip(bulkpackage::kAssignTooltip);
    m_assign->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/case_assembly/assign.svg"), QSize(30, 30),
                                             QColor(Qt::white))));
    m_assign->setIconSize(QSize(30, 30));
    connect(m_assign, &QToolButton::clicked, this, &CaseAssembleBulkScanView::assignFlow);
    row->addWidget(m_assign);
    const QString flat =
        QStringLiteral("QPushButton { color: white; font-size: 16px; border: none; padding: 6px 12px; }");
    m_addToPackage = new QPushButton(bulkpackage::kAddToPackage, bar);
    m_addToPackage->setObjectName(QStringLiteral("bulkAddToPackage"));
    m_addToPackage->setFocusPolicy(Qt::NoFocus);
    m_addToPackage->setFlat(true);
    m_addToPackage->setStyleSheet(flat);
    connect(m_addToPackage, &QPushButton::clicked, this, &CaseAssembleBulkScanView::save);
    row->addWidget(m_addToPackage);
    auto* back = new QPushButton(QStringLiteral("Back"), bar);
    back->setObjectName(QStringLiteral("bulkBack"));
    back->setFocusPolicy(Qt::NoFocus);
    back->setFlat(true);
    back->setStyleSheet(flat);
    connect(back, &QPushButton::clicked, this, &CaseAssembleBulkScanView::exitAlert);
    row->addWidget(back);
    return bar;
}

void CaseAssembleBulkScanView::renderPackageBar()
{
    // The whole run, not the searched list: the save sends every verified slide.
    const bulkpackage::BarAction action = bulkpackage::barAction(*m_package, m_bloc.verifiedRun());
    m_assign->setVisible(action == bulkpackage::BarAction::assign);
    m_addToPackage->setVisible(action == bulkpackage::BarAction::addToPackage);
}

void CaseAssembleBulkScanView::assignFlow()
{
    CorvaLog::current().get<PathAssignmentOpener>().show(
        bulkpackage::assignEvent(*m_package, m_bloc.verifiedRun()), this);
}

#include "moc_CaseAssembleBulkScanView.cpp"
