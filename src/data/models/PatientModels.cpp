/*
 * Turns patient, insurance and order records from JSON objects into plain structs and back into
 * OrderedJson, and gives them hashes and text forms. A patient is read from the outside in:
 * PatientInformationModel::fromJson passes its insurance object to Insurance::fromJson, which has
 * InsuranceModel::fromJson read one object for each of three slots; toJson and the hashes follow
 * the same nesting. OrderInfoModel stands apart: its JSON text and text form are both built on
 * fromMap and toMap. The functions share no state, so they need no order of calls. A new field has
 * to be added by hand to its reader, writer and hash.
 */
#include "data/models/PatientModels.h"

#include "data/models/JsonRead.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

// Both ids go through requireInteger while the rest is read as plain strings. Codes, dates and
// policy numbers are therefore stored as the text received, with no parsing or check of their
// content here.
InsuranceModel InsuranceModel::fromJson(const QJsonObject& map)
{
    InsuranceModel i;
    i.subscriberId = json::requireInteger(map, u"subscriberId"_s);
    i.patientId = json::requireInteger(map, u"patientId"_s);
    i.relationship = json::string(map, u"relationship"_s);
    i.payor = json::string(map, u"payor"_s);
    i.lastName = json::string(map, u"lastName"_s);
    i.firstName = json::string(map, u"firstName"_s);
    i.middleName = json::string(map, u"middleName"_s);
    i.dob = json::string(map, u"dob"_s);
    i.gender = json::string(map, u"gender"_s);
    i.billingType = json::string(map, u"billingType"_s);
    i.policy = json::string(map, u"policy"_s);
    i.group = json::string(map, u"group"_s);
    i.patientPolicy = json::string(map, u"patientPolicy"_s);
    i.claimFillingIndicatorCode = json::string(map, u"claimFillingIndicatorCode"_s);
    i.groupPlan = json::string(map, u"groupPlan"_s);
    i.planType = json::string(map, u"planType"_s);
    i.responsibilityCode = json::string(map, u"responsibilityCode"_s);
    i.insuranceCode = json::string(map, u"insuranceCode"_s);
    i.suffix = json::string(map, u"suffix"_s);
    i.insuranceTypeCode = json::string(map, u"insuranceTypeCode"_s);
    i.completeAddress = json::string(map, u"completeAddress"_s);
    return i;
}

// Uses the same camelCase keys as fromJson, so a key renamed in one must be renamed in the other.
// The inserts do not quite follow the struct: insuranceTypeCode goes in before suffix.
OrderedJson InsuranceModel::toJson() const
{
    OrderedJson out;
    out.insert(u"subscriberId"_s, subscriberId);
    out.insert(u"patientId"_s, patientId);
    out.insert(u"relationship"_s, relationship);
    out.insert(u"payor"_s, payor);
    out.insert(u"lastName"_s, lastName);
    out.insert(u"firstName"_s, firstName);
    out.insert(u"middleName"_s, middleName);
    out.insert(u"dob"_s, dob);
    out.insert(u"gender"_s, gender);
    out.insert(u"billingType"_s, billingType);
    out.insert(u"policy"_s, policy);
    out.insert(u"group"_s, group);
    out.insert(u"patientPolicy"_s, patientPolicy);
    out.insert(u"claimFillingIndicatorCode"_s, claimFillingIndicatorCode);
    out.insert(u"groupPlan"_s, groupPlan);
    out.insert(u"planType"_s, planType);
    out.insert(u"responsibilityCode"_s, responsibilityCode);
    out.insert(u"insuranceCode"_s, insuranceCode);
    out.insert(u"insuranceTypeCode"_s, insuranceTypeCode);
    out.insert(u"suffix"_s, suffix);
    out.insert(u"completeAddress"_s, completeAddress);
    return out;
}

// Covers the same 21 fields that the defaulted operator== compares, so equal values give equal
// hashes, as QHash and QSet require. A field left out of the comparison would have to leave the
// hash too.
size_t qHash(const InsuranceModel& i, size_t seed)
{
    return qHashMulti(seed, i.subscriberId, i.patientId, i.relationship, i.payor, i.lastName, i.firstName,
                      i.middleName, i.dob, i.gender, i.billingType, i.policy, i.group, i.patientPolicy,
                      i.claimFillingIndicatorCode, i.groupPlan, i.planType, i.responsibilityCode,
                      i.insuranceCode, i.suffix, i.insuranceTypeCode, i.completeAddress);
}

