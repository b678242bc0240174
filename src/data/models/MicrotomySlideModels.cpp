/*
 * Reads slides and stains from JSON, writes them back as ordered JSON, and makes changed copies of
 * them. A slide is read with the plain json readers, a stain with the require readers. Some fields
 * belong to the client: they are reset or derived on reading, then altered through copyWith, which
 * returns a new value and leaves the source alone. Stains go on from here into
 * TestsInfo::fromStain, which builds the entries of a stain order.
 */
#include "data/models/MicrotomySlideModels.h"

#include "data/models/JsonRead.h"

using namespace Qt::StringLiterals;

// Two fields do not come from keys of their own. isSlideSelected is reset, and isSlidePrinted is
// worked out from printedBy, which must therefore be read first: an id of 42 gives true, 0 gives
// false. An isSlidePrinted key in the map is ignored.
SlideModel SlideModel::fromJson(const QJsonObject& map)
{
    SlideModel s;
    s.caseId = json::integer(map, u"caseId"_s);
    s.slideMaterialId = json::integer(map, u"slideMaterialId"_s);
    s.slideLabelId = json::string(map, u"slideLabelId"_s);
    s.sequence = json::integer(map, u"sequence"_s);
    s.parentMaterialId = json::integer(map, u"parentMaterialId"_s);
    s.caseProcedureId = json::integer(map, u"caseProcedureId"_s);
    s.procedureDisplayName = json::string(map, u"procedureDisplayName"_s);
    s.printedBy = json::integer(map, u"printedBy"_s);
    s.printedDate = json::string(map, u"printedDate"_s);
    s.levelInfo = json::string(map, u"levelInfo"_s);
    s.slideLocation = json::string(map, u"slideLocation"_s);
    s.slideComments = json::string(map, u"slideComments"_s);
    s.commentId = json::string(map, u"commentId"_s);
    s.materialData = json::string(map, u"materialData"_s);
    s.isSlideVerified = json::boolean(map, u"isSlideVerified"_s);
    s.testName = json::string(map, u"testName"_s);
    s.isUnstained = json::boolean(map, u"isUnstained"_s);
    s.unstainedSequence = json::integer(map, u"unstainedSequence"_s);
    s.unstainedLabel = json::string(map, u"unstainedLabel"_s);
    // Selection does not survive a reload. toJson writes the flag, but reading the same map again
    // clears it.
    s.isSlideSelected = false;
    // Only a real printer's id marks a label as printed; a missing id must never tell the
    // server that a label went out.
    s.isSlidePrinted = s.printedBy != 0;
    s.labelSequence = json::integer(map, u"labelSequence"_s);
    s.procedureName = json::string(map, u"procedureName"_s);
    s.unstainedSlideVerified = json::boolean(map, u"unstainedSlideVerified"_s);
    return s;
}

// Writes isSlidePrinted as stored and does not work it out again from printedBy, so the two go out
// exactly as the last fromJson or copyWith left them.
OrderedJson SlideModel::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"slideMaterialId"_s, slideMaterialId);
    out.insert(u"slideLabelId"_s, slideLabelId);
    out.insert(u"sequence"_s, sequence);
    out.insert(u"parentMaterialId"_s, parentMaterialId);
    out.insert(u"caseProcedureId"_s, caseProcedureId);
    out.insert(u"procedureDisplayName"_s, procedureDisplayName);
    out.insert(u"printedBy"_s, printedBy);
    out.insert(u"printedDate"_s, printedDate);
    out.insert(u"levelInfo"_s, levelInfo);
    out.insert(u"slideLocation"_s, slideLocation);
    out.insert(u"slideComments"_s, slideComments);
    out.insert(u"commentId"_s, commentId);
    out.insert(u"materialData"_s, materialData);
    out.insert(u"isSlideVerified"_s, isSlideVerified);
    out.insert(u"testName"_s, testName);
    out.insert(u"isUnstained"_s, isUnstained);
    out.insert(u"unstainedSequence"_s, unstainedSequence);
    out.insert(u"unstaineLabel"_s, unstainedLabel);
    out.insert(u"isSlideSelected"_s, isSlideSelected);
    out.insert(u"isSlidePrinted"_s, isSlidePrinted);
    out.insert(u"labelSequence"_s, labelSequence);
    out.insert(u"procedureName"_s, procedureName);
    out.insert(u"unstainedSlideVerified"_s, unstainedSlideVerified);
    return out;
}

