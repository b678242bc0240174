/*
 * Draws a chip with the number of failed slides, taken from the bloc's state, and runs the overlay
 * list of failure categories that hangs below it. A state change leads to redraw() for the chip,
 * put off while the search field has the focus, and to fillList() for an open list. Taps go back
 * as bloc events or through the callback, so the chip holds no slide data of its own. m_list is
 * both the handle to the open list and the flag that redraw() reads for the arrow.
 */
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeFailedDropdown.h"

#include "utils/ThemeColors.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

BulkModeFailedDropdown::BulkModeFailedDropdown(CaseAssemblyBulkBloc& bloc, QLineEdit* search,
                                               std::function<void()> onChipTap, QWidget* parent)
    : QWidget(parent), m_bloc(bloc), m_search(search), m_onChipTap(std::move(onChipTap))
{
    setObjectName(QStringLiteral("bulkFailedChip"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);
    row->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Failed"), this);
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent; border: none;")
                             .arg(ThemeColor::badgeRed));
    row->addWidget(title);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("bulkFailedCount"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumWidth(24);
    m_badge->setStyleSheet(
        QStringLiteral("color: white; background: %1; border-radius: 10px; padding: 2px 6px; border: none;")
            .arg(ThemeColor::badgeRed));
    row->addWidget(m_badge);
    m_divider = new QWidget(this);
    m_divider->setFixedSize(1, 22);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ThemeColor::badgeRed));
    row->addWidget(m_divider);
    m_arrow = new QToolButton(this);
    m_arrow->setObjectName(QStringLiteral("bulkFailedArrow"));
    m_arrow->setAutoRaise(true);
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setIconSize(QSize(20, 20));
    m_arrow->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    connect(m_arrow, &QToolButton::clicked, this, &BulkModeFailedDropdown::toggle);
    row->addWidget(m_arrow);

    connect(&m_bloc, &BlocBase::stateChanged, this, [this] {
        // A state that comes while the search field is typed into waits for the focus to leave.
        if (!m_search || !m_search->hasFocus())
            redraw();
        // An open list is refilled at once, even when the chip's own redraw waits.
        if (m_list)
            fillList();
    });
    // The filter sees the focus-out that makes up for a redraw put off above.
    if (m_search)
        m_search->installEventFilter(this);
    // Comes last, as redraw() writes to the badge, the divider and the arrow.
    redraw();
}

BulkModeFailedDropdown::~BulkModeFailedDropdown()
{
    // The list is built on the host window, not on the chip, so it is closed here lest it outlast
    // the chip.
    if (m_list)
        m_list->closeRoute();
}

bool BulkModeFailedDropdown::eventFilter(QObject* watched, QEvent* event)
{
    // A field being destroyed sends its last focus-out as a plain QWidget, maybe after the bloc
    // has gone: only a living line edit's focus-out redraws.
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) && watched == m_search.get())
        redraw();
    return QWidget::eventFilter(watched, event);
}

// A left click on the arrow is taken by the tool button, so it reaches toggle() but not this
// handler. Releasing outside the chip cancels the tap.
void BulkModeFailedDropdown::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onChipTap)
        m_onChipTap();
    QWidget::mouseReleaseEvent(event);
}

// m_drawn stays false until the first call ends, which makes that call set style and icon whatever
// the remembered flags say. Later calls compare against m_drawnCurrent and m_drawnOpen.
void BulkModeFailedDropdown::redraw()
{
    const CaseAssemblyBulkState& state = m_bloc.state();
    const qsizetype count = CaseAssemblyBulkBloc::failedList(state).size();
    const bool current = state.currentTab == BulkModeTab::failed;
    // Style and icon are set only when they change: every scan redraws the chip.
    if (!m_drawn || m_drawnCurrent != current) {
        // The id selector keeps this style off the child widgets. Both borders are 2px wide, so
        // the chip keeps its size when the tab changes.
        setStyleSheet(QStringLiteral("#bulkFailedChip { background: %1; border-radius: 14px; %2 }")
                          .arg(ThemeColor::tileFindings,
                               current ? QStringLiteral("border: 2px solid %1;").arg(ThemeColor::badgeRed)
                                       : QStringLiteral("border: 2px solid transparent;")));
        m_drawnCurrent = current;
    }
    m_badge->setText(QString::number(count));
    m_divider->setVisible(count != 0);
    m_arrow->setVisible(count != 0);
    const bool open = m_list != nullptr;
    if (!m_drawn || m_drawnOpen != open) {
        m_arrow->setIcon(QIcon(Utils::svgPixmap(open ? QStringLiteral("assets/case_assembly/arrow_up.svg")
                                                     : QStringLiteral("assets/case_assembly/arrow_down.svg"),
                                                QSize(20, 20), QColor(ThemeColor::badgeRed))));
        m_drawnOpen = open;
    }
    m_drawn = true;
}

