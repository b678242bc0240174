/*
 * Converts a bulk-scan record from the back end's JSON and to the application's own JSON, and
 * makes copies with a chosen creation time. fromJson() is strict: a required key that is missing
 * or of the wrong type throws, so no half-filled record gets out. toJson() also writes the fields
 * that only the application sets. The two forms differ, so the output of toJson() cannot be given
 * back to fromJson().
 */
#include "data/services/local_box/bulk_scan/BulkScanItem.h"

#include "data/models/JsonRead.h"

namespace {

// A missing or null time is allowed and gives an empty optional, but a value that is present and
// unreadable throws, so bad data is not taken for a record without a time.
std::optional<QDateTime> readCreatedAt(const QJsonObject& json)
{
    const QJsonValue value = json.value(QStringLiteral("createdAt"));
    if (json::isNullish(value))
        return std::nullopt;
    if (!value.isString())
        throw JsonReadError(QStringLiteral("\"createdAt\" is not a date-time text"));
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw JsonReadError(QStringLiteral("\"createdAt\" is not an ISO-8601 date-time"));
    // A time with an offset is turned into the same moment in UTC: 10:00:00+02:00 becomes 08:00:00
    // UTC, and toJson() then writes it with a Z. A text without any offset is left as local time.
    if (parsed.timeSpec() == Qt::OffsetFromUTC)
        parsed = parsed.toUTC();
    return parsed;
}

} // namespace

BulkScanItem BulkScanItem::fromJson(const QJsonObject& json)
{
    const auto text = [&json](const char* key) { return json::requireString(json, QLatin1String(key)); };
    const auto integer = [&json](const char* key) { return json::requireInteger(json, QLatin1String(key)); };
    const auto flag = [&json](const char* key) { return json::requireBoolean(json, QLatin1String(key)); };
    // isolateReason, isBarCodeMisMatch and isDuplicateSlide are not read from the back end and
    // keep their defaults from the struct.
    BulkScanItem b;
    b.caseId = integer("caseId");
    b.accessionNumber = text("accessionNumber");
    b.pathologist = text("pathologist");
    b.facilityName = text("facilityName");
    b.cPTCodes = text("cPTCodes");
    b.jarMaterialId = integer("jarMaterialId");
    b.jarSequence = text("jarSequence");
    b.jarSequenceLabel = text("jarSequenceLabel");
    b.cassetteMaterialId = integer("cassetteMaterialId");
    b.cassetteSequence = text("cassetteSequence");
    b.slideMaterialId = integer("slideMaterialId");
    b.slideSequence = text("slideSequence");
    b.slideSequenceLabel = text("slideSequenceLabel");
    b.blocksPerJar = text("blocksPerJar");
    b.caseProcedureId = integer("caseProcedureId");
    b.procedureName = text("procedureName");
    b.isPreviousStateValidated = flag("isPreviousStateValidated");
    b.isDigitalSlide = flag("isDigitalSlide");
    b.isIsolated = flag("isIsolated");
    b.isSlideVerified = flag("isSlideVerified");
    b.isPriority = text("priority");
    b.pathologistFontColor = text("pathologistFontColor");
    b.pathologistBackgroundColor = text("pathologistBackgroundColor");
    b.displayLabel = json::string(json, QStringLiteral("displayLabel"));
    b.jars = integer("jars");
    b.slidesCount = integer("slidesCount");
    b.verifiedSlides = integer("verifiedSlides");
    b.createdAt = readCreatedAt(json);
    b.pathUserId = integer("pathUserId");
    b.pathAccountId = integer("pathAccountId");
    // Optional, with true passed as the fallback, which matches the member's own default.
    b.isDigitalPathEnabled = json::boolean(json, QStringLiteral("isDigitalPathEnabled"), true);
    b.overrideReason = json::string(json, QStringLiteral("overrideReason"));
    return b;
}

// The 35 keys come in the same order as the field table of BulkScanItemAdapter, which makes the
// two easy to compare when a field is added.
OrderedJson BulkScanItem::toJson() const
{
    OrderedJson out;
    const auto put = [&out](const char* key, const OrderedJson& value) {
        out.insert(QLatin1String(key), value);
    };
    put("caseId", caseId);
    put("accessionNumber", accessionNumber);
    put("pathologist", pathologist);
    put("facilityName", facilityName);
    put("cPTCodes", cPTCodes);
    put("jarMaterialId", jarMaterialId);
    put("jarSequence", jarSequence);
    put("jarSequenceLabel", jarSequenceLabel);
    put("cassetteMaterialId", cassetteMaterialId);
    put("cassetteSequence", cassetteSequence);
    put("slideMaterialId", slideMaterialId);
    put("slideSequence", slideSequence);
    put("slideSequenceLabel", slideSequenceLabel);
    put("blocksPerJar", blocksPerJar);
    put("caseProcedureId", caseProcedureId);
    put("procedureName", procedureName);
    put("isPreviousStateValidated", isPreviousStateValidated);
    put("isDigitalSlide", isDigitalSlide);
    put("isIsolated", isIsolated);
    put("isSlideVerified", isSlideVerified);
    put("isPriority", isPriority);
    put("pathologistFontColor", pathologistFontColor);
    put("pathologistBackgroundColor", pathologistBackgroundColor);
    put("displayLabel", displayLabel);
    put("jars", jars);
    put("slidesCount", slidesCount);
    put("verifiedSlides", verifiedSlides);
    put("isolateReason", isolateReason);
    // The key is written as null when there is no time, so each record has the same set of keys.
    put("createdAt", createdAt ? OrderedJson(createdAt->toString(Qt::ISODateWithMs)) : OrderedJson(nullptr));
    put("pathUserId", pathUserId);
    put("pathAccountId", pathAccountId);
    put("isBarCodeMisMatch", isBarCodeMisMatch);
    put("isDuplicateSlide", isDuplicateSlide);
    put("isDigitalPathEnabled", isDigitalPathEnabled);
    put("overrideReason", overrideReason);
    return out;
}

// The time is filled in only on the copy; the record itself stays without one. Two calls on such a
// record can therefore give copies that are not equal.
BulkScanItem BulkScanItem::copy() const
{
    BulkScanItem out = *this;
    if (!out.createdAt)
        out.createdAt = QDateTime::currentDateTime();
    return out;
}

// Sets the time exactly as given: an empty optional removes an existing time, which copy() would
// keep.
BulkScanItem BulkScanItem::copyWith(const std::optional<QDateTime>& created) const
{
    BulkScanItem out = *this;
    out.createdAt = created;
    return out;
}

// The first of each pair must be a key that toJson() writes, such as "accessionNumber" for the
// column titled "Scan ID"; the titles can change freely.
QList<std::pair<QString, QString>> BulkScanItem::tableHeaders()
{
    return {{QStringLiteral("isDigitalSlide"), QStringLiteral("Digital")},
            {QStringLiteral("accessionNumber"), QStringLiteral("Scan ID")},
            {QStringLiteral("pathologist"), QStringLiteral("Pathologist")},
            {QStringLiteral("facilityName"), QStringLiteral("Facility")},
            {QStringLiteral("procedureName"), QStringLiteral("Stain")},
            {QStringLiteral("jars"), QStringLiteral("Jars")},
            {QStringLiteral("blocksPerJar"), QStringLiteral("Blocks")},
            {QStringLiteral("verifiedSlides"), QStringLiteral("Slides")}};
}
