// Every reader of these records, fed each key with a value of every kind, null and absence,
// and truncated or deeply nested documents: it returns a record or throws JsonReadError, and
// each field comes out as its reading rule says.

#include "FakeBackend.h"
#include "data/models/CaseInfoModel.h"
#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/CassetteDetailsModel.h"
#include "data/models/CommonResponseModel.h"
#include "data/models/EmbeddingCaseInformation.h"
#include "data/models/EmbeddingMaterialData.h"
#include "data/models/GrossTemplatesModel.h"
#include "data/models/JarDetailsModel.h"
#include "data/models/JsonRead.h"
#include "data/models/OrganizationCommentsModel.h"
#include "data/models/PackageDetailsModel.h"
#include "data/models/ReceivedFromModel.h"
#include "data/models/ReceivingAreaOrderingFacility.h"
#include "data/models/ReceivingAttachment.h"
#include "data/models/Specimen.h"
#include "data/models/SpecimenInfoModel.h"
#include "data/models/TemplateSiteModel.h"

#include <QJsonDocument>
#include <QtTest>
#include <functional>

namespace {

// The vocabulary of reading rules. A rule pairs one of these with a key, and expectedRead turns
// the pair into the value the field must show or into a required failure. The names follow a
// pattern: Strict kinds fail on absent and null, Default kinds fall back to a set value, and Opt
// kinds leave the field unset, reported as JSON null. A new kind needs a case in expectedRead, or
// it falls through to "must fail".
enum class Kind {
    StrictInteger, // present whole number
    // Absent or null gives Rule::def. Any other value must pass the same whole-number test as
    // StrictInteger, so 7 reads as 7 while 1.5 and the text "12" fail.
    DefaultInteger,
    StrictWholeNumber, // any number, fraction cut; absent or null fail
    StrictText,
    // Absent or null gives Rule::def, and anything else must already be a text. Unlike TextForm, a
    // number is not turned into its digits but fails the read.
    DefaultText,
    TextForm,    // absent/null "null", anything else its text
    TextOrEmpty, // absent/null "", anything else its text
    OptTextForm, // absent/null unset, anything else its text
    StrictFlag,
    DefaultFlag,
    // Absent or null leaves the field unset, and a present value must be of exactly the named
    // type. OptInteger and OptFlag work the same way, so an empty text stays an empty text and is
    // not taken as unset.
    OptText,
    OptInteger,
    OptFlag,
    AsIs,          // kept as sent, absent as null
    AsIsEmptyText, // kept as sent, absent/null the empty text
    DefaultObject, // absent/null an empty map, else must be a map
    List,          // absent/null/[] empty; else an array of objects
    StrictList,    // must be an array of objects
    FlagOrInteger, // a flag, or a whole number (0 false); anything else fails
    DeletedFlag,   // 1 or true deleted, anything else not; never fails
    DateOfBirth,   // absent/null empty; a text that must be a date
    Ignored,       // not read at all
};

struct Rule {
    Kind kind;
    // The value reported for absent or null. Only DefaultInteger, DefaultText and DefaultFlag
    // consult it; for the other kinds it stays JSON null and has no effect.
    QJsonValue def = QJsonValue();
};

// One reader under test. The base object is altered one key at a time, observe runs the real
// reader on the result, and the rules predict what observe reports. A rule's key must therefore be
// spelled exactly as the reader expects it, and observe must report the field under that same
// spelling.
struct ReaderCase {
    QString name;
    QJsonObject base; // a valid object from a reply fixture
    // An ordered list rather than a map. A key listed twice would produce two test rows with one
    // name, and both would use the first rule found, so keep each key to a single rule per reader.
    QList<QPair<QString, Rule>> rules;
    // Reads the object and reports every field under the key it was read from (throws on a failed read).
    std::function<QJsonObject(const QJsonObject&)> observe;
};

// Each pass makes the array so far the sole element of a new one, starting from an empty array:
// depth 2 gives [[[]]]. The value is built in memory and never passes through the text parser, so
// it tests the readers and not the parser's nesting limit.
QJsonValue deepArray(int depth)
{
    QJsonArray value;
    for (int i = 0; i < depth; ++i)
        value = QJsonArray{value};
    return value;
}

// The values each key is tried with, built once and shared by all rows. They include pairs that
// tell similar rules apart: 7 against "12" shows whether digit text is converted, 1 against 7
// separates DeletedFlag from a plain non-zero test, and 0 against false separates numbers from
// flags. Some rules in expectedRead are only right for this set, so check them when adding a
// value.
const QList<QPair<QString, QJsonValue>>& mutations()
{
    // Undefined stands for a missing key, which differs from a key present with null. The "absent"
    // entry is applied by removing the key, while "null" is inserted like any other value.
    static const QList<QPair<QString, QJsonValue>> list{
        {"absent", QJsonValue(QJsonValue::Undefined)},
        {"null", QJsonValue(QJsonValue::Null)},
        {"text", QJsonValue("x")},
        {"digit text", QJsonValue("12")},
        {"empty text", QJsonValue("")},
        {"0", QJsonValue(0)},
        {"1", QJsonValue(1)},
        {"7", QJsonValue(7)},
        {"fraction", QJsonValue(1.5)},
        {"huge", QJsonValue(1e300)},
        {"true", QJsonValue(true)},
        {"false", QJsonValue(false)},
        {"empty list", QJsonValue(QJsonArray())},
        {"list of a number", QJsonValue(QJsonArray{1})},
        {"empty map", QJsonValue(QJsonObject())},
        {"deeply nested", deepArray(1000)},
    };
    return list;
}

// The text a value takes when a text field accepts any kind. It predicts TextForm, TextOrEmpty and
// OptTextForm, and also words the failure messages. Texts pass unchanged, without added quotes,
// and lists and maps become compact JSON, so [1] gives "[1]".
QString textOf(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? "true" : "false";
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 1e15 are written as plain digits, so 7 gives "7" and not "7.0".
        // Others use the shortest form that reads back to the same number: 1.5 gives "1.5" and
        // 1e300 gives "1e+300".
        return d == qint64(d) && qAbs(d) < 1e15 ? QString::number(qint64(d))
                                                : QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined both land here, which is why TextForm expects the four letters "null" for
    // a missing key as well as for a null one.
    default:
        return "null";
    }
}

