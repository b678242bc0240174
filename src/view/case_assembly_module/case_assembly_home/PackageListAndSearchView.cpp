#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// "N/A" for a blank value or the text "null" in any letter case.
QString shown(const QString& value)
{
    const QString t = value.trimmed();
    return t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ? QStringLiteral("N/A")
                                                                                     : value;
}

QString cellText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

std::optional<qint64> labAccountId()
{
    const std::optional<QString> text = SharedPref::instance().getLaboratory();
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    try {
        const qint64 id = UserLocationModel::fromJson(*text).accountId;
        return id ? std::optional<qint64>(id) : std::nullopt;
    } catch (...) {
        return std::nullopt;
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

    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("packageFilterBar"));
    auto* bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(0, 0, 0, 0);
    m_status = new QComboBox(m_filterBar);
    m_status->setObjectName(QStringLiteral("packageStatusFilter"));
    m_status->addItems({QStringLiteral("New"), QStringLiteral("Sent")});
    m_time = new QComboBox(m_filterBar);
    m_time->setObjectName(QStringLiteral("packageTimeFilter"));
    m_time->addItems({QStringLiteral("Last 24 hrs"), QStringLiteral("Last 48 hrs")});
    m_number = new QLineEdit(m_filterBar);
    m_number->setObjectName(QStringLiteral("packageNumberFilter"));
    m_number->setPlaceholderText(QStringLiteral("Package#"));
    m_pathCombo = new QComboBox(m_filterBar);
    m_pathCombo->setObjectName(QStringLiteral("packagePathologistFilter"));
    m_shipCombo = new QComboBox(m_filterBar);
    m_shipCombo->setObjectName(QStringLiteral("packageShipToFilter"));
    m_creatorCombo = new QComboBox(m_filterBar);
    m_creatorCombo->setObjectName(QStringLiteral("packageCreatedByFilter"));
    m_clear = new QPushButton(QStringLiteral("Clear All"), m_filterBar);
    m_clear->setObjectName(QStringLiteral("packageClearAll"));
    for (QWidget* w :
         {static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_number),
          static_cast<QWidget*>(m_pathCombo), static_cast<QWidget*>(m_shipCombo),
          static_cast<QWidget*>(m_creatorCombo), static_cast<QWidget*>(m_clear)})
        bar->addWidget(w);
    layout->addWidget(m_filterBar);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("packageHeaderRow"));
    auto* header = new QGridLayout(m_header);
    int column = 0;
    for (const auto& [key, title] : CaseAssemblyPackageModel::tableHeaders()) {
        auto* label = new QLabel(shown(title), m_header);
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
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rowsHost = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setSpacing(4);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    layout->addWidget(m_scroll, 1);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const auto& s = m_bloc.state();
        if (!s.isPaginating && s.hasMore && value >= m_scroll->verticalScrollBar()->maximum() - 200 &&
            m_scroll->verticalScrollBar()->maximum() > 0)
            onPaginationAction();
    });
    connect(m_status, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updatingChoices)
            return;
        m_isSentSelected = index == 1;
        refresh(true);
    });
    connect(m_time, &QComboBox::currentIndexChanged, this, [this] {
        if (m_updatingChoices)
            return;
        m_timeRange = m_time->currentText();
        refresh(true);
    });
    connect(m_number, &QLineEdit::returnPressed, this, [this] {
        if (m_number->text().trimmed().isEmpty())
            return; // a blank number is no search
        m_packageNumber = m_number->text();
        refresh(true);
    });
    connect(m_pathCombo, &QComboBox::activated, this, [this](int index) {
        const auto& list = m_bloc.state().pathologistList;
        if (index <= 0 || index > list.size())
            return;
        m_pathologist = list.at(index - 1);
        refresh(true);
    });
    connect(m_shipCombo, &QComboBox::activated, this, [this](int index) {
        const auto& list = m_bloc.state().readingLocationList;
        if (index <= 0 || index > list.size())
            return;
        m_shipTo = list.at(index - 1);
        refresh(true);
    });
    connect(m_creatorCombo, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_creatorCombo->itemData(index);
        if (!data.isValid())
            return;
        const auto& list = m_bloc.state().createdByList;
        const int at = data.toInt();
        if (at < 0 || at >= list.size())
            return;
        m_createdBy = list.at(at);
        refresh(true);
    });
    connect(m_clear, &QPushButton::clicked, this, &PackageListAndSearchView::clearAll);

    connect(&m_bloc, &BlocBase::stateChanged, this, [this] {
        const auto& s = m_bloc.state();
        if (s.errorMsg && !s.errorMsg->trimmed().isEmpty())
            Utils::showSnackBar(s.errorMsg->trimmed());
        render();
    });
    connect(&m_edit, &BlocBase::stateChanged, this, [this] {
        const auto& state = m_edit.state();
        if (std::holds_alternative<EditPackageSuccess>(state))
            onRefreshCurrentPage();
        else if (const auto* failure = std::get_if<EditPackageFailure>(&state))
            Utils::showSnackBar(failure->message);
    });

    QPointer<PackageListAndSearchView> self(this);
    [](QPointer<PackageListAndSearchView> self) -> QCoro::Task<> {
        const auto user = co_await SessionManager::instance().getUserDetails();
        if (!self || !user)
            co_return;
        self->m_myCommonKey = user->commonKey;
        self->m_myName = user->formattedDisplayName;
        self->renderChoices();
    }(self);

    onInitialAction();
    m_bloc.add(CaseAssemblyFetchPathologists{});
    m_bloc.add(CaseAssemblyFetchReadingLocations{});
    m_bloc.add(CaseAssemblyFetchCreatedByList{});
    render();
}

