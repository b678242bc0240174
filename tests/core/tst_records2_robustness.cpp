// Every reader against every key of a real reply: a wrong type, null and absence, one key at a
// time. A reader either gives a record whose field follows its reading rule or fails the whole read
// with JsonReadError; nothing else may escape, and nothing may crash.

#include "RecordFixtures.h"
#include "data/models/AuditSupplementModels.h"
#include "data/models/CaseAssemblyCaseModels.h"
#include "data/models/CaseAssemblyValidationModels.h"
#include "data/models/JsonRead.h"
#include "data/models/MicrotomyCaseModels.h"
#include "data/models/MicrotomySlideModels.h"
#include "data/models/PathologistModels.h"
#include "data/models/PatientModels.h"
#include "data/models/QAModels.h"
#include "data/models/SlidePackageModels.h"
#include "data/models/VerificationModels.h"

#include <QDirIterator>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// What one field does with each kind of value. As a guide to the names: a 0 ending gives zero,
// empty text, false or an empty list for an absent or null key, Strict fails the read for those
// too, and Opt shows them as null. expect() holds the exact meaning of each rule.
enum class Rule {
    Int0,
    Text0,
    Bool0,
    BoolTrue,
    IntStrict,
    TextStrict,
    BoolStrict,
    OptInt,
    OptText,
    OptBool,
    TextNull,  // text form, absent or null read "null"
    TextEmpty, // text form, absent or null read ""
    // Needs a number but cuts a fraction: 2.5 reads 2, while text, null and absence fail.
    WholeStrict,
    // The value is kept as sent, whatever its type; an absent key shows as null.
    Any,
    List0,
    ListStrict,
    // Anything but an object fails. An empty object may go either way, since that depends on the
    // keys the nested record itself demands.
    ObjStrict,
    Ignored, // not read at all
};

// The rule most keys of a record follow; the exceptions are listed per record.
enum class Policy { Defaults, Strict, Optional, TextNull, TextEmpty };

// The ways a key is spoiled. Int and Fraction are apart because whole-number rules take 7 but
// refuse 2.5, and Array and Deep are apart because a list rule takes an empty list but refuses one
// whose only item is another list.
enum class Kind { Absent, Null, Text, Int, Fraction, Bool, Object, Array, Deep };

// How many times the empty list is wrapped. textOf() derives its bracket count from the same
// constant, so the two stay in step when it changes.
constexpr int kDepth = 500;

// Wraps an empty list kDepth times, which makes kDepth + 1 levels: a depth of 2 would give [[[]]].
QJsonValue deepArray()
{
    QJsonValue v = QJsonArray();
    for (int i = 0; i < kDepth; ++i)
        v = QJsonArray{v};
    return v;
}

// One way to spoil a key. The kind selects the expectation, the name goes into the failure text,
// and the value is what gets inserted, except for Absent, where the key is just removed.
struct Mutation {
    Kind kind;
    const char* name;
    QJsonValue value;
};

// The literals here are repeated in expect() and textOf() as the results to look for (x, 7, 2.5,
// true), so a changed value has to be changed there as well.
const QList<Mutation>& mutations()
{
    // Built on the first call and shared from then on, so the deep list is made once and not for
    // every key.
    static const QList<Mutation> all{
        {Kind::Absent, "absent", QJsonValue(QJsonValue::Undefined)},
        {Kind::Null, "null", QJsonValue(QJsonValue::Null)},
        {Kind::Text, "text", QJsonValue(u"x"_s)},
        {Kind::Int, "integer", QJsonValue(7)},
        {Kind::Fraction, "fraction", QJsonValue(2.5)},
        {Kind::Bool, "flag", QJsonValue(true)},
        {Kind::Object, "object", QJsonValue(QJsonObject())},
        {Kind::Array, "list", QJsonValue(QJsonArray())},
        {Kind::Deep, "deep list", deepArray()},
    };
    return all;
}

// Either leaves the choice to the reader: the test then only insists that no exception other than
// JsonReadError comes out.
enum class Outcome { Reads, Throws, Either };

// A default-made Expectation means that the read must fail, which is why expect() returns
// Expectation{} for each refused kind.
struct Expectation {
    Outcome outcome = Outcome::Throws;
    std::optional<QJsonValue> value; // the field as the view shows it, when the rule fixes it
};

// Pairs a successful read with the value the view has to show, so a rule that ends here is checked
// for its result as well as for not throwing.
Expectation reads(const QJsonValue& v)
{
    return {Outcome::Reads, v};
}

// The text form that the two text policies expect for a present value: text goes unquoted, 7
// becomes "7", an empty object "{}". Absent and null land in the default branch, and expect()
// deals with them before it calls this.
QString textOf(const Mutation& m)
{
    switch (m.kind) {
    case Kind::Text:
        return u"x"_s;
    case Kind::Int:
        return u"7"_s;
    case Kind::Fraction:
        return u"2.5"_s;
    case Kind::Bool:
        return u"true"_s;
    case Kind::Object:
        return u"{}"_s;
    case Kind::Array:
        return u"[]"_s;
    case Kind::Deep:
        // 501 opening and 501 closing brackets, because deepArray() puts 500 lists around one that
        // is already there.
        return QString(kDepth + 1, u'[') + QString(kDepth + 1, u']');
    default:
        return QString();
    }
}

