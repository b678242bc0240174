#pragma once

#include "view/widgets/OptionPicker.h"

#include <QPointer>

class NumberPadPopup;
class PadDialog;

class GrossingAreaForm;

// The picker of the grossing form's "cores" field. An option keyed "others", or an empty option
// list, leads to the "Cores" number pad; a count typed there is reported to the grossing form
// and returned.
class CoresPopUp : public OptionPicker {
    Q_OBJECT
public:
    CoresPopUp(QWidget* window, QString heading, RadioOptionSource getOptions, QVariant selectedValue,
               GrossingAreaForm* grossingForm);

    // Builds the "Cores" pad; `direct` when it stands in for an empty option list.
    NumberPadPopup* popNumPad(bool direct);

    QString numberText() const { return m_numberText; }
    PadDialog* padDialog() const { return m_padDialog; }

protected:
    void showEmpty() override;
    void optionPressed(const RadioPopUpOption& option) override;
    bool handleContentKey(QKeyEvent* event, bool* consumed) override;
    void focusMovedToNothing() override;
    void closeIconPressed() override;

private:
    void padHandedBack(const QString& value);

    GrossingAreaForm* m_form;
    QString m_numberText;
    QString m_lastPadValue;
    QPointer<NumberPadPopup> m_directPad;
    QPointer<PadDialog> m_padDialog;
};
