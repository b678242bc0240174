/*
 * Converts the records of slide validation between JSON and plain structs. A request slide is only
 * written, while a verdict is read together with its rule results and can be written out again.
 * The verdict's reader and writer delegate the nested "rulesResults" list to ValidationRuleResult,
 * so the layout of a rule is known in one place. Keys are repeated by hand in each reader and
 * writer, so a renamed key has to change on both sides.
 */
#include "data/models/CaseAssemblyValidationModels.h"

#include "data/models/JsonRead.h"

using namespace Qt::StringLiterals;

ValidationRuleResult ValidationRuleResult::fromJson(const QJsonObject& map)
{
    ValidationRuleResult r;
    r.actionType = json::string(map, u"actionType"_s);
    r.actionName = json::string(map, u"actionName"_s);
    r.actionValue = json::string(map, u"actionValue"_s);
    return r;
}

OrderedJson ValidationRuleResult::toJson() const
{
    OrderedJson out;
    out.insert(u"actionType"_s, actionType);
    out.insert(u"actionName"_s, actionName);
    out.insert(u"actionValue"_s, actionValue);
    return out;
}

ValidationResultModal ValidationResultModal::fromJson(const QJsonObject& map)
{
    ValidationResultModal v;
    v.caseId = json::integer(map, u"caseId"_s);
    v.slideMaterialId = json::integer(map, u"slideMaterialId"_s);
    v.specimenMaterialId = json::integer(map, u"specimenMaterialId"_s);
    v.specimenSequence = json::integer(map, u"specimenSequence"_s);
    v.slideLabelId = json::string(map, u"slideLabelId"_s);
    v.caseProcedureId = json::integer(map, u"caseProcedureId"_s);
    v.slideStainName = json::string(map, u"slideStainName"_s);
    v.isIsolated = json::boolean(map, u"isIsolated"_s);
    v.isDigital = json::boolean(map, u"isDigital"_s);
    // The rule reader is passed in as the element converter, so a new rule field needs no change
    // here.
    v.rulesResults =
        json::objectList<ValidationRuleResult>(map, u"rulesResults"_s, ValidationRuleResult::fromJson);
    // Not taken from the map, even if it holds such a key. toJson leaves the flag out as well, so
    // a verdict sent through JSON and back returns with false.
    v.isDuplicateSlide = false;
    return v;
}

OrderedJson ValidationResultModal::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"slideMaterialId"_s, slideMaterialId);
    out.insert(u"specimenMaterialId"_s, specimenMaterialId);
    out.insert(u"specimenSequence"_s, specimenSequence);
    out.insert(u"slideLabelId"_s, slideLabelId);
    out.insert(u"caseProcedureId"_s, caseProcedureId);
    out.insert(u"slideStainName"_s, slideStainName);
    out.insert(u"isIsolated"_s, isIsolated);
    out.insert(u"isDigital"_s, isDigital);
    out.insert(u"rulesResults"_s, OrderedJson::arrayOf(rulesResults));
    return out;
}

ValidationResultModal ValidationResultModal::copyWith(const Changes& changes) const
{
    ValidationResultModal v = *this;
    // An unset optional keeps the current list, while a set but empty list clears it. All other
    // members, isDuplicateSlide included, come from the copy above.
    v.rulesResults = changes.rulesResults.value_or(rulesResults);
    return v;
}

// Unlike a verdict, a request slide names its cassette and carries neither caseId nor rule
// results.
OrderedJson ValidationSlideInfoModal::toJson() const
{
    OrderedJson out;
    out.insert(u"slideMaterialId"_s, slideMaterialId);
    out.insert(u"cassetteMaterialId"_s, cassetteMaterialId);
    out.insert(u"specimenMaterialId"_s, specimenMaterialId);
    out.insert(u"specimenSequence"_s, specimenSequence);
    out.insert(u"slideLabelId"_s, slideLabelId);
    out.insert(u"caseProcedureId"_s, caseProcedureId);
    out.insert(u"slideStainName"_s, slideStainName);
    out.insert(u"isIsolated"_s, isIsolated);
    out.insert(u"isDigital"_s, isDigital);
    return out;
}
