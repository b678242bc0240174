#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"
#include "view/case_assembly_module/case_assembly_home/PackageFilterWidgets.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using packagefilters::PanelRow;

namespace {

const QList<PanelRow> kRows{PanelRow::status,      PanelRow::createdDate, PanelRow::packageNumber,
                            PanelRow::pathologist, PanelRow::shipTo,      PanelRow::createdBy};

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

QString pillStyle()
{
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px;"
                          " background: white; color: %2; }")
        .arg(ThemeColor::outlineGrey, ThemeColor::black);
}

// A filled button when chosen, a plain one otherwise.
QString choiceStyle(bool chosen)
{
    return chosen ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                   " border-radius: 4px; padding: 6px 12px; }")
                        .arg(ThemeColor::accentBlue)
                  : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2;"
                                   " border-radius: 4px; padding: 6px 12px; }")
                        .arg(ThemeColor::readOnlyText, ThemeColor::outlineGrey);
}

QString tileStyle(const QString& background, const QString& text, bool semiBold)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                          " padding: 6px; font-weight: %4; }")
        .arg(background, text, ThemeColor::dividerGrey,
             semiBold ? QStringLiteral("600") : QStringLiteral("400"));
}

QString argbName(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// Widgets of a list that is drawn again: they go once the current tap has finished.
void clearHost(QWidget* host)
{
    for (QWidget* w : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->setObjectName(QString());
        for (QObject* inner : w->findChildren<QObject*>())
            inner->setObjectName(QString());
        w->deleteLater();
    }
}

QPushButton* sectionHeader(const QString& text, const QString& name, bool open, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setLayoutDirection(Qt::RightToLeft); // the arrow after the title
    b->setIcon(QIcon(Utils::svgPixmap(open ? QStringLiteral("assets/common/arrow_up.svg")
                                           : QStringLiteral("assets/common/arrow_down.svg"),
                                      QSize(16, 16), Theme::darkGrey)));
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 600; padding: 4px; }"));
    return b;
}

// A light red box with an error icon.
QWidget* errorBox(const QString& text, const QString& name, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 4px; }")
                           .arg(name, Theme::lightRed.name()));
    auto* h = new QHBoxLayout(box);
    auto* icon = new QLabel(box);
    icon->setPixmap(Utils::svgPixmap(QStringLiteral("assets/common/info.svg"), QSize(18, 18),
                                     QColor(ThemeColor::mandatoryRed)));
    h->addWidget(icon);
    auto* label = new QLabel(text, box);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::mandatoryRed));
    h->addWidget(label, 1);
    box->hide();
    return box;
}

} // namespace

PackageListAndSearchView::PackageListAndSearchView(QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<CaseAssemblyPackageBloc>()),
      m_edit(CorvaLog::current().get<EditPackageBloc>()),
      m_repo(CorvaLog::current().get<CaseassemblyPachagesRepo>()), m_calendarValues{
                                                                       QDate::currentDate(),
                                                                       QDate::currentDate().addDays(5)}
{
    setObjectName(QStringLiteral("packageListAndSearchView"));
    auto* layout = new QVBoxLayout(this);

    m_filterArea = new QWidget(this);
    auto* area = new QVBoxLayout(m_filterArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(buildFilterBar());
    area->addWidget(buildPanel());
    layout->addWidget(m_filterArea, 0, Qt::AlignLeft);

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
        self->renderPanel();
    }(self);

    onInitialAction();
    render();
}

PackageListAndSearchView::~PackageListAndSearchView()
{
    // The dropdowns live in the window, not in this tab.
    delete m_statusDropdown.data();
    delete m_timeDropdown.data();
}

std::optional<CaseAssemblyFilterModel> PackageListAndSearchView::constructFilterModel(qint64 page) const
{
    const std::optional<qint64> lab = labAccountId();
    if (!lab)
        return std::nullopt;
    return packagefilters::filterModel(m_choices, *lab, page);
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
    qDebug().noquote() << "labAccountId: " + QString::number(filter->labAccountId);
    qDebug().noquote() << "nextPageNumber: " + QString::number(m_bloc.state().currentPage);
    m_bloc.add(CaseAssemblyFetchPackages{*filter, false});
}

void PackageListAndSearchView::request(std::optional<bool> applied)
{
    const auto filter = constructFilterModel();
    if (!filter)
        return;
    m_bloc.add(CaseAssemblyFetchPackages{*filter, true});
    if (applied)
        m_bloc.add(CaseAssemblySetFilterApplied{*applied});
}