// Translates a rule and a mutation into what the read must do. The baseline, the field's value
// from the unspoiled record, matters to Ignored alone.
Expectation expect(Rule rule, const Mutation& m, const QJsonValue& baseline)
{
    // No rule tells an absent key from a null one, so both count as missing throughout.
    const bool missing = m.kind == Kind::Absent || m.kind == Kind::Null;
    switch (rule) {
    case Rule::Int0:
        return missing ? reads(0) : m.kind == Kind::Int ? reads(7) : Expectation{};
    case Rule::Text0:
        return missing ? reads(u""_s) : m.kind == Kind::Text ? reads(u"x"_s) : Expectation{};
    case Rule::Bool0:
        return missing ? reads(false) : m.kind == Kind::Bool ? reads(true) : Expectation{};
    case Rule::BoolTrue:
        // The default and the flag mutation are both true, so the three accepted kinds share one
        // expected value.
        return missing || m.kind == Kind::Bool ? reads(true) : Expectation{};
    case Rule::IntStrict:
        return m.kind == Kind::Int ? reads(7) : Expectation{};
    case Rule::TextStrict:
        return m.kind == Kind::Text ? reads(u"x"_s) : Expectation{};
    case Rule::BoolStrict:
        return m.kind == Kind::Bool ? reads(true) : Expectation{};
    case Rule::OptInt:
        return missing ? reads(QJsonValue::Null) : m.kind == Kind::Int ? reads(7) : Expectation{};
    case Rule::OptText:
        return missing ? reads(QJsonValue::Null) : m.kind == Kind::Text ? reads(u"x"_s) : Expectation{};
    case Rule::OptBool:
        return missing ? reads(QJsonValue::Null) : m.kind == Kind::Bool ? reads(true) : Expectation{};
    case Rule::TextNull:
        return reads(missing ? u"null"_s : textOf(m));
    case Rule::TextEmpty:
        return reads(missing ? QString() : textOf(m));
    case Rule::WholeStrict:
        // 7 stays 7 and 2.5 is cut to 2. Every other kind fails, a missing key included.
        return m.kind == Kind::Int ? reads(7) : m.kind == Kind::Fraction ? reads(2) : Expectation{};
    case Rule::Any:
        // Absence cannot be shown as an undefined value in the view, so it is expected as null;
        // the other mutations must come back unchanged, the deep list too.
        return reads(missing ? QJsonValue(QJsonValue::Null) : m.value);
    case Rule::List0:
        // The list mutation is empty, so it reads the same as a missing key. The deep list has an
        // item that is not a record and must fail.
        return missing || m.kind == Kind::Array ? reads(QJsonArray()) : Expectation{};
    case Rule::ListStrict:
        return m.kind == Kind::Array ? reads(QJsonArray()) : Expectation{};
    case Rule::ObjStrict:
        return m.kind == Kind::Object ? Expectation{Outcome::Either, std::nullopt} : Expectation{};
    case Rule::Ignored:
        // The field must keep the value it had in the valid record. SlidePackageDetailsModel shows
        // why: its addressId is filled from AddressId, so spoiling the key addressId changes
        // nothing in the view.
        return reads(baseline);
    }
    // Every rule returns inside the switch. This line serves a value outside the enum and gives
    // the default, a failing read.
    return {};
}

// Guesses a key's rule from the record's policy and the type the sample has in the fixture: a
// sample of 12 becomes IntStrict under Strict, OptInt under Optional and Int0 under Defaults.
std::optional<Rule> derive(Policy policy, const QJsonValue& sample)
{
    // Tested ahead of the policy, so a nested object has to be an object under all five policies,
    // even those that turn other values into text.
    if (sample.isObject())
        return Rule::ObjStrict;
    switch (policy) {
    // The two text policies do not look at the sample's type, since any value has a text form. A
    // null sample therefore needs no entry of its own here.
    case Policy::TextNull:
        return Rule::TextNull;
    case Policy::TextEmpty:
        return Rule::TextEmpty;
    case Policy::Defaults:
        // isDouble() is true for whole numbers as well, so a number is taken as an integer field.
        // A field that accepts fractions needs an explicit rule.
        if (sample.isDouble())
            return Rule::Int0;
        if (sample.isString())
            return Rule::Text0;
        if (sample.isBool())
            return Rule::Bool0;
        if (sample.isArray())
            return Rule::List0;
        break;
    case Policy::Strict:
        if (sample.isDouble())
            return Rule::IntStrict;
        if (sample.isString())
            return Rule::TextStrict;
        if (sample.isBool())
            return Rule::BoolStrict;
        if (sample.isArray())
            return Rule::ListStrict;
        break;
    case Policy::Optional:
        if (sample.isDouble())
            return Rule::OptInt;
        if (sample.isString())
            return Rule::OptText;
        if (sample.isBool())
            return Rule::OptBool;
        // Optional has no null form for lists: a missing one reads as an empty list, just as under
        // Defaults.
        if (sample.isArray())
            return Rule::List0;
        break;
    }
    return std::nullopt; // a null sample: the record must name the rule
}

