#include "view/case_assembly_module/case_assembly_bulk_mode/CaseAssembleBulkScanView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkPackageBar.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkTableColumns.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyStandIns.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeFailedButton.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeFailedDropdown.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeValidationPopUp.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"
#include "view/widgets/CommonPopup.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QScrollArea>
#include <QScrollBar>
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

QString cellValue(const BulkScanItem& s, const QString& key)
{
    if (key == QLatin1String("Accession #"))
        return s.accessionNumber;
    if (key == QLatin1String("Slide"))
        return s.slideSequenceLabel;
    if (key == QLatin1String("Procedure"))
        return s.procedureName;
    if (key == QLatin1String("Pathologist"))
        return s.pathologist.trimmed().isEmpty() ? QStringLiteral("N/A") : s.pathologist;
    if (key == QLatin1String("Facility"))
        return s.facilityName;
    if (key == QLatin1String("Status"))
        return s.displayLabel;
    return QString();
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
    home->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/home.svg"), QSize(30, 30), QColor(Qt::white))));
    home->setIconSize(QSize(30, 30));
    connect(home, &QToolButton::clicked, this, &CaseAssembleBulkScanView::exitAlert);
    barRow->addWidget(home);
    QWidget* finish = Utils::buildFinishButton(QStringLiteral("Finish"), [this] { save(); }, bar);
    finish->setObjectName(QStringLiteral("bulkFinish"));
    barRow->addWidget(finish);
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
    m_groupBy = new QComboBox(m_searchRow);
    m_groupBy->setObjectName(QStringLiteral("bulkGroupBy"));
    m_groupBy->setFocusPolicy(Qt::NoFocus);
    for (BulkListGroupBy g : {BulkListGroupBy::byAll, BulkListGroupBy::byPathologist, BulkListGroupBy::byCase})
        m_groupBy->addItem(bulkenums::label(g), int(g));
    connect(m_groupBy, &QComboBox::activated, this, [this](int index) {
        m_bloc.add(VerifiedListGroupingChanged{BulkListGroupBy(m_groupBy->itemData(index).toInt())});
    });
    sr->addWidget(m_groupBy);
    b->addWidget(m_searchRow);
    m_failedChip = new BulkModeFailedDropdown(m_bloc, m_search, [this] { onTabChange(BulkModeTab::failed); }, body);
    header->insertWidget(1, m_failedChip);

    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(400);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchTimer.start(); });
    connect(&m_searchTimer, &QTimer::timeout, this,
            [this] { m_bloc.add(SearchVerifiedListRequested{m_search->text(), false}); });

    m_failedTitle = new QLabel(body);
    m_failedTitle->setObjectName(QStringLiteral("bulkFailedTitle"));
    b->addWidget(m_failedTitle);
    m_tableHeader = new QWidget(body);
    m_tableHeader->setObjectName(QStringLiteral("bulkTableHeader"));
    new QHBoxLayout(m_tableHeader);
    b->addWidget(m_tableHeader);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("bulkList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    b->addWidget(m_scroll, 1);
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
    connect(&m_bloc, &CaseAssemblyBulkBloc::bulkScreenCloseRequested, this, &CaseAssembleBulkScanView::closeOwnRoute);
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
    detach(reloadIfSignedIn(QPointer<CaseAssemblyBulkBloc>(&m_bloc)), QStringLiteral("Error reloading the bulk box: "));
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

void CaseAssembleBulkScanView::save()
{
    if (m_saving)
        return;
    detach(saveAfterRetry(), QStringLiteral("Error in the bulk save: "));
}

QCoro::Task<> CaseAssembleBulkScanView::saveAfterRetry()
{
    QPointer<CaseAssembleBulkScanView> self(this);
    m_saving = true;
    // Cases whose validation got no answer are asked again before the failures are counted.
    co_await m_bloc.revalidateUnanswered();
    if (!self || m_closed)
        co_return;
    m_saving = false;
    if (m_bloc.failedCountForSave() > 0) {
        Utils::showSnackBar(CaseAssemblyBulkBloc::kFinishValidation);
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
    if (m_bloc.state().verifiedList.isEmpty()) {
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
    if (m_package)
        renderPackageBar(state);
    const bool failedTab = state.currentTab == BulkModeTab::failed;
    const QList<BulkEntry> failed = CaseAssemblyBulkBloc::failedList(state);
    m_scannedChip->setText(QStringLiteral("Scanned  %1").arg(state.verifiedList.size()));
    m_scannedChip->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 14px; padding: 6px 12px; %2")
                                     .arg(ThemeColor::successGreen,
                                          failedTab ? QString() : QStringLiteral("border: 2px solid %1;").arg(ThemeColor::black)));
    m_failedTitle->setVisible(false);

    // The failed tab shows the chosen category, or every failed slide while a search is typed.
    const QList<BulkEntry> shown = !failedTab ? state.verifiedList
                                   : !m_search->text().isEmpty()
                                       ? failed
                                       : CaseAssemblyBulkBloc::failedCategoryList(state).value(state.failedCategoryBy);
    const bool loading = state.isLoading;
    const bool hasRows = !shown.isEmpty();
    const bool searching = !m_search->text().isEmpty();
    // While loading only the list area shows the animation; header and scan field stay.
    m_loading->setVisible(loading);
    m_searchRow->setVisible(!loading && (hasRows || searching || failedTab));
    m_tableHeader->setVisible(!loading && hasRows);
    m_scroll->setVisible(!loading && hasRows);
    m_message->setVisible(!loading && !hasRows);
    m_message->setText(searching ? kNotFound : kStart);
    if (failedTab && !loading) {
        m_failedTitle->setVisible(true);
        const auto categories = CaseAssemblyBulkBloc::failedCategoryList(state);
        m_failedTitle->setText(QStringLiteral("%1 <span style='color:%2'>(%3)</span>")
                                   .arg(bulkenums::label(state.failedCategoryBy), ThemeColor::brandOrange)
                                   .arg(state.failedCategoryBy == FailedBulkCategory::all
                                            ? failed.size()
                                            : categories.value(state.failedCategoryBy).size()));
    }
    if (!loading && hasRows)
        renderList(state, shown);
}

void CaseAssembleBulkScanView::renderList(const CaseAssemblyBulkState& state, const QList<BulkEntry>& shown)
{
    const QList<bulktable::Column> columns = bulktable::columns(state.groupBy);
    auto* headerRow = static_cast<QHBoxLayout*>(m_tableHeader->layout());
    while (QLayoutItem* item = headerRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const bulktable::Column& c : columns) {
        auto* l = new QLabel(c.key, m_tableHeader);
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(ThemeColor::brandBlue));
        headerRow->addWidget(l, c.width);
    }
    const int scrollAt = m_scroll->verticalScrollBar()->value();
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("bulkListBody"));
    auto* l = new QVBoxLayout(list);
    l->setSpacing(6);
    QString lastGroup;
    for (const BulkEntry& e : shown) {
        if (state.groupBy != BulkListGroupBy::byAll) {
            const QString group = bulktable::groupKey(e.item, state.groupBy);
            if (group != lastGroup) {
                auto* g = new QLabel(group, list);
                g->setObjectName(QStringLiteral("bulkGroup_") + group);
                g->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; padding-top: 8px;"));
                l->addWidget(g);
                lastGroup = group;
            }
        }
        l->addWidget(card(e, state));
    }
    l->addStretch();
    m_scroll->setWidget(list);
    // A grouping change starts at the top; a redraw keeps the place.
    m_scroll->verticalScrollBar()->setValue(state.groupBy != m_drawnGroup ? 0 : scrollAt);
    m_drawnGroup = state.groupBy;
}

