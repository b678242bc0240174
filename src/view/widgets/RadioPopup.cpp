/*
 * Closes with the key of the pressed option or, under a heading that allows it, with text typed
 * into an "Others" field. optionWidget creates that field and footer adds a Done button only if
 * the field already exists, so the options have to be built before the footer. The button stays
 * hidden until the first press on the field; Done and Enter both end in submitOthers.
 */
#include "view/widgets/RadioPopup.h"

#include "data/Constants.h"
#include "utils/Activity.h"
#include "utils/Utils.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"
#include "view/widgets/PadWidgets.h"
#include "view/widgets/bloc/OptionPickerRules.h"

#include <QLineEdit>
#include <QPushButton>

RadioPopup::RadioPopup(QWidget* window, QString heading, RadioOptionSource getOptions, QVariant selectedValue)
    : OptionPicker(window, std::move(heading), std::move(getOptions), std::move(selectedValue))
{
    setObjectName(QStringLiteral("radioPopup"));
}

void RadioPopup::showEmpty()
{
    showMessage(picker::kNoOptionsFound);
}

void RadioPopup::optionPressed(const RadioPopUpOption& option)
{
    closeWith(option.key);
}

QWidget* RadioPopup::optionWidget(const RadioPopUpOption& option, QWidget* parent)
{
    // Only the first "Others" option gets a field: m_othersField is a single pointer that the
    // footer, the event filter and submitOthers share.
    if (!picker::showsOthersField(heading()) || !picker::isOthersKey(option.key) || m_othersField)
        return nullptr;
    m_othersField = new QLineEdit(parent);
    m_othersField->setObjectName(QStringLiteral("pickerOthersField"));
    m_othersField->setFixedSize(200, 45);
    m_othersField->setPlaceholderText(QStringLiteral("Others"));
    m_othersField->setFont(Utils::pixelFont(16));
    // A key or a paste keeps what the field allows of it.
    padwidgets::filterAsTyped(m_othersField, Constants::onlyLettersNumbersAndSpecialCharacters());
    m_othersField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 8px; }"
                       "QLineEdit:focus { border: 2px solid %2; }")
            .arg(Theme::grey.name(), Theme::brandBlue.name()));
    // textEdited fires for the user's edits but not for setText, so putting the corrected text
    // back does not call this handler again. The caret ends up behind the last character after
    // each edit, even one made in the middle.
    connect(m_othersField, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = picker::othersText(typed);
        if (kept != typed)
            m_othersField->setText(kept);
        m_othersField->setCursorPosition(int(kept.size()));
    });
    connect(m_othersField, &QLineEdit::returnPressed, this, [this] { submitOthers(false); });
    return m_othersField;
}

QWidget* RadioPopup::footer(QWidget* parent)
{
    if (!m_othersField)
        return nullptr;
    m_othersDone = new QPushButton(QStringLiteral("Done"), parent);
    m_othersDone->setObjectName(QStringLiteral("pickerOthersDone"));
    m_othersDone->setFixedHeight(48);
    m_othersDone->setAutoDefault(false);
    m_othersDone->setFont(Utils::pixelFont(18, QFont::Medium));
    m_othersDone->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }")
            .arg(Theme::brandBlue.name()));
    m_othersDone->setVisible(false);
    connect(m_othersDone, &QPushButton::clicked, this, [this] { submitOthers(true); });
    return m_othersDone;
}

// Done passes true and also updates the last-updated time; Enter passes false. Empty text shows a
// message and leaves the popup open.
void RadioPopup::submitOthers(bool stamp)
{
    const QString text = m_othersField->text();
    if (text.isEmpty()) {
        Utils::showSnackBar(picker::kEnterOthersValue);
        return;
    }
    if (stamp)
        Utils::updateLastUpdatedTime();
    closeWith(text);
}

bool RadioPopup::eventFilter(QObject* watched, QEvent* event)
{
    // The flag is set before relook() so that othersTapped() already answers true there, and it
    // makes this branch run once. The press still goes on to the base class.
    if (watched == m_othersField && event->type() == QEvent::MouseButtonPress && !m_othersTapped) {
        m_othersTapped = true;
        relook();
        if (m_othersDone)
            m_othersDone->setVisible(true);
    }
    return OptionPicker::eventFilter(watched, event);
}

#include "moc_RadioPopup.cpp"