using View = std::function<QJsonObject(const QJsonObject&)>;

// The view for records that can write themselves: read the object, write it back and look at the
// result. A key lost or renamed in toJson() thus shows up in the same test as a reading error.
template <class T> View written()
{
    return [](const QJsonObject& o) { return T::fromJson(o).toJson().toObject(); };
}

// Marks a key whose field the view leaves out. Its mutations are still run for success or failure,
// but no value is compared.
const QString kNotShown = u"-"_s;

// One reader with a real object to feed it. The path leads from the reply's content to that
// object, as in 0/procedures/0, and is empty when the content is the object itself.
struct ReaderCase {
    const char* name;
    QString fixture;
    QString path;
    // Covers the keys that have no entry in rules.
    Policy policy;
    View view;
    // Looked up before the policy, so an entry here wins over what derive() would pick from the
    // sample.
    QHash<QString, Rule> rules = {};
    QHash<QString, QString> writtenAs = {}; // read key -> key in the view; "-" when not shown
};

// Gives several keys the same rule, which keeps the table entries short.
QHash<QString, Rule> same(Rule rule, const QStringList& keys)
{
    QHash<QString, Rule> out;
    for (const QString& key : keys)
        out.insert(key, rule);
    return out;
}

// Joins two rule tables. On a key found in both, the entry from b replaces the one from a; a is
// taken by value, so the caller's table stays as it was.
QHash<QString, Rule> merged(QHash<QString, Rule> a, const QHash<QString, Rule>& b)
{
    a.insert(b);
    return a;
}

// Lists the fields by hand under the names the reply uses. A key of the fixture that is not listed
// here fails the test as not being in the written record, so a new field needs a line here too.
QJsonObject caseInfoView(const QJsonObject& o)
{
    const CaseInfoModelVM c = CaseInfoModelVM::fromMap(o);
    return {{u"caseId"_s, c.caseId},
            {u"labAccountId"_s, c.labAccountId},
            {u"labOrgId"_s, c.labOrgId},
            {u"patientId"_s, c.patientId},
            {u"caseType"_s, c.caseType},
            {u"status"_s, c.status},
            {u"accessionNumber"_s, c.accessionNumber},
            {u"patientName"_s, c.patientName},
            {u"dob"_s, c.dob},
            {u"priority"_s, c.priority},
            {u"verifiedJars"_s, c.verifiedJars},
            {u"caseTypeDisplayName"_s, c.caseTypeDisplayName},
            {u"verificationStatus"_s, c.verificationStatus},
            {u"delimiter"_s, c.delimiter}};
}

// A typed list in a view: one entry per element (an empty list stays an empty array).
template <class T> QJsonArray elementCount(const QList<T>& items)
{
    QJsonArray out;
    // The index is only a filler that makes the size visible. The list rules fix no value other
    // than the empty list, so the contents of the items do not matter.
    for (qsizetype i = 0; i < items.size(); ++i)
        out.append(i);
    return out;
}

// The three typed lists go through elementCount(), as their items are not JSON values. The
// remaining fields are shown as they are, under the keys they are read from.
QJsonObject caseView(const QJsonObject& o)
{
    const CaseModel c = CaseModel::fromJson(o);
    return {{u"caseId"_s, c.caseId},
            {u"caseType"_s, c.caseType},
            {u"caseStatus"_s, c.caseStatus},
            {u"labOrgId"_s, c.labOrgId},
            {u"labAccountId"_s, c.labAccountId},
            {u"ofAccountId"_s, c.ofAccountId},
            {u"caseTypeDisplayName"_s, c.caseTypeDisplayName},
            {u"patientId"_s, c.patientId},
            {u"patientName"_s, c.patientName},
            {u"dob"_s, c.dob},
            {u"accessionNumber"_s, c.accessionNumber},
            {u"priority"_s, c.priority},
            {u"delimiter"_s, c.delimiter},
            {u"totalSlidesCount"_s, c.totalSlidesCount},
            {u"completedSlidesCount"_s, c.completedSlidesCount},
            {u"pathologistName"_s, c.pathologistName},
            {u"pathologistLocation"_s, c.pathologistLocation},
            {u"physicianName"_s, c.physicianName},
            {u"physicianLocation"_s, c.physicianLocation},
            {u"specimens"_s, elementCount(c.specimens)},
            {u"caseTags"_s, elementCount(c.caseTags)},
            {u"caseNotes"_s, elementCount(c.caseNotes)},
            {u"pathologistId"_s, c.pathologistId},
            {u"physicianId"_s, c.physicianId},
            {u"pathAccountId"_s, c.pathAccountId},
            {u"facilityState"_s, c.facilityState},
            {u"isDigitalPathEnabled"_s, c.isDigitalPathEnabled},
            {u"services"_s, c.services}};
}

