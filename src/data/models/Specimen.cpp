/*
 * Builds a three-level tree from a server reply, with specimens holding cassettes and cassettes
 * holding slides, and makes changed copies of its nodes. Parsing runs top-down: each fromJson
 * hands its child list to requireObjectList along with the child type's own fromJson.
 * withCountedSlides works on the raw JSON object, so it has to run before Specimen::fromJson for
 * its count to reach the model. The copyWith methods change no existing node, so an edit to a
 * slide has to be carried up through a new cassette and a new specimen.
 */
#include "data/models/Specimen.h"

#include "data/models/JsonRead.h"

#include <QJsonArray>

// Keys are read with a require, an optional or a plain reader, which decides how strictly each one
// is treated. Changing a reader therefore changes which replies are accepted, not just how a value
// is stored.
SlideInformation SlideInformation::fromJson(const QJsonObject& map)
{
    SlideInformation m;
    m.caseId = json::requireInteger(map, "caseId");
    m.slideMaterialId = json::requireInteger(map, "slideMaterialId");
    m.slideLabelId = json::requireString(map, "slideLabelId");
    m.sequence = json::requireInteger(map, "sequence");
    m.parentMaterialId = json::requireInteger(map, "parentMaterialId");
    m.caseProcedureId = json::requireInteger(map, "caseProcedureId");
    m.procedureDisplayName = json::requireString(map, "procedureDisplayName");
    m.printedBy = json::requireInteger(map, "printedBy");
    m.printedDate = json::requireString(map, "printedDate");
    // The opt readers fill std::optional members, so an absent value can stay distinct from an
    // empty text.
    m.levelInfo = json::optString(map, "levelInfo");
    m.slideLocation = json::optString(map, "slideLocation");
    m.slideComments = json::optString(map, "slideComments");
    m.commentId = json::optString(map, "commentId");
    m.isSlideVerified = json::boolean(map, "isSlideVerified");
    m.materialData = json::optString(map, "materialData");
    m.testName = json::requireString(map, "testName");
    m.labelSequence = json::requireInteger(map, "labelSequence");
    m.procedureName = json::requireString(map, "procedureName");
    m.cptCode = json::requireString(map, "cptCode");
    m.isPreviousStateValidated = json::boolean(map, "isPreviousStateValidated");
    m.isOverRidden = json::boolean(map, "isOverRidden");
    // The server spells these two keys with a trailing blank.
    m.isNewlyVerified = json::boolean(map, "isNewlyVerified ");
    m.isDigitalSlide = json::boolean(map, "isDigitalSlide");
    m.isIsolated = json::boolean(map, "isIsolated");
    m.isIsolatedReason = json::string(map, "isIsolatedReason");
    m.isIgnored = json::boolean(map, "isIgnored");
    m.isDigitalChanged = json::boolean(map, "isDigitalChanged ");
    return m;
}

// Starts from a full copy and overwrites just the engaged members of changes. An engaged false or
// empty text is still applied, so a flag can be cleared; a disengaged member keeps the old value.
SlideInformation SlideInformation::copyWith(const Changes& changes) const
{
    SlideInformation out = *this;
    // operator== compares nothing but identity, so the copy gets a newly constructed one instead
    // of sharing the source's.
    out.identity = {};
    if (changes.isDigitalChanged)
        out.isDigitalChanged = *changes.isDigitalChanged;
    if (changes.isDigitalSlide)
        out.isDigitalSlide = *changes.isDigitalSlide;
    if (changes.isIgnored)
        out.isIgnored = *changes.isIgnored;
    if (changes.isIsolated)
        out.isIsolated = *changes.isIsolated;
    if (changes.isIsolatedReason)
        out.isIsolatedReason = *changes.isIsolatedReason;
    if (changes.isNewlyVerified)
        out.isNewlyVerified = *changes.isNewlyVerified;
    if (changes.isSlideVerified)
        out.isSlideVerified = *changes.isSlideVerified;
    return out;
}

CassetteInformation CassetteInformation::fromJson(const QJsonObject& map)
{
    CassetteInformation m;
    m.cassetteMaterialId = json::requireInteger(map, "cassetteMaterialId");
    m.parentMaterialId = json::requireInteger(map, "parentMaterialId");
    m.sequence = json::requireInteger(map, "sequence");
    m.slidesInformation =
        json::requireObjectList<SlideInformation>(map, "slidesInformation", &SlideInformation::fromJson);
    return m;
}

// The new slide list replaces the old one whole; nothing is merged, so the caller passes the
// slides to keep as well.
CassetteInformation CassetteInformation::copyWith(const Changes& changes) const
{
    CassetteInformation out = *this;
    out.identity = {};
    if (changes.slidesInformation)
        out.slidesInformation = *changes.slidesInformation;
    if (changes.sequence)
        out.sequence = *changes.sequence;
    return out;
}

Specimen Specimen::fromJson(const QJsonObject& map)
{
    Specimen m;
    m.caseId = json::requireInteger(map, "caseId");
    m.sequence = json::requireInteger(map, "sequence");
    m.labelCount = json::requireInteger(map, "labelCount");
    m.sequenceLabel = json::requireString(map, "sequenceLabel");
    m.siteId = json::requireInteger(map, "siteId");
    m.siteDisplayName = json::requireString(map, "siteDisplayName");
    m.specimenMaterialId = json::requireInteger(map, "specimenMaterialId");
    m.cassetteCount = json::requireInteger(map, "cassetteCount");
    m.slideCount = json::requireInteger(map, "slideCount");
    m.cassetteInformation = json::requireObjectList<CassetteInformation>(map, "cassetteInformation",
                                                                         &CassetteInformation::fromJson);
    return m;
}

// Takes the object by value, so the caller's JSON stays as it was. With two cassettes of 3 and 2
// slides, count becomes 5 and replaces whatever "slideCount" held.
QJsonObject Specimen::withCountedSlides(QJsonObject map)
{
    // Counts what is countable; a malformed tree still fails in fromJson.
    qint64 count = 0;
    // Qt's toArray and toObject give empty results for a missing key or a wrong type, so such a
    // cassette adds 0 here.
    for (const QJsonValue& cassette : map.value(QStringLiteral("cassetteInformation")).toArray())
        count += cassette.toObject().value(QStringLiteral("slidesInformation")).toArray().size();
    map.insert(QStringLiteral("slideCount"), count);
    return map;
}

// Replaces the cassette list alone; cassetteCount and slideCount are carried over from the source
// and are not recounted from the new list.
Specimen Specimen::copyWith(const Changes& changes) const
{
    Specimen out = *this;
    out.identity = {};
    if (changes.cassetteInformation)
        out.cassetteInformation = *changes.cassetteInformation;
    return out;
}