// ---- filter bar -------------------------------------------------------------------------------

QWidget* PackageListAndSearchView::buildFilterBar()
{
    m_filterBar = new QWidget(m_filterArea);
    m_filterBar->setObjectName(QStringLiteral("packageFilterBar"));
    auto* bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(0, 0, 0, 0);

    m_filterToggle = new QPushButton(QStringLiteral("Filter by"), m_filterBar);
    m_filterToggle->setObjectName(QStringLiteral("packageFilterToggle"));
    m_filterToggle->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/case_assembly/filter.svg"), QSize(18, 18), Theme::brandBlue)));
    m_filterToggle->setFlat(true);
    connect(m_filterToggle, &QPushButton::clicked, this,
            [this] { m_bloc.add(CaseAssemblyToggleFilterExpanded{}); });
    bar->addWidget(m_filterToggle);

    m_statusPill = new QPushButton(m_filterBar);
    m_statusPill->setObjectName(QStringLiteral("packageStatusPill"));
    m_statusPill->setLayoutDirection(Qt::RightToLeft);
    m_statusPill->setStyleSheet(pillStyle());
    connect(m_statusPill, &QPushButton::clicked, this, &PackageListAndSearchView::toggleStatusDropdown);
    bar->addWidget(m_statusPill);
    m_timePill = new QPushButton(m_filterBar);
    m_timePill->setObjectName(QStringLiteral("packageTimePill"));
    m_timePill->setLayoutDirection(Qt::RightToLeft);
    m_timePill->setStyleSheet(pillStyle());
    connect(m_timePill, &QPushButton::clicked, this, &PackageListAndSearchView::toggleTimeDropdown);
    bar->addWidget(m_timePill);

    m_appliedArea = new QWidget(m_filterBar);
    auto* applied = new QHBoxLayout(m_appliedArea);
    applied->setContentsMargins(0, 0, 0, 0);
    m_chipScroll = new QScrollArea(m_appliedArea);
    m_chipScroll->setObjectName(QStringLiteral("packageChipRow"));
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setFixedHeight(40);
    m_chipsHost = new QWidget(m_chipScroll);
    auto* chips = new QHBoxLayout(m_chipsHost);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->addStretch(1);
    m_chipScroll->setWidget(m_chipsHost);
    applied->addWidget(m_chipScroll, 1);
    m_chipArrow = new QToolButton(m_appliedArea);
    m_chipArrow->setObjectName(QStringLiteral("packageChipScroll"));
    m_chipArrow->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/arrow_forward.svg"),
                                                QSize(16, 16), Theme::brandBlue)));
    connect(m_chipArrow, &QToolButton::clicked, this, [this] {
        if (m_drawnChips.isEmpty())
            return;
        QScrollBar* h = m_chipScroll->horizontalScrollBar();
        auto* slide = new QPropertyAnimation(h, "value", this);
        slide->setDuration(300);
        slide->setStartValue(h->value());
        slide->setEndValue(qMin(h->maximum(), h->value() + 300));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
    applied->addWidget(m_chipArrow);
    m_clear = new QPushButton(QStringLiteral("Clear All"), m_appliedArea);
    m_clear->setObjectName(QStringLiteral("packageClearAll"));
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; }")
            .arg(ThemeColor::brandBlue));
    connect(m_clear, &QPushButton::clicked, this, &PackageListAndSearchView::clearAllFilters);
    applied->addWidget(m_clear);
    bar->addWidget(m_appliedArea, 1);
    bar->addStretch(0); // keeps the pills compact while no chip row shows
    for (QPushButton* b : {m_filterToggle, m_statusPill, m_timePill})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return m_filterBar;
}

bool PackageListAndSearchView::dropdownOpen() const
{
    return m_statusDropdown || m_timeDropdown;
}

