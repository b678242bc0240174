/*
 * Shows the status and time-range pills of the package list, their popups and the row of chips for
 * active filters. The choices live in m_filters, which the bar holds by reference, and what is
 * applied is read from the bloc's state. A click changes m_filters first, then emits a refresh or
 * first-load request, so whoever answers it reads the new choices, and changed() goes out last.
 * The bar loads nothing itself. Pill texts, arrows and chips are filled in by render(), which has
 * to run once after construction and again after a change made elsewhere.
 */
#include "view/case_assembly_module/case_assembly_home/PackageFilterBar.h"

#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_home/PackageFilterWidgets.h"
#include "view/case_assembly_module/case_assembly_home/PackageTabHelpers.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using packagetab::pillStyle;

// Builds the widgets once and wires their clicks. It does not call render(), so both pills stay
// without text and the chip row is empty until the owner does.
PackageFilterBar::PackageFilterBar(PackageFilterViewState& filters, CaseAssemblyPackageBloc& bloc,
                                   QWidget* parent)
    : QWidget(parent), m_filters(filters), m_bloc(bloc)
{
    setObjectName(QStringLiteral("packageFilterBar"));
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);

    m_filterToggle = new QPushButton(QStringLiteral("Filter by"), this);
    m_filterToggle->setObjectName(QStringLiteral("packageFilterToggle"));
    m_filterToggle->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/case_assembly/filter.svg"),
                                                   QSize(18, 18), Theme::brandBlue)));
    m_filterToggle->setFlat(true);
    // The event carries no value here, while opening a dropdown sends it with false.
    connect(m_filterToggle, &QPushButton::clicked, this,
            [this] { m_bloc.add(CaseAssemblyToggleFilterExpanded{}); });
    bar->addWidget(m_filterToggle);

    m_statusPill = new QPushButton(this);
    m_statusPill->setObjectName(QStringLiteral("packageStatusPill"));
    // Right-to-left layout puts the arrow icon after the text instead of before it.
    m_statusPill->setLayoutDirection(Qt::RightToLeft);
    m_statusPill->setStyleSheet(pillStyle());
    connect(m_statusPill, &QPushButton::clicked, this, &PackageFilterBar::toggleStatusDropdown);
    bar->addWidget(m_statusPill);
    m_timePill = new QPushButton(this);
    m_timePill->setObjectName(QStringLiteral("packageTimePill"));
    m_timePill->setLayoutDirection(Qt::RightToLeft);
    m_timePill->setStyleSheet(pillStyle());
    connect(m_timePill, &QPushButton::clicked, this, &PackageFilterBar::toggleTimeDropdown);
    bar->addWidget(m_timePill);

    m_appliedArea = new QWidget(this);
    auto* applied = new QHBoxLayout(m_appliedArea);
    applied->setContentsMargins(0, 0, 0, 0);
    m_chipScroll = new QScrollArea(m_appliedArea);
    m_chipScroll->setObjectName(QStringLiteral("packageChipRow"));
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    // No scroll bar is drawn for the chips; the arrow button moves the value of the hidden
    // horizontal bar instead.
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setFixedHeight(40);
    m_chipsHost = new QWidget(m_chipScroll);
    auto* chips = new QHBoxLayout(m_chipsHost);
    chips->setContentsMargins(0, 0, 0, 0);
    // This stretch has to stay last, because renderChips inserts each chip at count() - 1: the
    // first goes in at 0, the next at 1, and the chips stay packed to the left.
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
        // A click moves 300 pixels but stops at the end of the row: from 100 with a maximum of 250
        // it ends at 250, not 400.
        slide->setEndValue(qMin(h->maximum(), h->value() + 300));
        // The animation is created anew for each click and deletes itself when it ends, so none
        // pile up under the bar.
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
    connect(m_clear, &QPushButton::clicked, this, &PackageFilterBar::clearAllFilters);
    applied->addWidget(m_clear);
    bar->addWidget(m_appliedArea, 1);
    bar->addStretch(0); // keeps the pills compact while no chip row shows
    for (QPushButton* b : {m_filterToggle, m_statusPill, m_timePill})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PackageFilterBar::~PackageFilterBar()
{
    // The dropdowns live in the window, not in this bar.
    delete m_statusDropdown.data();
    // Deleting null does nothing, which covers a dropdown that was not opened or is already
    // destroyed, since its QPointer has then emptied itself.
    delete m_timeDropdown.data();
}