QJsonObject locationDetailsView(const QJsonObject& o)
{
    const ReadingLocationDetails r = ReadingLocationDetails::fromJson(o);
    return {{u"accountId"_s, r.accountId},
            {u"accountName"_s, r.accountName},
            {u"accountType"_s, r.accountType},
            {u"remoteLocationId"_s, r.remoteLocationId}};
}

// These keys must match the reply letter for letter, capitals and odd spellings included, because
// this reader has no writtenAs table to map one name to another.
QJsonObject supplementView(const QJsonObject& o)
{
    const CaseSupplementalsModel s = CaseSupplementalsModel::fromMap(o);
    return {{u"AttachmentName"_s, s.attachmentName},
            {u"FileData"_s, s.fileData},
            {u"FileExtension"_s, s.fileExtension},
            {u"FilePath"_s, s.filePath},
            {u"BasePath"_s, s.basePath},
            {u"ContentType"_s, s.contentType},
            {u"CreatedBy"_s, s.createdBy},
            {u"FileId"_s, s.fileId},
            {u"FileStatus"_s, s.fileStatus},
            {u"SubCategory"_s, s.subCategory},
            {u"CaseId"_s, s.caseId},
            {u"Category"_s, s.category},
            {u"SupplementalInfo"_s, s.supplementalInfo},
            {u"UserDiplayName"_s, s.userDiplayName},
            {u"StorageFileId"_s, s.storageFileId},
            {u"AttachedDateTime"_s, s.attachedDateTime},
            {u"SourceApp"_s, s.sourceApp}};
}