void PackageListAndSearchView::toggleStatusDropdown()
{
    if (m_statusDropdown) {
        m_statusDropdown->close();
        return;
    }
    if (m_timeDropdown)
        m_timeDropdown->close();
    m_bloc.add(CaseAssemblyToggleFilterExpanded{false});

    auto* content = new QFrame;
    content->setObjectName(QStringLiteral("packageStatusEntries"));
    content->setFrameShape(QFrame::StyledPanel);
    content->setStyleSheet(
        QStringLiteral("QFrame#packageStatusEntries { background: white; border: 1px solid %1; }")
            .arg(ThemeColor::outlineGrey));
    auto* v = new QVBoxLayout(content);
    const int untracked = packagefilters::untrackedCount(m_bloc.state().packageList);
    for (const QString& status : {packagefilters::kNew, packagefilters::kSent}) {
        if (status == packagefilters::kSent) {
            auto* line = new QFrame(content);
            line->setFrameShape(QFrame::HLine);
            v->addWidget(line);
        }
        auto* entry = new QPushButton(
            packagefilters::dropdownStatusText(status, m_choices.selectedStatus, untracked), content);
        entry->setObjectName(QStringLiteral("statusEntry") + status);
        entry->setFlat(true);
        entry->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 6px 16px; font-weight: %1; }")
                .arg(status == m_choices.selectedStatus ? 600 : 400));
        connect(entry, &QPushButton::clicked, this, [this, status] { onStatusChange(status); });
        v->addWidget(entry);
    }
    m_statusDropdown = PillDropdown::open(m_statusPill, content, QStringLiteral("packageStatusDropdown"));
    if (m_statusDropdown)
        connect(m_statusDropdown, &PillDropdown::closed, this, [this] {
            m_statusDropdown = nullptr;
            renderBar();
        });
    renderBar();
}

void PackageListAndSearchView::toggleTimeDropdown()
{
    if (m_timeDropdown) {
        m_timeDropdown->close();
        return;
    }
    if (m_statusDropdown)
        m_statusDropdown->close();
    m_bloc.add(CaseAssemblyToggleFilterExpanded{false});

    auto* content = new QFrame;
    content->setObjectName(QStringLiteral("packageTimeEntries"));
    content->setStyleSheet(
        QStringLiteral("QFrame#packageTimeEntries { background: white; border: 1px solid %1; }")
            .arg(ThemeColor::outlineGrey));
    auto* v = new QVBoxLayout(content);
    auto* heading = new QLabel(QStringLiteral("Select"), content);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(heading);
    auto* block = new DateChoiceBlock(QStringLiteral("dropdown"), content);
    v->addWidget(block);
    connect(block, &DateChoiceBlock::timeRangePicked, this, [this, block](const QString& range) {
        if (range == packagefilters::kSelectRange) {
            m_choices.selectedTimeRange = range;
            block->showChoices(range, m_choices.startDateText, m_choices.lastDateText, m_calendarValues);
            if (m_timeDropdown)
                m_timeDropdown->follow();
            renderBar();
            renderPanel();
            return;
        }
        onTimeRangeChange(range, true);
    });
    connect(block, &DateChoiceBlock::rangeChanged, this, [this, block](const QList<QDate>& dates) {
        onCalendarChanged(dates, true);
        if (m_timeDropdown)
            block->showChoices(m_choices.selectedTimeRange, m_choices.startDateText, m_choices.lastDateText,
                               m_calendarValues);
    });
    connect(block, &DateChoiceBlock::startTyped, this, [this](const QString& text) {
        m_choices.startDateText = text;
        renderBar();
    });
    block->showChoices(m_choices.selectedTimeRange, m_choices.startDateText, m_choices.lastDateText,
                       m_calendarValues);
    m_timeDropdown = PillDropdown::open(m_timePill, content, QStringLiteral("packageTimeDropdown"));
    if (m_timeDropdown)
        connect(m_timeDropdown, &PillDropdown::closed, this, [this] {
            m_timeDropdown = nullptr;
            renderBar();
        });
    renderBar();
}

void PackageListAndSearchView::onStatusChange(const QString& status)
{
    packagefilters::updateStatusSelection(m_choices, status);
    request(std::nullopt);
    if (m_statusDropdown)
        m_statusDropdown->close();
    render();
}

void PackageListAndSearchView::onTimeRangeChange(const QString& range, bool closing)
{
    m_choices.selectedTimeRange = range;
    m_choices.startDateText.clear();
    m_choices.lastDateText.clear();
    if (closing && m_timeDropdown)
        m_timeDropdown->close();
    request(true);
    render();
}

void PackageListAndSearchView::onCalendarChanged(const QList<QDate>& dates, bool closing)
{
    m_calendarValues = dates;
    const auto [first, second] = packagefilters::valueText(dates);
    if (!dates.isEmpty()) {
        m_choices.startDateText = first;
        m_choices.lastDateText = second;
    }
    // The dropdown asks at once for a whole range; the panel waits for "Done".
    if (closing && dates.size() == 2 && !m_choices.startDateText.isEmpty() &&
        !m_choices.lastDateText.isEmpty()) {
        request(true);
        if (m_timeDropdown)
            m_timeDropdown->close();
    }
    renderBar();
    renderPanel();
}

