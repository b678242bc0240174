/*
 * Converts QA attribute definitions and saved case attributes between JSON and records, and joins
 * the two into checklist lines. QualityAttributeItem::from merges one definition with its saved
 * QAModel, or with defaults when there is none. Edits go through copyWith, which returns a new
 * line and leaves the old one for comparison with operator==. QAModel::fromQualityAttributeItem
 * then turns a line back into a record, taking the page type from the station rather than from the
 * line. The functions share no state, so the caller pairs definitions with saved records and keeps
 * the lists.
 */
#include "data/models/QAModels.h"

#include "data/models/JsonRead.h"

using namespace Qt::StringLiterals;

// Reads every key with a require reader, so a definition is expected to arrive complete and with
// the right types. The flags come in mixed forms: isHippa, isActive, isMIRP and isComment are
// integers, isSaved and usedforQC are booleans, and active and isEditable are texts. Keep each
// reader in step with the type of its field.
QAMasterDatamodel QAMasterDatamodel::fromJson(const QJsonObject& map)
{
    QAMasterDatamodel d;
    d.attrCode = json::requireString(map, u"AttrCode"_s);
    d.attrDesc = json::requireString(map, u"AttrDesc"_s);
    d.attrOrder = json::requireInteger(map, u"AttrOrder"_s);
    d.category = json::requireString(map, u"Category"_s);
    d.attributeId = json::requireInteger(map, u"AttributeId"_s);
    d.attributeName = json::requireString(map, u"AttributeName"_s);
    d.attrType = json::requireString(map, u"AttrType"_s);
    d.attributeHoverName = json::requireString(map, u"AttributeHoverName"_s);
    d.defaultValue = json::requireString(map, u"DefaultValue"_s);
    d.possibleValues = json::requireString(map, u"PossibleValues"_s);
    d.isHippa = json::requireInteger(map, u"IsHippa"_s);
    d.isActive = json::requireInteger(map, u"IsActive"_s);
    d.isSaved = json::requireBoolean(map, u"IsSaved"_s);
    d.isMIRP = json::requireInteger(map, u"IsMIRP"_s);
    d.diagnosis = json::requireString(map, u"Diagnosis"_s);
    d.processing = json::requireString(map, u"Processing"_s);
    d.grossing = json::requireString(map, u"Grossing"_s);
    d.accession = json::requireString(map, u"Accession"_s);
    d.reports = json::requireString(map, u"Reports"_s);
    d.requisition = json::requireString(map, u"Requisition"_s);
    d.active = json::requireString(map, u"Active"_s);
    d.usedforQC = json::requireBoolean(map, u"UsedforQC"_s);
    d.isComment = json::requireInteger(map, u"IsComment"_s);
    d.isEditable = json::requireString(map, u"IsEditable"_s);
    d.rownum = json::requireInteger(map, u"Rownum"_s);
    d.attrGroupdOrder = json::requireInteger(map, u"AttrGroupdOrder"_s);
    d.parentID = json::requireInteger(map, u"ParentID"_s);
    d.scope = json::requireString(map, u"Scope"_s);
    d.uIElement = json::requireString(map, u"UIElement"_s);
    return d;
}

// Uses the same capitalised keys as fromJson, including the spellings "IsHippa" and
// "AttrGroupdOrder". A key renamed on one side only would no longer be found by the other.
OrderedJson QAMasterDatamodel::toJson() const
{
    OrderedJson out;
    out.insert(u"AttrCode"_s, attrCode);
    out.insert(u"AttrDesc"_s, attrDesc);
    out.insert(u"AttrOrder"_s, attrOrder);
    out.insert(u"Category"_s, category);
    out.insert(u"AttributeId"_s, attributeId);
    out.insert(u"AttributeName"_s, attributeName);
    out.insert(u"AttrType"_s, attrType);
    out.insert(u"AttributeHoverName"_s, attributeHoverName);
    out.insert(u"DefaultValue"_s, defaultValue);
    out.insert(u"PossibleValues"_s, possibleValues);
    out.insert(u"IsHippa"_s, isHippa);
    out.insert(u"IsActive"_s, isActive);
    out.insert(u"IsSaved"_s, isSaved);
    out.insert(u"IsMIRP"_s, isMIRP);
    out.insert(u"Diagnosis"_s, diagnosis);
    out.insert(u"Processing"_s, processing);
    out.insert(u"Grossing"_s, grossing);
    out.insert(u"Accession"_s, accession);
    out.insert(u"Reports"_s, reports);
    out.insert(u"Requisition"_s, requisition);
    out.insert(u"Active"_s, active);
    out.insert(u"UsedforQC"_s, usedforQC);
    out.insert(u"IsComment"_s, isComment);
    out.insert(u"IsEditable"_s, isEditable);
    out.insert(u"Rownum"_s, rownum);
    out.insert(u"AttrGroupdOrder"_s, attrGroupdOrder);
    out.insert(u"ParentID"_s, parentID);
    out.insert(u"Scope"_s, scope);
    out.insert(u"UIElement"_s, uIElement);
    return out;
}

