#include "view/widgets/CoresPopUp.h"

#include "utils/Activity.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaForm.h"
#include "view/widgets/NumberPadPopup.h"
#include "view/widgets/bloc/OptionPickerRules.h"

#include <QTimer>

CoresPopUp::CoresPopUp(QWidget* window, QString heading, RadioOptionSource getOptions, QVariant selectedValue,
                       GrossingAreaForm* grossingForm)
    : OptionPicker(window, std::move(heading), std::move(getOptions), std::move(selectedValue)),
      m_form(grossingForm), m_numberText(picker::valueText(this->selectedValue()))
{
    setObjectName(QStringLiteral("coresPopUp"));
}

NumberPadPopup* CoresPopUp::popNumPad(bool direct)
{
    NumberPadArgs args;
    args.valueType = SingleNumPadType::coresNumPad;
    args.title = QStringLiteral("Cores");
    args.value = m_numberText;
    args.onValueSubmit = [this](const QString& value) { padHandedBack(value); };
    auto* pad = new NumberPadPopup(host(), std::move(args));
    if (direct) {
        // The pad is the picker's content: its closing is the picker's.
        m_directPad = pad;
        connect(pad, &PadContent::closeRequested, this,
                [this](const QVariant& value) { closeWith(value.isValid() ? value : selectedValue()); });
        setContent(pad, false);
        QTimer::singleShot(0, pad, [this, pad] {
            activateWindow();
            pad->takeFirstFocus();
        });
        return pad;
    }
    m_padDialog = new PadDialog(host(), pad);
    connect(m_padDialog, &QDialog::finished, this, [this, dialog = m_padDialog] {
        if (dialog && dialog->value().isValid())
            closeWith(dialog->value());
    });
    connect(pad, &PadContent::openerCloseRequested, this, [this] { closeWith(selectedValue()); });
    m_padDialog->showRoute();
    return pad;
}

void CoresPopUp::padHandedBack(const QString& value)
{
    m_numberText = value;
    if (value != m_lastPadValue && m_form)
        m_form->grossAreaDataCores(value);
    m_lastPadValue = value;
}

void CoresPopUp::showEmpty()
{
    popNumPad(true);
}

void CoresPopUp::optionPressed(const RadioPopUpOption& option)
{
    Utils::updateLastUpdatedTime();
    if (picker::isOthersKey(option.key))
        popNumPad(false);
    else
        closeWith(option.key);
}

bool CoresPopUp::handleContentKey(QKeyEvent* event, bool* consumed)
{
    if (!m_directPad)
        return false;
    *consumed = m_directPad->handleKey(event);
    return true;
}

void CoresPopUp::focusMovedToNothing()
{
    if (!m_directPad)
        OptionPicker::focusMovedToNothing();
}

void CoresPopUp::closeIconPressed()
{
    Utils::updateLastUpdatedTime();
    closeWithoutChoice();
}

#include "moc_CoresPopUp.cpp"