// The three keys start with a capital, unlike the camelCase keys of the patient above and of the
// insurance fields below. All three slots are asked for through requireObject; none is treated as
// optional here.
Insurance Insurance::fromJson(const QJsonObject& map)
{
    Insurance i;
    i.primaryInsurance = InsuranceModel::fromJson(json::requireObject(map, u"PrimaryInsurance"_s));
    i.secondaryInsurance = InsuranceModel::fromJson(json::requireObject(map, u"SecondaryInsurance"_s));
    i.tertiaryInsurance = InsuranceModel::fromJson(json::requireObject(map, u"TertiaryInsurance"_s));
    return i;
}

// Writes all three slots every time, even one that still holds its defaults, so a reader of the
// output finds the same three keys that fromJson asks for.
OrderedJson Insurance::toJson() const
{
    OrderedJson out;
    out.insert(u"PrimaryInsurance"_s, primaryInsurance.toJson());
    out.insert(u"SecondaryInsurance"_s, secondaryInsurance.toJson());
    out.insert(u"TertiaryInsurance"_s, tertiaryInsurance.toJson());
    return out;
}

// Each slot is hashed by the InsuranceModel overload. The position counts, as qHashMulti depends
// on the order of its arguments: swapping the primary and secondary insurance generally changes
// the hash, just as it makes the two values unequal.
size_t qHash(const Insurance& i, size_t seed)
{
    return qHashMulti(seed, i.primaryInsurance, i.secondaryInsurance, i.tertiaryInsurance);
}

// Only patientId needs a number; the phone numbers, zip and ssn stay text, which keeps leading
// zeros, so a zip of "02134" does not become 2134.
PatientInformationModel PatientInformationModel::fromJson(const QJsonObject& map)
{
    PatientInformationModel p;
    p.patientId = json::requireInteger(map, u"patientId"_s);
    p.patientFirstName = json::string(map, u"patientFirstName"_s);
    p.patientLastName = json::string(map, u"patientLastName"_s);
    p.middleInitials = json::string(map, u"middleInitials"_s);
    p.formattedFullName = json::string(map, u"formattedFullName"_s);
    p.dob = json::string(map, u"dob"_s);
    p.gender = json::string(map, u"gender"_s);
    p.phoneNumber = json::string(map, u"phoneNumber"_s);
    p.emailId = json::string(map, u"emailId"_s);
    p.address = json::string(map, u"address"_s);
    p.emrNumber = json::string(map, u"emrNumber"_s);
    p.address2 = json::string(map, u"address2"_s);
    p.zip = json::string(map, u"zip"_s);
    p.state = json::string(map, u"state"_s);
    p.city = json::string(map, u"city"_s);
    p.ssn = json::string(map, u"ssn"_s);
    p.homePhone = json::string(map, u"homePhone"_s);
    p.workPhone = json::string(map, u"workPhone"_s);
    p.cellPhone = json::string(map, u"cellPhone"_s);
    p.pmspws = json::string(map, u"pmspws"_s);
    p.ethnicity = json::string(map, u"ethnicity"_s);
    p.sexualOrientation = json::string(map, u"sexualOrientation"_s);
    p.race = json::string(map, u"race"_s);
    p.suffix = json::string(map, u"suffix"_s);
    p.countryCode = json::string(map, u"countryCode"_s);
    p.completeAddress = json::string(map, u"completeAddress"_s);
    p.guarantorRelationship = json::string(map, u"guarantorRelationship"_s);
    p.guarantorLastName = json::string(map, u"guarantorLastName"_s);
    p.guarantorFirstName = json::string(map, u"guarantorFirstName"_s);
    p.guarantorMiddleName = json::string(map, u"guarantorMiddleName"_s);
    p.guarantorHomePhone = json::string(map, u"guarantorHomePhone"_s);
    p.guarantorMobile = json::string(map, u"guarantorMobile"_s);
    p.guarantorWorkphone = json::string(map, u"guarantorWorkphone"_s);
    p.guarantorAddress = json::string(map, u"guarantorAddress"_s);
    p.guarantorSuffix = json::string(map, u"guarantorSuffix"_s);
    // The only nested part of the record. One call fills three insurances, so whatever those
    // readers do with bad input also decides how reading the patient ends.
    p.insurance = Insurance::fromJson(json::requireObject(map, u"insurance"_s));
    return p;
}