// The table behind both data-driven tests, which refer to its entries by index. Names should stay
// distinct: they label the test rows, and listsOfRecordsRejectOtherItems_data() finds its reader
// by name.
const QList<ReaderCase>& readers()
{
    // Each entry names a policy and then only the keys that depart from it. MicrotomyCaseInfo is
    // Strict, for example, yet its totalCount follows Int0, so null fails the read for its other
    // plain keys and gives 0 for this one.
    static const QList<ReaderCase> all{
        {"SlideModel",
         u"records/microtomy_details.json"_s,
         u"slides/0"_s,
         Policy::Defaults,
         written<SlideModel>(),
         {},
         {{u"unstainedLabel"_s, u"unstaineLabel"_s}}},
        {"StainsModel", u"records/microtomy_details.json"_s, u"stains/0"_s, Policy::Strict,
         written<StainsModel>()},
        {"MicrotomyCassetteInfoModel", u"records/microtomy_scan.json"_s, u"0"_s, Policy::Strict,
         written<MicrotomyCassetteInfoModel>()},
        {"MicrotomyCaseInfo", u"records/microtomy_details.json"_s, u"microtomyCaseData"_s, Policy::Strict,
         written<MicrotomyCaseInfo>(), same(Rule::Int0, {u"totalCount"_s, u"totalCompletedCount"_s})},
        {"AdditionalTestModel", u"records/microtomy_additional_tests.json"_s, u"0"_s, Policy::Strict,
         written<AdditionalTestModel>()},
        {"Procedure", u"records/microtomy_additional_tests.json"_s, u"0/procedures/0"_s, Policy::Strict,
         written<Procedure>(),
         same(Rule::Any, {u"OrderCodeType"_s, u"Sequence"_s, u"SendOutFullfilledTestAction"_s})},
        {"VerificationJarInformation", u"records/verification_scan.json"_s, u"jarInformation/0"_s,
         Policy::Defaults, written<VerificationJarInformation>()},
        {"CaseInfoModelVM", u"records/verification_scan.json"_s, u"caseInformation"_s, Policy::TextNull,
         caseInfoView,
         merged(same(Rule::WholeStrict, {u"caseId"_s, u"labAccountId"_s, u"labOrgId"_s, u"patientId"_s}),
                {{u"verificationStatus"_s, Rule::Bool0}, {u"delimiter"_s, Rule::TextStrict}})},
        {"QAMasterDatamodel", u"records/qa_definitions.json"_s, u"0"_s, Policy::Strict,
         written<QAMasterDatamodel>()},
        {"QAModel", u"records/qa_case_attributes.json"_s, u"0"_s, Policy::Strict, written<QAModel>(),
         merged(same(Rule::TextNull, {u"createdDate"_s, u"updatedBy"_s, u"updatedDate"_s}),
                {{u"attributeType"_s, Rule::OptText}, {u"workstationId"_s, Rule::Text0}})},
        {"CaseModel", u"records/caseassembly_case.json"_s, QString(), Policy::Defaults, caseView,
         same(Rule::ListStrict, {u"specimens"_s, u"caseTags"_s, u"caseNotes"_s})},
        {"ValidationResultModal", u"records/caseassembly_validation.json"_s, u"0"_s, Policy::Defaults,
         written<ValidationResultModal>()},
        {"ValidationRuleResult", u"records/caseassembly_validation.json"_s, u"0/rulesResults/0"_s,
         Policy::Defaults, written<ValidationRuleResult>()},
        {"CaseAssemblyPackageModel", u"records/package_list.json"_s, u"Data/0"_s, Policy::Defaults,
         written<CaseAssemblyPackageModel>(),
         same(Rule::BoolTrue, {u"createdByStatus"_s, u"pathologistStatus"_s, u"shipToStatus"_s})},
        {"CaseAssemblyPackageModel, long destination key",
         u"records/package_list.json"_s,
         u"Data/1"_s,
         Policy::Defaults,
         written<CaseAssemblyPackageModel>(),
         same(Rule::BoolTrue, {u"shipToStatus"_s}),
         {{u"destinationAccountId"_s, u"destinationAcctId"_s}}},
        {"SlidePackageDetailsModel",
         u"records/package_details.json"_s,
         QString(),
         Policy::Defaults,
         written<SlidePackageDetailsModel>(),
         {{u"addressId"_s, Rule::Ignored}},
         {{u"AddressId"_s, u"addressId"_s}}},
        {"PackageSlideModel",
         u"records/package_details.json"_s,
         u"PackageSlides/0"_s,
         Policy::Defaults,
         written<PackageSlideModel>(),
         {{u"slideMaterialId"_s, Rule::TextEmpty}},
         {{u"status"_s, u"caseStatus"_s}}},
        {"CaseAssemblyCreatedByModel", u"records/package_created_by.json"_s, u"0"_s, Policy::Strict,
         written<CaseAssemblyCreatedByModel>()},
        {"AddressModel",
         u"records/additional_addresses.json"_s,
         u"0"_s,
         Policy::TextEmpty,
         written<AddressModel>(),
         {{u"addressId"_s, Rule::Int0}}},
        {"PathDetails",
         u"records/pathologists_associated.json"_s,
         u"0"_s,
         Policy::Defaults,
         written<PathDetails>(),
         {},
         {{u"Title"_s, u"title"_s},
          {u"PathName"_s, u"pathName"_s},
          {u"PathUserID"_s, u"pathUserId"_s},
          {u"AccountID"_s, u"accountId"_s},
          {u"RoleName"_s, u"roleName"_s},
          {u"CommonKey"_s, u"commonKey"_s},
          {u"NPIStatus"_s, u"npiStatus"_s},
          {u"ProviderStatus"_s, u"providerStatus"_s},
          {u"CaseType"_s, u"caseType"_s},
          {u"IsUserOutofOffice"_s, u"isUserOutofOffice"_s},
          {u"IsThresholdLimitReached"_s, u"isThresholdLimitReached"_s},
          {u"PathLicenseDetails"_s, u"pathLicenseDetails"_s},
          {u"AssociatedLocations"_s, kNotShown}}},
        {"PathLicenseDetails",
         u"records/pathologists_associated.json"_s,
         u"0/PathLicenseDetails/0"_s,
         Policy::Defaults,
         written<PathLicenseDetails>(),
         {},
         {{u"PathUserID"_s, u"pathUserId"_s},
          {u"State"_s, u"state"_s},
          {u"Expirydate"_s, u"expiryDate"_s},
          {u"StateFullName"_s, u"stateFullName"_s}}},
        {"ReadingLocationDetails", u"records/pathologists_associated.json"_s, u"0/AssociatedLocations/0"_s,
         Policy::Defaults, locationDetailsView, same(Rule::TextNull, {u"accountName"_s, u"accountType"_s})},
        {"CaseAssemblyPathModel",
         u"records/pathologists.json"_s,
         u"0"_s,
         Policy::Optional,
         written<CaseAssemblyPathModel>(),
         {{u"IsUserOutofOffice"_s, Rule::Bool0}}},
        {"PathLicenseDetailsModel", u"records/pathologists.json"_s, u"0/PathLicenseDetails/0"_s,
         Policy::Optional, written<PathLicenseDetailsModel>()},
        {"ReadingLocationModel", u"records/reading_locations.json"_s, u"0"_s, Policy::Strict,
         written<ReadingLocationModel>(),
         same(Rule::Text0, {u"address1"_s, u"address2"_s, u"zip"_s, u"state"_s, u"city"_s})},
        {"GeneralSettingsModel", u"records/general_settings.json"_s, QString(), Policy::Strict,
         written<GeneralSettingsModel>()},
        {"AssemblyPathPayload",
         u"records/general_settings.json"_s,
         u"PathologistList/0"_s,
         Policy::Strict,
         written<AssemblyPathPayload>(),
         {{u"userDisplayName"_s, Rule::Text0}},
         {{u"userDisplayName"_s, kNotShown}}},
        {"AssemblyLocationPayload",
         u"records/general_settings.json"_s,
         u"ReadingLocationList/0"_s,
         Policy::Strict,
         written<AssemblyLocationPayload>(),
         {{u"displayName"_s, Rule::Text0}},
         {{u"displayName"_s, kNotShown}}},
        {"PatientInformationModel",
         u"records/patient_info.json"_s,
         QString(),
         Policy::Defaults,
         written<PatientInformationModel>(),
         {{u"patientId"_s, Rule::IntStrict}, {u"address2"_s, Rule::Text0}}},
        {"Insurance", u"records/patient_info.json"_s, u"insurance"_s, Policy::Strict, written<Insurance>()},
        {"InsuranceModel", u"records/patient_info.json"_s, u"insurance/PrimaryInsurance"_s, Policy::Defaults,
         written<InsuranceModel>(), same(Rule::IntStrict, {u"subscriberId"_s, u"patientId"_s})},
        {"OrderInfoModel",
         u"records/case_information.json"_s,
         QString(),
         Policy::TextNull,
         [](const QJsonObject& o) { return OrderInfoModel::fromMap(o).toMap().toObject(); },
         {{u"jars"_s, Rule::WholeStrict}, {u"copyReport"_s, Rule::BoolStrict}}},
        {"CaseAuditDetailsModel", u"records/case_audit.json"_s, u"0"_s, Policy::Defaults,
         [](const QJsonObject& o) { return CaseAuditDetailsModel::fromMap(o).toMap().toObject(); }},
        {"CaseAuditDetailsModel, package trail",
         u"records/package_audit.json"_s,
         u"0"_s,
         Policy::Defaults,
         [](const QJsonObject& o) { return CaseAuditDetailsModel::fromMap(o).toMap().toObject(); },
         {},
         {{u"packageId"_s, u"caseId"_s}}},
        {"CaseSupplementalsModel",
         u"records/case_supplementals.json"_s,
         u"0"_s,
         Policy::TextNull,
         supplementView,
         {{u"CaseId"_s, Rule::WholeStrict}}},
    };
    return all;
}

