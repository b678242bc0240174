#pragma once

#include <QString>
#include <QVariant>

// The pure rules of the cores picker and the option picker: how an option button looks, when the
// option picker shows its "Others" field, and what typing leaves in that field.
namespace picker {

inline const QString kNoOptionsFound = QStringLiteral("No Options Found!");
inline const QString kSomethingWentWrong = QStringLiteral("Something Went Wrong!");
inline const QString kEnterOthersValue = QStringLiteral("Plase enter the others value.");

// The field whose "others" option is typed in instead of picked.
bool showsOthersField(const QString& heading);
bool isOthersKey(const QString& key);

// The current value as text (empty when absent).
QString valueText(const QVariant& selectedValue);

struct OptionLook {
    bool filled = false;     // drawn selected
    bool whiteLabel = false; // the label in white, else dark blue
    bool operator==(const OptionLook&) const = default;
};
// Once the "Others" field has been tapped no option looks selected.
OptionLook optionLook(const QString& key, const QVariant& selectedValue, bool othersTapped = false);

// The "Others" field after an edit: leading blanks removed.
QString othersText(const QString& typed);

} // namespace picker
