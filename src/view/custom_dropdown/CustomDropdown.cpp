#include "view/custom_dropdown/CustomDropdown.h"

#include "utils/widgets/DisplayWidgets.h"
#include "view/custom_dropdown/SuggestionsList.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// SuggestionsBox

SuggestionsBox::SuggestionsBox(CustomDropdown& owner) : m_owner(owner)
{
    m_orientation.direction = owner.options().preferredDirection;
}

SuggestionsBox::~SuggestionsBox()
{
    delete m_overlay;
}

void SuggestionsBox::ensureOverlay()
{
    QWidget* window = m_owner.window();
    if (m_overlay && m_overlay->parentWidget() == window)
        return;
    delete m_overlay;
    const SuggestionsBoxDecoration& d = m_owner.options().decoration;
    m_overlay = new QFrame(window);
    m_overlay->setObjectName(m_owner.objectName() + QStringLiteral("SuggestionsBox"));
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    m_overlay->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                                 .arg(m_overlay->objectName(), d.background.name())
                                 .arg(d.cornerRadius));
    auto* shadow = new QGraphicsDropShadowEffect(m_overlay);
    shadow->setBlurRadius(d.elevation * 2);
    shadow->setOffset(0, d.elevation / 4.0);
    QColor shadowColor = d.shadowColor;
    shadowColor.setAlphaF(0.35);
    shadow->setColor(shadowColor);
    m_overlay->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(m_overlay);
    layout->setContentsMargins(0, 0, 0, 0);
    m_overlay->hide();
}

void SuggestionsBox::open()
{
    if (m_opened || !m_mounted)
        return;
    resize();
    ensureOverlay();
    // Every opening starts a fresh list.
    m_list = new SuggestionsList(m_owner, m_overlay);
    m_overlay->layout()->addWidget(m_list);
    QObject::connect(m_list, &SuggestionsList::layoutChanged, m_overlay, [this] { place(); });
    m_opened = true;
    place();
    emit m_owner.boxOpened();
}

void SuggestionsBox::close()
{
    if (!m_opened)
        return;
    m_opened = false;
    if (m_list) {
        // A choice closes the box from inside one of its rows' event handlers: the list goes
        // once that handler has returned.
        SuggestionsList* list = m_list;
        m_list = nullptr;
        list->hide();
        if (m_overlay)
            m_overlay->layout()->removeWidget(list);
        list->disconnect();
        QObject::disconnect(&m_owner, nullptr, list, nullptr);
        list->deleteLater();
    }
    if (m_overlay)
        m_overlay->hide();
    emit m_owner.boxClosed();
}

void SuggestionsBox::toggle()
{
    if (m_opened)
        close();
    else
        open();
}

void SuggestionsBox::resize()
{
    if (!m_mounted)
        return;
    adjustMaxHeightAndOrientation();
    place();
}

void SuggestionsBox::onChangeMetrics()
{
    // A desktop window reports its new metrics at once, so there is nothing to wait for.
    resize();
}

void SuggestionsBox::follow()
{
    place();
}

void SuggestionsBox::adjustMaxHeightAndOrientation()
{
    if (m_owner.width() <= 0 || m_owner.height() <= 0 || !m_owner.isVisible())
        return;
    m_fieldWidth = m_owner.width();
    m_fieldHeight = m_owner.height();
    const CustomDropdown::Options& o = m_owner.options();
    m_orientation = dropdown::adjustOrientation(m_owner.windowMetrics(), m_owner.fieldGeometry(),
                                                o.preferredDirection, o.flipWhenCramped, m_orientation);
}

