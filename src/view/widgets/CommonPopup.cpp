#include "view/widgets/CommonPopup.h"

#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

int g_countdownIntervalMs = 1000;

struct TypeLook {
    QColor accent;
    QColor border;
    QColor closeFocus;
};

TypeLook lookOf(CommonPopupType type)
{
    switch (type) {
    case CommonPopupType::info:
    case CommonPopupType::confirm:
        return {Theme::brandBlue, Theme::borderBlue, Theme::lightBlue};
    case CommonPopupType::duplicate:
        return {Theme::brandBlue, Theme::borderBlue, Theme::lightRed};
    case CommonPopupType::error:
        break;
    }
    return {QColor(Qt::red), Theme::mandatoryRed, Theme::lightRed};
}

// The type's 32 px icon: an outlined "i", a question mark or a crossed circle.
QPixmap typeIcon(CommonPopupType type)
{
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap pm(QSize(32, 32) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = type == CommonPopupType::error ? QColor(Qt::red) : Theme::brandBlue;
    const QRectF circle(3, 3, 26, 26);
    if (type == CommonPopupType::error) {
        p.setPen(QPen(colour, 2.5));
        p.drawEllipse(circle);
        p.drawLine(QPointF(8.5, 23.5), QPointF(23.5, 8.5));
    } else if (type == CommonPopupType::info) {
        p.setPen(QPen(colour, 2.5));
        p.drawEllipse(circle);
        QFont f = Theme::font(13, QFont::Bold);
        p.setFont(f);
        p.drawText(circle, Qt::AlignCenter, QStringLiteral("i"));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(circle);
        p.setPen(Qt::white);
        p.setFont(Theme::font(14, QFont::Bold));
        p.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
    }
    return pm;
}

// The reason box: typing past the limit is refused; pasted text is cut to fit.
class ReasonField : public QPlainTextEdit {
public:
    ReasonField(int maxLength, QWidget* parent) : QPlainTextEdit(parent), m_max(maxLength) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const QString text = e->text();
        const bool inserts = !text.isEmpty() && (text.at(0).isPrint() || text == QLatin1String("\r"));
        const bool replacesSelection = textCursor().hasSelection();
        if (inserts && !replacesSelection && toPlainText().size() >= m_max) {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        const int room = m_max - int(toPlainText().size()) + int(textCursor().selectedText().size());
        if (room > 0)
            textCursor().insertText(source->text().left(room));
    }

private:
    int m_max;
};

QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

void CommonPopup::setCountdownIntervalMs(int ms)
{
    g_countdownIntervalMs = ms;
}

QString CommonPopup::getTitleName(CommonPopupType type)
{
    switch (type) {
    case CommonPopupType::info:
        return QStringLiteral("Info");
    case CommonPopupType::confirm:
        return QStringLiteral("Confirm");
    case CommonPopupType::duplicate:
        return QStringLiteral("Duplicate Alert");
    case CommonPopupType::error:
        break;
    }
    return QStringLiteral("Error");
}

CommonPopup::CommonPopup(QWidget* window, CommonPopupOptions options)
    : OverlayDialog(window, QColor(255, 255, 255, 178), false), m_options(std::move(options)),
      m_secondsLeft(m_options.autoCloseSeconds)
{
    setObjectName(QStringLiteral("commonPopup"));
    build();
    connect(this, &QDialog::finished, this, &CommonPopup::onFinished);
}

CommonPopup::~CommonPopup()
{
    if (m_listening)
        qApp->removeEventFilter(this);
    // Deleting the focused button moves the focus before QObject drops these connections: a
    // popup being destroyed must not hear it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void CommonPopup::build()
{
    const TypeLook look = lookOf(m_options.popupType);
    QWidget* host = OverlayDialog::hostWindow(parentWidget());
    const int windowWidth = host ? host->width() : 1280;
    const int width = int(m_options.width.value_or(windowWidth * 0.45));

    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("commonPopupPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#commonPopupPanel { background: white; border: 1px solid %1; border-radius: 12px; }"
                       "#popupAccentStrip { background: %2; border-bottom-left-radius: 12px;"
                       " border-bottom-right-radius: 12px; }")
            .arg(hex(look.border), hex(look.accent)));
    frame->setFixedWidth(std::max(width, 120));
    frame->setMinimumHeight(48);

    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(28, 28, 28, 28);
    content->setSpacing(0);
    outer->addLayout(content);

    if (m_options.showCloseIcon)
        content->addSpacing(16);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(0);
    auto* icon = new QLabel(frame);
    icon->setObjectName(QStringLiteral("popupIcon"));
    icon->setPixmap(typeIcon(m_options.popupType));
    auto* title = new QLabel(m_options.title.value_or(getTitleName(m_options.popupType)), frame);
    title->setObjectName(QStringLiteral("popupTitle"));
    // The texts name labels, cases and files: shown as written, never read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Utils::pixelFont(28, QFont::DemiBold));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    heading->addStretch(1);
    heading->addWidget(icon);
    heading->addSpacing(8);
    heading->addWidget(title);
    heading->addSpacing(20);
    heading->addStretch(1);
    auto* headingBox = new QWidget(frame);
    headingBox->setMinimumHeight(36);
    headingBox->setLayout(heading);
    content->addWidget(headingBox);

    content->addSpacing(4);
    auto* message = new QLabel(m_options.message, frame);
    message->setObjectName(QStringLiteral("popupMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setFont(Utils::pixelFont(16, QFont::DemiBold));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    content->addWidget(message);

    if (!m_options.subText.isEmpty()) {
        content->addSpacing(4);
        auto* sub = new QLabel(m_options.subText, frame);
        sub->setObjectName(QStringLiteral("popupSubText"));
        sub->setTextFormat(Qt::PlainText);
        sub->setFont(Utils::pixelFont(12, QFont::DemiBold));
        sub->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::secondaryText));
        sub->setAlignment(Qt::AlignCenter);
        sub->setWordWrap(true);
        content->addWidget(sub);
    }

    if (m_options.showReasonField) {
        content->addSpacing(18);
        auto* label =
            new QLabel(QStringLiteral("Reason for Cancellation<span style=\"color:red\">*</span>"), frame);
        label->setObjectName(QStringLiteral("popupReasonLabel"));
        content->addWidget(label);
        m_reasonField = new ReasonField(m_options.reasonMaxLength, frame);
        m_reasonField->setObjectName(QStringLiteral("popupReasonField"));
        m_reasonField->setPlaceholderText(QStringLiteral("Reason for Cancellation"));
        m_reasonField->setFixedHeight(100);
        m_reasonField->setTabChangesFocus(true);
        m_reasonField->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_reasonField->setStyleSheet(
            QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; background: %5; }"
                           "QPlainTextEdit:focus { border: 1px solid %2; }"
                           "QScrollBar:vertical { width: 6px; background: %3; }"
                           "QScrollBar::handle:vertical { background: %4; border-radius: 3px; }")
                .arg(hex(Theme::grey), hex(Theme::brandBlue), hex(Theme::lightBlue), hex(Theme::borderBlue),
                     ThemeColor::noteBackground));
        content->addWidget(m_reasonField);
    }

    if (!m_options.actions.isEmpty()) {
        content->addSpacing(24);
        auto* row = new FlowLayout(24, 24);
        for (int i = 0; i < m_options.actions.size(); ++i) {
            const CommonPopupAction& action = m_options.actions.at(i);
            auto* button = new QPushButton(action.label, frame);
            button->setObjectName(QStringLiteral("popupAction_%1").arg(i));
            button->setMinimumSize(100, 50);
            button->setFont(Utils::pixelFont(16, QFont::DemiBold));
            button->setAutoDefault(true); // Enter on the focused button presses it
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                                 " border-radius: 8px; padding: 0 16px; outline: none; }")
                                      .arg(hex(action.backgroundColor)));
            auto* glow = new QGraphicsDropShadowEffect(button);
            glow->setColor(QColor(0x8F, 0xBC, 0xE1, 204));
            glow->setBlurRadius(12);
            glow->setOffset(0, 3);
            glow->setEnabled(false);
            button->setGraphicsEffect(glow);
            connect(button, &QPushButton::clicked, this, [this, i] {
                if (const auto& tap = m_options.actions.at(i).onTap)
                    tap();
            });
            row->addWidget(button);
            m_buttons.append(button);
        }
        content->addLayout(row);
        for (int i = 1; i < m_buttons.size(); ++i)
            setTabOrder(m_buttons.at(i - 1), m_buttons.at(i));
    }

    if (m_options.showCloseIcon) {
        content->addSpacing(8);
        m_closeIcon = new QToolButton(frame);
        m_closeIcon->setObjectName(QStringLiteral("popupCloseIcon"));
        m_closeIcon->setText(QStringLiteral("\u2715"));
        m_closeIcon->setFixedSize(30, 30);
        m_closeIcon->setFocusPolicy(Qt::StrongFocus);
        m_closeIcon->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none;"
                                                  " border-radius: 15px; font-size: 15px; outline: none; }"
                                                  "QToolButton:focus { background: %2; }")
                                       .arg(hex(look.accent), hex(look.closeFocus)));
        connect(m_closeIcon, &QToolButton::clicked, this, [this] { closeWith(std::nullopt); });
        if (!m_buttons.isEmpty())
            setTabOrder(m_buttons.last(), m_closeIcon);
    }

    auto* strip = new QWidget(frame);
    strip->setObjectName(QStringLiteral("popupAccentStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedHeight(12);
    outer->addWidget(strip);

    if (m_options.autoClose) {
        m_countdown = new QTimer(this);
        m_countdown->setInterval(g_countdownIntervalMs);
        connect(m_countdown, &QTimer::timeout, this, &CommonPopup::countdownTick);
    }
    refreshCaptions();
    setHighlightedIndex(m_buttons.isEmpty() ? -1 : 0);
}

void CommonPopup::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    if (m_closeIcon) {
        // Top right corner of the panel, 8 px in.
        m_closeIcon->move(panel()->width() - m_closeIcon->width() - 8, 8);
        m_closeIcon->raise();
    }
    if (m_listening)
        return;
    m_listening = true;
    Utils::setPopupOpen(true);
    qApp->installEventFilter(this);
    // The focused button glows; focus that rests elsewhere, or on nothing visible, leaves none glowing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        setHighlightedIndex(int(m_buttons.indexOf(qobject_cast<QPushButton*>(now))));
    });
    if (m_countdown)
        m_countdown->start();
    for (int i = 0; i < m_options.actions.size(); ++i)
        if (m_options.actions.at(i).autofocus) {
            m_buttons.at(i)->setFocus(Qt::OtherFocusReason);
            break;
        }
}

