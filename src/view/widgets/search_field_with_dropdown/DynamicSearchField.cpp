/*
 * Shows a search box with a result list that floats over the window. Text goes from the line edit
 * to a controller, whose signals ask for the list to be opened or redrawn, and each redraw
 * rebuilds the content from the controller's items, loading and error state. An event filter on
 * the application focuses the field on a press inside it, closes the list on a press elsewhere and
 * moves the list along with the field. Work that could delete a widget still handling its own
 * signal is queued on the event loop.
 */
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Five grey rows with a lighter band sweeping across them.
class PlaceholderRows : public QWidget {
public:
    // Repaints on each step of the field's animation instead of running its own, so rows made anew
    // pick up the sweep where it stands. The animation is held by reference and must outlive this
    // widget.
    PlaceholderRows(const QVariantAnimation& shimmer, QWidget* parent) : QWidget(parent), m_shimmer(shimmer)
    {
        setObjectName(QStringLiteral("searchPlaceholder"));
        setFixedHeight(5 * 40);
        connect(&shimmer, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double t = m_shimmer.currentValue().toDouble();
        QLinearGradient band(0, 0, width(), 0);
        const QColor base(0xE0, 0xE0, 0xE0);
        band.setColorAt(0.0, base);
        // Gradient positions must lie within 0 to 1, so the band is cut at the edges: at t = 0.05
        // its stops are 0, 0.05 and 0.15.
        band.setColorAt(std::clamp(t - 0.1, 0.0, 1.0), base);
        band.setColorAt(std::clamp(t, 0.0, 1.0), QColor(0xF5, 0xF5, 0xF5));
        band.setColorAt(std::clamp(t + 0.1, 0.0, 1.0), base);
        band.setColorAt(1.0, base);
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        for (int i = 0; i < 5; ++i) {
            // Centres the 12-high bars in a row of 40: row 2 is painted from y = 94 to 106.
            const int y = i * 40 + 14;
            p.drawRoundedRect(QRectF(16, y, 40, 12), 4, 4);
            // The 84 is the left start of 68 plus a right margin of 16; a narrower widget gives a
            // width of 0 instead of a negative one.
            p.drawRoundedRect(QRectF(68, y, std::max(0, width() - 84), 12), 4, 4);
        }
    }

private:
    const QVariantAnimation& m_shimmer;
};

QLabel* messageLabel(const QString& text, const QString& color, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setContentsMargins(16, 16, 16, 16);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(color));
    return label;
}

} // namespace

