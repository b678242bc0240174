#pragma once

#include "view/widgets/OptionPicker.h"

class QLineEdit;
class QPushButton;

// The option picker of a configured option field. For the field headed "container anatomic site"
// the option "Others" is a text field, so that a site missing from the list can be typed.
class RadioPopup : public OptionPicker {
    Q_OBJECT
public:
    RadioPopup(QWidget* window, QString heading, RadioOptionSource getOptions, QVariant selectedValue);

    bool othersTapped() const override { return m_othersTapped; }

protected:
    void showEmpty() override;
    void optionPressed(const RadioPopUpOption& option) override;
    QWidget* optionWidget(const RadioPopUpOption& option, QWidget* parent) override;
    QWidget* footer(QWidget* parent) override;
    bool escapeNeedsEnterReleased() const override { return true; }
    bool headerAlways() const override { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void submitOthers(bool stamp);

    QLineEdit* m_othersField = nullptr;
    QPushButton* m_othersDone = nullptr;
    bool m_othersTapped = false;
};
