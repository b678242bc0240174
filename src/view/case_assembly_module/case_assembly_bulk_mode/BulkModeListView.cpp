/*
 * Shows the bulk records as painted rows, so the controls on a card are rectangles to hit-test and
 * not child widgets. showRecords() hands the records to the model and starts the timer when
 * something may move; animate() then repaints until no shown row shimmers and no switch slides.
 * Presses, releases and tooltips look up their target through the same rectangle methods. A
 * finished tap ends as an event to the bloc or as the validation popup.
 */
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeListView.h"

#include "view/case_assembly_module/case_assembly_bulk_mode/BulkItemDelegate.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeValidationPopUp.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeListModel.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"

#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>

BulkModeListView::BulkModeListView(CaseAssemblyBulkBloc& bloc, QWidget* screen, QWidget* parent)
    : QListView(parent), m_bloc(bloc), m_screen(screen), m_model(new BulkModeListModel(this)),
      m_delegate(new BulkItemDelegate(this))
{
    setObjectName(QStringLiteral("bulkList"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Every row is as tall as a card: the layout never asks each of thousands of rows its size.
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Makes the pixel the scrollbar's unit; with rows as the unit, the animated way back to the
    // top would jump from card to card.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(BulkItemDelegate::kRowHeight / 2);
    viewport()->setAutoFillBackground(true);
    // About 30 frames a second while the timer runs.
    m_animation.setInterval(33);
    connect(&m_animation, &QTimer::timeout, this, &BulkModeListView::animate);
    m_toTop = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_toTop->setDuration(300);
    m_toTop->setEasingCurve(QEasingCurve::OutCubic);
}

BulkModeListView::~BulkModeListView() = default;

void BulkModeListView::showRecords(const QList<BulkEntry>& records, const CaseAssemblyBulkState& state)
{
    m_model->setRecords(records, state.groupBy, state.validateIds, state.validationResults);
    // Another grouping starts at the top, once this frame is drawn.
    if (m_drawnGroup && *m_drawnGroup != state.groupBy) {
        QTimer::singleShot(0, this, [this] {
            // Stops a run still under way, so that the new one starts from where the list stands
            // now.
            m_toTop->stop();
            m_toTop->setStartValue(verticalScrollBar()->value());
            m_toTop->setEndValue(0);
            m_toTop->start();
        });
    }
    // Empty before the first call, which therefore shows its records without scrolling.
    m_drawnGroup = state.groupBy;
    // Validation may concern cards out of sight; animate() stops the timer again when nothing on
    // show needs it.
    if (!state.validateIds.isEmpty() || m_delegate->isAnimating())
        m_animation.start();
}

void BulkModeListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // A switch that changed in this paint slides its knob over the next frames.
    if (m_delegate->isAnimating() && !m_animation.isActive())
        m_animation.start();
}

void BulkModeListView::animate()
{
    // The shimmer sweeps while a shown card's case is validated; a switch's knob slides a moment.
    bool shimmer = false;
    // The row at the top edge of the viewport; with no row there the scan starts at row 0.
    const QModelIndex first = indexAt(QPoint(1, 1));
    const int from = first.isValid() ? first.row() : 0;
    // The two extra rows cover cards cut off at the top and the bottom. With cards 100 px tall, a
    // viewport of 450 px gives 4 + 2 = 6 rows.
    const int perScreen = viewport()->height() / BulkItemDelegate::kRowHeight + 2;
    for (int row = from; row < std::min(m_model->rowCount(), from + perScreen) && !shimmer; ++row)
        shimmer = m_model->isShimmer(row);
    if (!shimmer && !m_delegate->isAnimating())
        m_animation.stop();
    // Also runs on the tick that stops the timer, so the final position gets painted.
    viewport()->update();
}

// An empty rectangle contains no point, so callers can test a position against the result without
// first asking whether the row is a header, shimmers or has no failures.
QRect BulkModeListView::failedButtonRect(int row) const
{
    if (row < 0 || row >= m_model->rowCount() || m_model->row(row).header || m_model->isShimmer(row))
        return {};
    const int count = m_model->failedCount(row);
    if (count < 1)
        return {};
    return m_delegate->failedButtonRect(visualRect(m_model->index(row)), m_model->groupBy(), count, font());
}

QRect BulkModeListView::switchRect(int row) const
{
    if (row < 0 || row >= m_model->rowCount() || m_model->row(row).header || m_model->isShimmer(row))
        return {};
    return BulkItemDelegate::switchRect(visualRect(m_model->index(row)), m_model->groupBy());
}

// `row` is written on each path: -1 where there is no row, and the row's number even if no control
// was hit.
BulkModeListView::Control BulkModeListView::controlAt(const QPoint& pos, int* row) const
{
    const QModelIndex index = indexAt(pos);
    *row = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return Control::none;
    if (switchRect(index.row()).contains(pos))
        return Control::digitalSwitch;
    if (failedButtonRect(index.row()).contains(pos))
        return Control::failedButton;
    return Control::none;
}

void BulkModeListView::mousePressEvent(QMouseEvent* event)
{
    int row = -1;
    // For other buttons controlAt() is not called, so row stays -1 and m_pressed ends up invalid.
    m_pressedControl =
        event->button() == Qt::LeftButton ? controlAt(event->position().toPoint(), &row) : Control::none;
    // Persistent, because the records may change between press and release: the index follows its
    // row or turns invalid when the row goes.
    m_pressed = row >= 0 ? QPersistentModelIndex(m_model->index(row)) : QPersistentModelIndex();
    // A tap that no control takes leaves every field without the focus, as elsewhere on the screen.
    if (m_pressedControl == Control::none && window())
        if (QWidget* focused = window()->focusWidget())
            focused->clearFocus();
    event->accept();
}

void BulkModeListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Two quick taps are two taps, as on a button.
    mousePressEvent(event);
}

