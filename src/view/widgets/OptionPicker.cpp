/*
 * Runs a modal picker that keeps one header and swaps a single content widget beneath it: a busy
 * bar first, then a message, the option buttons, or whatever the derived picker shows for an empty
 * list. The first show event starts the load, whose result replaces the bar. m_buttons and
 * m_buttonOptions grow in step, so one index names a button and its option; m_focusedOptionIndex
 * is such an index, or -1 when no option has the focus. Acting on a choice is left to the derived
 * picker.
 */
#include "view/widgets/OptionPicker.h"

#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"
#include "view/widgets/PadWidgets.h"
#include "view/widgets/bloc/OptionPickerRules.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// An option: filled when it is the current value, bordered dark blue and glowing while focused.
class OptionButton : public QPushButton {
public:
    OptionButton(const QString& key, picker::OptionLook look, QWidget* parent)
        : QPushButton(key, parent), m_look(look)
    {
        setMinimumSize(200, 50);
        setAutoDefault(false);
        setFont(Utils::pixelFont(16, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        auto* glow = new QGraphicsDropShadowEffect(this);
        glow->setColor(Theme::borderBlue);
        glow->setBlurRadius(12);
        glow->setOffset(0, 3);
        setGraphicsEffect(glow);
        // Must follow setGraphicsEffect(), as restyle() dereferences the effect without checking
        // it.
        restyle(false);
    }
    // Changes the fill and label colours but keeps the focus border, which is taken from the real
    // keyboard focus.
    void setLook(picker::OptionLook look)
    {
        m_look = look;
        restyle(hasFocus());
    }
    picker::OptionLook look() const { return m_look; }
    // Rebuilds the whole style sheet from m_look, so the look and the focus mark can change
    // independently. The glow is created once and only switched on or off here.
    void restyle(bool focused)
    {
        const QString blue = Theme::brandBlue.name();
        setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: 8px;"
                           " padding: 0 16px; }")
                .arg(m_look.filled ? blue : QStringLiteral("white"),
                     m_look.whiteLabel ? QStringLiteral("white") : blue,
                     focused ? QStringLiteral("2px solid ") + blue
                             : QStringLiteral("1px solid ") + Theme::grey.name()));
        graphicsEffect()->setEnabled(focused);
    }

private:
    picker::OptionLook m_look;
};

} // namespace

OptionPicker::OptionPicker(QWidget* window, QString heading, RadioOptionSource getOptions,
                           QVariant selectedValue)
    : KeyedRoute(window), m_heading(std::move(heading)), m_getOptions(std::move(getOptions)),
      m_selectedValue(std::move(selectedValue))
{
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("pickerPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#pickerPanel { background: %1; border-radius: 10px; }").arg(Theme::brandBlue.name()));
    // An upper bound for the loading and message states: a 1280 x 800 window allows 960 x 600.
    // showOptions() later replaces the width bound with a fixed width.
    if (QWidget* w = host())
        frame->setMaximumSize(w->width() * 3 / 4, w->height() * 3 / 4);
    m_layout = new QVBoxLayout(frame);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_header = new QWidget(frame);
    m_header->setFixedHeight(60);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 0, 8, 0);
    m_closeIcon = padwidgets::closeIcon(36, m_header);
    m_closeIcon->setObjectName(QStringLiteral("pickerClose"));
    // Reads m_heading, since the `heading` parameter has already been moved from.
    QLabel* title = padwidgets::title(m_heading, 22, m_header);
    title->setObjectName(QStringLiteral("pickerHeading"));
    // Empty space as wide as the close icon (36 + 8 = 44) on the other side, so that the heading
    // stays roughly centred in the panel.
    row->addSpacing(m_closeIcon->width());
    row->addWidget(title, 1);
    row->addWidget(m_closeIcon);
    m_layout->addWidget(m_header);
    connect(m_closeIcon, &QPushButton::clicked, this, [this] { closeIconPressed(); });

    // Loading: a small bar in a 100-high area.
    auto* loading = new QWidget(frame);
    loading->setObjectName(QStringLiteral("pickerLoading"));
    loading->setFixedHeight(100);
    loading->setMinimumWidth(300);
    loading->setAttribute(Qt::WA_StyledBackground);
    loading->setStyleSheet(QStringLiteral("#pickerLoading { background: white; border-radius: 10px; }"));
    auto* bar = new QProgressBar(loading);
    // Equal minimum and maximum make the bar a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(80, 8);
    auto* centre = new QVBoxLayout(loading);
    centre->addWidget(bar, 0, Qt::AlignCenter);
    setContent(loading, false);
}