bool PackageFilterBar::dropdownOpen() const
{
    return m_statusDropdown || m_timeDropdown;
}

// Works as a toggle: a click while the popup is open only closes it. Otherwise the time popup and
// the filter panel are closed first, and the entries are built from the current choices. They are
// a snapshot, so a later change of count or status shows at the next opening.
void PackageFilterBar::toggleStatusDropdown()
{
    if (m_statusDropdown) {
        // The pointer and the arrow are not touched here; the handler of closed takes care of
        // both.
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
    // One count is worked out, for the selected status, and both entries get it together with that
    // status to build their text.
    const int untracked = packagefilters::statusCount(m_bloc.state().packageList, m_bloc.state().totalCount,
                                                      m_filters.choices.selectedStatus);
    for (const QString& status : {packagefilters::kNew, packagefilters::kSent}) {
        // Drawn before the second entry only, so the line separates the two.
        if (status == packagefilters::kSent) {
            auto* line = new QFrame(content);
            line->setFrameShape(QFrame::HLine);
            v->addWidget(line);
        }
        auto* entry = new QPushButton(
            packagefilters::dropdownStatusText(status, m_filters.choices.selectedStatus, untracked), content);
        entry->setObjectName(QStringLiteral("statusEntry") + status);
        entry->setFlat(true);
        entry->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 6px 16px; font-weight: %1; }")
                .arg(status == m_filters.choices.selectedStatus ? 600 : 400));
        // status is captured by value because the list it comes from is gone once the loop ends.
        connect(entry, &QPushButton::clicked, this, [this, status] { onStatusChange(status); });
        v->addWidget(entry);
    }
    m_statusDropdown = PillDropdown::open(m_statusPill, content, QStringLiteral("packageStatusDropdown"));
    if (m_statusDropdown)
        connect(m_statusDropdown, &PillDropdown::closed, this, [this] {
            // Cleared by hand before drawing: the QPointer empties only when the popup is
            // destroyed, and render() picks the up or down arrow from it.
            m_statusDropdown = nullptr;
            render();
        });
    render();
}

// Same toggle as the status pill, but the popup holds a DateChoiceBlock. A preset closes it at
// once, while "select range" keeps it open until two dates are picked.
void PackageFilterBar::toggleTimeDropdown()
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
        // Choosing a custom range asks for no data yet. The block is redrawn with the dates known
        // so far, and the popup is told to follow since its content has just changed.
        if (range == packagefilters::kSelectRange) {
            m_filters.choices.selectedTimeRange = range;
            block->showChoices(range, m_filters.choices.startDateText, m_filters.choices.lastDateText,
                               m_filters.calendarValues);
            if (m_timeDropdown)
                m_timeDropdown->follow();
            emit changed();
            return;
        }
        onTimeRangeChange(range);
    });
    connect(block, &DateChoiceBlock::rangeChanged, this, [this, block](const QList<QDate>& dates) {
        // A complete range closes the popup inside this call, so the pointer is checked afterwards
        // and the block is redrawn only while the popup is still up, as after the first of two
        // dates.
        onCalendarChanged(dates);
        if (m_timeDropdown)
            block->showChoices(m_filters.choices.selectedTimeRange, m_filters.choices.startDateText,
                               m_filters.choices.lastDateText, m_filters.calendarValues);
    });
    connect(block, &DateChoiceBlock::startTyped, this, [this](const QString& text) {
        // Typed text is stored as it stands. It updates the chips through render() but sends no
        // refresh and leaves calendarValues alone.
        m_filters.choices.startDateText = text;
        render();
    });
    // Filled before the popup opens, so it comes up showing the current choices.
    block->showChoices(m_filters.choices.selectedTimeRange, m_filters.choices.startDateText,
                       m_filters.choices.lastDateText, m_filters.calendarValues);
    m_timeDropdown = PillDropdown::open(m_timePill, content, QStringLiteral("packageTimeDropdown"));
    if (m_timeDropdown)
        connect(m_timeDropdown, &PillDropdown::closed, this, [this] {
            m_timeDropdown = nullptr;
            render();
        });
    render();
}

// The selection is updated before the refresh goes out, because the refresh uses the current
// choices. It passes no applied value, so picking a status does not by itself switch the chip row
// on, unlike a time range, which passes true.
void PackageFilterBar::onStatusChange(const QString& status)
{
    packagefilters::updateStatusSelection(m_filters.choices, status);
    emit refreshRequested(std::nullopt);
    if (m_statusDropdown)
        m_statusDropdown->close();
    emit changed();
}