QAModel QAModel::fromJson(const QJsonObject& map)
{
    QAModel m;
    m.caseId = json::requireInteger(map, u"caseId"_s);
    m.attributeId = json::requireInteger(map, u"attributeId"_s);
    m.attrInitialValue = json::requireString(map, u"attrInitialValue"_s);
    m.attrFinalValue = json::requireString(map, u"attrFinalValue"_s);
    m.createdBy = json::requireInteger(map, u"createdBy"_s);
    // The dates and updatedBy go through json::text instead of requireString, so they are not held
    // to the strict reading used for the fields around them. createdBy stays a required integer
    // while updatedBy is kept as text.
    m.createdDate = json::text(map, u"createdDate"_s);
    m.updatedBy = json::text(map, u"updatedBy"_s);
    m.updatedDate = json::text(map, u"updatedDate"_s);
    m.pageType = json::requireString(map, u"pageType"_s);
    m.attrComments = json::requireString(map, u"attrComments"_s);
    m.attributeType = json::optString(map, u"attributeType"_s);
    m.workstationId = json::string(map, u"workstationId"_s);
    return m;
}

OrderedJson QAModel::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"attributeId"_s, attributeId);
    out.insert(u"attrInitialValue"_s, attrInitialValue);
    out.insert(u"attrFinalValue"_s, attrFinalValue);
    out.insert(u"createdBy"_s, createdBy);
    out.insert(u"createdDate"_s, createdDate);
    out.insert(u"updatedBy"_s, updatedBy);
    out.insert(u"updatedDate"_s, updatedDate);
    out.insert(u"pageType"_s, pageType);
    out.insert(u"attrComments"_s, attrComments);
    // attributeType is the one optional field of the record, so it alone goes through json::orNull
    // instead of being inserted directly.
    out.insert(u"attributeType"_s, json::orNull(attributeType));
    out.insert(u"workstationId"_s, workstationId);
    return out;
}

namespace {

// Maps a station to the page type stored with an attribute. Case is ignored but spaces are not:
// "Microtomy" gives "Processing", while "microtomy " with a trailing space matches nothing. A
// station outside the four listed gives an empty page type, not an error, so a new station needs
// its own branch here.
QString pageTypeFor(const QString& stationName)
{
    const QString station = stationName.toLower();
    if (station == u"grossing"_s)
        return u"Grossing"_s;
    if (station == u"embedding"_s || station == u"microtomy"_s)
        return u"Processing"_s;
    if (station == u"verification"_s)
        return u"Accession"_s;
    return QString();
}

} // namespace

// Copies the line's values and adds the two that depend on where the user works: page type and
// workstation. The line's own pageType is ignored, so a line read as "Grossing" and saved at
// "Embedding" becomes "Processing". isSelected is not consulted either; the caller decides whether
// an unticked line should produce a record at all.
QAModel QAModel::fromQualityAttributeItem(const QualityAttributeItem& item, const QString& stationName,
                                          const QString& workstationId)
{
    QAModel m;
    m.caseId = item.caseId;
    m.attributeId = item.attributeId;
    m.attrInitialValue = item.attrInitialValue;
    m.attrFinalValue = item.attrFinalValue;
    m.createdBy = item.createdBy;
    m.createdDate = item.createdDate;
    m.updatedBy = item.updatedBy;
    m.updatedDate = item.updatedDate;
    m.pageType = pageTypeFor(stationName);
    m.attrComments = item.attrComments;
    m.attributeType = item.attributeType;
    m.workstationId = workstationId;
    return m;
}

