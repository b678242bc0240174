#include "view/grossing_module/grossing/bloc/GrossingViewService.h"

#include "utils/StandardDialogs.h"

namespace GrossingViewService {

namespace {

bool blankOrNull(const std::optional<QString>& value)
{
    if (!value)
        return true;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() || trimmed.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0;
}

// A row the form does not hold counts as empty.
QString rowText(const std::optional<QStringList>& list, int row)
{
    return list && row < list->size() ? list->at(row).trimmed() : QString();
}

bool fragmentsEmpty(const GrossingAreaLoadedState& form, int rows)
{
    for (int i = 0; i < rows; ++i)
        if (rowText(form.textControllersLength, i).isEmpty() &&
            rowText(form.textControllersBreadth, i).isEmpty() &&
            rowText(form.textControllersHeight, i).isEmpty())
            return true;
    return false;
}

} // namespace

int getFragmentCount(const GrossingLoaded& grossing, const GrossingAreaLoadedState& form)
{
    if (grossing.shorttoLongDimensionsFormat &&
        grossing.caseInformation.caseType.toLower() == QStringLiteral("gi histology_plus"))
        return 1;
    bool ok = false;
    const int count = form.fragmentCount ? form.fragmentCount->trimmed().toInt(&ok) : 0;
    return ok ? count : 1;
}

QStringList emptyMandatoryFields(const QList<FormFieldSetting>& fields, const GrossingAreaLoadedState& form,
                                 const GrossingLoaded& grossing)
{
    QStringList keys;
    for (const FormFieldSetting& field : fields) {
        if (!field.mandatory)
            continue;
        const QString key = field.key.trimmed().toLower();
        bool empty = false;
        if (key == QStringLiteral("fragment(s)"))
            empty = fragmentsEmpty(form, getFragmentCount(grossing, form));
        else if (key == QStringLiteral("color"))
            empty = blankOrNull(form.color);
        else if (key == QStringLiteral("fixative"))
            empty = blankOrNull(form.fixative);
        else if (key == QStringLiteral("cores"))
            empty = blankOrNull(form.cores);
        else if (key == QStringLiteral("clarity"))
            empty = blankOrNull(form.clarity);
        else if (key == QStringLiteral("volume"))
            empty = blankOrNull(form.volume);
        else if (key == QStringLiteral("anatomicsite"))
            empty = blankOrNull(form.conatinerAnatomic);
        else if (key == QStringLiteral("pieces"))
            empty = blankOrNull(form.pieces);
        else if (key == QStringLiteral("grossdescription"))
            empty = form.grossDescriptionText.trimmed().isEmpty();
        // A prostate length that is absent or blank leaves "length" and "dimensions" unfilled.
        else if (key == QStringLiteral("length") || key == QStringLiteral("dimensions"))
            empty = !form.proStateTextControllersLength ||
                    form.proStateTextControllersLength->trimmed().isEmpty();
        if (empty && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

bool hasPlaceholder(const GrossingAreaLoadedState& form)
{
    return Utils::isTextContainsPlaceHolder(form.grossDescriptionText);
}

} // namespace GrossingViewService
