/*
 * Decides by comparing texts without regard to case how an option button is drawn and when a
 * heading or key stands for free text.
 */
#include "view/widgets/bloc/OptionPickerRules.h"

namespace picker {

bool showsOthersField(const QString& heading)
{
    return heading.compare(QLatin1String("container anatomic site"), Qt::CaseInsensitive) == 0;
}

bool isOthersKey(const QString& key)
{
    return key.compare(QLatin1String("others"), Qt::CaseInsensitive) == 0;
}

QString valueText(const QVariant& selectedValue)
{
    return selectedValue.isValid() ? selectedValue.toString() : QString();
}

OptionLook optionLook(const QString& key, const QVariant& selectedValue, bool othersTapped)
{
    if (othersTapped || !selectedValue.isValid())
        return {};
    const QString value = valueText(selectedValue);
    // For the value "skin" an option "Skin" is filled but keeps the dark label, since the white
    // one needs an exact match.
    return {key.compare(value, Qt::CaseInsensitive) == 0, key == value};
}

QString othersText(const QString& typed)
{
    qsizetype n = 0;
    while (n < typed.size() && typed.at(n).isSpace())
        ++n;
    return typed.mid(n);
}

} // namespace picker