QWidget* OptionPicker::host() const
{
    return OverlayDialog::hostWindow(parentWidget());
}

// Falls back to 1280 without a host window, so width calculations still get a usable number.
int OptionPicker::windowWidth() const
{
    QWidget* w = host();
    return w ? w->width() : 1280;
}

void OptionPicker::showEvent(QShowEvent* event)
{
    KeyedRoute::showEvent(event);
    if (m_loading)
        return;
    // Set once and never cleared: it means the load has been started, so hiding and showing the
    // picker again does not run the source twice.
    m_loading = true;
    // Asked again here because the constructor's setContent() ran before the derived part existed,
    // when the virtual headerAlways() could only give the base answer, false. A picker that
    // overrides it gets its header above the loading bar from this point.
    m_header->setVisible(m_header->isVisibleTo(panel()) || headerAlways());
    detach(load(), QStringLiteral("Error loading options: "));
}

// Awaits the source and picks the content from its outcome: no list or an exception gives a
// message, an empty list goes to showEmpty(), anything else to showOptions().
QCoro::Task<> OptionPicker::load()
{
    QPointer<OptionPicker> self(this);
    std::optional<QList<RadioPopUpOption>> options;
    QString error;
    // The source runs from a copy kept in this frame: a lambda coroutine reads its captures from
    // the function object, which must outlive the picker if it closes while the source runs.
    const RadioOptionSource source = m_getOptions;
    try {
        options = co_await source();
    } catch (const std::exception& e) {
        // Only a std::exception supplies a text. Other exceptions, an empty text and a source that
        // returns nothing all end in the general message.
        error = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // The picker may have been destroyed during the await, so no member may be touched before this
    // check. Nothing is awaited after it, so one check is enough.
    if (!self)
        co_return;
    if (!options)
        showMessage(error.isEmpty() ? picker::kSomethingWentWrong : error);
    else if (options->isEmpty())
        showEmpty();
    else
        showOptions(*options);
}

// The content is added to the panel's layout and becomes the one that the next call replaces. The
// header's visibility is decided anew on each swap.
void OptionPicker::setContent(QWidget* content, bool withHeader)
{
    // Deletion waits for the event loop, so a handler running inside the old content may call
    // this.
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    m_header->setVisible(withHeader || headerAlways());
    m_layout->addWidget(content);
    // Shown and laid out now, not when the layout gets round to it: the option focused next must
    // be on screen, or the route takes the focus for lost.
    content->show();
}

void OptionPicker::showMessage(const QString& text)
{
    auto* box = new QWidget(panel());
    box->setObjectName(QStringLiteral("pickerMessageBox"));
    box->setFixedHeight(100);
    box->setMinimumWidth(300);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#pickerMessageBox { background: white; border-bottom-left-radius: 10px;"
                       " border-bottom-right-radius: 10px; }"));
    auto* label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("pickerMessage"));
    label->setFont(Utils::pixelFont(16, QFont::Medium));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(label);
    setContent(box, false);
}

