#pragma once

#include "view/widgets/PadDialog.h"
#include "view/widgets/bloc/KeyEntry.h"
#include "view/widgets/bloc/NumberPadRules.h"

#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class GrossingAreaForm;

struct NumberPadArgs {
    NumPadType padType = NumPadType::singleNumpad;

    // Single value.
    SingleNumPadType valueType = SingleNumPadType::cassetteNumPad;
    QString title;
    QString value; // the starting value; the pad never writes back into the caller's field
    std::function<void(const QString& value)> onValueSubmit;
    std::optional<int> valueLimit; // largest accepted sample-type count

    // Fragment dimensions: the starting values of fragments 1 to 10 (only read).
    QStringList lengths, breadths, heights;
    std::function<void(const QStringList& lengths, const QStringList& breadths, const QStringList& heights,
                       int count)>
        onDimensionsSubmit;
    int initialFragmentIndex = 0;
    QString unitText;
    std::optional<int> focusedDimension; // 0 length, 1 breadth, anything else height
    bool hideFragmentNavigation = false;
    bool isLengthRange = false;
    // The form whose fragment count the pad starts from; nullptr counts as no count.
    GrossingAreaForm* grossingForm = nullptr;
};

// The on-screen number pad: a single value (counts, volume, cores, sample types) or the length,
// breadth and height of up to ten fragments. It hands its value to the caller's callback and
// asks its route to close, with the text as result for cores and sample types.
class NumberPadPopup : public PadContent {
    Q_OBJECT
public:
    NumberPadPopup(QWidget* window, NumberPadArgs args);

    // Shows the pad in its blue dialog over the window.
    static PadDialog* showInDialog(QWidget* window, NumberPadArgs args);

    bool handleKey(QKeyEvent* event) override;
    void takeFirstFocus() override;

    // One key of a grid into the field it writes to (`target`: the single field or a dimension).
    void dialedNumber(NumPadType target, const QString& key);
    void singleNumPadOnSubmit();
    void multiNumPadOnSubmit();
    void navigate(MultiNumPadActionButtonType direction);
    void addFragment();

    int fragmentIndex() const { return m_fragmentIndex; }
    int fragmentTotal() const { return m_fragmentTotal; }

private:
    enum Dim { lengthDim, breadthDim, heightDim };

    void buildSingle(int windowWidth);
    void buildMulti(int windowWidth);
    QWidget* keyGrid(NumPadType target, bool dotKey, QSize keySize, int rowGap, const QString& prefix);
    QLineEdit* fieldFor(NumPadType target) const;
    void closeByIcon();
    void escape();
    bool isChanged();
    bool isCoresPad() const;
    bool isFocusOnNothing() const;
    bool buttonHasFocus() const;
    void commitFields();
    void showFragment();
    QStringList texts(Dim dim) const;
    QString joined(Dim dim) const;

    NumberPadArgs m_args;
    QPushButton* m_closeIcon = nullptr;
    QList<QPushButton*> m_buttons; // the row of buttons, for the Enter rule

    // Single value.
    QLineEdit* m_field = nullptr;
    QString m_initialText;

    // Fragment dimensions.
    QLabel* m_title = nullptr;
    std::array<QLineEdit*, 3> m_dimFields{};
    std::array<QList<numpad::EditValue>, 3> m_values;
    std::array<QString, 3> m_initialValues;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_addFragment = nullptr;
    int m_fragmentIndex = 0;
    int m_fragmentTotal = 1;
};
