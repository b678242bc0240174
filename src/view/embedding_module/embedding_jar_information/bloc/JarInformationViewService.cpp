#include "view/embedding_module/embedding_jar_information/bloc/JarInformationViewService.h"

#include "data/models/JsonRead.h"
#include "utils/Console.h"
#include "utils/DisplayHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace JarInformationViewService {

namespace {

QString orNotAvailable(const QString& text)
{
    return Utils::isValidString(text).value_or(kNotAvailable);
}

QJsonArray requireList(const QJsonObject& obj, const QString& key)
{
    if (!obj.value(key).isArray())
        throw JsonReadError(QStringLiteral("\"%1\" is not a list").arg(key));
    return obj.value(key).toArray();
}

QString mapText(const QJsonObject& map, const QString& key)
{
    return map.value(key).isString() ? map.value(key).toString() : QString();
}

} // namespace

JarDetailsLayout jsonWidgetsCreation(const std::optional<AccountCaseTypeConfig>& config)
{
    JarDetailsLayout out;
    if (!config) {
        out.failed = true;
        return out;
    }
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(config->jsonConfig.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw JsonReadError(QStringLiteral("configuration is not JSON"));
        for (const QJsonValue& desktop : requireList(doc.object(), QStringLiteral("desktop"))) {
            const QJsonObject desktopEntry = json::toObject(desktop, QStringLiteral("desktop entry"));
            for (const QJsonValue& jar : requireList(desktopEntry, QStringLiteral("jardetails"))) {
                // An entry shows once it has read whole; a fault keeps the entries before it.
                QList<FormFieldSetting> entry;
                for (const QJsonValue& column : requireList(
                         json::toObject(jar, QStringLiteral("jardetails entry")), QStringLiteral("column")))
                    entry.append(FormFieldSetting::fromMap(json::toObject(column, QStringLiteral("field"))));
                out.fields.append(entry);
            }
        }
    } catch (...) {
        Console::line(QStringLiteral("Error in jsonWidgetsCreation: "),
                      Console::describe(std::current_exception()));
        out.failed = true;
    }
    return out;
}

QString getSpecimenValue(const QString& heading, const SpecimenInfoModel& specimen)
{
    const QString h = heading.toLower();
    if (h == QLatin1String("color"))
        return orNotAvailable(specimen.grossAttr(4));
    if (h == QLatin1String("fixative"))
        return orNotAvailable(specimen.fixative);
    if (h == QLatin1String("pieces"))
        return orNotAvailable(specimen.pieces);
    if (h == QLatin1String("fragment(s)") || h == QLatin1String("cores"))
        return orNotAvailable(specimen.grossAttr(1));
    if (h == QLatin1String("clarity"))
        return orNotAvailable(specimen.grossAttr(3));
    if (h == QLatin1String("volume (ml)"))
        return orNotAvailable(specimen.grossAttr(5));
    if (h == QLatin1String("dimensions (cm)"))
        return prostateControllerValue(specimen.toMap().toObject());
    if (h == QLatin1String("total cassettes"))
        return QString::number(specimen.cassetteCount);
    if (h == QLatin1String("gross description"))
        return orNotAvailable(specimen.grossDescription);
    if (h == QLatin1String("margins"))
        return specimen.siteMargins ? QStringLiteral("Yes") : QStringLiteral("No");
    return kNotAvailable;
}

QString prostateControllerValue(const QJsonObject& map)
{
    QStringList parts;
    for (const char* key : {"grossAttr2", "grossAttr3", "grossAttr5", "grossAttr6", "grossAttr7"}) {
        const QString value = mapText(map, QLatin1String(key));
        if (!value.isEmpty())
            parts.append(value);
    }
    return parts.isEmpty() ? kNotAvailable : parts.join(QLatin1Char(','));
}

CheckBoxItem checkBoxValue(const QString& heading, const SpecimenInfoModel& specimen)
{
    const QString h = heading.toLower();
    if (h == QLatin1String("site not submitted"))
        return specimen.isNotUsed ? CheckBoxItem::siteNotSubmitted : CheckBoxItem::nothing;
    if (h == QLatin1String("margins"))
        return CheckBoxItem::marginsValue;
    return CheckBoxItem::nothing;
}

int rowShare(const FormFieldSetting& field)
{
    switch (field.formFieldType) {
    case FormFieldType::checkBox:
    case FormFieldType::fragmentCounter:
    case FormFieldType::text:
    case FormFieldType::card:
        return 1;
    case FormFieldType::keyValue:
        return field.heading.toLower() == QLatin1String("gross description") ? 4 : 1;
    default:
        return 0;
    }
}

FragmentRow fragmentDimensions(const QJsonObject& map, int fragment)
{
    const int length = fragment == 1 ? 2 : 3 * fragment + 1;
    const int breadth = fragment == 1 ? 3 : 3 * fragment + 2;
    const int height = fragment == 1 ? 5 : 3 * fragment + 3;
    auto value = [&](int slot) {
        return Utils::isValidString(mapText(map, QStringLiteral("grossAttr%1").arg(slot)))
            .value_or(QStringLiteral("0"));
    };
    return {value(length), value(breadth), value(height)};
}

FragmentRows calculateFragments(const SpecimenInfoModel& specimen, const QString& caseType,
                                bool shorttoLongDimensionsFormat)
{
    const QJsonObject map = specimen.toMap().toObject();
    FragmentRows out;
    if (caseType.toLower() == QLatin1String("gi histology_plus") && shorttoLongDimensionsFormat) {
        out.shortToLong = true;
        out.rows.append(fragmentDimensions(map, 1));
        return out;
    }
    bool whole = false;
    const int parsed = specimen.grossAttr(1).trimmed().toInt(&whole);
    // The record holds ten fragments; a count outside 0..10 is brought into that range.
    const int count = whole ? std::clamp(parsed, 0, kMaxFragments) : 1;
    for (int k = 1; k <= count; ++k)
        out.rows.append(fragmentDimensions(map, k));
    return out;
}

QString cassetteName(const SpecimenInfoModel& specimen, const CaseMaterialInfoModel& cassette)
{
    return specimen.sequenceLabel + QString::number(cassette.sequence);
}

MaterialDetailModel firstDetail(const CaseMaterialInfoModel& cassette)
{
    // A cassette without details shows empty values.
    return cassette.materialDetails.isEmpty() ? MaterialDetailModel{} : cassette.materialDetails.first();
}

QString cardComment(const QString& comment)
{
    return orNotAvailable(comment.trimmed());
}

double cardAspectRatio(const QString& stationName)
{
    return stationName.toLower() == QLatin1String("microtomy") ? 1.8 : 2.4;
}

std::optional<FormFieldSetting> childByKey(const FormFieldSetting& field, const QString& key)
{
    for (const FormFieldSetting& child : field.children)
        if (child.key == key)
            return child;
    return std::nullopt;
}

} // namespace JarInformationViewService
