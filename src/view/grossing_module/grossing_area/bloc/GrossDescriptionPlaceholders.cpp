/*
 * Fills a gross-description template by swapping each placeholder for a value taken from the jar,
 * the saved record or the form. A conversion builds one table of values indexed by Row, then walks
 * kRows and replaces the names in the text. The two form conversions share formValues(), so their
 * HTML and plain text start from the same values, while the HTML ones go through toHtml(), which
 * wraps values in labels. An unset value is told apart from an empty one only in the plain-text
 * conversion.
 */
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPlaceholders.h"

#include "utils/DateTimeUtils.h"
#include "utils/DisplayHelpers.h"
#include "view/grossing_module/grossing/bloc/GrossDescriptionValues.h"

#include <QRegularExpression>
#include <array>
#include <optional>

namespace GrossDescriptionPlaceholders {

namespace {

// Index into both kRows and Values, so the order here must match the order of the kRows entries.
// rowCount stays last because it sizes both arrays and ends the loops.
enum Row {
    color,
    fixative,
    fragments,
    extraction,
    cassetteCount,
    dimension,
    bodySiteDisp,
    siteId,
    grossDateTime,
    grossUser,
    patientName,
    patientDOB,
    bodySite,
    siteAndCassetteRange,
    siteSubSite,
    volume,
    clarity,
    cores,
    subSite,
    subSiteDisp,
    pieces,
    containerAnatomicSite,
    shortToLong,
    dimensionRange,
    rowCount
};

struct Placeholder {
    const char* name;
    const char* labelId;
};

// An entry's position is its Row number; a missing entry would still compile and leave null
// pointers at the end. The closing braces belong to the name, so {{BodySite}} cannot match inside
// {{BodySiteDispName}}. Twelve of the ids also stand in GrossDescriptionEditor::kLiveLabelIds and
// have to change together with it.
constexpr std::array<Placeholder, rowCount> kRows{{
    {"{{Color}}", "GrossTColor"},
    {"{{Fixative}}", "GrossTFixative"},
    {"{{Fragments}}", "GrossTFragments"},
    {"{{ExtractionProcedure}}", "GrossTExtractionProcedure"},
    {"{{CassetteCount}}", "GrossTCassetteCount"},
    {"{{Dimension}}", "GrossTDimension"},
    {"{{BodySiteDispName}}", "GrossTBodySiteDispName"},
    {"{{SiteId}}", "GrossTSiteId"},
    {"{{GrossDateTime}}", "GrossTGrossDateTime"},
    {"{{GrossUser}}", "GrossTGrossUser"},
    {"{{PatientName}}", "GrossTPatientName"},
    {"{{PatientDOB}}", "GrossTPatientDOB"},
    {"{{BodySite}}", "GrossTBodySite"},
    {"{{SiteAndCassetteIDRange}}", "GrossTSiteAndCassetteIDRange"},
    {"{{SiteSubSite}}", "GrossTSiteSubSite"},
    {"{{Volume}}", "GrossTVolume"},
    {"{{Clarity}}", "GrossTClarity"},
    {"{{Cores}}", "GrossTCores"},
    {"{{SubSite}}", "GrossTSubSite"},
    {"{{SubSiteDispName}}", "GrossTSubSiteDispName"},
    {"{{Pieces}}", "GrossTPieces"},
    {"{{ContainerAnatomicSite}}", "GrossTContainerAnatomicSite"},
    {"{{ShortToLongDimensions}}", "GrossSLDimension"},
    {"{{DimensionRange}}", "GrossDimensionRange"},
}};

using Values = std::array<std::optional<QString>, rowCount>; // nothing: the row has no value

QString orEmpty(const std::optional<QString>& v)
{
    return v.value_or(QString());
}

// A saved value the payload sent as the text "null" reads back as empty.
QString saved(const QString& v)
{
    return v.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0 ? QString() : v;
}

bool completed(const GrossingLoaded& loaded)
{
    return loaded.jarDetails.specimenStatus.toLower() == QStringLiteral("grossing completed");
}

// The jar's own gross date wins. The jarGrossedDate counts only once the jar's status is
// completed; otherwise the result is unset, which makes the plain-text conversion keep the
// placeholder.
std::optional<QString> grossDateTimeOf(const GrossingLoaded& loaded)
{
    const SpecimenInfoModel& jar = loaded.specimenInfo;
    if (!jar.grossDateTime.isEmpty())
        return Utils::getConvertedDateTime(jar.grossDateTime);
    if (completed(loaded) && !jar.jarGrossedDate.isEmpty())
        return Utils::getConvertedDateTime(jar.jarGrossedDate);
    return std::nullopt;
}

std::optional<QString> grossUserOf(const GrossingLoaded& loaded)
{
    const SpecimenInfoModel& jar = loaded.specimenInfo;
    if (!jar.grossUser.isEmpty())
        return jar.grossUser;
    // The fallback depends on the grossed date, not on the name, so an empty display name still
    // counts as a value and removes the placeholder.
    if (completed(loaded) && !jar.jarGrossedDate.isEmpty())
        return jar.grossedUserDisplayName;
    return std::nullopt;
}

QString subSiteOf(const SpecimenInfoModel& jar)
{
    return jar.subSite.isEmpty() ? jar.bodySite : jar.subSite;
}

QString bodySiteDispOf(const SpecimenInfoModel& jar)
{
    return jar.bodySiteDispName.isEmpty() ? jar.bodySite : jar.bodySiteDispName;
}

// The jar values every conversion shares.
void jarValues(Values& v, const GrossingLoaded& loaded)
{
    const SpecimenInfoModel& jar = loaded.specimenInfo;
    v[extraction] = jar.extractionProcedure;
    v[bodySiteDisp] = bodySiteDispOf(jar);
    v[siteId] = jar.sequenceLabel;
    v[grossDateTime] = grossDateTimeOf(loaded);
    v[grossUser] = grossUserOf(loaded);
    v[patientName] = jar.patientName;
    v[patientDOB] = jar.patientDOB;
    v[bodySite] = jar.bodySite;
    v[siteSubSite] = getSiteSubSite(loaded);
    v[subSite] = subSiteOf(jar);
    v[subSiteDisp] = getSubSiteDispName(loaded);
}

// Assigns all 24 rows: 11 come from jarValues() and 13 from the form. Form fields that are unset
// become empty text here, so they never leave a placeholder behind.
Values formValues(const GrossingAreaLoadedState& form, const GrossingLoaded& loaded)
{
    Values v;
    jarValues(v, loaded);
    v[color] = orEmpty(form.color);
    v[fixative] = orEmpty(form.fixative);
    v[fragments] = orEmpty(form.fragmentCount);
    v[cassetteCount] = form.cassetCount;
    v[dimension] = Utils::getDimension(form, loaded);
    v[siteAndCassetteRange] = Utils::getSiteAndCassetteIdRange(form, loaded);
    v[volume] = orEmpty(form.volume);
    v[clarity] = orEmpty(form.clarity);
    v[cores] = orEmpty(form.cores);
    v[pieces] = orEmpty(form.pieces);
    v[containerAnatomicSite] = orEmpty(form.conatinerAnatomic);
    v[shortToLong] = Utils::getShortToLongDimensions(form);
    v[dimensionRange] = Utils::getDimensionRange(form);
    return v;
}

QString finish(QString text)
{
    // Matches a backslash followed by a letter, two characters, not a real line break or tab. It
    // runs after the values are filled in, so such pairs inside a value go too.
    static const QRegularExpression escaped(QStringLiteral(R"(\\[nrs]|\\t)"));
    text.remove(escaped);
    return text.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0 ? QString() : text;
}

bool valid(const QString& templateText)
{
    return Utils::isValidString(templateText).has_value();
}

QString toHtml(const Values& values, const QString& templateText)
{
    if (!valid(templateText))
        return finish(templateText);
    QString text = templateText;
    for (int row = 0; row < rowCount; ++row) {
        const QString value = values[row].value_or(QString());
        QString replacement;
        // A jar without a sequence label loses the placeholder altogether. Other rows keep an
        // empty label, so the page still has an element with that id to fill later.
        if (row == siteId && value.isEmpty())
            replacement = QString();
        else
            replacement =
                label(QString::fromLatin1(kRows[row].labelId), row == siteSubSite ? value : value.trimmed());
        text.replace(QString::fromLatin1(kRows[row].name), replacement);
    }
    return finish(text);
}

} // namespace

// The value is escaped so that a text like 2 < 3 shows as typed. Quotes are put back because the
// value stands between the tags, not in an attribute. Both arguments go into one arg() call, so a
// %1 inside the value is left alone.
QString label(const QString& id, const QString& value)
{
    return QStringLiteral("<label contenteditable = \"false\" id=\"%1\">%2</label>")
        .arg(id, value.toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\"")));
}