void PackageListAndSearchView::renderBar()
{
    const auto arrow = [](bool open) {
        return QIcon(Utils::svgPixmap(open ? QStringLiteral("assets/common/arrow_up.svg")
                                           : QStringLiteral("assets/common/arrow_down.svg"),
                                      QSize(16, 16), Theme::darkGrey));
    };
    m_statusPill->setText(m_choices.selectedStatus);
    m_statusPill->setIcon(arrow(m_statusDropdown));
    m_timePill->setText(m_choices.selectedTimeRange);
    m_timePill->setIcon(arrow(m_timeDropdown));
    m_appliedArea->setVisible(m_bloc.state().isFilterApplied);
    renderChips();
}

void PackageListAndSearchView::renderChips()
{
    const QList<ActiveFilter> chips = packagefilters::activeFilters(m_choices);
    if (chips == m_drawnChips)
        return;
    m_drawnChips = chips;
    clearHost(m_chipsHost);
    auto* row = static_cast<QHBoxLayout*>(m_chipsHost->layout());
    for (const ActiveFilter& f : chips) {
        auto* chip = new QFrame(m_chipsHost);
        chip->setObjectName(QStringLiteral("chip_") + f.type);
        chip->setStyleSheet(QStringLiteral("QFrame#chip_%1 { background: %2; border-radius: 12px; }")
                                .arg(f.type, Theme::chipBlue.name()));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 2, 4, 2);
        auto* value = new QLabel(f.value, chip);
        value->setObjectName(QStringLiteral("chipValue"));
        h->addWidget(value);
        auto* close = new QToolButton(chip);
        close->setObjectName(QStringLiteral("chipClose"));
        close->setIcon(
            QIcon(Utils::svgPixmap(QStringLiteral("assets/common/close.svg"), QSize(12, 12), Qt::white)));
        close->setStyleSheet(QStringLiteral("QToolButton { background: black; border-radius: 9px; }"));
        close->setFixedSize(18, 18);
        const QString type = f.type;
        connect(close, &QToolButton::clicked, this, [this, type] { removeFilter(type); });
        h->addWidget(close);
        row->insertWidget(row->count() - 1, chip);
    }
}

void PackageListAndSearchView::removeFilter(const QString& type)
{
    packagefilters::removeFilter(m_choices, type);
    const bool remaining = !packagefilters::activeFilters(m_choices).isEmpty();
    m_bloc.add(CaseAssemblySetFilterApplied{remaining});
    if (remaining)
        request(std::nullopt);
    else
        onInitialAction();
    render();
}

void PackageListAndSearchView::clearAllFilters()
{
    packagefilters::clearAll(m_choices);
    m_bloc.add(CaseAssemblySetFilterApplied{false});
    onInitialAction();
    render();
}

// ---- filter panel -----------------------------------------------------------------------------