DynamicSearchField::DynamicSearchField(Options options, QWidget* parent)
    : QFrame(parent), m_options(std::move(options)), m_field(new QLineEdit(this)),
      m_clear(new QToolButton(this))
{
    setObjectName(m_options.objectName);
    setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the border off the child widgets, which a plain rule would
    // reach too.
    setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid black; border-radius: 8px; }")
                      .arg(objectName()));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 40));
    setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    auto* icon = new QLabel(this);
    icon->setPixmap(Utils::standardPixmap(this, QStyle::SP_FileDialogContentsView, 24));
    row->addWidget(icon);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedHeight(20);
    separator->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::hintGrey));
    row->addWidget(separator);
    m_field->setObjectName(m_options.objectName + QStringLiteral("Input"));
    m_field->setPlaceholderText(m_options.hintText);
    m_field->setFrame(false);
    m_field->setStyleSheet(
        QStringLiteral("font-size: 16px; color: %1; background: transparent;").arg(ThemeColor::primaryText));
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_clear->setObjectName(m_options.objectName + QStringLiteral("Clear"));
    m_clear->setFixedSize(24, 24);
    m_clear->setAutoRaise(true);
    // The button must leave the focus in the field, because the list is opened only while the
    // field has it.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setIcon(
        QIcon(Utils::standardPixmap(this, QStyle::SP_LineEditClearButton, m_clear->iconSize().width())));
    m_clear->hide();
    row->addWidget(m_clear);
    connect(m_clear, &QToolButton::clicked, m_field, &QLineEdit::clear);

    SearchFieldController::Options c;
    c.searchItems = m_options.searchItems;
    c.onSearchChanged = m_options.onSearchChanged;
    c.localItems = m_options.localItems;
    c.minimumQueryLength = m_options.minimumQueryLength;
    c.timings = m_options.timings;
    // The controller gets no widget; it reads the text and the focus through these two callbacks.
    c.currentText = [this] { return m_field->text(); };
    c.hasFocus = [this] { return m_field->hasFocus(); };
    m_controller = new SearchFieldController(std::move(c), this);
    m_controller->setExternalLoading(m_options.externalLoading);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        m_controller->textChanged(text);
    });
    // Comes from the user's editing alone, while textChanged above also follows setText() and
    // clear().
    connect(m_field, &QLineEdit::textEdited, m_controller, &SearchFieldController::textEdited);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        m_field->clearFocus();
        removeOverlay();
    });
    connect(m_controller, &SearchFieldController::changed, this, [this] {
        // Queued because the change may come out of a click on a row, and a redraw deletes the
        // rows. The list may have closed by then, which redrawOverlay() checks.
        if (m_overlay)
            QTimer::singleShot(0, this, [this] { redrawOverlay(); });
    });
    connect(m_controller, &SearchFieldController::overlayUpdateRequested, this,
            &DynamicSearchField::updateOverlayState);
    connect(m_controller, &SearchFieldController::overlayUpdateDue, this, [this] {
        // Unlike updateOverlayState(), this opens the list even with nothing to show, so the empty
        // message can appear.
        if (m_field->hasFocus())
            showOrRedrawOverlay();
    });

    m_shimmer.setStartValue(0.0);
    m_shimmer.setEndValue(1.0);
    m_shimmer.setDuration(1500);
    // Loops without end, so a placeholder made at any time finds the sweep running.
    m_shimmer.setLoopCount(-1);
    m_shimmer.start();

    // Set on the application because presses outside the field and moves of enclosing widgets are
    // delivered to other objects.
    qApp->installEventFilter(this);
}

DynamicSearchField::~DynamicSearchField()
{
    // The filter goes first, so no event reaches a field that is being torn down. The list is a
    // child of the window and would outlive the field, and its placeholders refer to m_shimmer, so
    // it is deleted here while that member still exists.
    qApp->removeEventFilter(this);
    m_shimmer.stop();
    removeOverlay();
}

QString DynamicSearchField::text() const
{
    return m_field->text();
}

void DynamicSearchField::setText(const QString& text)
{
    m_field->setText(text);
}

void DynamicSearchField::setExternalLoading(bool loading)
{
    m_controller->setExternalLoading(loading);
}

// Does nothing without the focus. A closed list is opened only when the controller has something
// to show, whereas an open one is redrawn in any case and may then turn to a message.
void DynamicSearchField::updateOverlayState()
{
    if (!m_field->hasFocus())
        return;
    if (!m_overlay) {
        if (m_controller->hasSomethingToShow())
            QTimer::singleShot(0, this, [this] {
                // Checked again when the call runs: the focus may have left, or another queued
                // call may have opened the list.
                if (m_field->hasFocus() && !m_overlay)
                    createOverlay();
            });
        return;
    }
    QTimer::singleShot(0, this, [this] { redrawOverlay(); });
}

void DynamicSearchField::showOrRedrawOverlay()
{
    if (!m_overlay)
        createOverlay();
    else
        redrawOverlay();
}