std::optional<CaseAssemblyFilterModel> PackageListAndSearchView::constructFilterModel(qint64 page) const
{
    const std::optional<qint64> lab = labAccountId();
    if (!lab)
        return std::nullopt;
    CaseAssemblyFilterModel f;
    f.labAccountId = *lab;
    f.status = m_isSentSelected ? QStringLiteral("SENT") : QStringLiteral("new");
    if (!m_packageNumber.trimmed().isEmpty())
        f.packageNumber = m_packageNumber.trimmed();
    if (m_createdBy)
        f.createdBy = m_createdBy->userIdsString();
    if (m_pathologist) {
        f.pathologist = m_pathologist->pathName.value_or(QString());
        f.pathologistUserId = m_pathologist->pathUserId;
    }
    if (m_shipTo) {
        f.locationName = m_shipTo->accountName;
        f.destinationAcctId = m_shipTo->accountId;
    }
    f.pageNumber = page;
    f.dateFilterType =
        m_timeRange == QLatin1String("Last 48 hrs") ? QStringLiteral("48") : QStringLiteral("24");
    return f;
}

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
    qDebug().noquote() << "nextPageNumber: " + QString::number(m_bloc.state().currentPage);
    m_bloc.add(CaseAssemblyFetchPackages{*filter, false});
}

void PackageListAndSearchView::refresh(bool applied)
{
    const auto filter = constructFilterModel();
    if (!filter)
        return;
    m_bloc.add(CaseAssemblyFetchPackages{*filter, true});
    m_bloc.add(CaseAssemblySetFilterApplied{applied});
}

void PackageListAndSearchView::clearAll()
{
    m_packageNumber.clear();
    m_pathologist.reset();
    m_shipTo.reset();
    m_createdBy.reset();
    m_number->clear();
    renderChoices();
    refresh(false);
}