// True for a number without a fraction whose size is below 9e15, a range in which a double holds
// each whole number exactly. The bound matters for 1e300: it equals its own floor, so only the
// size test rejects it. Digit text such as "12" fails because it is not a number.
bool isWhole(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == std::floor(v.toDouble()) && qAbs(v.toDouble()) < 9e15;
}

// What the field reads as under this value; no value when the whole read must fail.
std::optional<QJsonValue> expectedRead(const Rule& rule, const QJsonValue& v)
{
    // Most kinds treat a missing key and a null alike. AsIs tests only for undefined, because it
    // reports both as null anyway.
    const bool nullish = v.isUndefined() || v.isNull();
    // Yields the value when the condition holds and an empty optional when it doesn't. The
    // explicit return type lets the two returns differ, and it lets check share a conditional
    // expression with std::optional(...), since both sides must have one type.
    auto check = [&](bool ok, QJsonValue value) -> std::optional<QJsonValue> {
        if (!ok)
            return std::nullopt;
        return value;
    };
    switch (rule.kind) {
    case Kind::StrictInteger:
        return check(isWhole(v), v);
    case Kind::DefaultInteger:
        return nullish ? std::optional(rule.def) : check(isWhole(v), v);
    case Kind::StrictWholeNumber:
        // Cuts the fraction toward zero instead of failing: 1.5 is expected to read as 1, where
        // StrictInteger would refuse it. Null and missing keys are not numbers, so they fail.
        return check(v.isDouble() && qAbs(v.toDouble()) < 9e18, QJsonValue(qint64(std::trunc(v.toDouble()))));
    case Kind::StrictText:
        return check(v.isString(), v);
    case Kind::DefaultText:
        return nullish ? std::optional(rule.def) : check(v.isString(), v);
    case Kind::TextForm:
        return QJsonValue(textOf(v));
    case Kind::TextOrEmpty:
        return QJsonValue(nullish ? QString() : textOf(v));
    case Kind::OptTextForm:
        // A missing value stays distinguishable from the text "null" here: it is reported as JSON
        // null, while TextForm would give a string.
        return nullish ? QJsonValue(QJsonValue::Null) : QJsonValue(textOf(v));
    case Kind::StrictFlag:
        return check(v.isBool(), v);
    case Kind::DefaultFlag:
        return nullish ? std::optional(rule.def) : check(v.isBool(), v);
    case Kind::OptText:
        return nullish ? std::optional(QJsonValue(QJsonValue::Null)) : check(v.isString(), v);
    case Kind::OptInteger:
        return nullish ? std::optional(QJsonValue(QJsonValue::Null)) : check(isWhole(v), v);
    case Kind::OptFlag:
        return nullish ? std::optional(QJsonValue(QJsonValue::Null)) : check(v.isBool(), v);
    case Kind::AsIs:
        return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
    case Kind::AsIsEmptyText:
        return nullish ? QJsonValue(QString()) : v;
    case Kind::DefaultObject:
        return nullish ? std::optional(QJsonValue(QJsonObject())) : check(v.isObject(), v);
    case Kind::List:
        // Among the mutations only the empty list can succeed. [1] and the deeply nested array
        // hold elements that are not objects, so they must fail. This comparison would wrongly
        // reject a list of valid objects, so such a list can't be added to mutations() without
        // changing this case.
        return nullish ? std::optional(QJsonValue(QJsonArray())) : check(v == QJsonValue(QJsonArray()), v);
    case Kind::StrictList:
        return check(v == QJsonValue(QJsonArray()), v);
    case Kind::FlagOrInteger:
        // Flags pass through, and whole numbers become flags: 0 gives false, 1 and 7 give true.
        // 1.5, 1e300, texts, null and a missing key fail the read.
        if (v.isBool())
            return v;
        return check(isWhole(v), QJsonValue(v.toDouble() != 0));
    case Kind::DeletedFlag:
        // The conditional operator binds more loosely than ||, so the whole test picks between 1
        // and 0. The result is a number, not a flag: true and 1 give 1, while 7, "x" and null give
        // 0.
        return QJsonValue((v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1) ? 1 : 0);
    case Kind::DateOfBirth:
        // Null, a missing key and the empty text all give an empty date, reported as "". The rest
        // must fail, which holds because no mutation is a valid date: "x" and "12" are texts but
        // not dates.
        return nullish || v == QJsonValue("") ? std::optional(QJsonValue("")) : std::nullopt;
    // The test handles ignored keys before it asks for an expectation, so this case only completes
    // the switch. Reaching it would report "must fail", which is not what ignoring a key means.
    case Kind::Ignored:
        break;
    }
    return std::nullopt;
}