void DynamicSearchField::createOverlay()
{
    removeOverlay();
    QWidget* window = this->window();
    // A child of the window, not of the field, so it can reach beyond the field's bounds and lie
    // over its neighbours. Its coordinates are therefore the window's.
    m_overlay = new QFrame(window);
    m_overlay->setObjectName(objectName() + QStringLiteral("Results"));
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    m_overlay->setStyleSheet(
        QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 8px; }")
            .arg(m_overlay->objectName(), ThemeColor::outlineGrey));
    auto* shadow = new QGraphicsDropShadowEffect(m_overlay);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 50));
    m_overlay->setGraphicsEffect(shadow);
    m_overlayLayout = new QVBoxLayout(m_overlay);
    m_overlayLayout->setContentsMargins(1, 1, 1, 1);

    // Measured once, when the list is made; afterwards it only keeps its place by the field.
    const QPoint topLeft = mapTo(window, QPoint(0, 0));
    m_placement = dropdown::searchListPlacement(window->height(), topLeft.y(), height(),
                                                int(m_controller->items().size()));
    // The distance from the field's top to the list's, which followField() adds to the field's new
    // place: a field at 300 with its list at 348 gives 48.
    m_overlayOffset = int(m_placement.top) - topLeft.y();
    m_overlayTopLeft = QPoint(topLeft.x(), int(m_placement.top));
    // Filled before it is shown, as this call also sets the size and position.
    redrawOverlay();
    m_overlay->show();
    m_overlay->raise();
}

void DynamicSearchField::redrawOverlay()
{
    if (!m_overlay)
        return;
    // The content is replaced whole, and its rows and veil go with it. This must therefore not run
    // directly from a row's click.
    delete m_overlayContent;
    const SearchFieldController& c = *m_controller;
    const bool loading = c.anyLoading();
    const QVariantList& items = c.items();

    auto* content = new QWidget(m_overlay);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Rows come before the other states: while items remain, loading only veils them and an error
    // is not shown. Without items the order is loading, error, empty message.
    if (!items.isEmpty()) {
        auto* scroll = new QScrollArea(content);
        scroll->setObjectName(objectName() + QStringLiteral("Rows"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setStyleSheet(Theme::scrollBarStyle(6, ThemeColor::dividerGrey));
        auto* column = new QWidget(scroll);
        auto* rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < items.size(); ++i) {
            const QVariant item = items.at(i);
            if (i > 0) {
                auto* line = new QFrame(column);
                line->setFixedHeight(1);
                line->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeColor::dividerGrey));
                rows->addWidget(line);
            }
            auto* row = new QPushButton(Utils::buttonText(SearchFieldController::displayText(item)), column);
            row->setObjectName(QStringLiteral("searchResult%1").arg(i));
            row->setFlat(true);
            row->setFocusPolicy(Qt::NoFocus);
            row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px 16px; "
                                              "font-size: 16px; color: %1; border: none; }"
                                              "QPushButton:hover { background: %2; }")
                                   .arg(ThemeColor::primaryText, ThemeColor::hoverGrey));
            // The item is captured by value, so the click hands over what the row displayed even
            // if the controller's list has changed since.
            connect(row, &QPushButton::clicked, this, [this, item] { choose(item); });
            rows->addWidget(row);
        }
        scroll->setWidget(column);
        scroll->setMaximumHeight(kMaxListHeight - 2);
        // A short list is as high as its rows and a long one stops at the limit and scrolls. The 2
        // taken off are the overlay's margins of 1 above and below.
        scroll->setMinimumHeight(std::min(column->sizeHint().height(), kMaxListHeight - 2));
        stack->addWidget(scroll);
        if (loading) {
            // The rows stay under a white veil that shows the placeholders.
            auto* veil = new QWidget(scroll->viewport());
            veil->setObjectName(QStringLiteral("searchLoadingVeil"));
            veil->setAttribute(Qt::WA_StyledBackground);
            veil->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeColor::whiteVeil));
            auto* veilLayout = new QVBoxLayout(veil);
            veilLayout->setContentsMargins(0, 0, 0, 0);
            veilLayout->addWidget(new PlaceholderRows(m_shimmer, veil));
            // The veil is in no layout, so it is sized by hand. As a child of the viewport it
            // stays in place while the rows scroll.
            veil->setGeometry(0, 0, width(), std::min(column->sizeHint().height(), kMaxListHeight));
            veil->show();
        }
    } else if (loading) {
        stack->addWidget(new PlaceholderRows(m_shimmer, content));
    } else if (c.error()) {
        stack->addWidget(
            messageLabel(kErrorText, ThemeColor::searchError, QStringLiteral("searchError"), content));
    } else {
        stack->addWidget(
            messageLabel(m_options.emptyText, ThemeColor::hintGrey, QStringLiteral("searchEmpty"), content));
    }
    m_overlayContent = content;
    m_overlayLayout->addWidget(content);

    // Adds the two margins again: content of 120 gives a list of 122, unless the limit is lower.
    const int height = std::min(kMaxListHeight, content->sizeHint().height() + 2);
    m_overlay->setGeometry(m_overlayTopLeft.x(), m_overlayTopLeft.y(), width(), height);
}

