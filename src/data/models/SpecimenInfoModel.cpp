/*
 * Reads, writes and hashes a jar record through one table of fields instead of code per member.
 * Each table row ties a member to its key in the reply, its key in toMap, its key in toJson and a
 * reading rule. fromMap, toMap and qHash walk the table in order, while toJson walks a reordered
 * view of it. A member without a row would be neither read, written nor hashed, though the
 * defaulted operator== would still compare it.
 */
#include "data/models/SpecimenInfoModel.h"

#include "data/models/JsonRead.h"

#include <QDate>
#include <QRegularExpression>
#include <variant>
#include <vector>

namespace {

using M = SpecimenInfoModel;

// The rule matters where one member type has two ways of being read: bool members are strict or
// defaulted, and QString members are plain text or a date of birth. Integer members are always
// read strictly.
enum class Rule { StrictInteger, Text, StrictFlag, DefaultFlag, DateOfBirth };

// A gross attribute slot, 1 to 33 (array elements have no member pointer).
struct GrossSlot {
    // One-based, as grossAttr expects; it subtracts 1 and uses a bounds-checked at().
    int slot;
};

using Target = std::variant<qint64 M::*, QString M::*, bool M::*, GrossSlot>;

// The three keys are separate because a few fields change their name between forms. The unit, for
// example, is read as "grossAttrDimension" but saved as "dimensionUnit".
struct Field {
    QString readKey; // key in the reply
    QString mapKey;  // key of toMap
    QString jsonKey; // key of toJson
    Rule rule;
    Target target;
};

// Row for a field whose key is spelled alike in all three forms.
Field same(const char* key, Rule rule, Target target)
{
    const QString k = QString::fromLatin1(key);
    return {k, k, k, rule, target};
}

// Every field in declaration order, with its keys and its reading rule.
const std::vector<Field>& fields()
{
    // Built once on first use and never changed afterwards, which keeps the Field pointers held by
    // jsonOrder valid.
    static const std::vector<Field> table = [] {
        std::vector<Field> t{
            same("caseId", Rule::StrictInteger, &M::caseId),
            same("sequence", Rule::StrictInteger, &M::sequence),
            same("labelCount", Rule::StrictInteger, &M::labelCount),
            same("sequenceLabel", Rule::Text, &M::sequenceLabel),
            same("siteId", Rule::StrictInteger, &M::siteId),
            same("siteName", Rule::Text, &M::siteName),
            same("subSiteId", Rule::StrictInteger, &M::subSiteId),
            same("siteLocationId", Rule::StrictInteger, &M::siteLocationId),
            same("cassetteCount", Rule::StrictInteger, &M::cassetteCount),
            same("findings", Rule::Text, &M::findings),
            same("fixative", Rule::Text, &M::fixative),
        };
        // For n = 7 the row reads "grossattr7", writes "grossAttr7" in toMap and "grossattr7" in
        // toJson.
        for (int n = 1; n <= M::kGrossAttrCount; ++n) {
            const QString lower = QStringLiteral("grossattr%1").arg(n);
            t.push_back({lower, QStringLiteral("grossAttr%1").arg(n), lower, Rule::Text, GrossSlot{n}});
        }
        // Kept apart from the first list so that the generated slots land between "fixative" and
        // "grossDescription".
        const std::vector<Field> rest{
            same("grossDescription", Rule::Text, &M::grossDescription),
            same("grossDescriptionHTML", Rule::Text, &M::grossDescriptionHTML),
            same("grossTemplateUsed", Rule::StrictInteger, &M::grossTemplateUsed),
            same("isNotUsed", Rule::StrictFlag, &M::isNotUsed),
            same("siteProcedureId", Rule::Text, &M::siteProcedureId),
            same("siteProcedure", Rule::Text, &M::siteProcedure),
            same("ruleOuts", Rule::Text, &M::ruleOuts),
            same("pieces", Rule::Text, &M::pieces),
            same("siteMargins", Rule::StrictFlag, &M::siteMargins),
            same("siteNotes", Rule::Text, &M::siteNotes),
            same("adequacy", Rule::Text, &M::adequacy),
            same("hasNotSurvived", Rule::StrictFlag, &M::hasNotSurvived),
            {"grossAttrDimension", "grossAttrDimension", "dimensionUnit", Rule::Text, &M::grossAttrDimension},
            same("genSubSiteName", Rule::Text, &M::genSubSiteName),
            same("volumn", Rule::Text, &M::volumn),
            same("clarity", Rule::Text, &M::clarity),
            same("cores", Rule::Text, &M::cores),
            same("extractionProcedure", Rule::Text, &M::extractionProcedure),
            same("bodySiteDispName", Rule::Text, &M::bodySiteDispName),
            same("grossDateTime", Rule::Text, &M::grossDateTime),
            same("grossUser", Rule::Text, &M::grossUser),
            same("patientName", Rule::Text, &M::patientName),
            same("patientDOB", Rule::DateOfBirth, &M::patientDOB),
            same("siteAndCassetteIDRange", Rule::Text, &M::siteAndCassetteIDRange),
            same("bodySite", Rule::Text, &M::bodySite),
            same("siteSubSite", Rule::Text, &M::siteSubSite),
            same("subSite", Rule::Text, &M::subSite),
            same("subSiteDispName", Rule::Text, &M::subSiteDispName),
            same("grossTempSiteId", Rule::StrictInteger, &M::grossTempSiteId),
            same("delimiter", Rule::Text, &M::delimiter),
            same("containerAnatomicSite", Rule::Text, &M::containerAnatomicSite),
            same("procedureList", Rule::Text, &M::procedureList),
            same("jarStatus", Rule::Text, &M::jarStatus),
            same("IsGrossingCompletedFromQuorvex", Rule::DefaultFlag, &M::isGrossingCompletedFromQuorvex),
            same("userDisplayName", Rule::Text, &M::userDisplayName),
            same("grossedUserDisplayName", Rule::Text, &M::grossedUserDisplayName),
            same("jarGrossedDate", Rule::Text, &M::jarGrossedDate),
        };
        t.insert(t.end(), rest.begin(), rest.end());
        return t;
    }();
    return table;
}

// The save body sends "volumn" right after "cores"; otherwise it keeps the declaration order.
const std::vector<const Field*>& jsonOrder()
{
    static const std::vector<const Field*> order = [] {
        std::vector<const Field*> out;
        // Relies on "volumn" standing before "cores" in the table: the pointer is remembered at
        // the first and pushed after the second. Were the two rows swapped, a null pointer would
        // enter the list and toJson would dereference it.
        const Field* volumn = nullptr;
        for (const Field& f : fields()) {
            if (f.readKey == QLatin1String("volumn")) {
                volumn = &f;
                continue;
            }
            out.push_back(&f);
            if (f.readKey == QLatin1String("cores"))
                out.push_back(volumn);
        }
        return out;
    }();
    return order;
}

// Date of birth: "MM/dd/yyyy hh:mm a" from the server, kept as "MM/dd/yyyy". A date sent
// without its time is taken as that date rather than failing the whole jar.
QString readDateOfBirth(const QJsonObject& map, const QString& key)
{
    const QString text = json::string(map, key);
    // An empty text is accepted as no date of birth and never reaches the pattern.
    if (text.isEmpty())
        return {};
    // Month and day need two digits, so "3/7/1980" is refused, while the hour may have one. The
    // time group is optional as a whole, but a time without AM or PM does not match.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})(?: (\\d{1,2}):(\\d{2}) (AM|PM))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    bool valid = match.hasMatch();
    QDate date;
    if (valid) {
        // QDate takes year, month, day, hence the captures in the order 3, 1, 2. It also catches
        // what the pattern lets through: "02/30/1980" matches but is no valid date.
        date = QDate(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
        valid = date.isValid();
        // The time is checked for range and then dropped: "03/07/1980 02:15 PM" yields
        // "03/07/1980", whereas an hour of 13 or a minute of 60 makes the whole text invalid.
        if (valid && match.hasCaptured(4)) {
            const int hour = match.captured(4).toInt();
            const int minute = match.captured(5).toInt();
            valid = hour >= 1 && hour <= 12 && minute <= 59;
        }
    }
    // The error names the key and not the value, so the patient's date of birth stays out of the
    // message.
    if (!valid)
        throw JsonReadError(QStringLiteral("\"%1\" is not a date").arg(key));
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

// The type of the target picks the branch at compile time, so each member is assigned from a
// reader of its own type. A rule that doesn't fit the member's type is not reported; the branch
// just ignores it.
void readField(M& m, const Field& f, const QJsonObject& map)
{
    std::visit(
        [&](auto target) {
            using T = decltype(target);
            if constexpr (std::is_same_v<T, GrossSlot>) {
                m.grossAttr(target.slot) = json::string(map, f.readKey);
            } else if constexpr (std::is_same_v<T, qint64 M::*>) {
                m.*target = json::requireInteger(map, f.readKey);
            } else if constexpr (std::is_same_v<T, bool M::*>) {
                // A strict flag goes through requireBoolean; a default flag passes false as its
                // fallback.
                m.*target = f.rule == Rule::StrictFlag ? json::requireBoolean(map, f.readKey)
                                                       : json::boolean(map, f.readKey, false);
            } else {
                m.*target = f.rule == Rule::DateOfBirth ? readDateOfBirth(map, f.readKey)
                                                        : json::string(map, f.readKey);
            }
        },
        f.target);
}

// The explicit return type is needed because the visitor's branches yield integers, texts and
// flags, which all have to convert to one OrderedJson.
OrderedJson fieldValue(const M& m, const Field& f)
{
    return std::visit(
        [&](auto target) -> OrderedJson {
            if constexpr (std::is_same_v<decltype(target), GrossSlot>)
                return m.grossAttr(target.slot);
            else
                return m.*target;
        },
        f.target);
}

} // namespace

// Errors thrown by a reader are not caught here, so a bad field yields no half-filled model.
SpecimenInfoModel SpecimenInfoModel::fromMap(const QJsonObject& map)
{
    SpecimenInfoModel m;
    for (const Field& f : fields())
        readField(m, f, map);
    return m;
}

OrderedJson SpecimenInfoModel::toMap() const
{
    OrderedJson out;
    for (const Field& f : fields())
        out.insert(f.mapKey, fieldValue(*this, f));
    return out;
}

// Differs from toMap in two ways: the keys come from jsonKey and the order from jsonOrder.
OrderedJson SpecimenInfoModel::toJson() const
{
    OrderedJson out;
    for (const Field* f : jsonOrder())
        out.insert(f->jsonKey, fieldValue(*this, *f));
    return out;
}

// Feeds each field's hash in as the seed of the next, so position counts as well as value. Since
// it uses only members that operator== also compares, equal models hash alike.
size_t qHash(const SpecimenInfoModel& model, size_t seed)
{
    for (const Field& f : fields()) {
        seed = std::visit(
            [&](auto target) -> size_t {
                if constexpr (std::is_same_v<decltype(target), GrossSlot>)
                    return qHashMulti(seed, model.grossAttr(target.slot));
                else
                    return qHashMulti(seed, model.*target);
            },
            f.target);
    }
    return seed;
}