QWidget* PackageListAndSearchView::buildPanel()
{
    m_panel = new QFrame(m_filterArea);
    m_panel->setObjectName(QStringLiteral("packageFilterPanel"));
    m_panel->setStyleSheet(
        QStringLiteral("QFrame#packageFilterPanel { background: white; border: 1px solid %1; }")
            .arg(ThemeColor::dividerGrey));
    auto* v = new QVBoxLayout(m_panel);
    auto* h = new QHBoxLayout;
    auto* rows = new QVBoxLayout;
    for (PanelRow row : kRows) {
        auto* b = new QPushButton(packagefilters::rowTitle(row), m_panel);
        b->setObjectName(QStringLiteral("filterRow_") + QString::number(int(row)));
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, [this, row] { selectRow(row); });
        rows->addWidget(b);
        m_rowButtons.append(b);
    }
    rows->addStretch(1);
    h->addLayout(rows, 1);
    m_editors = new QStackedWidget(m_panel);
    m_editors->addWidget(buildStatusEditor());
    auto* dates = new QWidget(m_editors);
    auto* dv = new QVBoxLayout(dates);
    auto* heading = new QLabel(QStringLiteral("Select"), dates);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    dv->addWidget(heading);
    m_panelDates = new DateChoiceBlock(QStringLiteral("panel"), dates);
    dv->addWidget(m_panelDates);
    dv->addStretch(1);
    connect(m_panelDates, &DateChoiceBlock::timeRangePicked, this, [this](const QString& range) {
        if (range == packagefilters::kSelectRange) {
            m_choices.selectedTimeRange = range;
            renderBar();
            renderPanel();
            return;
        }
        onTimeRangeChange(range, false);
    });
    connect(m_panelDates, &DateChoiceBlock::rangeChanged, this,
            [this](const QList<QDate>& dates) { onCalendarChanged(dates, false); });
    connect(m_panelDates, &DateChoiceBlock::startTyped, this, [this](const QString& text) {
        m_choices.startDateText = text;
        renderBar();
    });
    m_editors->addWidget(dates);
    m_editors->addWidget(buildPackageEditor());
    m_editors->addWidget(buildListEditor(PanelRow::pathologist, m_pathSearchField, m_pathError, m_pathHost));
    m_editors->addWidget(buildListEditor(PanelRow::shipTo, m_shipSearchField, m_shipError, m_shipHost));
    m_editors->addWidget(
        buildListEditor(PanelRow::createdBy, m_creatorSearchField, m_creatorError, m_creatorHost));
    h->addWidget(m_editors, 3);
    v->addLayout(h, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_panel);
    m_cancel->setObjectName(QStringLiteral("packageFilterCancel"));
    connect(m_cancel, &QPushButton::clicked, this,
            [this] { m_bloc.add(CaseAssemblyToggleFilterExpanded{false}); });
    m_done = new QPushButton(QStringLiteral("Done"), m_panel);
    m_done->setObjectName(QStringLiteral("packageFilterDone"));
    connect(m_done, &QPushButton::clicked, this, [this] {
        onFilterAction();
        m_bloc.add(CaseAssemblyToggleFilterExpanded{false});
    });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_done);
    v->addLayout(buttons);
    m_panel->setMinimumHeight(360);
    m_panel->hide();
    return m_panel;
}

QWidget* PackageListAndSearchView::buildStatusEditor()
{
    auto* w = new QWidget(m_editors);
    auto* v = new QVBoxLayout(w);
    auto* heading = new QLabel(QStringLiteral("Select"), w);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(heading);
    auto* h = new QHBoxLayout;
    m_panelNew = new QPushButton(w);
    m_panelNew->setObjectName(QStringLiteral("panelStatusNew"));
    m_panelSent = new QPushButton(w);
    m_panelSent->setObjectName(QStringLiteral("panelStatusSent"));
    for (QPushButton* b : {m_panelNew, m_panelSent}) {
        const QString status = b == m_panelNew ? packagefilters::kNew : packagefilters::kSent;
        connect(b, &QPushButton::clicked, this, [this, status] {
            // The list follows at "Done"; the pill and the rows' icons at once.
            packagefilters::updateStatusSelection(m_choices, status);
            qDeleteAll(m_rowWidgets);
            m_rowWidgets.clear();
            render();
        });
        h->addWidget(b);
    }
    h->addStretch(1);
    v->addLayout(h);
    v->addStretch(1);
    return w;
}

QWidget* PackageListAndSearchView::buildPackageEditor()
{
    auto* w = new QWidget(m_editors);
    auto* v = new QVBoxLayout(w);
    auto* heading = new QLabel(QStringLiteral("Package#"), w);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(heading);
    m_numberField = new QLineEdit(w);
    m_numberField->setObjectName(QStringLiteral("packageNumberField"));
    m_numberField->setPlaceholderText(QStringLiteral("Enter #Package"));
    m_numberField->setStyleSheet(Theme::textFieldStyle(6));
    connect(m_numberField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_choices.packageNumberText = text;
        renderBar();
        renderPanel();
    });
    v->addWidget(m_numberField);
    v->addStretch(1);
    return w;
}

