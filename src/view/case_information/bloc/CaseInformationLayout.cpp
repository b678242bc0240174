#include "view/case_information/bloc/CaseInformationLayout.h"

#include "utils/DateTimeUtils.h"
#include "utils/DisplayHelpers.h"

namespace CaseInformationLayout {

namespace {

bool isOneOf(const QString& caseType, std::initializer_list<const char*> types)
{
    const QString key = caseTypeKey(caseType);
    for (const char* t : types)
        if (key == QString::fromLatin1(t).toLower())
            return true;
    return false;
}

Field field(const QString& heading, const QString& value)
{
    return {heading, shown(value), QString()};
}

} // namespace

QString caseTypeKey(const QString& caseType)
{
    return caseType.trimmed().toLower();
}

QString shown(const QString& text)
{
    return Utils::isValidString(text).value_or(QStringLiteral("N/A"));
}

std::optional<Priority> priority(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return Priority{text, QString()};
    return Priority{text.left(bar), text.mid(bar + 1).split(QLatin1Char('|')).first().toLower()};
}

bool showsCircle(const QString& colourName)
{
    return !colourName.isEmpty() && colourName.toLower() != QLatin1String("white");
}

QList<QList<std::optional<Field>>> firstCard(const OrderInfoModel& o, const QString& caseType)
{
    const bool extraction = isOneOf(caseType, {"breast biopsy", "gyn histology_main"});
    std::optional<Field> priorityField;
    if (const auto p = priority(o.priority))
        priorityField = Field{QStringLiteral("Case Priority"), shown(p->name), p->colourName};
    return {
        {field(QStringLiteral("Ordering Physician"), o.orderingPhysician),
         field(QStringLiteral("Ordering Facility"), o.orderingFacility),
         field(QStringLiteral("Collection Date"), Utils::getConvertedDateTime(o.collectionDate))},
        {field(QStringLiteral("Received Date"), Utils::getConvertedDateTime(o.receivedDate)),
         field(QStringLiteral("Referring Physician"), o.referringPhysician),
         field(QStringLiteral("Jars"), QString::number(o.jars))},
        {field(QStringLiteral("Lab Case #"), o.labCaseNumber),
         field(QStringLiteral("Fax"), o.referringPhysicianFaxNo),
         field(extraction ? QStringLiteral("Extraction Procedure") : QStringLiteral("Collection Method"),
               o.collectionMethod)},
        {field(QStringLiteral("ICD-10 (Indicative)"), o.ICD10),
         field(QStringLiteral("Tracking #"), o.trackingNumber),
         field(QStringLiteral("Send Reports"), o.copyReport ? QStringLiteral("Yes") : QStringLiteral("No"))},
        {field(QStringLiteral("Bill To"), o.billTo), field(QStringLiteral("Encounter"), o.encounter),
         field(QStringLiteral("Send-In Laboratory"), o.sendInLaboratory)},
        {field(QStringLiteral("Case Status"), o.status), priorityField, std::nullopt},
    };
}

QString clinicalHeading(const QString& caseType)
{
    return isOneOf(caseType, {"Gastrointestinal", "Lower Gastrointestinal", "Upper Gastrointestinal",
                              "GI Histology_PLUS"})
               ? QStringLiteral("Clinical History")
               : QStringLiteral("Clinical Information");
}

QString clinicalInfoHtml(const QString& clinicalInfo)
{
    static const QString bold = QStringLiteral("<b>");
    static const QString lineBreak = QStringLiteral("</br>");
    if (!clinicalInfo.contains(bold))
        return bold + shown(clinicalInfo) + QStringLiteral("</b>");
    const qsizetype last = clinicalInfo.lastIndexOf(lineBreak);
    if (last < 0)
        return clinicalInfo;
    QString after = clinicalInfo.mid(last);
    if (after.remove(lineBreak).trimmed().isEmpty())
        return clinicalInfo.left(last);
    return clinicalInfo;
}

QList<Field> secondCardFields(const OrderInfoModel& o, const QString& caseType)
{
    QList<Field> out;
    if (caseTypeKey(caseType) == QLatin1String("gi histology_plus"))
        out.append(field(QStringLiteral("Surveillance"), o.surveillance));
    out.append(field(QStringLiteral("Special Instructions"), o.specialInstructions));
    if (caseTypeKey(caseType) == QLatin1String("prostate histology")) {
        out.append(field(QStringLiteral("Clinical Stage"), o.clinicalStage));
        out.append(field(QStringLiteral("PSA Value (ng/mL)"), o.psa));
    }
    return out;
}

} // namespace CaseInformationLayout