void DynamicSearchField::removeOverlay()
{
    // Deleting the frame takes its layout and content along, so the two pointers to them are
    // cleared as well. With no list open this has no effect.
    delete m_overlay;
    m_overlayContent = nullptr;
    m_overlayLayout = nullptr;
}

void DynamicSearchField::choose(const QVariant& item)
{
    // The caller gets the item before the controller is told of the choice, and the list closes
    // after both.
    if (m_options.onItemSelected)
        m_options.onItemSelected(item);
    m_controller->itemChosen();
    // The clicked row is still emitting its signal here, so the list that owns it is deleted
    // later.
    QTimer::singleShot(0, this, [this] {
        removeOverlay();
        m_field->clearFocus();
    });
}

void DynamicSearchField::pressedSomewhere(QMouseEvent* event)
{
    // One press can pass the filter several times: through the application's filter, through the
    // one on the field, and again for each parent it is offered to. An equal timestamp marks it as
    // already handled.
    if (qint64(event->timestamp()) == m_lastPressTimestamp)
        return;
    m_lastPressTimestamp = qint64(event->timestamp());
    const QPoint global = event->globalPosition().toPoint();
    // The whole frame counts, so a press on the icon or the margin focuses the field too.
    if (rect().contains(mapFromGlobal(global))) {
        // A click on the field focuses it and shows what there is to show.
        m_field->setFocus(Qt::MouseFocusReason);
        QTimer::singleShot(0, this, [this] {
            if (m_field->hasFocus() && m_controller->hasSomethingToShow())
                showOrRedrawOverlay();
        });
        return;
    }
    if (!m_overlay)
        return;
    // The list's rectangle as measured when it was made: field width by the assumed height.
    QWidget* window = this->window();
    const QRect zone(m_overlayTopLeft, QSize(width(), int(m_placement.assumedHeight)));
    const QRect actual = m_overlay->geometry();
    const QPoint inWindow = window->mapFromGlobal(global);
    // Either rectangle counts as inside, since the drawn list may be smaller or larger than the
    // measured one.
    if (zone.contains(inWindow) || actual.contains(inWindow))
        return;
    // The focus goes first, so a queued opening that checks for it does not bring the list back.
    m_field->clearFocus();
    removeOverlay();
}

void DynamicSearchField::followField()
{
    if (!m_overlay)
        return;
    // Uses the stored offset instead of placing the list anew, so it stays on the side of the
    // field where it was opened.
    const QPoint topLeft = mapTo(window(), QPoint(0, 0));
    m_overlayTopLeft = QPoint(topLeft.x(), topLeft.y() + m_overlayOffset);
    m_overlay->move(m_overlayTopLeft);
}

bool DynamicSearchField::eventFilter(QObject* watched, QEvent* event)
{
    // The press is also delivered to the window's QWindow, which the widget test leaves out; a
    // field on a hidden page does not react.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isVisible())
        pressedSomewhere(static_cast<QMouseEvent*>(event));
    // The field moved in its window (an enclosing list scrolled, the layout changed): the open
    // list goes with it.
    if (event->type() == QEvent::Move && m_overlay && watched->isWidgetType() &&
        (watched == this || static_cast<QWidget*>(watched)->isAncestorOf(this)))
        followField();
    // Presses and moves are only observed here and still go on to their receivers.
    return QFrame::eventFilter(watched, event);
}

#include "moc_DynamicSearchField.cpp"