QWidget* PackageListAndSearchView::buildListEditor(PanelRow row, QLineEdit*& search, QWidget*& error,
                                                   QWidget*& host)
{
    const QString prefix = row == PanelRow::pathologist ? QStringLiteral("pathologist")
                           : row == PanelRow::shipTo    ? QStringLiteral("shipTo")
                                                        : QStringLiteral("createdBy");
    auto* w = new QWidget(m_editors);
    auto* v = new QVBoxLayout(w);
    search = new QLineEdit(w);
    search->setObjectName(prefix + QStringLiteral("Search"));
    search->setPlaceholderText(QStringLiteral("Search"));
    search->addAction(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/search.svg"), QSize(16, 16), Theme::darkGrey)),
        QLineEdit::LeadingPosition);
    search->setStyleSheet(Theme::textFieldStyle(6));
    connect(search, &QLineEdit::textEdited, this, [this, row](const QString& text) {
        (row == PanelRow::pathologist ? m_pathologistSearch
         : row == PanelRow::shipTo    ? m_shipToSearch
                                      : m_createdBySearch) = text;
        renderListEditor(row);
    });
    v->addWidget(search);
    const QString failure =
        row == PanelRow::pathologist ? QStringLiteral("Failed to load pathologists. Please try again.")
        : row == PanelRow::shipTo    ? QStringLiteral("Failed to load reading locations. Please try again.")
                                     : QStringLiteral("Failed to load created by list. Please try again.");
    error = errorBox(failure, prefix + QStringLiteral("Error"), w);
    v->addWidget(error);
    auto* scroll = new QScrollArea(w);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    host = new QWidget(scroll);
    host->setObjectName(prefix + QStringLiteral("Entries"));
    new QVBoxLayout(host);
    scroll->setWidget(host);
    v->addWidget(scroll, 1);
    return w;
}

void PackageListAndSearchView::selectRow(PanelRow row)
{
    m_row = row;
    renderPanel();
}

void PackageListAndSearchView::askForListOnce(PanelRow row)
{
    bool& asked = row == PanelRow::pathologist ? m_pathologistsRequested
                  : row == PanelRow::shipTo    ? m_locationsRequested
                                               : m_createdByRequested;
    if (asked)
        return;
    asked = true;
    // After the editor's first frame is drawn.
    QTimer::singleShot(0, this, [this, row] {
        if (row == PanelRow::pathologist)
            m_bloc.add(CaseAssemblyFetchPathologists{});
        else if (row == PanelRow::shipTo)
            m_bloc.add(CaseAssemblyFetchReadingLocations{});
        else
            m_bloc.add(CaseAssemblyFetchCreatedByList{});
    });
}

void PackageListAndSearchView::onFilterAction()
{
    const auto filter = constructFilterModel();
    if (!filter)
        return;
    packagefilters::updateStatusSelection(m_choices, m_choices.selectedStatus);
    request(true);
}

void PackageListAndSearchView::renderPanel()
{
    const auto& s = m_bloc.state();
    const int untracked = packagefilters::untrackedCount(s.packageList);
    for (int i = 0; i < m_rowButtons.size(); ++i) {
        const bool chosen = kRows.at(i) == m_row;
        m_rowButtons.at(i)->setStyleSheet(
            chosen ? QStringLiteral("QPushButton { text-align: left; padding: 8px; background: %1; color: %2;"
                                    " font-weight: 600; border: none; }")
                         .arg(Theme::hoverBlue.name(), ThemeColor::brandBlue)
                   : QStringLiteral("QPushButton { text-align: left; padding: 8px; border: none; }"));
    }
    m_editors->setCurrentIndex(int(kRows.indexOf(m_row)));
    m_panelNew->setText(
        packagefilters::panelStatusText(packagefilters::kNew, m_choices.selectedStatus, untracked));
    m_panelSent->setText(
        packagefilters::panelStatusText(packagefilters::kSent, m_choices.selectedStatus, untracked));
    m_panelNew->setStyleSheet(choiceStyle(m_choices.selectedStatus == packagefilters::kNew));
    m_panelSent->setStyleSheet(choiceStyle(m_choices.selectedStatus == packagefilters::kSent));
    m_panelDates->showChoices(m_choices.selectedTimeRange, m_choices.startDateText, m_choices.lastDateText,
                              m_calendarValues);
    if (m_numberField->text() != m_choices.packageNumberText)
        m_numberField->setText(m_choices.packageNumberText);
    const bool done = packagefilters::doneEnabled(m_row, m_choices);
    m_done->setEnabled(done);
    m_done->setStyleSheet(
        done ? Theme::primaryButtonStyle(QStringLiteral("padding: 6px 20px;"), false)
             : QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px;"
                              " padding: 6px 20px; }")
                   .arg(ThemeColor::grey));
    if (m_row == PanelRow::pathologist || m_row == PanelRow::shipTo || m_row == PanelRow::createdBy) {
        if (m_panel->isVisible())
            askForListOnce(m_row);
        renderListEditor(m_row);
    }
}