void CommonPopup::closeWith(std::optional<QString> value)
{
    m_value = std::move(value);
    closeRoute(m_value ? QDialog::Accepted : QDialog::Rejected);
}

void CommonPopup::onFinished()
{
    if (m_listening) {
        qApp->removeEventFilter(this);
        m_listening = false;
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    }
    if (m_countdown)
        m_countdown->stop();
    if (m_options.clearPopupOpenOnClose)
        Utils::setPopupOpen(false);
}

QString CommonPopup::reason() const
{
    return m_reasonField ? m_reasonField->toPlainText() : QString();
}

void CommonPopup::dismissRequested()
{
    // Window-close requests; Esc is handled by the key listener.
}

void CommonPopup::countdownTick()
{
    if (m_secondsLeft > 0) {
        --m_secondsLeft;
        refreshCaptions();
        emit secondsLeftChanged(m_secondsLeft);
    }
    if (m_secondsLeft > 0)
        return;
    m_countdown->stop();
    // A dialog opened over this one keeps it open until it is answered.
    if (isTopRoute())
        closeWith(std::nullopt);
}

void CommonPopup::refreshCaptions()
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QString& label = m_options.actions.at(i).label;
        const bool counting =
            m_options.autoClose && label.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0;
        m_buttons.at(i)->setText(
            counting ? label + QStringLiteral(" (") + QString::number(m_secondsLeft) + u')' : label);
    }
}

void CommonPopup::setHighlightedIndex(int index)
{
    m_highlightedIndex = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->graphicsEffect()->setEnabled(i == index);
}

bool CommonPopup::ownsReceiver(QObject* receiver) const
{
    if (receiver == static_cast<QObject*>(windowHandle()))
        return true;
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && (widget == this || isAncestorOf(widget));
}

bool CommonPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return OverlayDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (isEnter)
        m_enterHeld = event->type() == QEvent::KeyPress;
    if (event->type() != QEvent::KeyPress || !isTopRoute() || !ownsReceiver(watched))
        return OverlayDialog::eventFilter(watched, event);

    if (key->key() == Qt::Key_Escape) {
        if (m_enterHeld)
            return true;
        if (m_options.onClose)
            m_options.onClose();
        else
            closeWith(std::nullopt);
        return true;
    }
    if (key->key() == Qt::Key_Tab && !m_buttons.isEmpty()) {
        QWidget* focus = QApplication::focusWidget();
        const bool onNothing = !focus || focus == this || focus == panel() || focus->width() == 0 ||
                               !focus->isVisible() || !isAncestorOf(focus);
        if (onNothing) {
            m_buttons.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

#include "moc_CommonPopup.cpp"