OrderedJson PatientInformationModel::toJson() const
{
    OrderedJson out;
    out.insert(u"patientId"_s, patientId);
    out.insert(u"patientFirstName"_s, patientFirstName);
    out.insert(u"patientLastName"_s, patientLastName);
    out.insert(u"middleInitials"_s, middleInitials);
    out.insert(u"formattedFullName"_s, formattedFullName);
    out.insert(u"dob"_s, dob);
    out.insert(u"gender"_s, gender);
    out.insert(u"phoneNumber"_s, phoneNumber);
    out.insert(u"emailId"_s, emailId);
    out.insert(u"address"_s, address);
    out.insert(u"emrNumber"_s, emrNumber);
    out.insert(u"address2"_s, address2);
    out.insert(u"zip"_s, zip);
    out.insert(u"state"_s, state);
    out.insert(u"city"_s, city);
    // Written in full, since masking is done in toString alone. The result of toJson is data to
    // pass on, not text for a log.
    out.insert(u"ssn"_s, ssn);
    out.insert(u"homePhone"_s, homePhone);
    out.insert(u"workPhone"_s, workPhone);
    out.insert(u"cellPhone"_s, cellPhone);
    out.insert(u"pmspws"_s, pmspws);
    out.insert(u"ethnicity"_s, ethnicity);
    out.insert(u"sexualOrientation"_s, sexualOrientation);
    out.insert(u"race"_s, race);
    out.insert(u"countryCode"_s, countryCode);
    out.insert(u"completeAddress"_s, completeAddress);
    out.insert(u"guarantorRelationship"_s, guarantorRelationship);
    out.insert(u"guarantorLastName"_s, guarantorLastName);
    out.insert(u"guarantorFirstName"_s, guarantorFirstName);
    out.insert(u"guarantorMiddleName"_s, guarantorMiddleName);
    out.insert(u"guarantorHomePhone"_s, guarantorHomePhone);
    out.insert(u"guarantorMobile"_s, guarantorMobile);
    out.insert(u"guarantorWorkphone"_s, guarantorWorkphone);
    // From here the order departs from the struct: suffix follows the guarantor phones, and
    // guarantorSuffix comes before guarantorAddress. Reading goes by key, so fromJson does not
    // depend on it.
    out.insert(u"suffix"_s, suffix);
    out.insert(u"guarantorSuffix"_s, guarantorSuffix);
    out.insert(u"guarantorAddress"_s, guarantorAddress);
    out.insert(u"insurance"_s, insurance.toJson());
    return out;
}

QString PatientInformationModel::toString() const
{
    // Identifies the record without exposing the SSN; the insurances stay out as well.
    const QString maskedSsn = ssn.isEmpty() ? QString() : u"***"_s;
    // The four values are passed in one arg call, which fills all places at once; with chained
    // calls, a "%4" inside a name would be taken for a place to fill. With an SSN present the text
    // ends in "ssn: ***)", whatever its length, and with an empty one in "ssn: )".
    return u"PatientInformationModel(patientId: %1, formattedFullName: %2, dob: %3, ssn: %4)"_s.arg(
        QString::number(patientId), formattedFullName, dob, maskedSsn);
}

// Hashes in two steps, 21 fields and then 15, which together are the 36 members that operator==
// compares.
size_t qHash(const PatientInformationModel& p, size_t seed)
{
    const size_t names = qHashMulti(seed, p.patientId, p.patientFirstName, p.patientLastName,
                                    p.middleInitials, p.formattedFullName, p.dob, p.gender, p.phoneNumber,
                                    p.emailId, p.address, p.emrNumber, p.address2, p.zip, p.state, p.city,
                                    p.ssn, p.homePhone, p.workPhone, p.cellPhone, p.pmspws, p.ethnicity);
    // The first result serves as the seed of the second step, so a difference in the early fields
    // carries through to the final hash. Passing the plain seed here would drop them from it.
    return qHashMulti(names, p.sexualOrientation, p.race, p.suffix, p.countryCode, p.completeAddress,
                      p.guarantorRelationship, p.guarantorLastName, p.guarantorFirstName,
                      p.guarantorMiddleName, p.guarantorHomePhone, p.guarantorMobile, p.guarantorWorkphone,
                      p.guarantorAddress, p.guarantorSuffix, p.insurance);
}