void PackageListAndSearchView::renderListEditor(PanelRow row)
{
    const auto& s = m_bloc.state();
    QWidget* host = row == PanelRow::pathologist ? m_pathHost
                    : row == PanelRow::shipTo    ? m_shipHost
                                                 : m_creatorHost;
    QWidget* error = row == PanelRow::pathologist ? m_pathError
                     : row == PanelRow::shipTo    ? m_shipError
                                                  : m_creatorError;
    const bool empty = row == PanelRow::pathologist ? s.pathologistList.isEmpty()
                       : row == PanelRow::shipTo    ? s.readingLocationList.isEmpty()
                                                    : s.createdByList.isEmpty();
    error->setVisible(s.errorMsg.has_value() && empty);
    clearHost(host);
    auto* v = static_cast<QVBoxLayout*>(host->layout());
    while (v->count() > 0)
        delete v->takeAt(0);

    const auto grid = [host](QList<QPushButton*> tiles, const QString& none) -> QWidget* {
        auto* w = new QWidget(host);
        if (tiles.isEmpty()) {
            auto* l = new QVBoxLayout(w);
            auto* label = new QLabel(none, w);
            label->setObjectName(QStringLiteral("noEntries"));
            label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::disabledText));
            l->addWidget(label);
            return w;
        }
        auto* g = new QGridLayout(w);
        for (int i = 0; i < tiles.size(); ++i) {
            tiles.at(i)->setParent(w);
            g->addWidget(tiles.at(i), i / 3, i % 3);
        }
        for (int c = 0; c < 3; ++c)
            g->setColumnStretch(c, 1);
        return w;
    };

    if (row == PanelRow::pathologist) {
        for (const bool active : {true, false}) {
            bool& open = active ? m_activeExpanded : m_inactiveExpanded;
            auto* header = sectionHeader(active ? QStringLiteral("Active") : QStringLiteral("Inactive"),
                                         active ? QStringLiteral("pathSectionActive")
                                                : QStringLiteral("pathSectionInactive"),
                                         open, host);
            connect(header, &QPushButton::clicked, this, [this, &open] {
                open = !open;
                renderListEditor(PanelRow::pathologist);
            });
            v->addWidget(header);
            if (!open)
                continue;
            QList<QPushButton*> tiles;
            for (const CaseAssemblyPathModel& p :
                 packagefilters::pathologistsMatching(s.pathologistList, m_pathologistSearch, active)) {
                auto* tile = new QPushButton(packagefilters::pathologistText(p));
                tile->setObjectName(QStringLiteral("pathEntry_%1").arg(p.pathUserId.value_or(0)));
                const bool chosen = m_choices.selectedPathologist &&
                                    m_choices.selectedPathologist->pathUserId == p.pathUserId;
                const auto colours = p.pathUserId ? s.pathologistSettings.constFind(*p.pathUserId)
                                                  : s.pathologistSettings.constEnd();
                if (chosen)
                    tile->setStyleSheet(tileStyle(ThemeColor::accentBlue, QStringLiteral("white"), true));
                else if (colours != s.pathologistSettings.constEnd())
                    tile->setStyleSheet(tileStyle(
                        argbName(CaseAssemblyViewService::hexToColor(
                            colours->value(QStringLiteral("backgroundColor"), QStringLiteral("#FFFFFF")))),
                        argbName(CaseAssemblyViewService::hexToColor(
                            colours->value(QStringLiteral("fontColor"), QStringLiteral("#000000")))),
                        false));
                else
                    tile->setStyleSheet(tileStyle(QStringLiteral("white"), Theme::darkGrey.name(), false));
                connect(tile, &QPushButton::clicked, this, [this, p] {
                    m_choices.selectedPathologist = p;
                    renderBar();
                    renderPanel();
                });
                tiles.append(tile);
            }
            v->addWidget(grid(tiles, QStringLiteral("No pathologists found")));
        }
    } else if (row == PanelRow::shipTo) {
        auto* header = sectionHeader(QStringLiteral("Reading Locations"),
                                     QStringLiteral("shipSectionLocations"), m_locationsExpanded, host);
        connect(header, &QPushButton::clicked, this, [this] {
            m_locationsExpanded = !m_locationsExpanded;
            renderListEditor(PanelRow::shipTo);
        });
        v->addWidget(header);
        if (m_locationsExpanded) {
            QList<QPushButton*> tiles;
            for (const ReadingLocationModel& l :
                 packagefilters::locationsMatching(s.readingLocationList, m_shipToSearch)) {
                auto* tile = new QPushButton(shown(l.accountName));
                tile->setObjectName(QStringLiteral("shipEntry_%1").arg(l.accountId));
                const bool chosen =
                    m_choices.selectedShipTo && m_choices.selectedShipTo->accountId == l.accountId;
                tile->setStyleSheet(chosen
                                        ? tileStyle(ThemeColor::accentBlue, QStringLiteral("white"), true)
                                        : tileStyle(QStringLiteral("white"), Theme::darkGrey.name(), false));
                connect(tile, &QPushButton::clicked, this, [this, l] {
                    m_choices.selectedShipTo = l;
                    renderBar();
                    renderPanel();
                });
                tiles.append(tile);
            }
            v->addWidget(grid(tiles, QStringLiteral("No reading locations found")));
        }
    } else {
        if (s.filterDialogLoader && s.createdByList.isEmpty()) {
            auto* spinner = new QLabel(QStringLiteral("Loading..."), host);
            spinner->setObjectName(QStringLiteral("createdBySpinner"));
            spinner->setAlignment(Qt::AlignCenter);
            v->addWidget(spinner);
        } else {
            QList<QPushButton*> tiles;
            for (const CreatorEntry& e : packagefilters::creatorEntries(s.createdByList, m_createdBySearch,
                                                                        m_myCommonKey, m_myName)) {
                auto* tile = new QPushButton(e.text);
                tile->setObjectName(QStringLiteral("creatorEntry_%1").arg(e.creator.userId));
                const bool chosen =
                    m_choices.selectedCreatedBy && m_choices.selectedCreatedBy->userId == e.creator.userId;
                tile->setStyleSheet(chosen
                                        ? tileStyle(ThemeColor::accentBlue, QStringLiteral("white"), true)
                                        : tileStyle(QStringLiteral("white"), Theme::darkGrey.name(), false));
                const CaseAssemblyCreatedByModel creator = e.creator;
                connect(tile, &QPushButton::clicked, this, [this, creator] {
                    m_choices.selectedCreatedBy = creator;
                    renderBar();
                    renderPanel();
                });
                tiles.append(tile);
            }
            v->addWidget(grid(tiles, QStringLiteral("No items found")));
        }
    }
    v->addStretch(1);
}