void SuggestionsBox::place()
{
    if (!m_overlay || !m_opened || !m_list)
        return;
    if (!m_owner.isVisible()) {
        m_overlay->hide();
        return;
    }
    const SuggestionsBoxDecoration& d = m_owner.options().decoration;
    const double width =
        dropdown::boxWidth(m_fieldWidth, d.minWidth.value_or(0), d.maxWidth.value_or(dropdown::kUnbounded));
    const dropdown::HeightLimits limits =
        dropdown::boxHeightLimits(m_orientation.maxHeight, d.minHeight, d.maxHeight);
    const int content = m_list->contentHeight();
    double height = 0;
    if (content > 0)
        height = std::clamp<double>(content, limits.min, std::max(limits.min, limits.max));
    height *= m_list->revealFactor();
    const int h = int(std::lround(height));
    if (h <= 0) {
        // Nothing to draw: no box and no shadow.
        m_overlay->hide();
        return;
    }
    const QPoint topLeft = m_owner.fieldTopLeftInWindow();
    dropdown::FieldGeometry field = m_owner.fieldGeometry();
    field.height = m_fieldHeight;
    const double top = dropdown::boxTop(m_orientation, field, h);
    m_overlay->setGeometry(topLeft.x(), int(std::lround(top)), int(std::lround(width)), h);
    m_overlay->show();
    m_overlay->raise();
}

// ---------------------------------------------------------------------------------------------
// CustomDropdown

CustomDropdown::CustomDropdown(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_field(new QLineEdit(this)), m_box(*this)
{
    if (!m_options.buildLoading)
        m_options.buildLoading = [](QWidget* p) { return Utils::suggestionsLoadingWidget(p); };
    if (!m_options.buildNoItems)
        m_options.buildNoItems = [](QWidget* p) { return Utils::noItemsFoundBuilderWidget(false, p); };

    const TextFieldConfiguration& config = m_options.fieldConfiguration;
    if (!config.objectName.isEmpty()) {
        setObjectName(config.objectName + QStringLiteral("Dropdown"));
        m_field->setObjectName(config.objectName);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    setFocusProxy(m_field);
    m_field->setPlaceholderText(config.hintText);
    m_field->setEnabled(config.enabled);
    m_field->setReadOnly(m_options.hideKeyboard);
    if (config.maxLength >= 0)
        m_field->setMaxLength(config.maxLength);
    if (!config.styleSheet.isEmpty())
        m_field->setStyleSheet(config.styleSheet);
    m_field->installEventFilter(this);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_formatting)
            return;
        applyFormatters(text);
        // Once, with the text as it stands after the filters: the line edit goes on to tell
        // its other listeners the unfiltered text after the filtered one.
        emit fieldTextChanged(m_field->text());
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_options.fieldConfiguration.onSubmitted)
            m_options.fieldConfiguration.onSubmitted(m_field->text());
    });

    if (m_options.showToggleArrow) {
        m_toggle =
            m_field->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        m_toggle->setObjectName(QStringLiteral("dropdownToggle"));
        connect(m_toggle, &QAction::triggered, this, [this] {
            if (!m_field->hasFocus())
                return;
            m_box.toggle();
            updateToggleArrow();
        });
        connect(this, &CustomDropdown::boxOpened, this, &CustomDropdown::updateToggleArrow);
        connect(this, &CustomDropdown::boxClosed, this, &CustomDropdown::updateToggleArrow);
    }

    m_scrollResizeTimer.setInterval(kScrollResizeMs);
    connect(&m_scrollResizeTimer, &QTimer::timeout, this, [this] { m_box.resize(); });
    m_scrollEndTimer.setSingleShot(true);
    m_scrollEndTimer.setInterval(150);
    connect(&m_scrollEndTimer, &QTimer::timeout, this, [this] {
        m_scrollResizeTimer.stop();
        m_box.resize();
    });

    qApp->installEventFilter(this);
    if (config.autofocus)
        QTimer::singleShot(0, m_field, [this] { m_field->setFocus(); });
}

CustomDropdown::~CustomDropdown()
{
    qApp->removeEventFilter(this);
    m_box.close();
    m_box.unmount();
    if (m_window)
        m_window->removeEventFilter(this);
}

QString CustomDropdown::text() const
{
    return m_field->text();
}

void CustomDropdown::setText(const QString& text)
{
    m_field->setText(text);
}

void CustomDropdown::setStoredText(const QString& text)
{
    const int limit = m_options.fieldConfiguration.maxLength;
    if (limit >= 0)
        m_field->setMaxLength(std::max(limit, int(text.size())));
    m_showingStored = true;
    m_field->setText(text);
    m_showingStored = false;
}