// Read and ReadError are the two permitted endings; OtherError fails the test whatever the rule
// says.
enum class Result { Read, ReadError, OtherError };

// Runs a view and sorts the way it ends into a Result. The error text is written for OtherError
// alone, so a caller that reuses the string has to clear it first.
Result run(const View& view, const QJsonObject& input, QJsonObject& out, QString& error)
{
    try {
        // Assigned only after the view has returned; when it throws, out keeps what it held
        // before.
        out = view(input);
        return Result::Read;
    } catch (const JsonReadError&) {
        // This handler comes before the one for std::exception because the first match wins, and a
        // more general handler ahead of it could swallow read errors.
        return Result::ReadError;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        // Catches thrown values that are no std::exception, so that a stray throw is reported with
        // its key and mutation instead of ending the test function.
        error = u"unknown exception"_s;
    }
    return Result::OtherError;
}

// True when the call fails with a read error and nothing else.
bool failsToRead(const std::function<void()>& call)
{
    try {
        call();
    } catch (const JsonReadError&) {
        return true;
    } catch (...) {
    }
    // Reached when the call returned normally and also when it threw something else, so a false
    // result does not tell the two apart.
    return false;
}

// Paths of the recorded replies compiled into the resources. The iterator has no recursion flag,
// so subfolders are not searched.
QStringList fixtureFiles()
{
    QStringList out;
    QDirIterator it(u":/fake/records"_s);
    while (it.hasNext())
        out.append(it.next());
    // The iterator promises no order; sorting makes the failures come out in the same sequence on
    // each run.
    out.sort();
    return out;
}

} // namespace

