/*
 * Shows the packages as a filter area, a header and a scrolling list of row cards, drawn from the
 * list bloc's state. The user's choices live in m_filters, which is handed to the bar and the
 * panel; a fetch turns them into a filter model, and the bloc's state changes draw the list again.
 * Further pages come from scrolling, from a list too short to scroll, or from a reload after an
 * edit, which runs page by page under the m_reload flags. Marking a package as sent reads its
 * stored details first, then goes through the edit bloc, whose success starts such a reload.
 */
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "utils/LoadingGuard.h"
#include "utils/NextEmission.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_home/PackageFilterBar.h"
#include "view/case_assembly_module/case_assembly_home/PackageFilterPanel.h"
#include "view/case_assembly_module/case_assembly_home/PackageTabHelpers.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSlidesRules.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Completes once the list has no fetch under way.
QCoro::Task<> fetchesDone(QPointer<CaseAssemblyPackageBloc> bloc)
{
    // The state is checked again after each change, since a change need not mean that the fetch
    // has ended. A bloc that is gone also ends the wait.
    while (bloc && (bloc->state().isLoading || bloc->state().isPaginating)) {
        auto changed = nextEmission(bloc.data(), &BlocBase::stateChanged);
        co_await changed;
    }
}

} // namespace

PackageListAndSearchView::PackageListAndSearchView(QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<CaseAssemblyPackageBloc>()),
      m_edit(CorvaLog::current().get<EditPackageBloc>()),
      m_repo(CorvaLog::current().get<CaseassemblyPachagesRepo>())
{
    setObjectName(QStringLiteral("packageListAndSearchView"));
    auto* layout = new QVBoxLayout(this);

    m_filterArea = new QWidget(this);
    auto* area = new QVBoxLayout(m_filterArea);
    area->setContentsMargins(0, 0, 0, 0);
    m_bar = new PackageFilterBar(m_filters, m_bloc, m_filterArea);
    m_panel = new PackageFilterPanel(m_filters, m_bloc, m_filterArea);
    area->addWidget(m_bar);
    area->addWidget(m_panel);
    layout->addWidget(m_filterArea, 0, Qt::AlignLeft);
    connect(m_bar, &PackageFilterBar::refreshRequested, this, &PackageListAndSearchView::request);
    connect(m_bar, &PackageFilterBar::firstLoadRequested, this, &PackageListAndSearchView::onInitialAction);
    connect(m_bar, &PackageFilterBar::changed, this, &PackageListAndSearchView::render);
    connect(m_panel, &PackageFilterPanel::refreshRequested, this, &PackageListAndSearchView::request);
    connect(m_panel, &PackageFilterPanel::changed, this, &PackageListAndSearchView::render);
    connect(m_panel, &PackageFilterPanel::statusPicked, this, [this] {
        qDeleteAll(m_rowWidgets);
        m_rowWidgets.clear();
        render();
    });

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("packageHeaderRow"));
    auto* header = new QGridLayout(m_header);
    int column = 0;
    for (const auto& [key, title] : CaseAssemblyPackageModel::tableHeaders()) {
        auto* label = new QLabel(packagetab::shown(title), m_header);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        header->addWidget(label, 0, column);
        header->setColumnStretch(column++, 1);
    }
    layout->addWidget(m_header);

    m_loading = new QLabel(QStringLiteral("Loading..."), this);
    m_loading->setObjectName(QStringLiteral("packageListLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_loading);
    m_empty = new QLabel(QStringLiteral("No Packages Found"), this);
    m_empty->setObjectName(QStringLiteral("noRecordsFound"));
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("packageListScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_rowsHost = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setSpacing(4);
    // The stretch stays the last item and pushes the rows to the top; rows and the spinner are
    // inserted before it.
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const auto& s = m_bloc.state();
        // Asks for the next page within 200 pixels of the end: with a maximum of 1000, from 800
        // on. A maximum of 0 means nothing scrolls, and that case belongs to askWhileTheListFits.
        if (!s.isPaginating && s.hasMore && value >= m_scroll->verticalScrollBar()->maximum() - 200 &&
            m_scroll->verticalScrollBar()->maximum() > 0)
            onPaginationAction();
    });
    connect(&m_bloc, &BlocBase::stateChanged, this, [this] {
        const auto& s = m_bloc.state();
        if (s.errorMsg && !s.errorMsg->trimmed().isEmpty())
            Utils::showSnackBar(s.errorMsg->trimmed());
        // The order matters: render builds the rows that askWhileTheListFits measures, and
        // reloadSettled clears m_reloading, which would otherwise hold that request back.
        render();
        reloadSettled();
        askWhileTheListFits();
    });
    connect(&m_edit, &BlocBase::stateChanged, this, [this] {
        const auto& state = m_edit.state();
        // A successful edit may have moved a package out of the list, so the pages loaded so far
        // are fetched again rather than patched in place.
        if (std::holds_alternative<EditPackageSuccess>(state))
            onRefreshCurrentPage();
        else if (const auto* failure = std::get_if<EditPackageFailure>(&state))
            Utils::showSnackBar(failure->message);
    });
    connect(&CorvaLog::current().get<PackageListReload>(), &PackageListReload::requested, this,
            &PackageListAndSearchView::onRefreshWithCurrentFilters);

    QPointer<PackageListAndSearchView> self(this);
    // The pointer is a parameter and not a capture: the lambda object is gone after this
    // statement, while parameters live on in the coroutine until the user details arrive.
    [](QPointer<PackageListAndSearchView> self) -> QCoro::Task<> {
        const auto user = co_await SessionManager::instance().getUserDetails();
        if (!self || !user)
            co_return;
        self->m_filters.myCommonKey = user->commonKey;
        self->m_filters.myName = user->formattedDisplayName;
        self->m_panel->render();
    }(self);

    onInitialAction();
    render();
}