void CustomDropdown::applyFormatters(const QString& text)
{
    const InputFormatters& f = m_options.fieldConfiguration.inputFormatters;
    QString out = text;
    if (!m_showingStored && (!f.steps.isEmpty() || f.maxLength >= 0))
        out = f.apply(text);
    if (out != text) {
        m_formatting = true;
        m_field->setText(out);
        m_formatting = false;
    }
    if (m_options.fieldConfiguration.onChanged)
        m_options.fieldConfiguration.onChanged(out);
}

dropdown::FieldGeometry CustomDropdown::fieldGeometry() const
{
    return {double(fieldTopLeftInWindow().y()), double(height())};
}

QPoint CustomDropdown::fieldTopLeftInWindow() const
{
    return mapTo(window(), QPoint(0, 0));
}

dropdown::WindowMetrics CustomDropdown::windowMetrics() const
{
    dropdown::WindowMetrics m;
    m.windowHeight = window()->height();
    return m;
}

void CustomDropdown::giveTextFieldFocus()
{
    m_suggestionHasFocus = false;
    m_field->setFocus(Qt::OtherFocusReason);
}

void CustomDropdown::choose(const QVariant& item)
{
    giveTextFieldFocus();
    m_field->clearFocus();
    m_box.close();
    update();
    if (m_options.onSelected)
        m_options.onSelected(item);
}

void CustomDropdown::updateToggleArrow()
{
    if (!m_toggle)
        return;
    const bool up = m_box.isOpened() && m_field->hasFocus();
    m_toggle->setIcon(style()->standardIcon(up ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
}

bool CustomDropdown::onKeyEvent(QObject* target, QKeyEvent* event)
{
    SuggestionsList* list = m_box.list();
    const int key = event->key();
    if (list && m_box.isOpened() && list->view() == SuggestionsList::View::rows) {
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            list->onArrow(key == Qt::Key_Down);
            return true;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            return true;
    }
    if (key == Qt::Key_Escape) {
        if (m_box.isOpened()) {
            m_box.close();
            update();
            return true;
        }
        if (auto* w = qobject_cast<QWidget*>(target))
            w->clearFocus();
        return false;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (m_box.isOpened()) {
            if (m_field->text().trimmed().isEmpty())
                m_field->clear();
            m_box.close();
            update();
        }
        return false;
    }
    return false;
}

void CustomDropdown::focusChanged(bool gained)
{
    if (gained) {
        if (!m_box.isOpened())
            m_box.open();
        if (SuggestionsList* list = m_box.list())
            list->resetKeyboardPosition();
        update();
    } else if (!m_suggestionHasFocus && m_options.closeOnFocusLoss) {
        m_box.close();
        update();
    }
    updateToggleArrow();
}

void CustomDropdown::pressedSomewhere(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // A press that a widget passes on to its parents reaches the filter again: take it once.
    if (qint64(event->timestamp()) == m_lastPressTimestamp && global == m_lastPressPosition)
        return;
    m_lastPressTimestamp = qint64(event->timestamp());
    m_lastPressPosition = global;
    const bool onField = rect().contains(mapFromGlobal(global)) && isVisible();
    const TextFieldConfiguration& config = m_options.fieldConfiguration;
    if (onField) {
        if (config.onTap)
            config.onTap();
        // A tap on a focused field whose list was closed (Esc, a choice) opens the list again:
        // the focus alone would not, since it never left the field.
        if (!m_box.isOpened() && m_field->hasFocus()) {
            m_box.open();
            update();
            updateToggleArrow();
        }
        return;
    }
    if (config.onTapOutside)
        config.onTapOutside();
    if (!m_box.isOpened())
        return;
    QFrame* overlay = m_box.overlay();
    if (overlay && overlay->isVisible() && overlay->rect().contains(overlay->mapFromGlobal(global)))
        return;
    if (m_field->text().trimmed().isEmpty())
        m_field->clear();
    m_suggestionHasFocus = false;
    if (m_field->hasFocus())
        m_field->clearFocus();
    m_box.close();
    update();
}

bool CustomDropdown::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m_field)
            focusChanged(true);
        break;
    case QEvent::FocusOut:
        if (watched == m_field)
            focusChanged(false);
        break;
    case QEvent::KeyPress:
        if (watched == m_field)
            return onKeyEvent(watched, static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
        // The application-wide filter sees each press once per receiver; take it at the widget
        // that was pressed.
        if (watched->isWidgetType() && isVisible())
            pressedSomewhere(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::Resize:
        if (watched == m_window)
            m_box.onChangeMetrics();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomDropdown::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_window != window()) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    subscribeToScrolling();
    if (!m_firstFrameDone) {
        m_firstFrameDone = true;
        QTimer::singleShot(0, this, [this] {
            m_box.resize();
            if (m_field->hasFocus())
                focusChanged(true);
        });
    }
    m_box.follow();
}

void CustomDropdown::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (QFrame* overlay = m_box.overlay())
        overlay->hide();
}

