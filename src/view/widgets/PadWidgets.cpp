/*
 * Supplies the shared parts of the pads and pickers: fields held to an input rule, buttons that
 * glow while focused, pad keys, the close icon and the blue frame's styling. An input rule can be
 * applied in two ways: one validator refuses an edit that breaks it, the other rewrites the text
 * to what the rule keeps. ValueField uses the refusing one and filters pastes itself. The glow is
 * an effect installed switched off at construction and toggled by the focus handlers.
 */
#include "view/widgets/PadWidgets.h"

#include "data/Constants.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"

#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

namespace padwidgets {

namespace {

// The widget owns the effect and can have only one, so installing another would delete this one.
// `alpha` runs from 0 to 255; 204 is 80 % opaque.
QGraphicsDropShadowEffect* glow(QWidget* widget, int alpha)
{
    auto* effect = new QGraphicsDropShadowEffect(widget);
    QColor colour = Theme::borderBlue;
    colour.setAlpha(alpha);
    effect->setColor(colour);
    effect->setBlurRadius(12);
    effect->setOffset(0, 3);
    effect->setEnabled(false);
    widget->setGraphicsEffect(effect);
    return effect;
}

void setGlow(QWidget* widget, bool on)
{
    if (auto* effect = widget->graphicsEffect())
        effect->setEnabled(on);
}

} // namespace

FormatterValidator::FormatterValidator(const InputFormatters& formatters, QObject* parent)
    : QValidator(parent), m_formatters(formatters)
{
}

// Accepts text only if the rule would leave it unchanged, and never answers Intermediate. Each
// partial text on the way to a value must therefore pass by itself, or the field drops the
// keystroke.
QValidator::State FormatterValidator::validate(QString& input, int&) const
{
    return m_formatters.apply(input) == input ? Acceptable : Invalid;
}

namespace {

// Rewrites what is typed or pasted to what the rule keeps, before the field tells anyone: its
// listeners hear the kept text once, never the raw paste.
class FilteringValidator : public QValidator {
public:
    FilteringValidator(const InputFormatters& formatters, QObject* parent)
        : QValidator(parent), m_formatters(formatters)
    {
    }
    // The field takes the changed text and cursor back through the two references. If the rule
    // drops letters, typing "a" into "124" after the 2 gives "12a4" with the cursor at 3; the text
    // becomes "124" and the cursor 3 - 1 = 2. The clamp covers removals that lie after the cursor.
    State validate(QString& input, int& pos) const override
    {
        const QString kept = m_formatters.apply(input);
        if (kept != input) {
            pos = std::clamp(pos - int(input.size() - kept.size()), 0, int(kept.size()));
            input = kept;
        }
        return Acceptable;
    }

private:
    // A reference, not a copy: the formatters given to filterAsTyped() must outlive the field.
    const InputFormatters& m_formatters;
};

} // namespace

void filterAsTyped(QLineEdit* field, const InputFormatters& formatters)
{
    // The field is the validator's parent, so the two are deleted together.
    field->setValidator(new FilteringValidator(formatters, field));
}

GlowButton::GlowButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFont(Utils::pixelFont(18));
    setMinimumHeight(44);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                       " padding: 0 20px; }")
            .arg(Theme::brandBlue.name()));
    glow(this, 204);
}

void GlowButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    setGlow(this, true);
}

void GlowButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    setGlow(this, false);
}

ValueField::ValueField(const InputFormatters& keyboard, QWidget* parent)
    : QLineEdit(parent), m_keyboard(keyboard)
{
    setContextMenuPolicy(Qt::NoContextMenu); // pasting goes through keyPressEvent
    setAlignment(Qt::AlignCenter);
    setFont(Utils::pixelFont(20));
    setMinimumHeight(48);
    // The validator holds the length too: a caller's "Multiple" must show whole in a two-digit field.
    setValidator(new FormatterValidator(keyboard, this));
    setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 4px;"
                                 " color: black; }"
                                 "QLineEdit:focus { border: 2px solid %2; }")
                      .arg(Theme::grey.name(), Theme::brandBlue.name()));
    glow(this, 160);
}