QCoro::Task<> PackageListAndSearchView::onRefreshCurrentPage()
{
    QPointer<PackageListAndSearchView> self(this);
    const qint64 pages = m_bloc.state().currentPage;
    const auto filter = constructFilterModel();
    if (!filter || m_reloading)
        co_return;
    m_reloading = true;
    m_bloc.add(CaseAssemblyFetchPackages{*filter, true});
    for (qint64 page = 2; page <= pages; ++page) {
        // Each next page only after the fetch before it has finished.
        while (self && (m_bloc.state().isLoading || m_bloc.state().isPaginating))
            co_await qCoro(&m_bloc, &BlocBase::stateChanged);
        if (!self)
            co_return;
        if (!m_bloc.state().hasMore)
            break;
        m_bloc.add(CaseAssemblyFetchPackages{*filter, false});
        if (!m_bloc.state().isPaginating)
            break;
    }
    if (self)
        m_reloading = false;
}

void PackageListAndSearchView::renderChoices()
{
    m_updatingChoices = true;
    const auto& s = m_bloc.state();
    m_pathCombo->clear();
    m_pathCombo->addItem(m_pathologist ? shown(m_pathologist->pathName.value_or(QString()))
                                       : QStringLiteral("Pathologist"));
    for (const auto& p : s.pathologistList)
        m_pathCombo->addItem(shown(p.pathName.value_or(QString())));
    m_shipCombo->clear();
    m_shipCombo->addItem(m_shipTo ? shown(m_shipTo->accountName) : QStringLiteral("Ship to"));
    for (const auto& l : s.readingLocationList)
        m_shipCombo->addItem(shown(l.accountName));
    m_creatorCombo->clear();
    m_creatorCombo->addItem(m_createdBy ? shown(m_createdBy->formattedDisplayName)
                                        : QStringLiteral("Created By"));
    // "My Packages" first: the signed-in user's own entry.
    for (int i = 0; i < s.createdByList.size(); ++i)
        if (!m_myCommonKey.isEmpty() && s.createdByList.at(i).commonkey.trimmed() == m_myCommonKey.trimmed())
            m_creatorCombo->addItem(QStringLiteral("My Packages"), i);
    for (int i = 0; i < s.createdByList.size(); ++i)
        m_creatorCombo->addItem(shown(s.createdByList.at(i).formattedDisplayName), i);
    m_status->setCurrentIndex(m_isSentSelected ? 1 : 0);
    m_updatingChoices = false;
}