QString getSiteSubSite(const GrossingLoaded& loaded)
{
    const SpecimenInfoModel& jar = loaded.specimenInfo;
    return jar.siteSubSite.isEmpty() ? jar.subSite : jar.siteSubSite;
}

// Without a display name, body site and sub site are joined with no separator: Arm and Left give
// ArmLeft. A sub site without a body site gives an empty text, and with no sub site the body site
// stands alone.
QString getSubSiteDispName(const GrossingLoaded& loaded)
{
    const SpecimenInfoModel& jar = loaded.specimenInfo;
    if (!jar.subSiteDispName.isEmpty())
        return jar.subSiteDispName;
    if (!jar.subSite.isEmpty() && !jar.bodySite.isEmpty())
        return jar.bodySite + jar.subSite;
    if (!jar.subSite.isEmpty())
        return QString();
    return jar.bodySite;
}

QString grossDescriptionPlaceHolderToHTMLWindowsInitial(const GrossingLoaded& loaded,
                                                        const QList<CaseMaterialInfoModel>& cassettes,
                                                        const SpecimenInfoModel& record,
                                                        const QString& templateText)
{
    Values v;
    // Has to run before the assignments below, because bodySiteDisp is then overwritten with the
    // record's own value.
    jarValues(v, loaded);
    v[color] = record.grossAttr(4);
    v[fixative] = record.fixative;
    v[fragments] = saved(record.grossAttr(1));
    v[cassetteCount] = QString::number(record.cassetteCount);
    // The three dimension rows stay empty here but still produce labels. Their ids are among the
    // live labels, so updates from the form can fill them.
    v[dimension] = QString();
    v[bodySiteDisp] = bodySiteDispOf(record);
    v[siteAndCassetteRange] =
        Utils::getSiteAndCassetteIdRangeWindows(QString::number(record.cassetteCount), loaded, cassettes);
    v[volume] = record.volumn;
    v[clarity] = record.clarity;
    v[cores] = record.cores;
    v[pieces] = saved(record.pieces);
    v[containerAnatomicSite] = saved(record.containerAnatomicSite);
    v[shortToLong] = QString();
    v[dimensionRange] = QString();
    return toHtml(v, templateText);
}

QString grossDescriptionPlaceHolderToHTML(const GrossingAreaLoadedState& form, const GrossingLoaded& loaded,
                                          const QString& templateText)
{
    return toHtml(formValues(form, loaded), templateText);
}

// Values go in as they are, without label, escaping or trimming. A template that valid() rejects
// is only passed through finish().
QString grossDescriptionPlaceHolderRemover(const GrossingAreaLoadedState& form, const GrossingLoaded& loaded,
                                           const QString& templateText)
{
    if (!valid(templateText))
        return finish(templateText);
    Values v = formValues(form, loaded);
    if (v[color] && v[color]->compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
        v[color] = QString();
    QString text = templateText;
    for (int row = 0; row < rowCount; ++row) {
        const QString name = QString::fromLatin1(kRows[row].name);
        // Without a gross date or user the placeholder stays until the jar has one.
        const QString value =
            (row == grossDateTime || row == grossUser) && !v[row] ? name : v[row].value_or(QString());
        text.replace(name, value);
    }
    return finish(text);
}

} // namespace GrossDescriptionPlaceholders