// Handles paste itself, because the validator would refuse a whole paste for one character outside
// the rule. The pasted text is merged first and then filtered, so the rule judges the complete
// value. Other keys, and any key in a read-only field, take the normal path.
void ValueField::keyPressEvent(QKeyEvent* event)
{
    if (!event->matches(QKeySequence::Paste) || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    const QString pasted = QGuiApplication::clipboard()->text();
    // A paste replaces the selection if there is one, otherwise it goes in at the cursor.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int removed = hasSelectedText() ? int(selectedText().size()) : 0;
    const QString before = text();
    const QString candidate = before.left(start) + pasted + before.mid(start + removed);
    const QString kept = m_keyboard.apply(candidate);
    // Nothing of the paste survived or the result is the same, so the selection stays and no
    // signal is sent.
    if (kept == before)
        return;
    setText(kept);
    // Puts the cursor after the kept part of the paste. With "12", the cursor at 1 and "a3"
    // pasted, the candidate is "1a32"; a rule that drops letters keeps "132", and the cursor is 1
    // + 2 - 1 = 2, just after the 3.
    const int cursor = start + int(pasted.size()) - int(candidate.size() - kept.size());
    setCursorPosition(std::clamp(cursor, 0, int(kept.size())));
    // setText() does not emit textEdited, so it is sent by hand for listeners that react to user
    // edits.
    emit textEdited(kept);
}

void ValueField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    setGlow(this, true);
}

void ValueField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    setGlow(this, false);
}

void ValueField::mouseMoveEvent(QMouseEvent* event)
{
    event->accept(); // no selecting by dragging
}

// Swallowed, as the base class would select text on a double click.
void ValueField::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

QPushButton* key(const QString& label, QSize size, int fontPx, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setFixedSize(size);
    // Pressing a key leaves the focus in the field being filled.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setFont(Utils::pixelFont(fontPx));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: black; border: 1px solid %1;"
                       " border-radius: 6px; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(Theme::grey.lighter(150).name(), Theme::lightBlue.name()));
    auto* shadow = new QGraphicsDropShadowEffect(button);
    shadow->setColor(QColor(0, 0, 0, 60)); // a card's elevation
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    button->setGraphicsEffect(shadow);
    return button;
}

QPushButton* backspaceKey(QSize size, QWidget* parent)
{
    QPushButton* button = key(QString(), size, 22, parent);
    button->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/backspace.svg"), QSize(26, 26))));
    button->setIconSize(QSize(26, 26));
    // The key has an icon and no label, so assistive tools need a name.
    button->setAccessibleName(QStringLiteral("Backspace"));
    return button;
}

// `size` is the icon's size and the button is 8 larger: 36 gives a 44 x 44 button whose radius of
// 22 makes the focus background a circle. Unlike the pad keys it accepts the focus, so it can be
// reached with Tab.
QPushButton* closeIcon(int size, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFixedSize(size + 8, size + 8);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(QStringLiteral("Close"));
    button->setIcon(QIcon(
        Utils::svgPixmap(QStringLiteral("assets/common/close_circle.svg"), QSize(size, size), Qt::white)));
    button->setIconSize(QSize(size, size));
    QColor focus = Theme::lightBlue;
    focus.setAlpha(128);
    // The colour is written with its alpha, since the default name would drop it and make the
    // half-transparent focus background solid.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: %1px; }"
                       "QPushButton:focus { background: %2; }")
            .arg((size + 8) / 2)
            .arg(focus.name(QColor::HexArgb)));
    return button;
}

QLabel* title(const QString& text, int fontPx, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Utils::pixelFont(fontPx, QFont::Medium));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Both rules select by object name, so the frame must have its name before this call, and the body
// must be a descendant of the frame named `bodyName`. Only the body's lower corners are rounded.
void styleBlueFrame(QWidget* frame, const QString& bodyName, int frameRadius, int bodyRadius)
{
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }"
                                        "#%4 { background: white; border-bottom-left-radius: %5px;"
                                        " border-bottom-right-radius: %5px; }")
                             .arg(frame->objectName(), Theme::brandBlue.name(), QString::number(frameRadius),
                                  bodyName, QString::number(bodyRadius)));
}

} // namespace padwidgets