// The definition supplies category, attribute id, name and isComment even when a saved record
// exists; the record supplies the rest. The two attribute ids are not compared, so the caller must
// pass a record that belongs to this definition.
QualityAttributeItem QualityAttributeItem::from(const QAMasterDatamodel& definition,
                                                const std::optional<QAModel>& saved)
{
    QualityAttributeItem item;
    item.category = definition.category;
    item.attributeId = definition.attributeId;
    item.attributeName = definition.attributeName;
    item.isComment = definition.isComment;
    const bool freeText = definition.category.toLower() == u"others"_s;
    // A saved record normally means ticked. The exception is the category "others" in any case,
    // where an empty final value counts as unticked: "Others" with "" is unticked, "Others" with
    // "torn label" is ticked, and another category with "" is still ticked. Testing saved first
    // keeps the dereference from touching an empty optional.
    item.isSelected = saved && !(freeText && saved->attrFinalValue.isEmpty());
    if (saved) {
        item.attrComments = saved->attrComments;
        item.caseId = saved->caseId;
        item.attrInitialValue = saved->attrInitialValue;
        item.attrFinalValue = saved->attrFinalValue;
        item.createdBy = saved->createdBy;
        item.createdDate = saved->createdDate;
        item.updatedBy = saved->updatedBy;
        item.updatedDate = saved->updatedDate;
        item.pageType = saved->pageType;
        // A record without a type gets the same default as a line that was never saved, so the
        // line's plain QString field always receives a value.
        item.attributeType = saved->attributeType.value_or(u"qualityattributes"_s);
    } else {
        // Defaults for an attribute with no saved record: -1 marks both the case and the creator
        // as not yet known. The comments, dates and updatedBy keep their empty initial values. The
        // final value is already "checked" although isSelected is false, so the tick must be read
        // from isSelected and not from this text.
        item.caseId = -1;
        item.attrInitialValue = u"Checked"_s;
        item.attrFinalValue = u"checked"_s;
        item.createdBy = -1;
        item.pageType = u"Grossing"_s;
        item.attributeType = u"qualityattributes"_s;
    }
    return item;
}

// An unset change keeps the current value, while a set but empty text replaces it, so a comment
// can be cleared by passing an empty string. createdDate, updatedDate, pageType and isComment have
// no entry in Changes and carry over from the copy.
QualityAttributeItem QualityAttributeItem::copyWith(const Changes& changes) const
{
    QualityAttributeItem item = *this;
    item.category = changes.category.value_or(category);
    item.attributeId = changes.attributeId.value_or(attributeId);
    item.attributeName = changes.attributeName.value_or(attributeName);
    item.attrComments = changes.attrComments.value_or(attrComments);
    item.isSelected = changes.isSelected.value_or(isSelected);
    item.caseId = changes.caseId.value_or(caseId);
    item.createdBy = changes.createdBy.value_or(createdBy);
    item.attrInitialValue = changes.attrInitialValue.value_or(attrInitialValue);
    item.attributeType = changes.attributeType.value_or(attributeType);
    item.attrFinalValue = changes.attrFinalValue.value_or(attrFinalValue);
    item.updatedBy = changes.updatedBy.value_or(updatedBy);
    return item;
}

// Case id, creator, dates and page type are left out, so lines that differ only in those compare
// equal. QualityAttributeCategory's defaulted equality compares its items through this operator,
// which means a field added here also changes when a whole category counts as edited.
bool QualityAttributeItem::operator==(const QualityAttributeItem& other) const
{
    return attributeId == other.attributeId && isSelected == other.isSelected &&
           attrComments == other.attrComments && attributeName == other.attributeName &&
           attrFinalValue == other.attrFinalValue;
}

// The category name cannot be changed here. A given list replaces the old one whole, even when it
// is empty; it is not merged line by line.
QualityAttributeCategory QualityAttributeCategory::copyWith(const Changes& changes) const
{
    return QualityAttributeCategory{category, changes.items.value_or(items)};
}