PackageListAndSearchView::~PackageListAndSearchView() = default;

// Gives no model without a lab account, and callers then send no fetch. The choices are read at
// the moment of the call, so two calls around a wait can differ.
std::optional<CaseAssemblyFilterModel> PackageListAndSearchView::constructFilterModel(qint64 page) const
{
    const std::optional<qint64> lab = packagetab::labAccountId();
    if (!lab)
        return std::nullopt;
    return packagefilters::filterModel(m_filters.choices, *lab, page);
}

// Loads as if no filter were in use. With the applied mark cleared, render hides the filter area
// while this fetch is loading; a refresh with the mark set leaves it visible.
void PackageListAndSearchView::onInitialAction()
{
    m_bloc.add(CaseAssemblyToggleFilterExpanded{false});
    m_bloc.add(CaseAssemblySetFilterApplied{false});
    const auto filter = constructFilterModel();
    qDebug().noquote() << "labAccountId: " + (filter ? QString::number(filter->labAccountId) : QString());
    if (filter)
        m_bloc.add(CaseAssemblyFetchPackages{*filter, true});
}

void PackageListAndSearchView::onPaginationAction()
{
    const auto filter = constructFilterModel();
    if (!filter)
        return;
    qDebug().noquote() << "labAccountId: " + QString::number(filter->labAccountId);
    qDebug().noquote() << "nextPageNumber: " + QString::number(m_bloc.state().currentPage);
    // False asks for a page to append to the list; true, as in request, starts the list over.
    m_bloc.add(CaseAssemblyFetchPackages{*filter, false});
}

// A list that does not fill its viewport has no scroll range, so the scroll handler could not ask
// for more. This runs after each list state and each viewport resize, adding one page at a time
// until the rows overflow or the known total is reached.
void PackageListAndSearchView::askWhileTheListFits()
{
    const auto& s = m_bloc.state();
    // Only while more packages are known to be there, so a short list asks for no empty page.
    if (!isVisible() || m_reloading || s.isLoading || s.isPaginating || !s.hasMore ||
        s.packageList.isEmpty() || !s.totalCount || s.packageList.size() >= *s.totalCount ||
        m_rowWidgets.size() != s.packageList.size()) // rows not all built yet
        return;
    // The rows' own heights, not the scroll bar: the list lays its new rows out only later.
    const QMargins margins = m_rows->contentsMargins();
    // Ten rows of 64 with a spacing of 4 need 680, plus margins of, say, 9 above and below: 698. A
    // viewport 800 high therefore gets another page, one 600 high does not.
    int needed = margins.top() + margins.bottom();
    for (QWidget* row : std::as_const(m_rowWidgets)) {
        row->ensurePolished(); // its style's margins count
        needed += std::max(row->sizeHint().height(), row->minimumHeight()) + m_rows->spacing();
    }
    // Rows that exactly fill the viewport still ask, because nothing scrolls then either.
    if (needed > m_scroll->viewport()->height())
        return;
    onPaginationAction();
}