void CustomDropdown::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    m_box.follow();
}

void CustomDropdown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_box.resize();
}

void CustomDropdown::subscribeToScrolling()
{
    QAbstractScrollArea* found = nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            found = area;
            break;
        }
    }
    if (found == m_scrollArea)
        return;
    if (m_scrollArea) {
        disconnect(m_scrollArea->verticalScrollBar(), nullptr, this, nullptr);
        disconnect(m_scrollArea->horizontalScrollBar(), nullptr, this, nullptr);
    }
    m_scrollArea = found;
    if (!found)
        return;
    connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, &CustomDropdown::scrolled);
    connect(found->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CustomDropdown::scrolled);
}

void CustomDropdown::scrolled()
{
    // The box follows every scroll step; its room is measured again at most every 500 ms while
    // scrolling goes on, and once when it stops.
    m_box.follow();
    if (!m_scrollResizeTimer.isActive())
        m_scrollResizeTimer.start();
    m_scrollEndTimer.start();
}

// ---------------------------------------------------------------------------------------------
// Common builders

namespace Utils {

CustomDropdown* commonCustomDropDownWidget(std::function<QWidget*(const QVariant&, QWidget*)> buildSuggestion,
                                           std::function<void(const QVariant&)> onSelected, bool showArrow,
                                           CustomDropdown::Fetch fetchSuggestions,
                                           TextFieldConfiguration fieldConfiguration, bool hideKeyboard,
                                           bool isAddOrEditTemplate, bool isDeviceSettingsPage,
                                           int minimumCharacters, QWidget* parent)
{
    const CommonDropDownSettings s = commonCustomDropDownSettings(
        showArrow, hideKeyboard, isAddOrEditTemplate, isDeviceSettingsPage, minimumCharacters);
    CustomDropdown::Options o;
    o.fetchSuggestions = std::move(fetchSuggestions);
    o.buildSuggestion = std::move(buildSuggestion);
    o.onSelected = std::move(onSelected);
    o.decoration.elevation = s.boxElevation;
    o.decoration.background = s.boxColor;
    o.decoration.cornerRadius = s.boxCornerRadius;
    o.decoration.shadowColor = s.boxShadowColor;
    o.decoration.focusColor = s.hoverColor;
    o.decoration.highlightColor = s.pressedColor;
    if (s.boxMaxHeight)
        o.decoration.maxHeight = *s.boxMaxHeight;
    o.buildLoading = s.loadingBuilder;
    o.buildNoItems = s.noItemsFoundBuilder;
    o.preferredDirection = s.opensDownwards ? dropdown::Direction::down : dropdown::Direction::up;
    o.fieldConfiguration = std::move(fieldConfiguration);
    o.closeOnFocusLoss = false;
    o.keepSuggestionsWhileLoading = s.keepPreviousResultsWhileLoading;
    o.flipWhenCramped = true;
    o.reverseListWhenUp = true;
    o.hideKeyboard = s.hideKeyboard;
    o.minimumCharacters = s.minimumCharacters;
    o.showToggleArrow = s.showArrow;
    return new CustomDropdown(std::move(o), parent);
}

} // namespace Utils

#include "moc_CustomDropdown.cpp"