// Builds the option area and footer, fixes the panel's size from them, installs the result and
// then moves the focus. The order matters: the height depends on the finished flow and footer, and
// the focus needs content that is already shown.
void OptionPicker::showOptions(const QList<RadioPopUpOption>& options)
{
    auto* body = new QWidget(panel());
    body->setObjectName(QStringLiteral("pickerBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#pickerBody { background: white; border-bottom-left-radius: 10px;"
                                       " border-bottom-right-radius: 10px; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("pickerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus); // the keyboard order is the options, then the close icon
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* area = new QWidget(scroll);
    area->setObjectName(QStringLiteral("pickerOptionArea"));
    area->setStyleSheet(QStringLiteral("#pickerOptionArea { background: white; }"));
    auto* flow = new FlowLayout(area, 20, 20);
    flow->setContentsMargins(20, 20, 20, 20);
    QWidget* previous = nullptr;
    for (const RadioPopUpOption& option : options) {
        // A widget supplied by the derived picker joins the flow and the tab order but gets no
        // entry in m_buttons. If the second of three options is such a widget, the third option
        // has button index 1, not 2.
        QWidget* widget = optionWidget(option, area);
        if (!widget) {
            auto* button =
                new OptionButton(option.key, picker::optionLook(option.key, m_selectedValue), area);
            const int index = int(m_buttons.size());
            button->setObjectName(QStringLiteral("pickerOption_%1").arg(index));
            // Captures the option by value, because the list belongs to the load coroutine and is
            // gone by the time a button is clicked.
            connect(button, &QPushButton::clicked, this, [this, option] { optionPressed(option); });
            m_buttons << button;
            m_buttonOptions << option;
            widget = button;
        }
        flow->addWidget(widget);
        // Links each widget to the one before it, so Tab follows the order of the list, whatever
        // rows the flow makes.
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
    if (previous)
        setTabOrder(previous, m_closeIcon);
    scroll->setWidget(area);
    column->addWidget(scroll, 1);
    QWidget* bar = footer(body);
    if (bar)
        column->addWidget(bar);
    // Three quarters of the window wide; as high as the options need, up to three quarters of the
    // window with the header, beyond which the area scrolls.
    const int width = windowWidth() * 3 / 4;
    panel()->setFixedWidth(width);
    QWidget* w = host();
    // Height left for the scrolling area. With an 800-high window, the 60-high header and no
    // footer it is 600 - 60 = 540.
    const int room =
        (w ? w->height() : 800) * 3 / 4 - m_header->height() - (bar ? bar->sizeHint().height() : 0);
    // Measured at the width that remains beside a vertical scroll bar, so the rows are not counted
    // too few when the bar appears.
    const int needed = area->heightForWidth(width - scroll->verticalScrollBar()->sizeHint().width());
    // The lower bound of 90 fits one row of 50-high buttons with the 20 margins above and below.
    // The inner max keeps the upper bound from falling under the lower one in a very small window,
    // where std::clamp would be undefined.
    scroll->setFixedHeight(std::clamp(needed, 90, std::max(room, 90)));
    setContent(body, true);
    // The index starts at 0, so the first button normally takes the focus. If the focus went to
    // the close icon or to nothing during the load, it is -1 and no option takes it.
    if (!m_buttons.isEmpty() && m_focusedOptionIndex >= 0 && m_focusedOptionIndex < m_buttons.size()) {
        activateWindow();
        m_buttons.at(m_focusedOptionIndex)->setFocus(Qt::OtherFocusReason);
    }
    emit optionsShown();
}

// Recomputes each button's look after the state behind it has changed, such as othersTapped(). The
// cast holds because showOptions() puts nothing but OptionButton objects into m_buttons.
void OptionPicker::relook()
{
    for (int i = 0; i < m_buttons.size(); ++i)
        static_cast<OptionButton*>(m_buttons.at(i))
            ->setLook(picker::optionLook(m_buttonOptions.at(i).key, m_selectedValue, othersTapped()));
}

// Redraws all buttons so that at most one shows the focus mark; -1 clears them all. It changes the
// drawing only and does not move the keyboard focus.
void OptionPicker::setFocusedOptionIndex(int index)
{
    m_focusedOptionIndex = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        static_cast<OptionButton*>(m_buttons.at(i))->restyle(i == index);
}

void OptionPicker::closeIconPressed()
{
    relook();
    closeWithoutChoice();
}

void OptionPicker::closeWithoutChoice()
{
    closeWith(m_selectedValue);
}

// Keeps the drawn mark in step with the keyboard focus. Going from button 1 to button 2, the
// focus-out sets -1 and the focus-in that follows sets 2. Events are only observed here and still
// reach the base filter.
bool OptionPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool in = event->type() == QEvent::FocusIn;
        if (watched == m_closeIcon)
            setFocusedOptionIndex(-1);
        else if (const int i = int(m_buttons.indexOf(qobject_cast<QPushButton*>(watched))); i >= 0)
            setFocusedOptionIndex(in ? i : -1);
    }
    return KeyedRoute::eventFilter(watched, event);
}

void OptionPicker::focusMovedToNothing()
{
    setFocusedOptionIndex(-1);
}

// Returns true when the key is consumed. The derived picker's content is asked first, and its
// answer is final once it says it handled the key, even if that answer is false.
bool OptionPicker::handleKey(QKeyEvent* event)
{
    bool consumed = false;
    if (handleContentKey(event, &consumed))
        return consumed;
    if (event->key() == Qt::Key_Escape) {
        // The key is still consumed, so Escape has no other effect while Enter is down.
        if (escapeNeedsEnterReleased() && enterHeld())
            return true;
        Utils::updateLastUpdatedTime();
        closeWithoutChoice();
        return true;
    }
    // Steps in only when nothing has the focus, to start at the first option. Otherwise Tab is
    // left unconsumed and the order set in showOptions() applies.
    if (event->key() == Qt::Key_Tab && !m_buttons.isEmpty()) {
        if (isFocusOnNothing()) {
            m_buttons.first()->setFocus(Qt::TabFocusReason);
            setFocusedOptionIndex(0);
            return true;
        }
    }
    return false;
}

#include "moc_OptionPicker.cpp"
