#include "view/widgets/NumberPadPopup.h"

#include "data/Constants.h"
#include "utils/Activity.h"
#include "utils/Utils.h"
#include "utils/widgets/PixelFont.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaForm.h"
#include "view/shell/Theme.h"
#include "view/widgets/PadWidgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kFragments = 10;

QString keyName(const QString& key)
{
    if (key == numpad::kBackspace)
        return QStringLiteral("back");
    if (key == QLatin1String("."))
        return QStringLiteral("dot");
    return key;
}

numpad::EditValue readField(const QLineEdit* field)
{
    if (field->hasSelectedText()) {
        const int start = field->selectionStart();
        const int end = start + int(field->selectedText().size());
        // The caret sits at one end of the selection; the other end is the anchor.
        return field->cursorPosition() == start ? numpad::EditValue{field->text(), end, start}
                                                : numpad::EditValue{field->text(), start, end};
    }
    return numpad::EditValue::caretAt(field->text(), field->cursorPosition());
}

void writeField(QLineEdit* field, const numpad::EditValue& value)
{
    if (field->text() != value.text)
        field->setText(value.text);
    if (!value.hasCaret())
        field->setCursorPosition(int(value.text.size()));
    else if (value.hasSelection())
        field->setSelection(value.base, value.extent - value.base);
    else
        field->setCursorPosition(value.base);
}

QString dimName(int dim)
{
    static const char* names[] = {"length", "breadth", "height"};
    return QString::fromLatin1(names[dim]);
}

// The header on the caller's blue: a centred title and the close icon at the right.
QWidget* header(QLabel* title, QPushButton* close, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setMinimumHeight(60);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 8, 4);
    // A long field heading ("Gross Description") takes a second line rather than running under
    // the close icon of the narrow pad.
    title->setWordWrap(true);
    row->addSpacing(close->width());
    row->addWidget(title, 1);
    row->addWidget(close);
    return bar;
}

QWidget* whitePanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("numPadPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#numPadPanel { background: white; border-bottom-left-radius: 8px;"
                                        " border-bottom-right-radius: 8px; }"));
    return panel;
}

} // namespace

NumberPadPopup::NumberPadPopup(QWidget* window, NumberPadArgs args) : m_args(std::move(args))
{
    setObjectName(QStringLiteral("numberPadPopup"));
    QWidget* host = window ? window->window() : nullptr;
    const int windowWidth = host ? host->width() : 1280;
    m_closeIcon = padwidgets::closeIcon(36, this);
    m_closeIcon->setObjectName(QStringLiteral("numPadClose"));
    connect(m_closeIcon, &QPushButton::clicked, this, &NumberPadPopup::closeByIcon);
    if (m_args.padType == NumPadType::multipleNumPad)
        buildMulti(windowWidth);
    else
        buildSingle(windowWidth);
}

PadDialog* NumberPadPopup::showInDialog(QWidget* window, NumberPadArgs args)
{
    auto* dialog = new PadDialog(window, new NumberPadPopup(window, std::move(args)));
    dialog->showRoute();
    return dialog;
}