void PackageFilterBar::onTimeRangeChange(const QString& range)
{
    m_filters.choices.selectedTimeRange = range;
    // A preset replaces any custom range, so the date texts must be gone before the refresh reads
    // the choices.
    m_filters.choices.startDateText.clear();
    m_filters.choices.lastDateText.clear();
    if (m_timeDropdown)
        m_timeDropdown->close();
    emit refreshRequested(true);
    emit changed();
}

// Stores the picked dates and decides whether they are enough to ask. One date updates the texts
// and waits; two dates that both give a text refresh the list and close the popup.
void PackageFilterBar::onCalendarChanged(const QList<QDate>& dates)
{
    m_filters.calendarValues = dates;
    const auto [first, second] = packagefilters::valueText(dates);
    // An emptied calendar leaves the previous texts in place.
    if (!dates.isEmpty()) {
        m_filters.choices.startDateText = first;
        m_filters.choices.lastDateText = second;
    }
    // The dropdown asks at once for a whole range.
    if (dates.size() == 2 && !m_filters.choices.startDateText.isEmpty() &&
        !m_filters.choices.lastDateText.isEmpty()) {
        emit refreshRequested(true);
        if (m_timeDropdown)
            m_timeDropdown->close();
    }
    emit changed();
}

// Draws the bar from m_filters, the bloc's state and the two dropdown pointers. It emits nothing,
// so it can be called from a changed() handler without looping.
void PackageFilterBar::render()
{
    const auto arrow = [](bool open) {
        return QIcon(Utils::svgPixmap(open ? QStringLiteral("assets/common/arrow_up.svg")
                                           : QStringLiteral("assets/common/arrow_down.svg"),
                                      QSize(16, 16), Theme::darkGrey));
    };
    m_statusPill->setText(m_filters.choices.selectedStatus);
    m_statusPill->setIcon(arrow(m_statusDropdown));
    m_timePill->setText(m_filters.choices.selectedTimeRange);
    m_timePill->setIcon(arrow(m_timeDropdown));
    // The chips are kept current even while this area is hidden, so they are right when it
    // appears.
    m_appliedArea->setVisible(m_bloc.state().isFilterApplied);
    renderChips();
}

void PackageFilterBar::renderChips()
{
    const QList<ActiveFilter> chips = packagefilters::activeFilters(m_filters.choices);
    // render() also runs for changes that leave the filters alone, such as a dropdown opening; the
    // chips are rebuilt only when the list differs from the one drawn.
    if (chips == m_drawnChips)
        return;
    m_drawnChips = chips;
    packagetab::clearHost(m_chipsHost);
    auto* row = static_cast<QHBoxLayout*>(m_chipsHost->layout());
    for (const ActiveFilter& f : chips) {
        auto* chip = new QFrame(m_chipsHost);
        // The style sheet below selects the chip by this name, so the rounded background stays on
        // the frame and does not spread to the label and button inside.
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
        // An 18 pixel square with a 9 pixel radius comes out as a circle.
        close->setFixedSize(18, 18);
        // Copied because the list of chips is local and ends before the click comes.
        const QString type = f.type;
        connect(close, &QToolButton::clicked, this, [this, type] { removeFilter(type); });
        h->addWidget(close);
        row->insertWidget(row->count() - 1, chip);
    }
}

// Drops one filter and reloads by what is left. With two chips, closing one keeps the row and
// refreshes with the other; closing the last hides the row and asks for the first load.
void PackageFilterBar::removeFilter(const QString& type)
{
    packagefilters::removeFilter(m_filters.choices, type);
    const bool remaining = !packagefilters::activeFilters(m_filters.choices).isEmpty();
    m_bloc.add(CaseAssemblySetFilterApplied{remaining});
    // No applied value is passed because the flag was already set just above.
    if (remaining)
        emit refreshRequested(std::nullopt);
    else
        emit firstLoadRequested();
    emit changed();
}

// Same path as closing the last chip, for all filters at once, so there is nothing left to check
// before asking for the first load.
void PackageFilterBar::clearAllFilters()
{
    packagefilters::clearAll(m_filters.choices);
    m_bloc.add(CaseAssemblySetFilterApplied{false});
    emit firstLoadRequested();
    emit changed();
}

#include "moc_PackageFilterBar.cpp"