class TestRecords2Robustness : public QObject {
    Q_OBJECT
private slots:
    // One row per reader. The row carries an index rather than the entry, so ReaderCase need not
    // be known to Qt's meta-type system.
    void everyKeyFollowsItsRule_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < readers().size(); ++i)
            QTest::newRow(readers()[i].name) << i;
    }

    // Reads the valid object once for a baseline, then spoils one key at a time and holds the
    // outcome against expect(). With totalCount set to null, for instance, the rule is Int0, so
    // the read must succeed and the view must show 0.
    void everyKeyFollowsItsRule()
    {
        QFETCH(int, index);
        const ReaderCase& reader = readers()[index];
        const QJsonObject valid = test::contentObject(reader.fixture, reader.path);
        // A path that leads nowhere gives an empty object, and the loop below would then pass
        // without checking a single key.
        QVERIFY2(!valid.isEmpty(), "fixture path finds no object");

        QJsonObject baseline;
        QString error;
        // The untouched object must read first. Otherwise a later failure could not be blamed on
        // the spoiled key.
        QCOMPARE(run(reader.view, valid, baseline, error), Result::Read);

        int checked = 0;
        for (const QString& key : valid.keys()) {
            const std::optional<Rule> rule = reader.rules.contains(key)
                                                 ? reader.rules.value(key)
                                                 : derive(reader.policy, valid.value(key));
            // Fires for a key that is null in the fixture under a policy that goes by type. Such a
            // key has to be named in the reader's rules.
            QVERIFY2(rule, qPrintable(u"no rule for \"%1\""_s.arg(key)));
            // Without an entry the key is expected under its own name.
            const QString shownAs = reader.writtenAs.value(key, key);
            // Catches a view or writtenAs entry that has fallen behind the record before its
            // absent value is mistaken for a wrong reading.
            QVERIFY2(shownAs == kNotShown || baseline.contains(shownAs),
                     qPrintable(u"\"%1\" is not in the written record"_s.arg(shownAs)));

            for (const Mutation& m : mutations()) {
                // A new copy for each mutation, so exactly one key differs from the valid object.
                QJsonObject input = valid;
                input.remove(key);
                if (m.kind != Kind::Absent)
                    input.insert(key, m.value);
                // For a key that is not shown this looks up "-" and finds nothing, which does no
                // harm because no value is compared for it below.
                const Expectation want = expect(*rule, m, baseline.value(shownAs));
                QJsonObject got;
                // run() leaves the string alone on success and on a read error, so text from an
                // earlier round would otherwise linger.
                error.clear();
                const Result result = run(reader.view, input, got, error);
                const QString where = u"\"%1\" %2"_s.arg(key, QLatin1String(m.name));
                // Checked for every outcome, and the only demand made when the outcome is Either.
                QVERIFY2(result != Result::OtherError, qPrintable(where + u": "_s + error));
                if (want.outcome == Outcome::Throws)
                    QVERIFY2(result == Result::ReadError, qPrintable(where + u" must fail the read"_s));
                if (want.outcome == Outcome::Reads)
                    QVERIFY2(result == Result::Read, qPrintable(where + u" must read"_s));
                // A value is compared only if the read succeeded, the rule fixes a value and the
                // view shows the field.
                if (result == Result::Read && want.value && shownAs != kNotShown) {
                    QVERIFY2(got.value(shownAs) == *want.value,
                             qPrintable(where + u" reads "_s + json::textForm(got.value(shownAs))));
                }
                ++checked;
            }
        }
        // Confirms that no combination was skipped: a record of 14 keys needs 14 times 9, that is
        // 126 checks.
        QCOMPARE(checked, valid.size() * mutations().size());
    }

    // Each row spoils one key of a record nested inside another. The path starts at the reader's
    // own object, and an undefined value means that the key is removed.
    void listsOfRecordsRejectOtherItems_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // Turns a reader's name into its index. The name has to equal an entry of readers()
        // exactly, since a name without a match adds no row.
        const auto row = [](const char* name, const char* reader, const QString& path, const QString& key,
                            const QJsonValue& value) {
            for (int i = 0; i < readers().size(); ++i) {
                // Compares the characters; == on two const char pointers would compare addresses.
                if (qstrcmp(readers()[i].name, reader) == 0)
                    QTest::newRow(name) << i << path << key << value;
            }
        };
        row("procedure without order code", "AdditionalTestModel", u"procedures/0"_s, u"OrderCode"_s,
            QJsonValue(QJsonValue::Undefined));
        row("procedure order code as text", "AdditionalTestModel", u"procedures/0"_s, u"OrderCode"_s,
            QJsonValue(u"4401"_s));
        // Spoils the second item, so a reader that looked only at the first one would be found
        // out.
        row("rule name as number", "ValidationResultModal", u"rulesResults/1"_s, u"actionName"_s,
            QJsonValue(3));
        row("package slide id as text", "SlidePackageDetailsModel", u"PackageSlides/0"_s, u"caseId"_s,
            QJsonValue(u"91007"_s));
        row("licence state as number", "PathDetails", u"PathLicenseDetails/0"_s, u"State"_s, QJsonValue(39));
        row("location id as text", "PathDetails", u"AssociatedLocations/0"_s, u"accountId"_s,
            QJsonValue(u"1"_s));
        row("settings licence id as text", "CaseAssemblyPathModel", u"PathLicenseDetails/0"_s,
            u"PathUserID"_s, QJsonValue(u"8120"_s));
        row("colour entry without user", "GeneralSettingsModel", u"PathologistList/1"_s, u"userId"_s,
            QJsonValue(QJsonValue::Undefined));
        // A number is not taken for a flag here: 0 must fail rather than read as false.
        row("location entry deleted as number", "GeneralSettingsModel", u"ReadingLocationList/0"_s,
            u"isDeleted"_s, QJsonValue(0));
        // Two objects deep: the error has to travel from the insurance record through Insurance up
        // to the patient.
        row("tertiary insurance without subscriber", "PatientInformationModel",
            u"insurance/TertiaryInsurance"_s, u"subscriberId"_s, QJsonValue(QJsonValue::Undefined));
    }

    // One bad item must fail the whole outer read. A reader that dropped the item, or filled it
    // with defaults, would return normally and fail the last check.
    void listsOfRecordsRejectOtherItems()
    {
        QFETCH(int, index);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        const ReaderCase& reader = readers()[index];
        const QJsonObject valid = test::contentObject(reader.fixture, reader.path);

        // Replace one key deep inside and rebuild the objects and lists above it.
        const std::function<QJsonValue(const QJsonValue&, QStringList)> patch =
            [&](const QJsonValue& at, QStringList steps) -> QJsonValue {
            // The end of the path: the object to change is reached. JSON values are copies, so
            // nothing is altered in place; each level returns its changed copy and the level above
            // stores it. For procedures/0 that means the item, then the list, then the outer
            // object.
            if (steps.isEmpty()) {
                QJsonObject obj = at.toObject();
                obj.remove(key);
                if (!value.isUndefined())
                    obj.insert(key, value);
                return obj;
            }
            // steps is a parameter by value, so taking its first entry does not disturb the
            // caller's list.
            const QString step = steps.takeFirst();
            if (at.isArray()) {
                QJsonArray arr = at.toArray();
                // In a list the step is a position, "0" being the first item. It must exist,
                // because the item is replaced and not appended.
                arr[step.toInt()] = patch(arr[step.toInt()], steps);
                return arr;
            }
            QJsonObject obj = at.toObject();
            // insert() overwrites the entry of that name, which puts the changed child in place of
            // the old one.
            obj.insert(step, patch(obj.value(step), steps));
            return obj;
        };
        const QJsonObject broken = patch(valid, path.split(u'/')).toObject();
        // Guards the rows themselves: a patch that changed nothing would leave the reader with
        // valid input.
        QVERIFY(broken != valid);

        QJsonObject out;
        QString error;
        // The same reader accepts the unpatched object, so the failure on the next line comes from
        // the one changed key.
        QCOMPARE(run(reader.view, valid, out, error), Result::Read);
        QCOMPARE(run(reader.view, broken, out, error), Result::ReadError);
    }

    // Cuts each recorded reply short at several points and feeds the piece to four ways of
    // parsing, each of which must answer with JsonReadError.
    void truncatedRepliesFailAsReadErrors()
    {
        const QStringList files = fixtureFiles();
        // Without this an empty or incomplete resource folder would let the loop pass with little
        // or nothing tested.
        QVERIFY(files.size() >= 21);
        for (const QString& name : files) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // With a trailing newline left on, a cut just before it would leave a complete
            // document, which parses.
            const QByteArray text = file.readAll().trimmed();
            // About 23 cuts per file: 2300 bytes give steps of 100, from 1 to 2201. Below 23 bytes
            // the division gives 0, and qMax keeps the step at 1 so that the loop moves on.
            for (qsizetype cut = 1; cut < text.size(); cut += qMax<qsizetype>(1, text.size() / 23)) {
                // The cut counts bytes and may fall inside a multi-byte character; that piece must
                // fail as a read error too.
                const QByteArray part = text.left(cut);
                const QString where = name + u" cut at "_s + QString::number(cut);
                QVERIFY2(failsToRead([&] { json::parseObject(part); }), qPrintable(where));
                QVERIFY2(failsToRead([&] { OrderedJson::parse(part); }), qPrintable(where));
                QVERIFY2(failsToRead([&] { OrderInfoModel::fromJson(QString::fromUtf8(part)); }),
                         qPrintable(where));
                QVERIFY2(failsToRead([&] { CaseAuditDetailsModel::fromJson(QString::fromUtf8(part)); }),
                         qPrintable(where));
            }
        }
        // The map records read their own JSON text and nothing that is not an object.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OrderInfoModel::fromJson(u"[]"_s));
        // Valid JSON, but a lone string, so this tests the demand for an object and not the
        // syntax.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseAuditDetailsModel::fromJson(u"\"caseId\""_s));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseAuditDetailsModel::fromJson(QString()));
    }

    void deeplyNestedDocuments()
    {
        // Deeper than any parser here accepts: a read error, never a stack overflow.
        const int depth = 100000;
        // The brackets are balanced and the document is well formed, so its depth is the only
        // reason to refuse it.
        const QByteArray deep = "{\"caseId\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
        QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parseObject(deep));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OrderedJson::parse(deep));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseAuditDetailsModel::fromJson(QString::fromLatin1(deep)));

        // Deep but parseable: kept as is where any value is allowed, rejected where a record is wanted.
        const QByteArray nested = QByteArray(400, '[') + QByteArray(400, ']');
        QJsonObject procedure =
            test::contentObject(u"records/microtomy_additional_tests.json"_s, u"0/procedures/0"_s);
        // Sequence follows the rule Any, so the record has to carry the nested value without
        // looking into it.
        procedure.insert(u"Sequence"_s, json::parseValue(nested));
        const Procedure p = Procedure::fromJson(procedure);
        // Compared as bytes, which would reveal a lost level or a changed layout.
        QCOMPARE(OrderedJson(p.sequence).toBytes(), nested);
        // Writing and reading again must give an equal record, so the deep value also survives
        // toJson().
        QCOMPARE(Procedure::fromJson(p.toJson().toObject()), p);

        QJsonObject caseReply = test::contentObject(u"records/caseassembly_case.json"_s);
        caseReply.insert(u"specimens"_s, json::parseValue(nested));
        // specimens is a list, as required, but its item is another list and not a specimen.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseModel::fromJson(caseReply));
    }
};

// Supplies main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestRecords2Robustness)
#include "tst_records2_robustness.moc"