void PackageListAndSearchView::request(std::optional<bool> applied)
{
    const auto filter = constructFilterModel();
    if (!filter)
        return;
    m_bloc.add(CaseAssemblyFetchPackages{*filter, true});
    // Without a value the mark stays as it is, so a refresh need not say whether filters are
    // applied.
    if (applied)
        m_bloc.add(CaseAssemblySetFilterApplied{*applied});
}

// Fetches again as many pages as the list now holds, so that the user keeps the length already
// scrolled through. It starts over from the first page and appends the rest in order, and stops
// early when the list has changed under it. A call during a running reload only notes that another
// one is due.
QCoro::Task<> PackageListAndSearchView::onRefreshCurrentPage()
{
    if (m_reloading) {
        // The pages this reload already has may be older than the change: it runs again once done.
        m_reloadAgain = true;
        co_return;
    }
    QPointer<PackageListAndSearchView> self(this);
    // Set before the first fetch: it keeps askWhileTheListFits from slipping a page of its own
    // between those of the reload.
    m_reloading = true;
    m_reloadAgain = false;
    // Read before the refresh goes out, since the refresh starts the count over. With 3 pages
    // loaded, the refresh brings page 1 and the loop asks for pages 2 and 3.
    const qint64 pages = m_bloc.state().currentPage;
    const auto filter = constructFilterModel();
    if (!filter) {
        m_reloading = false;
        co_return;
    }
    m_bloc.add(CaseAssemblyFetchPackages{*filter, true});
    for (qint64 page = 2; page <= pages; ++page) {
        // Each next page only after the fetch before it has finished.
        co_await fetchesDone(&m_bloc);
        if (!self)
            co_return;
        // A page that failed (the refresh empties the list) ends the reload: a later page would
        // stand alone in the list.
        if (!m_bloc.state().hasMore || m_bloc.state().currentPage != page - 1)
            break;
        // Choices changed meanwhile went out with a refresh of their own, which replaced the list:
        // a page of the old choices would be appended to it.
        const auto current = constructFilterModel();
        // The models are compared by their JSON, so a difference in any value written there ends
        // the loop.
        if (!current || current->toJson() != filter->toJson())
            break;
        m_bloc.add(CaseAssemblyFetchPackages{*current, false});
        // If the bloc has not started paging right after the request, there is no page to wait
        // for, and the loop ends.
        if (!m_bloc.state().isPaginating)
            break;
    }
    // Done once the last page is in, so that running again counts every page. The list's state
    // handler sees it in: no wait is left suspended should the list or its state holder go first.
    m_reloadSettling = true;
    // Called directly as well, for when no fetch is under way any more and no further state change
    // would finish the reload.
    reloadSettled();
}

// Ends a reload once its last request is out and no fetch is running. Until m_reloadSettling is
// set, the pauses between two pages also look idle, and the flag keeps them from being taken for
// the end.
void PackageListAndSearchView::reloadSettled()
{
    const auto& s = m_bloc.state();
    if (!m_reloadSettling || s.isLoading || s.isPaginating)
        return;
    m_reloadSettling = false;
    m_reloading = false;
    // The note is cleared as it is read, so several calls during one reload lead to one repeat.
    // The timer starts it from the event loop, outside the state handler, and drops it if this
    // view is destroyed first.
    if (std::exchange(m_reloadAgain, false))
        QTimer::singleShot(0, this, [this] { onRefreshCurrentPage(); });
}