QWidget* NumberPadPopup::keyGrid(NumPadType target, bool dotKey, QSize keySize, int rowGap,
                                 const QString& prefix)
{
    auto* grid = new QWidget(this);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(rowGap);
    const QStringList keys{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    for (int i = 0; i < keys.size(); ++i) {
        QPushButton* button = padwidgets::key(keys.at(i), keySize, 22, grid);
        button->setObjectName(prefix + keys.at(i));
        connect(button, &QPushButton::clicked, this,
                [this, target, k = keys.at(i)] { dialedNumber(target, k); });
        layout->addWidget(button, i / 3, i % 3, Qt::AlignCenter);
    }
    if (dotKey) {
        QPushButton* dot = padwidgets::key(QStringLiteral("."), keySize, 22, grid);
        dot->setObjectName(prefix + keyName(QStringLiteral(".")));
        connect(dot, &QPushButton::clicked, this,
                [this, target] { dialedNumber(target, QStringLiteral(".")); });
        layout->addWidget(dot, 3, 1, Qt::AlignCenter);
    } else {
        auto* slot = new QWidget(grid);
        slot->setFixedSize(54, keySize.height());
        layout->addWidget(slot, 3, 1, Qt::AlignCenter);
    }
    QPushButton* back = padwidgets::backspaceKey(keySize, grid);
    back->setObjectName(prefix + keyName(numpad::kBackspace));
    connect(back, &QPushButton::clicked, this, [this, target] { dialedNumber(target, numpad::kBackspace); });
    layout->addWidget(back, 3, 2, Qt::AlignCenter);
    return grid;
}

void NumberPadPopup::buildSingle(int windowWidth)
{
    const numpad::SingleValueKind kind = numpad::singleValueKind(m_args.valueType);
    setFixedWidth(std::max(windowWidth / 4, 300));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* title = padwidgets::title(m_args.title, 24, this);
    title->setObjectName(QStringLiteral("numPadTitle"));
    layout->addWidget(header(title, m_closeIcon, this));

    QWidget* panel = whitePanel(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    m_field = new padwidgets::ValueField(kind.keyboard, panel);
    m_field->setObjectName(QStringLiteral("numPadField"));
    column->addWidget(m_field);
    column->addWidget(
        keyGrid(NumPadType::singleNumpad, kind.dotKey, QSize(60, 65), 16, QStringLiteral("numPadKey_")));

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    if (kind.multipleButton) {
        auto* multiple = new padwidgets::GlowButton(numpad::kMultiple, panel);
        multiple->setObjectName(QStringLiteral("numPadMultiple"));
        connect(multiple, &QPushButton::clicked, this, [this] {
            if (m_args.onValueSubmit)
                m_args.onValueSubmit(numpad::kMultiple);
            emit closeRequested({});
        });
        row->addWidget(multiple);
        m_buttons << multiple;
    }
    auto* done = new padwidgets::GlowButton(QStringLiteral("Done"), panel);
    done->setObjectName(QStringLiteral("numPadDone"));
    connect(done, &QPushButton::clicked, this, &NumberPadPopup::singleNumPadOnSubmit);
    row->addWidget(done);
    m_buttons << done;
    row->addStretch(1);
    column->addLayout(row);
    auto* panelBox = new QVBoxLayout;
    panelBox->setContentsMargins(4, 0, 4, 4);
    panelBox->addWidget(panel);
    layout->addLayout(panelBox);

    m_initialText = m_args.value;
    writeField(m_field, numpad::EditValue::allSelected(m_args.value));
    setTabOrder(m_field, m_buttons.first());
    for (int i = 1; i < m_buttons.size(); ++i)
        setTabOrder(m_buttons.at(i - 1), m_buttons.at(i));
    setTabOrder(m_buttons.last(), m_closeIcon);
}

void NumberPadPopup::buildMulti(int windowWidth)
{
    const bool range = m_args.isLengthRange;
    setFixedWidth(std::max(600, windowWidth - (range ? 800 : 500)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = padwidgets::title(QString(), 24, this);
    m_title->setObjectName(QStringLiteral("numPadTitle"));
    layout->addWidget(header(m_title, m_closeIcon, this));

    QWidget* panel = whitePanel(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(20);
    auto* columns = new QHBoxLayout;
    const int dims = range ? 2 : 3;
    const QStringList labels =
        range ? QStringList{"LENGTH", "LENGTH"} : QStringList{"LENGTH", "BREADTH", "HEIGHT"};
    const QSize keySize = range ? QSize(52, 56) : QSize(60, 65);
    for (int d = 0; d < dims; ++d) {
        auto* box = new QVBoxLayout;
        box->setSpacing(12);
        auto* label = new QLabel(labels.at(d), panel);
        label->setObjectName(QStringLiteral("numPadColumnLabel_") + dimName(d));
        label->setFont(Utils::pixelFont(16, QFont::Bold));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::brandBlue.name()));
        label->setAlignment(Qt::AlignCenter);
        box->addWidget(label);
        auto* field = new padwidgets::ValueField(Constants::numPadInputFormattersWithDecimal(), panel);
        field->setObjectName(QStringLiteral("numPadField_") + dimName(d));
        field->setContentsMargins(range ? 16 : 24, 0, range ? 16 : 24, 0);
        box->addWidget(field);
        const auto target = NumPadType(int(NumPadType::length) + d);
        box->addWidget(
            keyGrid(target, true, keySize, range ? 12 : 16, QStringLiteral("numPadKey_%1_").arg(dimName(d))));
        columns->addLayout(box, 1);
        m_dimFields[d] = field;
    }
    column->addLayout(columns);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    const auto button = [&](const QString& text, const QString& name, bool fixed) {
        auto* b = new padwidgets::GlowButton(text, panel);
        b->setObjectName(name);
        if (fixed)
            b->setFixedWidth(160);
        row->addWidget(b);
        m_buttons << b;
        return b;
    };
    m_previous = button(QStringLiteral("Previous"), QStringLiteral("numPadPrevious"), true);
    m_next = button(QStringLiteral("Next"), QStringLiteral("numPadNext"), true);
    QPushButton* done = button(QStringLiteral("Done"), QStringLiteral("numPadDone"), true);
    m_addFragment = button(QStringLiteral("Add Fragment"), QStringLiteral("numPadAddFragment"), false);
    row->addStretch(1);
    column->addLayout(row);
    connect(m_previous, &QPushButton::clicked, this,
            [this] { navigate(MultiNumPadActionButtonType::previous); });
    connect(m_next, &QPushButton::clicked, this, [this] { navigate(MultiNumPadActionButtonType::next); });
    connect(done, &QPushButton::clicked, this, &NumberPadPopup::multiNumPadOnSubmit);
    connect(m_addFragment, &QPushButton::clicked, this, &NumberPadPopup::addFragment);
    auto* panelBox = new QVBoxLayout;
    panelBox->setContentsMargins(4, 0, 4, 4);
    panelBox->addWidget(panel);
    layout->addLayout(panelBox);

    // Every holder starts with the caller's value, whole text selected so that the first key
    // replaces it; the discard check compares with the values as they were now.
    const std::array<const QStringList*, 3> given{&m_args.lengths, &m_args.breadths, &m_args.heights};
    for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < kFragments; ++i)
            m_values[d].append(numpad::EditValue::allSelected(given[d]->value(i)));
        m_initialValues[d] = joined(Dim(d));
    }
    m_fragmentIndex = std::clamp(m_args.initialFragmentIndex, 0, kFragments - 1);
    m_fragmentTotal =
        numpad::fragmentTotalFrom(m_args.grossingForm ? m_args.grossingForm->fragmentCount() : std::nullopt);
    showFragment();

    QWidget* previous = m_dimFields[0];
    for (int d = 1; d < dims; ++d) {
        setTabOrder(previous, m_dimFields[d]);
        previous = m_dimFields[d];
    }
    for (QPushButton* b : m_buttons) {
        setTabOrder(previous, b);
        previous = b;
    }
    setTabOrder(previous, m_closeIcon);
}

void NumberPadPopup::takeFirstFocus()
{
    if (m_field) {
        m_field->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int wanted = m_args.focusedDimension.value_or(2);
    int dim = wanted == 0 ? 0 : wanted == 1 ? 1 : 2;
    if (!m_dimFields[dim])
        dim = 1; // no height in the length-range variant
    m_dimFields[dim]->setFocus(Qt::OtherFocusReason);
    writeField(m_dimFields[dim], m_values[dim][m_fragmentIndex]);
}

QLineEdit* NumberPadPopup::fieldFor(NumPadType target) const
{
    switch (target) {
    case NumPadType::length:
        return m_dimFields[0];
    case NumPadType::breadth:
        return m_dimFields[1];
    case NumPadType::height:
        return m_dimFields[2];
    default:
        return m_field;
    }
}

void NumberPadPopup::dialedNumber(NumPadType target, const QString& key)
{
    QLineEdit* field = fieldFor(target);
    if (!field)
        return;
    const numpad::KeyEntryOptions options =
        m_field ? numpad::KeyEntryOptions::singleValue(numpad::singleValueKind(m_args.valueType).maxLength)
                : numpad::KeyEntryOptions::dimension();
    const numpad::EditValue next = numpad::dialedNumber(readField(field), key, options);
    writeField(field, next);
    if (!m_field)
        m_values[int(target) - int(NumPadType::length)][m_fragmentIndex] = next;
    field->setFocus(Qt::OtherFocusReason);
    writeField(field, next); // focusing may have moved the caret
}

void NumberPadPopup::commitFields()
{
    for (int d = 0; d < 3; ++d)
        if (m_dimFields[d])
            m_values[d][m_fragmentIndex] = readField(m_dimFields[d]);
}

void NumberPadPopup::showFragment()
{
    m_title->setText(
        QStringLiteral("Dimensions for Fragment %1 (%2)").arg(m_fragmentIndex + 1).arg(m_args.unitText));
    for (int d = 0; d < 3; ++d)
        if (m_dimFields[d])
            writeField(m_dimFields[d], m_values[d][m_fragmentIndex]);
    const numpad::FragmentButtons shown =
        numpad::fragmentButtons(m_fragmentIndex, m_fragmentTotal, m_args.hideFragmentNavigation);
    m_previous->setVisible(shown.previous);
    m_next->setVisible(shown.next);
    m_addFragment->setVisible(shown.addFragment);
}

void NumberPadPopup::navigate(MultiNumPadActionButtonType direction)
{
    commitFields();
    const int step = direction == MultiNumPadActionButtonType::next ? 1 : -1;
    m_fragmentIndex = std::clamp(m_fragmentIndex + step, 0, kFragments - 1);
    showFragment();
    m_dimFields[0]->setFocus(Qt::OtherFocusReason);
    writeField(m_dimFields[0], m_values[0][m_fragmentIndex]);
}

void NumberPadPopup::addFragment()
{
    if (m_fragmentTotal >= kFragments)
        return;
    ++m_fragmentTotal;
    navigate(MultiNumPadActionButtonType::next);
}

QStringList NumberPadPopup::texts(Dim dim) const
{
    QStringList out;
    for (const numpad::EditValue& v : m_values[dim])
        out << v.text;
    return out;
}

QString NumberPadPopup::joined(Dim dim) const
{
    return texts(dim).join(QString());
}

void NumberPadPopup::singleNumPadOnSubmit()
{
    const QString text = m_field->text();
    const numpad::DoneOutcome outcome =
        numpad::singleNumPadOnSubmit(m_args.valueType, text, m_args.valueLimit);
    if (outcome.submit && m_args.onValueSubmit)
        m_args.onValueSubmit(text);
    if (outcome.close)
        emit closeRequested(outcome.result ? QVariant(*outcome.result) : QVariant());
    if (!outcome.snackBar.isEmpty())
        Utils::showSnackBar(outcome.snackBar);
}

void NumberPadPopup::multiNumPadOnSubmit()
{
    commitFields();
    const QStringList messages =
        numpad::loneDotMessages(texts(lengthDim), texts(breadthDim), texts(heightDim), m_fragmentTotal);
    for (const QString& message : messages)
        Utils::showSnackBar(message);
    if (!messages.isEmpty())
        return;
    if (m_args.onDimensionsSubmit)
        m_args.onDimensionsSubmit(texts(lengthDim), texts(breadthDim), texts(heightDim), m_fragmentTotal);
    emit closeRequested({});
}

bool NumberPadPopup::isChanged()
{
    if (m_field)
        return m_field->text() != m_initialText;
    commitFields();
    for (int d = 0; d < 3; ++d)
        if (joined(Dim(d)) != m_initialValues[d])
            return true;
    return false;
}

bool NumberPadPopup::isCoresPad() const
{
    return m_field && m_args.title.toLower() == QLatin1String("cores");
}

void NumberPadPopup::closeByIcon()
{
    if (isChanged())
        Utils::showSnackBar(numpad::kChangesDiscarded);
    emit closeRequested({});
    if (isCoresPad())
        emit openerCloseRequested();
}

void NumberPadPopup::escape()
{
    const bool changed = isChanged();
    if (changed)
        Utils::showSnackBar(numpad::kChangesDiscarded);
    Utils::updateLastUpdatedTime();
    emit closeRequested({});
    // A changed "Cores" pad takes the picker beneath with it; an unchanged one goes alone.
    if (changed && isCoresPad())
        emit openerCloseRequested();
}

bool NumberPadPopup::isFocusOnNothing() const
{
    QWidget* focus = QApplication::focusWidget();
    return !focus || focus->width() == 0 || !focus->isVisible() || !isAncestorOf(focus);
}

bool NumberPadPopup::buttonHasFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_closeIcon || m_buttons.contains(focus));
}

bool NumberPadPopup::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (buttonHasFocus())
            return false; // the focused control handles Enter itself
        if (m_field)
            singleNumPadOnSubmit();
        else
            multiNumPadOnSubmit();
        return true;
    case Qt::Key_Escape:
        escape();
        return true;
    case Qt::Key_Tab:
        if (!isFocusOnNothing())
            return false;
        (m_field ? m_field : m_dimFields[0])->setFocus(Qt::TabFocusReason);
        return true;
    default:
        return false;
    }
}

#include "moc_NumberPadPopup.cpp"
