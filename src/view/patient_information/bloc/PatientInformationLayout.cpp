#include "view/patient_information/bloc/PatientInformationLayout.h"

#include "utils/DisplayHelpers.h"

namespace PatientInformationLayout {

namespace {

Field field(const QString& heading, const QString& value, int share = 1)
{
    return {heading, shown(value), iconFor(heading), share, false};
}
Field headless(const QString& value, const QString& iconOf)
{
    return {QString(), shown(value), iconFor(iconOf), 1, false};
}
Field spacer(int share)
{
    return {QString(), QString(), Icon::none, share, true};
}

} // namespace

Icon iconFor(const QString& heading)
{
    const QString h = heading.toLower();
    if (h == QLatin1String("phone"))
        return Icon::home;
    if (h == QLatin1String("email"))
        return Icon::email;
    if (h == QLatin1String("address"))
        return Icon::address;
    if (h == QLatin1String("work"))
        return Icon::work;
    if (h == QLatin1String("cellphone"))
        return Icon::cellPhone;
    return Icon::none;
}

QString shown(const QString& text)
{
    return Utils::isValidString(text).value_or(QStringLiteral("N/A"));
}

QString joined(const QString& first, const QString& second)
{
    return shown(QString(first + QLatin1Char(' ') + second).trimmed());
}

QList<Row> demographics(const PatientInformationModel& p)
{
    Field middle = field(QStringLiteral("Middle Name"), QString());
    middle.value = joined(p.middleInitials, p.suffix);
    return {
        {field(QStringLiteral("First Name"), p.patientFirstName),
         field(QStringLiteral("Last Name"), p.patientLastName), middle,
         field(QStringLiteral("Gender"), p.gender), field(QStringLiteral("DOB"), p.dob)},
        {field(QStringLiteral("EMR #"), p.emrNumber), field(QStringLiteral("PMS/PWS #"), p.pmspws),
         field(QStringLiteral("SSN #"), p.ssn), field(QStringLiteral("Race"), p.race),
         field(QStringLiteral("Ethnicity"), p.ethnicity)},
        {field(QStringLiteral("Sexual Orientation"), p.sexualOrientation), spacer(1)},
        {field(QStringLiteral("Phone"), p.homePhone), headless(p.workPhone, QStringLiteral("work")),
         headless(p.cellPhone, QStringLiteral("cellPhone")), field(QStringLiteral("Email"), p.emailId)},
        {field(QStringLiteral("Address"), p.completeAddress)},
    };
}

QList<Row> insurance(const InsuranceModel& i, bool withTypeCode)
{
    Field middle = field(QStringLiteral("Middle Initial"), QString());
    middle.value = joined(i.middleName, i.suffix);
    Row third{field(QStringLiteral("Group/Plan"), i.groupPlan), field(QStringLiteral("Group #"), i.group),
              field(QStringLiteral("Patient Policy"), i.patientPolicy)};
    if (withTypeCode)
        third.append(field(QStringLiteral("Insurance Type Code"), i.insuranceTypeCode));
    third.append(spacer(withTypeCode ? 1 : 2));
    return {
        {field(QStringLiteral("Relationship"), i.relationship),
         field(QStringLiteral("Plan Type"), i.planType), field(QStringLiteral("Payor"), i.payor),
         field(QStringLiteral("Insurance Code"), i.insuranceCode),
         field(QStringLiteral("Last Name"), i.lastName)},
        {field(QStringLiteral("First Name"), i.firstName), middle, field(QStringLiteral("DOB"), i.dob),
         field(QStringLiteral("Gender"), i.gender), field(QStringLiteral("Policy #"), i.policy)},
        third,
        {field(QStringLiteral("Address"), i.completeAddress)},
    };
}

QList<Row> guarantor(const PatientInformationModel& p)
{
    Field middle = field(QStringLiteral("Middle Initial"), QString(), 2);
    middle.value = joined(p.guarantorMiddleName, p.guarantorSuffix);
    return {
        {field(QStringLiteral("Relationship"), p.guarantorRelationship),
         field(QStringLiteral("Last Name"), p.guarantorLastName),
         field(QStringLiteral("First Name"), p.guarantorFirstName), middle},
        {field(QStringLiteral("Phone"), p.guarantorHomePhone),
         headless(p.guarantorWorkphone, QStringLiteral("work")), spacer(3)},
        {field(QStringLiteral("Address"), p.guarantorAddress)},
    };
}

} // namespace PatientInformationLayout