QWidget* CaseAssembleBulkScanView::card(const BulkEntry& entry, const CaseAssemblyBulkState& state)
{
    const BulkScanItem& s = entry.item;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("bulkCard_") + s.slideSequenceLabel);
    const bool validating = state.validateIds.contains(s.caseId);
    card->setProperty("shimmer", validating);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
                            .arg(card->objectName(), validating ? ThemeColor::dividerGrey : QStringLiteral("white"),
                                 ThemeColor::outlineGrey));
    auto* row = new QHBoxLayout(card);
    for (const bulktable::Column& c : bulktable::columns(state.groupBy)) {
        if (c.key == QLatin1String("Failed")) {
            const int failures = bulkvalidation::failedButtonCount(s, state.validationResults);
            std::optional<ValidationResultModal> verdict = bulkvalidation::verdictFor(state, s);
            if (failures < 1 || !verdict) {
                row->addWidget(new QWidget(card), c.width);
                continue;
            }
            auto* f = new BulkModeFailedButton(failures, {}, card);
            QPointer<BulkModeFailedButton> anchor(f);
            // The verdict is the one this card was drawn with; the record is looked up by its key
            // when tapped (a card never outlives a redraw).
            const QString key = entry.key;
            const QString label = s.slideSequenceLabel;
            connect(f, &QPushButton::clicked, this, [this, key, label, anchor, verdict] {
                for (const BulkEntry& e : m_bloc.state().verifiedList)
                    if (e.key == key && e.item.slideSequenceLabel == label) {
                        BulkValidationActions::showValidationPopUp(e, anchor, *verdict, this);
                        return;
                    }
            });
            row->addWidget(f, c.width);
            continue;
        }
        QString text = validating ? QString() : cellValue(s, c.key);
        if (c.key == QLatin1String("Accession #") && !validating) {
            const QString marker = bulktable::priorityMarker(s.isPriority);
            if (!marker.isEmpty())
                text += QStringLiteral(" (") + marker + QLatin1Char(')');
        }
        auto* cell = new QLabel(text, card);
        cell->setObjectName(QStringLiteral("bulkCell_") + c.key);
        row->addWidget(cell, c.width);
    }
    return card;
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
        icon->setPixmap(Utils::svgPixmap(QStringLiteral("assets/case_assembly/pathologist.svg"), QSize(24, 24),
                                         QColor(Qt::white)));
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
    const QString flat = QStringLiteral("QPushButton { color: white; font-size: 16px; border: none; padding: 6px 12px; }");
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

void CaseAssembleBulkScanView::renderPackageBar(const CaseAssemblyBulkState& state)
{
    const bulkpackage::BarAction action = bulkpackage::barAction(*m_package, state.verifiedList);
    m_assign->setVisible(action == bulkpackage::BarAction::assign);
    m_addToPackage->setVisible(action == bulkpackage::BarAction::addToPackage);
}

void CaseAssembleBulkScanView::assignFlow()
{
    CorvaLog::current().get<PathAssignmentOpener>().show(
        bulkpackage::assignEvent(*m_package, m_bloc.state().verifiedList), this);
}

#include "moc_CaseAssembleBulkScanView.cpp"