void PackageListAndSearchView::render()
{
    const auto& s = m_bloc.state();
    renderChoices();
    m_filterBar->setVisible(!(s.isLoading && !s.isFilterApplied));
    m_clear->setVisible(s.isFilterApplied);
    m_loading->setVisible(s.isLoading);
    const bool empty = !s.isLoading && s.packageList.isEmpty();
    m_empty->setVisible(empty);
    m_header->setVisible(!s.isLoading && !empty);
    m_scroll->setVisible(!s.isLoading && !empty);

    // Rows already shown stay; only new ones are built.
    const bool prefix = m_rowWidgets.size() <= s.packageList.size();
    if (!prefix ||
        (s.packageList.size() > 0 && m_rowWidgets.size() > 0 &&
         m_rowWidgets.first()->property("packageId").toLongLong() != s.packageList.first().packageId)) {
        qDeleteAll(m_rowWidgets);
        m_rowWidgets.clear();
    }
    if (s.packageList.isEmpty()) {
        qDeleteAll(m_rowWidgets);
        m_rowWidgets.clear();
    }
    for (qsizetype i = m_rowWidgets.size(); i < s.packageList.size(); ++i) {
        QWidget* row = buildRow(s.packageList.at(i), int(i));
        m_rows->insertWidget(int(i), row);
        m_rowWidgets.append(row);
    }
    // The spinner row.
    auto* spinner = m_rowsHost->findChild<QLabel*>(QStringLiteral("packageSpinnerRow"));
    if (s.isPaginating && !spinner) {
        spinner = new QLabel(QStringLiteral("Loading more..."), m_rowsHost);
        spinner->setObjectName(QStringLiteral("packageSpinnerRow"));
        spinner->setAlignment(Qt::AlignCenter);
        spinner->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::hintGrey.name()));
        m_rows->insertWidget(m_rows->count() - 1, spinner);
    } else if (!s.isPaginating && spinner) {
        delete spinner;
    }
}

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
        auto* label = new QLabel(shown(cellText(map.value(key))), row);
        label->setObjectName(QStringLiteral("cell_") + key);
        const bool muted = (key == QLatin1String("receiverUserName") && !package.pathologistStatus) ||
                           (key == QLatin1String("destinationLocationName") && !package.shipToStatus) ||
                           (key == QLatin1String("createdBy") && !package.createdByStatus);
        if (muted) {
            QFont f = label->font();
            f.setItalic(true);
            label->setFont(f);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::hintGrey.name()));
        }
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell = label;
        if (key == QLatin1String("countOfSlides")) {
            cell = new QWidget(row);
            auto* h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            label->setParent(cell);
            h->addWidget(label);
            auto* action = new QToolButton(cell);
            action->setObjectName(m_isSentSelected ? QStringLiteral("revertPackage")
                                                   : QStringLiteral("markPackageAsSent"));
            // No move-out / revert artwork ships yet: the button names its action.
            action->setText(m_isSentSelected ? QStringLiteral("Revert") : QStringLiteral("Send"));
            action->setToolTip(m_isSentSelected ? QStringLiteral("Revert") : QStringLiteral("Mark as sent"));
            connect(action, &QToolButton::clicked, this, [this, package] { handleMarkAsSent(package); });
            auto* print = new QToolButton(cell);
            print->setObjectName(QStringLiteral("printPackage"));
            print->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/print.svg"), QSize(20, 20),
                                                  Theme::brandBlue)));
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
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* row = qobject_cast<QWidget*>(watched);
        const int index = m_rowWidgets.indexOf(row);
        const auto& list = m_bloc.state().packageList;
        // While a dropdown is open the rows take no taps; while the panel is open none opens.
        const bool dropdownOpen = m_status->view()->isVisible() || m_time->view()->isVisible();
        if (index >= 0 && index < list.size() && !dropdownOpen && !m_bloc.state().isFilterExpanded)
            openPackage(list.at(index));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PackageListAndSearchView::openPackage(const CaseAssemblyPackageModel& package)
{
    if (package.packageId == 0)
        return;
    QVariantMap args;
    args.insert(QStringLiteral("packageId"), package.packageId);
    args.insert(QStringLiteral("isSentSelected"), m_isSentSelected);
    Utils::navigatorKey().navigate({kDetailsRoute, RouteRequest::Mode::push, args});
}

QCoro::Task<> PackageListAndSearchView::handleMarkAsSent(CaseAssemblyPackageModel package)
{
    QPointer<PackageListAndSearchView> self(this);
    const bool revert = m_isSentSelected;
    PackageSendValues values;
    values.packageId = package.packageId;
    values.receiverUserId = package.receiverUserId;
    values.receiverAccountId = package.destinationAcctId;
    values.isFromRevert = revert;
    // The package's stored shipping values go out unchanged, so marking it wipes none of them.
    try {
        const SlidePackageDetailsModel details = co_await m_repo.getPackageDetails(package.packageId);
        if (!self)
            co_return;
        values.addressId = details.addressId;
        values.courierName = details.carrier;
        values.trackingNumber = details.trackingNumber;
        values.recipientName = details.recipientName;
        if (details.destinationAccountId != 0)
            values.deliveryLocationId = details.destinationAccountId;
        values.address1 = details.address1;
        values.address2 = details.address2;
        values.zip = details.zip;
        values.state = details.state;
        values.city = details.city;
    } catch (const std::exception& e) {
        if (self)
            Utils::showSnackBar(exceptionText(e));
        co_return;
    }
    PackagesServices::markPackageAsSent(m_edit, values);
}
