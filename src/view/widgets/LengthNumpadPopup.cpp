#include "view/widgets/LengthNumpadPopup.h"

#include "data/Constants.h"
#include "utils/Activity.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"
#include "view/widgets/PadWidgets.h"
#include "view/widgets/bloc/KeyEntry.h"
#include "view/widgets/bloc/NumberPadRules.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

LengthNumpadPopup::LengthNumpadPopup(QWidget* window, const QString& value,
                                     std::function<void(const QString&)> onDone)
    : m_onDone(std::move(onDone)), m_initialText(value)
{
    setObjectName(QStringLiteral("lengthNumpadPopup"));
    QWidget* host = window ? window->window() : nullptr;
    setFixedWidth(std::max(host ? host->width() / 4 : 320, 348));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(60);
    auto* header = new QHBoxLayout(bar);
    header->setContentsMargins(60, 0, 8, 0);
    QLabel* title = padwidgets::title(QStringLiteral("Core Length"), 24, bar);
    title->setObjectName(QStringLiteral("lengthPadTitle"));
    header->addWidget(title, 1);
    m_closeIcon = padwidgets::closeIcon(36, bar);
    m_closeIcon->setObjectName(QStringLiteral("lengthPadClose"));
    connect(m_closeIcon, &QPushButton::clicked, this, &LengthNumpadPopup::closeByIcon);
    header->addWidget(m_closeIcon);
    layout->addWidget(bar);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("lengthPadPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#lengthPadPanel { background: white; border-bottom-left-radius: 8px;"
                                        " border-bottom-right-radius: 8px; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(0);
    m_field = new padwidgets::ValueField(Constants::prostateLengthFormatter(), panel);
    m_field->setObjectName(QStringLiteral("lengthPadField"));
    m_field->setFixedWidth(300);
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* note = new QHBoxLayout;
    note->setSpacing(4);
    auto* icon = new QLabel(panel);
    icon->setPixmap(
        Utils::svgPixmap(QStringLiteral("assets/common/info_outline.svg"), QSize(14, 14), Theme::brandBlue));
    note->addStretch(1);
    note->addWidget(icon);
    auto* noteText = new QLabel(QStringLiteral("Please enter it as comma-separated values."), panel);
    noteText->setObjectName(QStringLiteral("lengthPadNote"));
    noteText->setFont(Utils::pixelFont(12, QFont::Medium));
    noteText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::brandBlue.name()));
    note->addWidget(noteText);
    note->addStretch(1);
    column->addLayout(note);
    column->addSpacing(16);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(16);
    grid->setHorizontalSpacing(30);
    const QStringList keys{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ".", ","};
    for (int i = 0; i < keys.size(); ++i) {
        QPushButton* key = padwidgets::key(keys.at(i), QSize(48, 48), 24, panel);
        const QString name = keys.at(i) == "." ? "dot" : keys.at(i) == "," ? "comma" : keys.at(i);
        key->setObjectName(QStringLiteral("lengthPadKey_") + name);
        connect(key, &QPushButton::clicked, this, [this, k = keys.at(i)] { dialedNumber(k); });
        grid->addWidget(key, i / 3, i % 3, Qt::AlignCenter);
    }
    QPushButton* back = padwidgets::backspaceKey(QSize(48, 48), panel);
    back->setObjectName(QStringLiteral("lengthPadKey_back"));
    connect(back, &QPushButton::clicked, this, [this] { dialedNumber(numpad::kBackspace); });
    grid->addWidget(back, 4, 2, Qt::AlignCenter);
    auto* gridRow = new QHBoxLayout;
    gridRow->addStretch(1);
    gridRow->addLayout(grid);
    gridRow->addStretch(1);
    column->addLayout(gridRow);
    column->addSpacing(20);

    m_done = new padwidgets::GlowButton(QStringLiteral("Done"), panel);
    m_done->setObjectName(QStringLiteral("lengthPadDone"));
    connect(m_done, &QPushButton::clicked, this, &LengthNumpadPopup::onSubmit);
    column->addWidget(m_done, 0, Qt::AlignHCenter);
    m_doneBlank = new QWidget(panel);
    m_doneBlank->setFixedHeight(40);
    column->addWidget(m_doneBlank);

    auto* panelBox = new QVBoxLayout;
    panelBox->setContentsMargins(4, 0, 4, 4);
    panelBox->addWidget(panel);
    layout->addLayout(panelBox);

    m_field->setText(value);
    m_field->selectAll();
    connect(m_field, &QLineEdit::textChanged, this, &LengthNumpadPopup::refreshDone);
    setTabOrder(m_field, m_done);
    setTabOrder(m_done, m_closeIcon);
    refreshDone();
}

PadDialog* LengthNumpadPopup::showInDialog(QWidget* window, const QString& value,
                                           std::function<void(const QString&)> onDone)
{
    auto* dialog = new PadDialog(window, new LengthNumpadPopup(window, value, std::move(onDone)));
    dialog->showRoute();
    return dialog;
}

void LengthNumpadPopup::takeFirstFocus()
{
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

void LengthNumpadPopup::refreshDone()
{
    const bool changed = m_field->text() != m_initialText;
    m_done->setVisible(changed);
    m_doneBlank->setVisible(!changed);
}

void LengthNumpadPopup::dialedNumber(const QString& key)
{
    numpad::EditValue value;
    if (m_field->hasSelectedText()) {
        const int start = m_field->selectionStart();
        value = {m_field->text(), start, start + int(m_field->selectedText().size())};
    } else {
        value = numpad::EditValue::caretAt(m_field->text(), m_field->cursorPosition());
    }
    const numpad::EditValue next = numpad::dialedNumber(value, key, numpad::KeyEntryOptions::coreLength());
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->setText(next.text);
    m_field->setCursorPosition(next.base);
}

void LengthNumpadPopup::onSubmit()
{
    if (m_onDone)
        m_onDone(m_field->text());
    emit closeRequested({});
}

void LengthNumpadPopup::closeByIcon()
{
    if (m_field->text() != m_initialText)
        Utils::showSnackBar(numpad::kChangesDiscarded);
    emit closeRequested({});
}

void LengthNumpadPopup::focusMovedToNothing()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

bool LengthNumpadPopup::handleKey(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    switch (event->key()) {
    case Qt::Key_Escape:
        if (focus == m_done)
            return true; // Esc does nothing while Done has the focus
        if (m_field->text() != m_initialText)
            Utils::showSnackBar(numpad::kChangesDiscarded);
        Utils::updateLastUpdatedTime();
        emit closeRequested({});
        return true;
    case Qt::Key_Tab:
        if (focus && focus->width() > 0 && focus->isVisible() && isAncestorOf(focus))
            return false;
        m_field->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focus == m_closeIcon || focus == m_done)
            return false; // the focused control handles Enter itself
        onSubmit();
        return true;
    default:
        return false;
    }
}

#include "moc_LengthNumpadPopup.cpp"
