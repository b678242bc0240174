#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

struct InputFormatters;
class QLabel;

// The building blocks the pads and pickers share: keys, glowing buttons and fields, the header.
namespace padwidgets {

// Rejects any typed text that the formatters would change (as a keyboard rule).
class FormatterValidator : public QValidator {
public:
    FormatterValidator(const InputFormatters& formatters, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    const InputFormatters& m_formatters;
};

// Keeps a field's text to what `formatters` allow: a key or a paste keeps what the rule allows
// of it (a validator that would refuse would drop a whole paste). For fields the program only
// empties: text it sets goes through the rule too.
void filterAsTyped(QLineEdit* field, const InputFormatters& formatters);

// A blue button that glows while it has the focus.
class GlowButton : public QPushButton {
public:
    GlowButton(const QString& text, QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The value field: centred, outlined, glowing while focused; the mouse places the caret but does
// not select.
class ValueField : public QLineEdit {
public:
    ValueField(const InputFormatters& keyboard, QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A paste keeps what the keyboard rule allows of it; the validator alone would drop it whole.
    void keyPressEvent(QKeyEvent* event) override;

private:
    const InputFormatters& m_keyboard;
};

// A key of a grid: a white card, never reached by Tab.
QPushButton* key(const QString& label, QSize size, int fontPx, QWidget* parent);
QPushButton* backspaceKey(QSize size, QWidget* parent);

// The white crossed circle at the right of a blue header.
QPushButton* closeIcon(int size, QWidget* parent);
// A header title in white.
QLabel* title(const QString& text, int fontPx, QWidget* parent);

// The dialog frame in brand blue with rounded corners, and its white body (the child named
// `bodyName`) rounded at the bottom below the blue header.
void styleBlueFrame(QWidget* frame, const QString& bodyName, int frameRadius = 10, int bodyRadius = 10);

} // namespace padwidgets