void BulkModeFailedDropdown::toggle()
{
    // Unlike a tap on the chip, the arrow leaves the search text as it is.
    m_bloc.add(BulkModeTabChanged{BulkModeTab::failed});
    if (m_list)
        removeList();
    else
        showList();
}

namespace {

// The category list: a see-through barrier that closes it, the list under the chip.
class CategoryList final : public OverlayDialog {
public:
    explicit CategoryList(QWidget* window) : OverlayDialog(window, Qt::transparent, true) {}

protected:
    // Closes without going through removeList(); the dropdown hears of it from the destroyed
    // signal connected in showList().
    void dismissRequested() override { closeRoute(); }
};

} // namespace

void BulkModeFailedDropdown::showList()
{
    if (m_list)
        return;
    QWidget* window = OverlayDialog::hostWindow(this);
    auto* list = new CategoryList(window);
    list->setObjectName(QStringLiteral("bulkFailedCategoryList"));
    const QPoint at = window ? mapTo(window, QPoint(0, height())) : QPoint(0, height());
    // The room to the right of the chip's left edge, less a 16 px margin: a window 1280 wide with
    // the chip at x = 900 gives 364. Below 120 it stays at 120.
    const int maxWidth = std::max(120, (window ? window->width() : 1280) - at.x() - 16);
    list->panel()->setObjectName(QStringLiteral("bulkFailedCategoryPanel"));
    list->panel()->setAttribute(Qt::WA_StyledBackground);
    list->panel()->setStyleSheet(
        QStringLiteral("#bulkFailedCategoryPanel { background: white; border: 1px solid %1;"
                       " border-radius: 8px; }")
            .arg(ThemeColor::outlineGrey));
    list->panel()->setMaximumWidth(maxWidth);
    // At least as wide as the chip and 220 px, but capped by maxWidth, so the minimum cannot
    // exceed the maximum.
    list->panel()->setMinimumWidth(std::min(maxWidth, std::max(220, width())));
    // fillList() casts the panel's layout to QVBoxLayout, so it has to be set before the first
    // fill.
    new QVBoxLayout(list->panel());
    list->setPanelAlignment(Qt::AlignLeft | Qt::AlignTop, QMargins(at.x(), at.y() + 4, 0, 0));
    // Set before fillList(), which reaches the panel through m_list.
    m_list = list;
    connect(list, &QObject::destroyed, this, [this] {
        m_list = nullptr;
        redraw();
    });
    fillList();
    list->showRoute();
    redraw();
}

// Needs m_list to be set; both callers see to that. The rows are rebuilt from the bloc's current
// state on each call.
void BulkModeFailedDropdown::fillList()
{
    QWidget* panel = m_list->panel();
    auto* column = static_cast<QVBoxLayout*>(panel->layout());
    // A row being tapped finishes its handler before it goes.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once, because deleteLater() leaves the old row in the panel until the
            // event loop gets to it.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item over, and deleting it does not delete its widget.
        delete item;
    }
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    for (const bulkvalidation::CategoryRow& row : bulkvalidation::categoryRows(m_bloc.state())) {
        // The divider goes in ahead of its row, so it separates that row from the one above.
        if (row.divider) {
            auto* line = new QWidget(panel);
            line->setFixedHeight(1);
            line->setAttribute(Qt::WA_StyledBackground);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeColor::dividerGrey));
            column->addWidget(line);
        }
        auto* button = new QPushButton(row.text, panel);
        // Only what follows the first dot of the text form enters the name: "a.b" would give "b".
        button->setObjectName(QStringLiteral("bulkFailedCategory_") +
                              bulkenums::textForm(row.category).section('.', 1));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: none; }"
                           " QPushButton:hover { background: %1; }")
                .arg(ThemeColor::hoverGrey));
        // Copied for the handler, since the list of rows is gone once the loop ends.
        const FailedBulkCategory category = row.category;
        connect(button, &QPushButton::clicked, this, [this, category] {
            // Picking a category empties the search field, and does so before the bloc gets the
            // event.
            if (m_search)
                m_search->clear();
            m_bloc.add(FailedCategoryOnChange{category});
            removeList();
        });
        column->addWidget(button);
    }
}

void BulkModeFailedDropdown::removeList()
{
    if (m_list)
        m_list->closeRoute();
    // Cleared by hand, so that redraw() turns the arrow back without waiting for the list object
    // to be destroyed.
    m_list = nullptr;
    redraw();
}

#include "moc_BulkModeFailedDropdown.cpp"