// ---- list -------------------------------------------------------------------------------------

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

void PackageListAndSearchView::render()
{
    const auto& s = m_bloc.state();
    const bool barShown = !(s.isLoading && !s.isFilterApplied);
    m_filterArea->setVisible(barShown);
    const bool panelWasShown = m_panel->isVisible();
    m_panel->setVisible(barShown && s.isFilterExpanded);
    fitFilterArea();
    renderBar();
    if (m_panel->isVisible() || panelWasShown)
        renderPanel();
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

void PackageListAndSearchView::fitFilterArea()
{
    const QMargins margins = layout()->contentsMargins();
    const int full = width() - margins.left() - margins.right();
    m_filterArea->setFixedWidth(m_bloc.state().isFilterExpanded ? int(full * 0.7) : full);
}

void PackageListAndSearchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitFilterArea();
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
            action->setObjectName(m_choices.isSentSelected ? QStringLiteral("revertPackage")
                                                           : QStringLiteral("markPackageAsSent"));
            action->setIcon(QIcon(Utils::svgPixmap(m_choices.isSentSelected
                                                       ? QStringLiteral("assets/case_assembly/img_revert.svg")
                                                       : QStringLiteral("assets/case_assembly/move_out.svg"),
                                                   QSize(20, 20), Theme::brandBlue)));
            action->setToolTip(m_choices.isSentSelected ? QStringLiteral("Revert")
                                                        : QStringLiteral("Mark as sent"));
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
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* row = qobject_cast<QWidget*>(watched);
        const int index = m_rowWidgets.indexOf(row);
        const auto& list = m_bloc.state().packageList;
        // While a dropdown is open the rows take no taps; while the panel is open none opens.
        if (index >= 0 && index < list.size() && !dropdownOpen() && !m_bloc.state().isFilterExpanded)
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
    args.insert(QStringLiteral("isSentSelected"), m_choices.isSentSelected);
    Utils::navigatorKey().navigate({kDetailsRoute, RouteRequest::Mode::push, args});
}

QCoro::Task<> PackageListAndSearchView::handleMarkAsSent(CaseAssemblyPackageModel package)
{
    QPointer<PackageListAndSearchView> self(this);
    const bool revert = m_choices.isSentSelected;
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

#include "moc_PackageListAndSearchView.cpp"