void PackageListAndSearchView::onRefreshWithCurrentFilters()
{
    // Brought in line with the chosen status first, because the rows' send or revert button and
    // the request they make depend on it.
    m_filters.choices.isSentSelected = m_filters.choices.selectedStatus == packagefilters::kSent;
    if (!constructFilterModel())
        return;
    if (!m_reloading) {
        request(true);
        return;
    }
    // A refresh sent now would restart the list in the middle of the page loop. The running reload
    // is repeated instead and picks up the current choices, while the applied mark is set at once.
    m_reloadAgain = true;
    m_bloc.add(CaseAssemblySetFilterApplied{true});
}

// Draws everything from the bloc's state and m_filters, and may run at any time and repeatedly:
// rows that still match are kept, and the spinner is added or removed only when needed.
void PackageListAndSearchView::render()
{
    const auto& s = m_bloc.state();
    const bool barShown = !(s.isLoading && !s.isFilterApplied);
    m_filterArea->setVisible(barShown);
    // Read before the panel is told to close, so a panel that vanishes in this call is still drawn
    // once with the current choices.
    const bool panelWasShown = m_panel->isVisible();
    // Opened or closed by the user it unfolds or folds; it goes at once with the bar.
    m_panel->setUnfolded(barShown && s.isFilterExpanded, barShown);
    fitFilterArea();
    m_bar->render();
    if (m_panel->isVisible() || panelWasShown)
        m_panel->render();
    m_loading->setVisible(s.isLoading);
    const bool empty = !s.isLoading && s.packageList.isEmpty();
    m_empty->setVisible(empty);
    m_header->setVisible(!s.isLoading && !empty);
    m_scroll->setVisible(!s.isLoading && !empty);

    // A next page only appends: rows already shown stay when they still show the list's first
    // packages as they are now. Any other reply (a refresh, even one that starts with the same
    // package) rebuilds them, so that no row shows or sends a package the list no longer holds.
    bool keep = m_rowWidgets.size() <= s.packageList.size() && m_rowsSent == m_filters.choices.isSentSelected;
    for (qsizetype i = 0; keep && i < m_rowWidgets.size(); ++i)
        keep = m_shownPackages.at(i) == s.packageList.at(i).toJson().toJsonValue();
    if (!keep) {
        qDeleteAll(m_rowWidgets);
        m_rowWidgets.clear();
        m_shownPackages.clear();
    }
    m_rowsSent = m_filters.choices.isSentSelected;
    // Starts after the kept rows: with 20 rows kept and 40 packages in the list, only rows 20 to
    // 39 are built. Each goes in at its list index, ahead of a spinner and the stretch.
    for (qsizetype i = m_rowWidgets.size(); i < s.packageList.size(); ++i) {
        QWidget* row = buildRow(s.packageList.at(i), int(i));
        m_rows->insertWidget(int(i), row);
        m_rowWidgets.append(row);
        m_shownPackages.append(s.packageList.at(i).toJson().toJsonValue());
    }
    // The spinner row.
    auto* spinner = m_rowsHost->findChild<QLabel*>(QStringLiteral("packageSpinnerRow"));
    if (s.isPaginating && !spinner) {
        spinner = new QLabel(QStringLiteral("Loading more..."), m_rowsHost);
        spinner->setObjectName(QStringLiteral("packageSpinnerRow"));
        spinner->setAlignment(Qt::AlignCenter);
        spinner->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::hintGrey.name()));
        // The last place before the closing stretch, directly under the rows.
        m_rows->insertWidget(m_rows->count() - 1, spinner);
    } else if (!s.isPaginating && spinner) {
        // Deleting the label also takes it out of the layout.
        delete spinner;
    }
}

void PackageListAndSearchView::fitFilterArea()
{
    const QMargins margins = layout()->contentsMargins();
    const int full = width() - margins.left() - margins.right();
    // With margins of 9 on both sides, a view 1018 wide gives 1000 for the closed panel and 700
    // for the open one. The width is fixed, so it has to be set again on each resize.
    m_filterArea->setFixedWidth(m_bloc.state().isFilterExpanded ? int(full * 0.7) : full);
}

void PackageListAndSearchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitFilterArea();
}