// Starts from a full copy and overrides only the fields that Changes can name. An unset optional
// keeps the current value, while a set one wins even when it is false or 0, so printedBy can be
// put back to 0. The fields are independent here: setting printedBy does not switch
// isSlidePrinted, so a caller that marks a slide as printed has to pass both.
SlideModel SlideModel::copyWith(const Changes& changes) const
{
    SlideModel s = *this;
    s.isSlidePrinted = changes.isSlidePrinted.value_or(isSlidePrinted);
    s.isSlideSelected = changes.isSlideSelected.value_or(isSlideSelected);
    s.isSlideVerified = changes.isSlideVerified.value_or(isSlideVerified);
    s.printedBy = changes.printedBy.value_or(printedBy);
    s.unstainedSlideVerified = changes.unstainedSlideVerified.value_or(unstainedSlideVerified);
    return s;
}

// isPopupOverride, isFishTest and slNo are not read, so they keep their defaults of false, false
// and 0 even if the map has those keys.
StainsModel StainsModel::fromJson(const QJsonObject& map)
{
    StainsModel s;
    s.caseId = json::requireInteger(map, u"caseId"_s);
    s.sequence = json::requireInteger(map, u"sequence"_s);
    s.procedureId = json::requireInteger(map, u"procedureId"_s);
    s.caseProcedureId = json::requireInteger(map, u"caseProcedureId"_s);
    s.procedureName = json::requireString(map, u"procedureName"_s);
    s.procedureDisplayName = json::requireString(map, u"procedureDisplayName"_s);
    s.cptCode = json::requireString(map, u"cptCode"_s);
    s.testId = json::requireInteger(map, u"testId"_s);
    s.testName = json::requireString(map, u"testName"_s);
    s.status = json::requireString(map, u"status"_s);
    s.isDefault = json::requireBoolean(map, u"isDefault"_s);
    s.cassetteNumber = json::requireString(map, u"cassetteNumber"_s);
    return s;
}

// Two stains that differ only in isPopupOverride or slNo give the same output, so this map cannot
// be used to tell them apart or to restore them.
OrderedJson StainsModel::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"sequence"_s, sequence);
    out.insert(u"procedureId"_s, procedureId);
    out.insert(u"caseProcedureId"_s, caseProcedureId);
    out.insert(u"procedureName"_s, procedureName);
    out.insert(u"procedureDisplayName"_s, procedureDisplayName);
    out.insert(u"cptCode"_s, cptCode);
    out.insert(u"testId"_s, testId);
    out.insert(u"testName"_s, testName);
    out.insert(u"status"_s, status);
    out.insert(u"isDefault"_s, isDefault);
    out.insert(u"cassetteNumber"_s, cassetteNumber);
    // The client-only fields travel in the stain order itself, never in this map.
    out.insert(u"isPopupOverride"_s, false);
    // Neither fromJson nor copyWith sets isFishTest, so the constant matches the field unless a
    // caller assigns it directly.
    out.insert(u"isFishTest"_s, false);
    // A stain given slNo 3 through copyWith still writes 0 here; the 3 goes out through
    // TestsInfo::fromStain.
    out.insert(u"slNo"_s, qint64(0));
    return out;
}

// Works like the slide version: an unset optional keeps the old value. A set but empty
// cassetteNumber clears the text, which TestsInfo::formatCassetteNumber then leaves empty. Give it
// the raw comma list, because the formatting is applied later.
StainsModel StainsModel::copyWith(const Changes& changes) const
{
    StainsModel s = *this;
    s.cassetteNumber = changes.cassetteNumber.value_or(cassetteNumber);
    s.isPopupOverride = changes.isPopupOverride.value_or(isPopupOverride);
    s.slNo = changes.slNo.value_or(slNo);
    return s;
}