// Turns an unset field into JSON null, the form in which expectedRead states "unset" for the Opt
// kinds. The overloads for integers and flags do the same, so an unset field and a field holding
// 0, false or "" compare as different.
QJsonValue opt(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
QJsonValue opt(const std::optional<qint64>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
QJsonValue opt(const std::optional<bool>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
// Stands in for a list of records when only its length is compared: two cassettes become [null,
// null], and an empty list becomes [], matching what the list rules expect. The contents of the
// items are checked under their own reader cases.
QJsonArray sized(qsizetype n)
{
    QJsonArray out;
    for (qsizetype i = 0; i < n; ++i)
        out.append(QJsonValue::Null);
    return out;
}

// Some records are written under other key names than they are read from. This moves each such
// entry to its read name so the rules can find it. If a written name is absent, take() returns
// undefined, and inserting that removes the target key too, so the comparison would show the field
// as missing.
QJsonObject renamed(QJsonObject written, const QList<QPair<QString, QString>>& writtenToRead)
{
    for (const auto& [from, to] : writtenToRead)
        written.insert(to, written.take(from));
    return written;
}

// Unwraps a reply fixture through the real envelope reader and returns its payload. Fixtures
// without that envelope are loaded directly with FakeBackend::fixture, as the first reader case
// does.
QJsonValue content(const QString& fixture)
{
    return CommonResponseModel::fromJson(fake::FakeBackend::fixture("records/" + fixture).toObject()).content;
}

// Gives many keys the same rule. The resulting lists are joined with +, so one reader's rules can
// be written as groups of keys that behave alike.
QList<QPair<QString, Rule>> rules(std::initializer_list<QString> keys, Rule rule)
{
    QList<QPair<QString, Rule>> out;
    for (const QString& key : keys)
        out.append({key, rule});
    return out;
}

// These shared rules are namespace-scope constants, set before main runs. The table that uses them
// is built on the first call of readerCases(), inside the test run, so they are ready by then.
// Calling readerCases() from another static initializer could lose that guarantee.
const Rule kStrictInt{Kind::StrictInteger};
const Rule kInt0{Kind::DefaultInteger, 0};
const Rule kStrictText{Kind::StrictText};
const Rule kEmptyText{Kind::DefaultText, ""};
const Rule kTextForm{Kind::TextForm};
const Rule kStrictFlag{Kind::StrictFlag};
const Rule kFalse{Kind::DefaultFlag, false};

// The table that drives most of the tests. It is built once, by a lambda that runs on the first
// call, and stays alive for the whole run, so references to its entries remain valid. To cover a
// new reader, append an entry with a non-empty valid base object, a rule for every key in it, and
// an observe function.
const QList<ReaderCase>& readerCases()
{
    static const QList<ReaderCase> all = [] {
        QList<ReaderCase> s;
        // The larger fixtures are loaded once and cut into the nested objects that several readers
        // start from. A path that no longer matches the fixture gives an empty object instead of
        // an error here; everyFixtureKeyHasARule then fails on the empty base.
        const QJsonObject package = content("receiving_package.json").toObject();
        const QJsonObject entry = package.value("packageLocationDetails")[0].toObject();
        const QJsonObject load = content("grossing_details.json").toObject();
        const QJsonObject material = load.value("materialInfo")[0].toObject();
        const QJsonObject details = content("embedding_details.json").toObject();
        const QJsonObject jar = content("specimen_tree.json").toObject().value("specimens")[0].toObject();
        const QJsonObject cassette = jar.value("cassetteInformation")[0].toObject();

        // This observe function sends the object through the reader and then the writer, so a
        // mismatch can come from either side. The "value" key keeps whatever type was sent and
        // turns only a missing or null value into the empty text. "isEditable" is the one flag
        // here that defaults to true.
        s.append({"ReceivedFromModel",
                  fake::FakeBackend::fixture("records/receiving_form_config.json")["row"][0]["column"][0]
                      .toObject(),
                  rules({"heading", "hintText", "key", "subKey", "widget", "popUpHeadding", "attributeName",
                         "popUpHintText", "apiKey", "valueName"},
                        kEmptyText) +
                      QList<QPair<QString, Rule>>{{"value", {Kind::AsIsEmptyText}},
                                                  {"mandatory", kFalse},
                                                  {"isEditable", {Kind::DefaultFlag, true}},
                                                  {"payload", {Kind::DefaultObject}},
                                                  {"storeIntoFieldValues", kFalse},
                                                  {"counterLimit", kInt0}},
                  [](const QJsonObject& o) { return ReceivedFromModel::fromJson(o).toJson().toObject(); }});

        // The text fields accept any kind of value, so a numeric AccountID of 7 reads as "7" and
        // null as "". OrganizationID alone keeps null apart from an empty text.
        s.append({"ReceivingAreaOrderingFacility", content("ordering_facilities.json")[0].toObject(),
                  rules({"AccountID", "OrgID", "AccountGUID", "ExternalGUID", "NPI", "AccountCode",
                         "LocationCode", "AccountName", "Status", "TableSpaceID", "DisplayName", "State",
                         "Address1", "Address2", "Fax", "PhoneNumber", "ClientNumber"},
                        {Kind::TextOrEmpty}) +
                      QList<QPair<QString, Rule>>{{"OrganizationID", {Kind::OptTextForm}},
                                                  {"IsFrozenLab", kFalse},
                                                  {"AssociatedFrozenLabId", kInt0},
                                                  {"AssociatedLabAccId", kInt0}},
                  [](const QJsonObject& o) {
                      return ReceivingAreaOrderingFacility::fromJson(o).toJson().toObject();
                  }});

        s.append(
            {"PackageDetailsModel", package,
             rules({"trackingNumber", "packageStatus", "createdDate", "workStationId", "propertyTypesXML"},
                   kEmptyText) +
                 rules({"packageId", "labAccountId", "labOrgId", "createdBy"}, kInt0) +
                 rules({"packageLocationDetails"}, {Kind::List}),
             [](const QJsonObject& o) { return PackageDetailsModel::fromJson(o).toJson().toObject(); }});

        // All of these keys have a fallback, so even an empty entry reads. The bad nested rows
        // further down rely on that: when they fail, the cause lies in the nested record and not
        // in a key missing from the entry. "isDeleted" is reported as the number 1 or 0.
        s.append(
            {"PackageLocationDetails", entry,
             rules({"facilityAccountID", "facilityOrgID", "numberOfSpecimens"}, kInt0) +
                 rules({"facilityDisplayName", "facilityAddress1", "facilityAddress2", "accountCode",
                        "locationCode"},
                       kEmptyText) +
                 rules({"isDeleted"}, {Kind::DeletedFlag}) +
                 rules({"propertyTypes", "scannedRecipients", "attachements"}, {Kind::List}),
             [](const QJsonObject& o) { return PackageLocationDetails::fromJson(o).toJson().toObject(); }});

        s.append({"SampleTypes", entry.value("propertyTypes")[1].toObject(),
                  rules({"name", "type"}, kEmptyText) + rules({"value"}, {Kind::AsIs}),
                  [](const QJsonObject& o) { return SampleTypes::fromJson(o).toJson().toObject(); }});

        // The same key name follows a different rule in each record. Here "isDeleted" must be
        // present and a flag, in the package entry any value is accepted, and in an attachment a
        // missing one means false. Don't merge these rules.
        s.append({"ScannedRecipient", entry.value("scannedRecipients")[0].toObject(),
                  rules({"scannedId"}, kEmptyText) + rules({"isDeleted"}, kStrictFlag),
                  [](const QJsonObject& o) { return ScannedRecipient::fromJson(o).toJson().toObject(); }});

        // "fileId" is a text whose fallback is "0", not an empty text, and a numeric id fails the
        // read. The three optional texts are reported as null when unset, so they must not fall
        // back to "".
        s.append({"ReceivingAttachment", content("receiving_attachment.json").toObject(),
                  rules({"fileId"}, {Kind::DefaultText, "0"}) + rules({"packageId", "createdBy"}, kInt0) +
                      rules({"fileExtension", "attachmentName", "storageFileId", "filePath", "basePath",
                             "createdDate", "userDiplayName"},
                            kEmptyText) +
                      rules({"isDeleted", "isClientStorage"}, kFalse) +
                      rules({"fileData", "category", "workStationId"}, {Kind::OptText}),
                  [](const QJsonObject& o) { return ReceivingAttachment::fromJson(o).toJson().toObject(); }});

        {
            // The rules are collected in a local list because the numbered keys are added in a
            // loop below. Two of the keys differ only in the case of their first letter: the
            // capitalised one is read and defaults to false, the other must have no effect.
            QList<QPair<QString, Rule>> r =
                rules({"caseId", "sequence", "labelCount", "siteId", "subSiteId", "siteLocationId",
                       "cassetteCount", "grossTemplateUsed", "grossTempSiteId"},
                      kStrictInt) +
                rules({"isNotUsed", "siteMargins", "hasNotSurvived"}, kStrictFlag) +
                rules({"sequenceLabel",
                       "siteName",
                       "findings",
                       "fixative",
                       "grossDescription",
                       "grossDescriptionHTML",
                       "siteProcedureId",
                       "siteProcedure",
                       "ruleOuts",
                       "pieces",
                       "siteNotes",
                       "adequacy",
                       "grossAttrDimension",
                       "genSubSiteName",
                       "volumn",
                       "clarity",
                       "cores",
                       "extractionProcedure",
                       "bodySiteDispName",
                       "grossDateTime",
                       "grossUser",
                       "patientName",
                       "siteAndCassetteIDRange",
                       "bodySite",
                       "siteSubSite",
                       "subSite",
                       "subSiteDispName",
                       "delimiter",
                       "containerAnatomicSite",
                       "procedureList",
                       "jarStatus",
                       "userDisplayName",
                       "grossedUserDisplayName",
                       "jarGrossedDate"},
                      kEmptyText) +
                rules({"patientDOB"}, {Kind::DateOfBirth}) +
                rules({"IsGrossingCompletedFromQuorvex"}, kFalse) +
                rules({"isGrossingCompletedFromQuorvex", "grossAttr7", "dimensionUnit"}, {Kind::Ignored});
            QList<QPair<QString, QString>> names;
            // The 33 numbered fields are read from all-lowercase keys such as "grossattr7" but
            // written as "grossAttr7". The loop adds a rule for each read name and a pair for
            // renaming the written one. "grossAttr7" is also listed above as ignored, which shows
            // that the written spelling is not accepted on input.
            for (int n = 1; n <= 33; ++n) {
                r.append({QString("grossattr%1").arg(n), kEmptyText});
                names.append({QString("grossAttr%1").arg(n), QString("grossattr%1").arg(n)});
            }
            // The rename pairs are captured by value because the function object outlives the
            // block in which they are declared.
            s.append({"SpecimenInfoModel", load.value("specimenInfo").toObject(), r,
                      [names](const QJsonObject& o) {
                          return renamed(SpecimenInfoModel::fromMap(o).toMap().toObject(), names);
                      }});
        }

        // Key lookup is case-sensitive: "MaterialDetails" is the list that is read and must be
        // present, while "materialDetails" is ignored. Loosening that in the reader would fail the
        // ignored-key check.
        s.append(
            {"CaseMaterialInfoModel", material,
             rules({"materialId", "caseId", "parentMaterialId", "sequence"}, kStrictInt) +
                 rules({"labelId", "status", "materialType"}, kStrictText) +
                 rules({"materialData"}, {Kind::AsIs}) + rules({"MaterialDetails"}, {Kind::StrictList}) +
                 rules({"materialDetails", "isCassetteSelected"}, {Kind::Ignored}),
             [](const QJsonObject& o) { return CaseMaterialInfoModel::fromMap(o).toJson().toObject(); }});

        s.append({"MaterialDetailModel", material.value("MaterialDetails")[0].toObject(),
                  rules({"materialId"}, kInt0) + rules({"comments", "verificationStatus", "printStatus",
                                                        "cassetteCommentId", "pieces", "embeddingComments"},
                                                       kEmptyText),
                  [](const QJsonObject& o) { return MaterialDetailModel::fromMap(o).toJson().toObject(); }});

        // The fields are listed by hand here, each under the key it is read from. A rule without a
        // matching entry in this object fails, because the expected record then has a key that the
        // observed one lacks. The ids drop a fraction, so 1.5 reads as 1, while the counts fail on
        // it.
        s.append({"CaseInfoModel", load.value("caseInformation").toObject(),
                  rules({"caseId", "labAccountId", "labOrgId", "patientId"}, {Kind::StrictWholeNumber}) +
                      rules({"caseType", "status", "accessionNumber", "patientName", "dob", "jarsInfo",
                             "priority"},
                            kTextForm) +
                      rules({"jarCount", "grossedJarCount"}, kInt0),
                  [](const QJsonObject& o) {
                      const auto m = CaseInfoModel::fromMap(o);
                      return QJsonObject{{"caseId", m.caseId},
                                         {"labAccountId", m.labAccountId},
                                         {"labOrgId", m.labOrgId},
                                         {"patientId", m.patientId},
                                         {"caseType", m.caseType},
                                         {"status", m.status},
                                         {"accessionNumber", m.accessionNumber},
                                         {"patientName", m.patientName},
                                         {"dob", m.dob},
                                         {"jarsInfo", m.jarsInfo},
                                         {"priority", m.priority},
                                         {"jarCount", m.jarCount},
                                         {"grossedJarCount", m.grossedJarCount}};
                  }});

        s.append({"CaseNoteModel", load.value("caseNotes")[0].toObject(),
                  rules({"caseId", "userId"}, {Kind::StrictWholeNumber}) +
                      rules({"notes", "userName", "auditDateTime"}, kTextForm),
                  [](const QJsonObject& o) {
                      const auto m = CaseNoteModel::fromMap(o);
                      return QJsonObject{{"caseId", m.caseId},
                                         {"userId", m.userId},
                                         {"notes", m.notes},
                                         {"userName", m.userName},
                                         {"auditDateTime", m.auditDateTime}};
                  }});

        // The ids must be whole numbers, yet "isActive" may be a flag or a whole number and is
        // reported as a flag: 7 reads as true. The text fields take any value, so a null tag
        // becomes the text "null".
        s.append({"CaseTagModel", load.value("caseTags")[0].toObject(),
                  rules({"caseTagId", "caseId", "organizationTagId", "userId", "createdBy"}, kStrictInt) +
                      rules({"tagValue", "sourceApp"}, kTextForm) +
                      rules({"isActive"}, {Kind::FlagOrInteger}),
                  [](const QJsonObject& o) {
                      const auto m = CaseTagModel::fromMap(o);
                      return QJsonObject{{"caseTagId", m.caseTagId},
                                         {"caseId", m.caseId},
                                         {"organizationTagId", m.organizationTagId},
                                         {"tagValue", m.tagValue},
                                         {"isActive", m.isActive},
                                         {"userId", m.userId},
                                         {"sourceApp", m.sourceApp},
                                         {"createdBy", m.createdBy}};
                  }});

        // "isPreviousStateValidated" defaults to true here but to false in SlideInformation and
        // JarDetailsModel. The key "cassetteLableId" must keep this spelling, since it is the one
        // the reader looks up.
        s.append(
            {"CassetteDetailsModel", content("embedding_cassettes.json")[0].toObject(),
             rules({"caseId", "labAccountId", "labOrgId", "cassetteSequence"}, kStrictInt) +
                 rules({"caseType", "accessionNumber", "cassetteLableId", "caseStatus", "caseTypeDisplayName",
                        "materialId", "cassetteDisplayName", "sequenceLabel", "siteDisplayName"},
                       kTextForm) +
                 rules({"embeddingStatus"}, kFalse) +
                 rules({"isPreviousStateValidated"}, {Kind::DefaultFlag, true}),
             [](const QJsonObject& o) {
                 const auto m = CassetteDetailsModel::fromMap(o);
                 return QJsonObject{{"caseId", m.caseId},
                                    {"labAccountId", m.labAccountId},
                                    {"labOrgId", m.labOrgId},
                                    {"caseType", m.caseType},
                                    {"accessionNumber", m.accessionNumber},
                                    {"cassetteSequence", m.cassetteSequence},
                                    {"cassetteLableId", m.cassetteLableId},
                                    {"caseStatus", m.caseStatus},
                                    {"caseTypeDisplayName", m.caseTypeDisplayName},
                                    {"materialId", m.materialId},
                                    {"embeddingStatus", m.embeddingStatus},
                                    {"isPreviousStateValidated", m.isPreviousStateValidated},
                                    {"cassetteDisplayName", m.cassetteDisplayName},
                                    {"sequenceLabel", m.sequenceLabel},
                                    {"siteDisplayName", m.siteDisplayName}};
             }});

        // Three counts are read under short names and written under longer ones. The rename brings
        // them back to the read names, and the ignored rules show that the longer names have no
        // effect as input.
        s.append(
            {"EmbeddingCaseInformation", details.value("embeddingCaseData").toObject(),
             rules({"caseId", "labAccountId", "labOrgId", "patientId", "cassetteSequence",
                    "embeddingImagesCount", "totalCount", "embeddedCount", "jarCassetteCount"},
                   kInt0) +
                 rules({"caseType", "status", "accessionNumber", "caseTypeDisplayName", "patientName", "dob",
                        "embeddedCassetteCount", "jarSequenceLabel", "cassetteLableId", "totalCassetteCount",
                        "siteName", "priority", "delimiter", "cassetteDisplayName", "embeddingDoneBy",
                        "embeddingDoneOn", "reembeddingReason"},
                       kEmptyText) +
                 rules({"siteNotSubmitted"}, kFalse) +
                 rules({"totalEmbeddingCount", "totalEmbeddingCompletedCount", "totalCassetteEmbeddingCount"},
                       {Kind::Ignored}),
             [](const QJsonObject& o) {
                 return renamed(EmbeddingCaseInformation::fromJson(o).toJson().toObject(),
                                {{"totalEmbeddingCount", "totalCount"},
                                 {"totalEmbeddingCompletedCount", "embeddedCount"},
                                 {"totalCassetteEmbeddingCount", "jarCassetteCount"}});
             }});

        // These texts are strict: a missing or null "comments" fails the read. MaterialDetailModel
        // has several of the same key names but falls back to the empty text, so the two records
        // can't share a rule list.
        s.append(
            {"EmbeddingMaterialData", details.value("materialData").toObject(),
             rules({"materialId"}, kStrictInt) +
                 rules({"comments", "cassetteCommentId", "pieces", "embeddingComments", "embeddingCommentId"},
                       kStrictText),
             [](const QJsonObject& o) { return EmbeddingMaterialData::fromJson(o).toJson().toObject(); }});

        s.append({"ReembeddingReasonModel", details.value("reembeddingReason")[0].toObject(),
                  rules({"reembeddingComments", "userName", "auditDateTime"}, kEmptyText) +
                      rules({"auditId"}, kInt0),
                  [](const QJsonObject& o) {
                      const auto m = ReembeddingReasonModel::fromMap(o);
                      return QJsonObject{{"reembeddingComments", m.reembeddingComments},
                                         {"userName", m.userName},
                                         {"auditDateTime", m.auditDateTime},
                                         {"auditId", m.auditId}};
                  }});

        s.append({"OrganizationCommentsModel", content("comment_templates.json")[0].toObject(),
                  rules({"ID", "Sequence"}, kStrictInt) +
                      rules({"CaseType", "TemplateName", "Description", "Type", "SiteId", "testCategory"},
                            kTextForm) +
                      rules({"IsDefault"}, kStrictFlag),
                  [](const QJsonObject& o) {
                      return OrganizationCommentsModel::fromJson(o).toJson().toObject();
                  }});

        // Only "isDefault" with a small first letter is read, and "IsDefault" is ignored, yet the
        // active flag is read as "IsActive" with a capital. The reported keys follow those exact
        // spellings.
        s.append({"GrossTemplatesModel", content("gross_templates.json")[0].toObject(),
                  rules({"tempID", "PreferenceName", "PreferenceValue", "SiteName", "SiteID"}, kStrictText) +
                      rules({"isDefault", "IsActive"}, kStrictFlag) + rules({"IsDefault"}, {Kind::Ignored}),
                  [](const QJsonObject& o) {
                      const auto m = GrossTemplatesModel::fromJson(o);
                      return QJsonObject{{"tempID", m.tempID},
                                         {"PreferenceName", m.preferenceName},
                                         {"PreferenceValue", m.preferenceValue},
                                         {"isDefault", m.isDefault},
                                         {"IsActive", m.isActive},
                                         {"SiteName", m.siteName},
                                         {"SiteID", m.siteID}};
                  }});

        // Most fields may be unset, so opt() carries them into the report as null. The description
        // and image keep the type they were sent with: a number stays a number. Only the id and
        // the name make a read fail when they are missing.
        s.append({"TemplateSiteModel", content("template_sites.json")[0].toObject(),
                  rules({"casetype", "jargroup", "SiteShortName"}, {Kind::OptText}) +
                      rules({"siteorder", "parentid"}, {Kind::OptInteger}) +
                      rules({"isactiveprocedure", "IsDefaultSite"}, {Kind::OptFlag}) +
                      rules({"sitedescription", "siteimage"}, {Kind::AsIs}) + rules({"siteid"}, kStrictInt) +
                      rules({"sitename"}, kStrictText),
                  [](const QJsonObject& o) {
                      const auto m = TemplateSiteModel::fromJson(o);
                      return QJsonObject{{"casetype", opt(m.casetype)},
                                         {"siteid", m.siteid},
                                         {"sitename", m.sitename},
                                         {"sitedescription", m.sitedescription},
                                         {"siteorder", opt(m.siteorder)},
                                         {"siteimage", m.siteimage},
                                         {"parentid", opt(m.parentid)},
                                         {"jargroup", opt(m.jargroup)},
                                         {"isactiveprocedure", opt(m.isactiveprocedure)},
                                         {"SiteShortName", opt(m.siteShortName)},
                                         {"IsDefaultSite", opt(m.isDefaultSite)}};
                  }});

        // The cassettes are reported by count alone. Changing any other key must leave that count
        // as it was in the base object, so a lost nested record still shows up.
        s.append({"Specimen", jar,
                  rules({"caseId", "sequence", "labelCount", "siteId", "specimenMaterialId", "cassetteCount",
                         "slideCount"},
                        kStrictInt) +
                      rules({"sequenceLabel", "siteDisplayName"}, kStrictText) +
                      rules({"cassetteInformation"}, {Kind::StrictList}),
                  [](const QJsonObject& o) {
                      const auto m = Specimen::fromJson(o);
                      return QJsonObject{{"caseId", m.caseId},
                                         {"sequence", m.sequence},
                                         {"labelCount", m.labelCount},
                                         {"sequenceLabel", m.sequenceLabel},
                                         {"siteId", m.siteId},
                                         {"siteDisplayName", m.siteDisplayName},
                                         {"specimenMaterialId", m.specimenMaterialId},
                                         {"cassetteCount", m.cassetteCount},
                                         {"slideCount", m.slideCount},
                                         {"cassetteInformation", sized(m.cassetteInformation.size())}};
                  }});

        s.append({"CassetteInformation", cassette,
                  rules({"cassetteMaterialId", "parentMaterialId", "sequence"}, kStrictInt) +
                      rules({"slidesInformation"}, {Kind::StrictList}),
                  [](const QJsonObject& o) {
                      const auto m = CassetteInformation::fromJson(o);
                      return QJsonObject{{"cassetteMaterialId", m.cassetteMaterialId},
                                         {"parentMaterialId", m.parentMaterialId},
                                         {"sequence", m.sequence},
                                         {"slidesInformation", sized(m.slidesInformation.size())}};
                  }});

        // Two keys end in a space, "isNewlyVerified " and "isDigitalChanged ". The reader looks
        // them up with the space, and the same names without it are ignored. Trimming these
        // strings would break both the rules and the reported keys.
        s.append(
            {"SlideInformation", cassette.value("slidesInformation")[0].toObject(),
             rules({"caseId", "slideMaterialId", "sequence", "parentMaterialId", "caseProcedureId",
                    "printedBy", "labelSequence"},
                   kStrictInt) +
                 rules({"slideLabelId", "procedureDisplayName", "printedDate", "testName", "procedureName",
                        "cptCode"},
                       kStrictText) +
                 rules({"levelInfo", "slideLocation", "slideComments", "commentId", "materialData"},
                       {Kind::OptText}) +
                 rules({"isSlideVerified", "isPreviousStateValidated", "isOverRidden", "isNewlyVerified ",
                        "isDigitalSlide", "isIsolated", "isIgnored", "isDigitalChanged "},
                       kFalse) +
                 rules({"isIsolatedReason"}, kEmptyText) +
                 rules({"isNewlyVerified", "isDigitalChanged"}, {Kind::Ignored}),
             [](const QJsonObject& o) {
                 const auto m = SlideInformation::fromJson(o);
                 return QJsonObject{{"caseId", m.caseId},
                                    {"slideMaterialId", m.slideMaterialId},
                                    {"slideLabelId", m.slideLabelId},
                                    {"sequence", m.sequence},
                                    {"parentMaterialId", m.parentMaterialId},
                                    {"caseProcedureId", m.caseProcedureId},
                                    {"procedureDisplayName", m.procedureDisplayName},
                                    {"printedBy", m.printedBy},
                                    {"printedDate", m.printedDate},
                                    {"levelInfo", opt(m.levelInfo)},
                                    {"slideLocation", opt(m.slideLocation)},
                                    {"slideComments", opt(m.slideComments)},
                                    {"commentId", opt(m.commentId)},
                                    {"isSlideVerified", m.isSlideVerified},
                                    {"materialData", opt(m.materialData)},
                                    {"testName", m.testName},
                                    {"labelSequence", m.labelSequence},
                                    {"procedureName", m.procedureName},
                                    {"cptCode", m.cptCode},
                                    {"isPreviousStateValidated", m.isPreviousStateValidated},
                                    {"isOverRidden", m.isOverRidden},
                                    {"isNewlyVerified ", m.isNewlyVerified},
                                    {"isDigitalSlide", m.isDigitalSlide},
                                    {"isIsolated", m.isIsolated},
                                    {"isIsolatedReason", m.isIsolatedReason},
                                    {"isIgnored", m.isIgnored},
                                    {"isDigitalChanged ", m.isDigitalChanged}};
             }});

        // This record has a complete writer, so the report needs no renaming. "specimenMaterialID"
        // is the only number that falls back to 0; the ids, the jar count and the sequence must be
        // present as whole numbers.
        s.append({"JarDetailsModel", content("scan_jar_label.json")[0].toObject(),
                  rules({"caseId", "labAccountId", "labOrgId", "jars", "sequence"}, kStrictInt) +
                      rules({"caseType", "accessionNumber", "sequenceLabel", "caseStatus", "specimenStatus",
                             "caseTypeDisplayName"},
                            kTextForm) +
                      rules({"isPreviousStateValidated"}, kFalse) + rules({"specimenMaterialID"}, kInt0),
                  [](const QJsonObject& o) { return JarDetailsModel::fromMap(o).toMap().toObject(); }});
        return s;
    }();
    return all;
}

// Finds a reader by its exact name. An unknown name ends the whole program through qFatal, which
// doesn't return, so no value is needed after it. A misspelled reader name in a test row therefore
// stops the run instead of failing one row.
const ReaderCase& readerCase(const QString& name)
{
    for (const ReaderCase& s : readerCases())
        if (s.name == name)
            return s;
    qFatal("no reader %s", qPrintable(name));
}

// Separates the failure a reader is allowed to report from any other exception, which is a test
// failure whatever the rule says.
enum class Outcome { Read, ReadError, OtherError };

// Runs a reader; only JsonReadError may leave it.
template <class F> Outcome run(F&& read, QString* what = nullptr)
{
    // JsonReadError is caught ahead of std::exception, so a read error is never counted as
    // OtherError even if the type derives from it. The message is stored only for a
    // std::exception; after an exception of another type, the caller's text stays as it was.
    try {
        read();
        return Outcome::Read;
    } catch (const JsonReadError&) {
        return Outcome::ReadError;
    } catch (const std::exception& e) {
        if (what)
            *what = QString::fromUtf8(e.what());
        return Outcome::OtherError;
    } catch (...) {
        return Outcome::OtherError;
    }
}

// The reply files used for the truncation test. A fixture added elsewhere in the table is not
// picked up here by itself.
QStringList fixtureNames()
{
    return {"comment_templates.json",    "embedding_cassettes.json",   "embedding_details.json",
            "gross_templates.json",      "grossing_details.json",      "ordering_facilities.json",
            "receiving_attachment.json", "receiving_form_config.json", "receiving_package.json",
            "scan_jar_label.json",       "specimen_tree.json",         "template_sites.json"};
}

// Reads the raw text of a fixture from the embedded resources, or gives an empty array if it can't
// be opened. Trimming matters to the truncation test: with a newline left at the end, a cut just
// after the closing brace would still be a complete document and would decode.
QByteArray fixtureBytes(const QString& name)
{
    QFile file(":/fake/records/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

} // namespace

class TestRecords1Robustness : public QObject {
    Q_OBJECT
private slots:
    void everyFixtureKeyHasARule_data()
    {
        QTest::addColumn<QString>("reader");
        for (const ReaderCase& s : readerCases())
            QTest::newRow(qPrintable(s.name)) << s.name;
    }

    // Guards the table itself. A key that appears in a fixture without a rule would never be tried
    // by eachKeyFollowsItsRule, so it fails here by name. The reverse is allowed: rules may name
    // keys that the fixture lacks, such as the ignored spellings.
    void everyFixtureKeyHasARule()
    {
        QFETCH(QString, reader);
        const ReaderCase& s = readerCase(reader);
        QVERIFY(!s.base.isEmpty());
        for (const QString& key : s.base.keys()) {
            const bool known =
                std::any_of(s.rules.begin(), s.rules.end(), [&](const auto& r) { return r.first == key; });
            QVERIFY2(known, qPrintable(reader + ": no rule for " + key));
        }
        // The unchanged base must read. The other tests compare against it or alter one key of it,
        // so their results mean nothing if this fails.
        QCOMPARE(run([&] { s.observe(s.base); }), Outcome::Read);
    }

    void eachKeyFollowsItsRule_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("key");
        // One row per reader and key, named like "Specimen/siteId", so a single key can be run on
        // its own. The values are tried inside the test body, where the first mismatch ends the
        // row.
        for (const ReaderCase& s : readerCases())
            for (const auto& [key, rule] : s.rules)
                QTest::newRow(qPrintable(s.name + "/" + key)) << s.name << key;
    }

    void eachKeyFollowsItsRule()
    {
        QFETCH(QString, reader);
        QFETCH(QString, key);
        const ReaderCase& s = readerCase(reader);
        // The search can't miss, because each row was made from the same rule list, so the result
        // is used without an end check.
        const Rule rule = std::find_if(s.rules.begin(), s.rules.end(), [&](const auto& r) {
                              return r.first == key;
                          })->second;
        // The record read from the unchanged object serves as the baseline. Each mutation may
        // change only the field under test, and all others must stay equal to this.
        const QJsonObject before = s.observe(s.base);

        for (const auto& [name, value] : mutations()) {
            QJsonObject mutated = s.base;
            // The key is removed first and put back only if there is a value, so the "absent" case
            // leaves the object without the key while "null" leaves it present.
            mutated.remove(key);
            if (!value.isUndefined())
                mutated.insert(key, value);

            QJsonObject seen;
            QString what;
            const Outcome outcome = run([&] { seen = s.observe(mutated); }, &what);
            const QString where = QString("%1 under \"%2\": ").arg(name, key);
            QVERIFY2(outcome != Outcome::OtherError, qPrintable(where + "escaped: " + what));

            // An ignored key must neither fail the read nor change any reported field, whatever it
            // holds. This is checked before expectedRead, which has no real answer for such keys.
            if (rule.kind == Kind::Ignored) {
                QVERIFY2(outcome == Outcome::Read, qPrintable(where + "an unread key failed the read"));
                QVERIFY2(seen == before, qPrintable(where + "an unread key changed the record"));
                continue;
            }
            // As an example, "jarCount" in CaseInfoModel has a default of 0: null expects 0, 7
            // expects 7, and 1.5 gives no value, so the read must throw.
            const std::optional<QJsonValue> expected = expectedRead(rule, value);
            if (!expected) {
                QVERIFY2(outcome == Outcome::ReadError, qPrintable(where + "read, but the rule fails it"));
                continue;
            }
            QVERIFY2(outcome == Outcome::Read, qPrintable(where + "failed, but the rule reads it"));
            // Compares the whole record, not just one field, so a reader that lets one key affect
            // another is caught. If observe leaves out a key that has a rule, the expected record
            // gains it and the comparison fails.
            QJsonObject want = before;
            want.insert(key, *expected);
            if (seen != want) {
                const QString got = textOf(seen.value(key));
                // Both texts are cut to 80 characters, because the deeply nested array alone would
                // print about two thousand brackets.
                QFAIL(
                    qPrintable(where + "read " + got.left(80) + ", expected " + textOf(*expected).left(80)));
            }
        }
    }

    // Covers what the list rules can't express: a list of objects in which one item is bad. The
    // rows vary how deep the fault sits and what it is, and each one expects the outer read to
    // fail instead of dropping the item.
    void badNestedRecordFailsTheWholeRead_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("list");
        // The fault lies two lists down: the receipt has no "isDeleted" flag, which its record
        // requires. The surrounding entry is otherwise empty, and all of its keys have fallbacks,
        // so the receipt alone causes the failure.
        QTest::newRow("package entry with a bad receipt")
            << "PackageDetailsModel"
            << "packageLocationDetails"
            << QJsonValue(QJsonArray{QJsonObject{{"scannedRecipients", QJsonArray{QJsonObject{}}}}});
        QTest::newRow("receipt without its flag")
            << "PackageLocationDetails"
            << "scannedRecipients" << QJsonValue(QJsonArray{QJsonObject{{"scannedId", "R"}}});
        QTest::newRow("sample count with a numeric name")
            << "PackageLocationDetails"
            << "propertyTypes" << QJsonValue(QJsonArray{QJsonObject{{"name", 3}}});
        QTest::newRow("attachment with a numeric id")
            << "PackageLocationDetails"
            << "attachements" << QJsonValue(QJsonArray{QJsonObject{{"fileId", 9001}}});
        // The id is the digit text "7". It must not be converted, even though this id would fall
        // back to 0 if it were missing.
        QTest::newRow("detail with a text id")
            << "CaseMaterialInfoModel"
            << "MaterialDetails" << QJsonValue(QJsonArray{QJsonObject{{"materialId", "7"}}});
        QTest::newRow("empty cassette") << "Specimen"
                                        << "cassetteInformation" << QJsonValue(QJsonArray{QJsonObject{}});
        QTest::newRow("empty slide") << "CassetteInformation"
                                     << "slidesInformation" << QJsonValue(QJsonArray{QJsonObject{}});
        // The first item is a valid slide, so a reader that checks only the first element would
        // pass this list. It fails only if each element is checked for being an object.
        QTest::newRow("good item then a non-object")
            << "CassetteInformation"
            << "slidesInformation"
            << QJsonValue(QJsonArray{readerCase("SlideInformation").base, QJsonValue("slide")});
    }

    void badNestedRecordFailsTheWholeRead()
    {
        QFETCH(QString, reader);
        QFETCH(QString, key);
        QFETCH(QJsonValue, list);
        const ReaderCase& s = readerCase(reader);
        QJsonObject mutated = s.base;
        mutated.insert(key, list);
        // Exactly a read error is required here: neither a successful read with fewer items nor an
        // exception of another type is accepted.
        QCOMPARE(run([&] { s.observe(mutated); }), Outcome::ReadError);
    }

    void truncatedRepliesFailToDecode_data()
    {
        QTest::addColumn<QString>("fixture");
        for (const QString& name : fixtureNames())
            QTest::newRow(qPrintable(name)) << name;
    }

    void truncatedRepliesFailToDecode()
    {
        QFETCH(QString, fixture);
        const QByteArray bytes = fixtureBytes(fixture);
        // An unreadable resource comes back as an empty array. This stops the row with a plain
        // failure before the loop below could run zero times and check nothing.
        QVERIFY(bytes.size() > 100);
        QCOMPARE(run([&] { json::parseObject(bytes); }), Outcome::Read);
        // Tries every third length, starting from empty input, and always less than the full size.
        // The closing brace is therefore missing from each piece, so none is a complete document.
        // The full text was decoded just before, which shows that a failure comes from the cut.
        for (qsizetype cut = 0; cut < bytes.size(); cut += 3) {
            const QByteArray part = bytes.left(cut);
            QVERIFY2(run([&] { json::parseObject(part); }) == Outcome::ReadError,
                     qPrintable(QString::number(cut)));
            QVERIFY2(run([&] { json::parseValue(part); }) == Outcome::ReadError,
                     qPrintable(QString::number(cut)));
        }
    }

    // Feeds the decoder far more nesting than a reply would have, in lists and in maps. The
    // documents are also never closed, so a read error is the only right result; what is tested is
    // that decoding ends in that error and not in a stack overflow.
    void deeplyNestedTextFailsToDecode()
    {
        const QByteArray arrays(200000, '[');
        QCOMPARE(run([&] { json::parseValue(arrays); }), Outcome::ReadError);
        QCOMPARE(run([&] { json::parseObject(arrays); }), Outcome::ReadError);
        QByteArray objects;
        // Each round opens one more map inside the previous one, adding five bytes, so the text
        // grows to 250000 bytes.
        for (int i = 0; i < 50000; ++i)
            objects += "{\"a\":";
        QCOMPARE(run([&] { json::parseObject(objects); }), Outcome::ReadError);
        // Repeats the check through a model's own list decoder, which must let the read error
        // through unchanged in kind.
        QCOMPARE(run([&] { OrganizationCommentsModel::decodeList(arrays); }), Outcome::ReadError);
    }

    void wholeRepliesOfTheWrongShape_data()
    {
        QTest::addColumn<QString>("reader");
        for (const ReaderCase& s : readerCases())
            QTest::newRow(qPrintable(s.name)) << s.name;
    }

    void wholeRepliesOfTheWrongShape()
    {
        // An empty object and an object holding only unknown keys: a read or a read error, never more.
        QFETCH(QString, reader);
        const ReaderCase& s = readerCase(reader);
        // Both results are allowed because readers differ: one whose keys all have fallbacks, such
        // as ReceivedFromModel, can read an empty object, while one with strict keys, such as
        // SlideInformation, must throw JsonReadError.
        QVERIFY(run([&] { s.observe(QJsonObject()); }) != Outcome::OtherError);
        QVERIFY(run([&] { s.observe(QJsonObject{{"unexpected", deepArray(1000)}}); }) != Outcome::OtherError);
    }
};

// Runs the tests with a core application object and no graphical interface, so no display is
// needed.
QTEST_GUILESS_MAIN(TestRecords1Robustness)
#include "tst_records1_robustness.moc"