void BulkModeListView::mouseReleaseEvent(QMouseEvent* event)
{
    int row = -1;
    const Control control = controlAt(event->position().toPoint(), &row);
    // A tap counts only if the release hits the same control of the same row; sliding off before
    // letting go cancels it.
    const bool same = m_pressed.isValid() && m_pressed.row() == row && control == m_pressedControl;
    m_pressed = QPersistentModelIndex();
    m_pressedControl = Control::none;
    event->accept();
    if (!same || control == Control::none)
        return;
    // A copy, so that a change of the model's records brought on by the action below does not
    // touch it.
    const BulkEntry entry = m_model->row(row).entry;
    if (control == Control::digitalSwitch) {
        // A switch of a case without digital pathology ignores the tap.
        if (entry.item.isDigitalPathEnabled)
            m_bloc.add(SlideMarkedAsDigital{entry});
        return;
    }
    openValidationPopUp(row);
}

void BulkModeListView::openValidationPopUp(int row)
{
    const BulkEntry entry = m_model->row(row).entry;
    // The verdict is looked up at the moment of the tap, in the bloc's state and not in the model;
    // without one no popup opens.
    const std::optional<ValidationResultModal> verdict =
        bulkvalidation::verdictFor(m_bloc.state(), entry.item);
    if (!verdict)
        return;
    // The button is only painted, so the viewport serves as the anchor and the rectangle, in its
    // coordinates, says where on it.
    BulkValidationActions::showValidationPopUp(entry, viewport(), *verdict, m_screen, failedButtonRect(row));
}

bool BulkModeListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid() && !m_model->row(index.row()).header) {
            const BulkScanItem& item = m_model->row(index.row()).entry.item;
            if (failedButtonRect(index.row()).contains(help->pos())) {
                tip = BulkItemDelegate::failedButtonText(m_model->failedCount(index.row()));
            } else {
                const QList<QRect> columns =
                    BulkItemDelegate::columnRects(visualRect(index), m_model->groupBy());
                const QStringList keys = BulkModeTable::getFilteredBulkModeTableKeys(m_model->groupBy());
                // The first two columns have no key, so keys.at(0) belongs to columns.at(2).
                for (int i = 0; i < keys.size(); ++i)
                    if (columns.at(i + 2).contains(help->pos()))
                        tip = BulkItemDelegate::cellTooltip(item, keys.at(i));
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Handled here in full, so the base class does not go on to ask the delegate for a
        // tooltip.
        return true;
    }
    return QListView::viewportEvent(event);
}

#include "moc_BulkModeListView.cpp"