// Makes one card whose cells follow tableHeaders in order, as the header row does, with equal
// stretch so that the columns line up. The values are looked up by column key in the package's
// JSON.
QWidget* PackageListAndSearchView::buildRow(const CaseAssemblyPackageModel& package, int index)
{
    auto* row = new QFrame(m_rowsHost);
    row->setObjectName(QStringLiteral("packageRow%1").arg(index));
    row->setProperty("packageId", package.packageId);
    row->setFrameShape(QFrame::StyledPanel);
    row->setMinimumHeight(64); // a row card
    row->installEventFilter(this);
    auto* grid = new QGridLayout(row);
    const QJsonObject map = package.toJson().toJsonValue().toObject();
    int column = 0;
    for (const auto& [key, title] : CaseAssemblyPackageModel::tableHeaders()) {
        QWidget* cell = nullptr;
        auto* label = new QLabel(packagetab::shown(packagetab::cellText(map.value(key))), row);
        label->setObjectName(QStringLiteral("cell_") + key);
        // Pathologist, ship-to and creator are shown in grey italics when the package's status
        // flag for that person or place is false.
        const bool muted = (key == QLatin1String("receiverUserName") && !package.pathologistStatus) ||
                           (key == QLatin1String("destinationLocationName") && !package.shipToStatus) ||
                           (key == QLatin1String("createdBy") && !package.createdByStatus);
        if (muted) {
            QFont f = label->font();
            f.setItalic(true);
            label->setFont(f);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::hintGrey.name()));
        }
        // Mouse events pass through the text to what lies behind it, so a click on a cell's text
        // can reach the row and open the package.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell = label;
        if (key == QLatin1String("countOfSlides")) {
            cell = new QWidget(row);
            auto* h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            // The slide count shares its column with the buttons, so the label moves into a
            // container cell.
            label->setParent(cell);
            h->addWidget(label);
            auto* action = new QToolButton(cell);
            action->setObjectName(m_filters.choices.isSentSelected ? QStringLiteral("revertPackage")
                                                                   : QStringLiteral("markPackageAsSent"));
            action->setIcon(QIcon(Utils::svgPixmap(m_filters.choices.isSentSelected
                                                       ? QStringLiteral("assets/case_assembly/img_revert.svg")
                                                       : QStringLiteral("assets/case_assembly/move_out.svg"),
                                                   QSize(20, 20), Theme::brandBlue)));
            action->setToolTip(m_filters.choices.isSentSelected ? QStringLiteral("Revert")
                                                                : QStringLiteral("Mark as sent"));
            // The lambda holds its own copy of the package, so a press does not depend on the
            // list's current order.
            connect(action, &QToolButton::clicked, this, [this, package] { handleMarkAsSent(package); });
            auto* print = new QToolButton(cell);
            print->setObjectName(QStringLiteral("printPackage"));
            print->setIcon(
                QIcon(Utils::svgPixmap(QStringLiteral("assets/case_assembly/case_assembly_print.svg"),
                                       QSize(20, 20), Theme::brandBlue)));
            h->addWidget(action);
            h->addWidget(print);
            h->addStretch(1);
        }
        grid->addWidget(cell, 0, column);
        grid->setColumnStretch(column++, 1);
    }
    return row;
}

bool PackageListAndSearchView::eventFilter(QObject* watched, QEvent* event)
{
    // A taller list (the first layout, a larger window) may hold the rows with room to spare.
    if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Resize)
            askWhileTheListFits();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* row = qobject_cast<QWidget*>(watched);
        // A row's place in m_rowWidgets is its package's place in the list. An index past the
        // list's end is checked for, because the state may already be newer than the rows.
        const int index = m_rowWidgets.indexOf(row);
        const auto& list = m_bloc.state().packageList;
        // While a dropdown is open the rows take no taps; while the panel is open none opens.
        if (index >= 0 && index < list.size() && !m_bar->dropdownOpen() && !m_bloc.state().isFilterExpanded)
            openPackage(list.at(index));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PackageListAndSearchView::openPackage(const CaseAssemblyPackageModel& package)
{
    // An id of 0 names no stored package, so there are no details to open.
    if (package.packageId == 0)
        return;
    QVariantMap args;
    args.insert(QStringLiteral("packageId"), package.packageId);
    args.insert(QStringLiteral("isSentSelected"), m_filters.choices.isSentSelected);
    Utils::navigatorKey().navigate({kDetailsRoute, RouteRequest::Mode::push, args});
}