// Texts are read with json::text here, not with json::string as in the patient and insurance
// readers, so the two groups need not treat odd input alike. Keep the helper when copying a line
// from one to the other.
OrderInfoModel OrderInfoModel::fromMap(const QJsonObject& map)
{
    OrderInfoModel o;
    o.caseTypeDisplayName = json::text(map, u"caseTypeDisplayName"_s);
    o.orderingPhysician = json::text(map, u"orderingPhysician"_s);
    o.orderingFacility = json::text(map, u"orderingFacility"_s);
    o.collectionDate = json::text(map, u"collectionDate"_s);
    o.receivedDate = json::text(map, u"receivedDate"_s);
    o.referringPhysician = json::text(map, u"referringPhysician"_s);
    // The one numeric field, read with requireWholeNumber instead of the requireInteger used for
    // the ids above.
    o.jars = json::requireWholeNumber(map, u"jars"_s);
    o.labCaseNumber = json::text(map, u"labCaseNumber"_s);
    o.referringPhysicianFaxNo = json::text(map, u"referringPhysicianFaxNo"_s);
    o.collectionMethod = json::text(map, u"collectionMethod"_s);
    o.ICD10 = json::text(map, u"ICD10"_s);
    o.trackingNumber = json::text(map, u"trackingNumber"_s);
    o.copyReport = json::requireBoolean(map, u"copyReport"_s);
    o.billTo = json::text(map, u"billTo"_s);
    o.encounter = json::text(map, u"encounter"_s);
    o.sendInLaboratory = json::text(map, u"sendInLaboratory"_s);
    o.clinicalInfo = json::text(map, u"clinicalInfo"_s);
    o.specialInstructions = json::text(map, u"specialInstructions"_s);
    o.psa = json::text(map, u"psa"_s);
    o.clinicalStage = json::text(map, u"clinicalStage"_s);
    o.surveillance = json::text(map, u"surveillance"_s);
    o.status = json::text(map, u"status"_s);
    o.priority = json::text(map, u"priority"_s);
    return o;
}

// Takes JSON text, while fromJson of the patient types takes an object already parsed. Parsing is
// all it adds; the fields are left to fromMap.
OrderInfoModel OrderInfoModel::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

// Both toJson and toString build on this map, so a field inserted here shows up in the JSON text
// and in the text form without further changes.
OrderedJson OrderInfoModel::toMap() const
{
    OrderedJson out;
    out.insert(u"caseTypeDisplayName"_s, caseTypeDisplayName);
    out.insert(u"orderingPhysician"_s, orderingPhysician);
    out.insert(u"orderingFacility"_s, orderingFacility);
    out.insert(u"collectionDate"_s, collectionDate);
    out.insert(u"receivedDate"_s, receivedDate);
    out.insert(u"referringPhysician"_s, referringPhysician);
    out.insert(u"jars"_s, jars);
    out.insert(u"labCaseNumber"_s, labCaseNumber);
    out.insert(u"referringPhysicianFaxNo"_s, referringPhysicianFaxNo);
    out.insert(u"collectionMethod"_s, collectionMethod);
    out.insert(u"ICD10"_s, ICD10);
    out.insert(u"trackingNumber"_s, trackingNumber);
    out.insert(u"copyReport"_s, copyReport);
    out.insert(u"billTo"_s, billTo);
    out.insert(u"encounter"_s, encounter);
    out.insert(u"sendInLaboratory"_s, sendInLaboratory);
    out.insert(u"clinicalInfo"_s, clinicalInfo);
    out.insert(u"specialInstructions"_s, specialInstructions);
    out.insert(u"psa"_s, psa);
    out.insert(u"clinicalStage"_s, clinicalStage);
    out.insert(u"surveillance"_s, surveillance);
    out.insert(u"status"_s, status);
    out.insert(u"priority"_s, priority);
    return out;
}

// Returns a QString holding the serialized map, not an OrderedJson as the patient types do. The
// bytes are decoded as UTF-8.
QString OrderInfoModel::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

// Lists the entries as "key: value" pairs joined by commas, so a status of "Open" appears as
// "status: Open". Nothing is masked or left out: whatever toMap writes is in the result.
QString OrderInfoModel::toString() const
{
    QStringList fields;
    const OrderedJson map = toMap();
    // The map is built once before the loop, so the keys and the values looked up come from the
    // same object and toMap does not run again for each key.
    for (const QString& key : map.keys())
        fields.append(key + u": "_s + json::textForm(map.value(key).toJsonValue()));
    return u"OrderInfoModel("_s + fields.join(u", "_s) + u')';
}

// Chained like the patient hash: 12 fields give the seed for the remaining 11, matching the 23
// members that operator== compares.
size_t qHash(const OrderInfoModel& o, size_t seed)
{
    const size_t first =
        qHashMulti(seed, o.caseTypeDisplayName, o.orderingPhysician, o.orderingFacility, o.collectionDate,
                   o.receivedDate, o.referringPhysician, o.jars, o.labCaseNumber, o.referringPhysicianFaxNo,
                   o.collectionMethod, o.ICD10, o.trackingNumber);
    return qHashMulti(first, o.copyReport, o.billTo, o.encounter, o.sendInLaboratory, o.clinicalInfo,
                      o.specialInstructions, o.psa, o.clinicalStage, o.surveillance, o.status, o.priority);
}