// Takes the package by value: the row whose button was pressed may be deleted during a wait, and
// the lambda's copy goes with it.
QCoro::Task<> PackageListAndSearchView::handleMarkAsSent(CaseAssemblyPackageModel package)
{
    // One press, one request: a press before the last one's answer does nothing.
    if (m_marking)
        co_return;
    m_marking = true;
    QPointer<PackageListAndSearchView> self(this);
    // Lifts the lock on each way out, an exception included. It is declared after self and so runs
    // before self is destroyed, which lets it check that the view still exists.
    const auto unmark = qScopeGuard([&] {
        if (self)
            m_marking = false;
    });
    const bool sent = co_await sendMarkAsSent(std::move(package));
    // The lock stays on until the edit bloc has left its loading state. When nothing was sent
    // there is no answer to wait for.
    while (sent && self && std::holds_alternative<EditPackageLoading>(m_edit.state())) {
        auto changed = nextEmission(&m_edit, &BlocBase::stateChanged);
        co_await changed;
    }
}

// Returns true only when the request was handed to the edit bloc; a failed lookup, an unknown
// carrier or a closed view gives false. After each wait self is checked before a member is used.
QCoro::Task<bool> PackageListAndSearchView::sendMarkAsSent(CaseAssemblyPackageModel package)
{
    QPointer<PackageListAndSearchView> self(this);
    LoadingGuard loading;
    // Read before the first wait, so switching the status while the details load does not turn a
    // send into a revert.
    const bool revert = m_filters.choices.isSentSelected;
    PackageSendValues values;
    values.packageId = package.packageId;
    values.receiverUserId = package.receiverUserId;
    values.receiverAccountId = package.destinationAcctId;
    values.isFromRevert = revert;
    // The package's stored shipping values go out unchanged, so marking it wipes none of them.
    try {
        const SlidePackageDetailsModel details = co_await m_repo.getPackageDetails(package.packageId);
        if (!self)
            co_return false;
        values.addressId = details.addressId;
        values.courierName = details.carrier;
        // The stored carrier goes out with its courier's id; a name no courier has is refused.
        if (!details.carrier.trimmed().isEmpty()) {
            std::optional<OrganizationAttributesModel> carrier;
            const PackageDetailsBloc::CarrierSource& source =
                CorvaLog::current().get<PackageDetailsBloc>().carrierSource();
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self)
                co_return false;
            QList<OrganizationAttributesModel> couriers;
            // Without a source or a user the list stays empty, and there is no courier to match
            // the name against.
            if (source && user)
                couriers = co_await source(user->organizationId);
            if (!self)
                co_return false;
            carrier = packageslides::carrierNamed(couriers, details.carrier);
            if (!carrier) {
                loading.done();
                Utils::showSnackBar(packageslides::kSelectCarrier);
                co_return false;
            }
            values.carrierId = carrier->attributeID;
            // The matched courier's own name replaces the stored text, so name and id belong
            // together.
            values.courierName = carrier->attributeName;
        }
        values.trackingNumber = details.trackingNumber;
        values.recipientName = details.recipientName;
        // A stored 0 means no delivery location, and the field is left as it was.
        if (details.destinationAccountId != 0)
            values.deliveryLocationId = details.destinationAccountId;
        values.address1 = details.address1;
        values.address2 = details.address2;
        values.zip = details.zip;
        values.state = details.state;
        values.city = details.city;
    } catch (const std::exception& e) {
        loading.done();
        if (self)
            Utils::showSnackBar(exceptionText(e));
        co_return false;
    }
    loading.done();
    // No wait lies between the last check of self and this call, so m_edit can still be reached
    // through the view.
    PackagesServices::markPackageAsSent(m_edit, values);
    co_return true;
}

#include "moc_PackageListAndSearchView.cpp"
