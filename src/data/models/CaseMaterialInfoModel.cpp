/*
 * Reads, writes and copies the materials of a case and their nested details. CaseMaterialInfoModel
 * hands the "MaterialDetails" list to MaterialDetailModel in both directions. Changes are made
 * through copyWith, which starts from the whole record, gives it a fresh identity and then
 * overwrites the fields that are set. Since equality compares identity alone, two records with the
 * same field values are not equal on that account.
 */
#include "data/models/CaseMaterialInfoModel.h"

#include "data/models/JsonRead.h"

MaterialDetailModel MaterialDetailModel::fromMap(const QJsonObject& map)
{
    MaterialDetailModel m;
    m.materialId = json::integer(map, "materialId");
    m.comments = json::string(map, "comments");
    m.verificationStatus = json::string(map, "verificationStatus");
    m.printStatus = json::string(map, "printStatus");
    m.cassetteCommentId = json::string(map, "cassetteCommentId");
    m.pieces = json::string(map, "pieces");
    m.embeddingComments = json::string(map, "embeddingComments");
    return m;
}

OrderedJson MaterialDetailModel::toJson() const
{
    OrderedJson out;
    out.insert("materialId", materialId);
    out.insert("comments", comments);
    out.insert("verificationStatus", verificationStatus);
    out.insert("printStatus", printStatus);
    out.insert("cassetteCommentId", cassetteCommentId);
    out.insert("pieces", pieces);
    out.insert("embeddingComments", embeddingComments);
    return out;
}

MaterialDetailModel MaterialDetailModel::copyWith(const Changes& changes) const
{
    MaterialDetailModel out = *this;
    // The copy above took over the source's identity, the one member operator== looks at. It is
    // replaced even when no change is set.
    out.identity = {};
    // Each optional is tested for presence, not content: an unset one keeps the old text, while
    // one holding an empty string blanks the field.
    if (changes.cassetteCommentId)
        out.cassetteCommentId = *changes.cassetteCommentId;
    if (changes.comments)
        out.comments = *changes.comments;
    if (changes.pieces)
        out.pieces = *changes.pieces;
    if (changes.printStatus)
        out.printStatus = *changes.printStatus;
    if (changes.verificationStatus)
        out.verificationStatus = *changes.verificationStatus;
    return out;
}

// The material itself is read with the requiring readers, whereas its details use the plain ones.
CaseMaterialInfoModel CaseMaterialInfoModel::fromMap(const QJsonObject& map)
{
    CaseMaterialInfoModel m;
    m.materialId = json::requireInteger(map, "materialId");
    m.caseId = json::requireInteger(map, "caseId");
    m.parentMaterialId = json::requireInteger(map, "parentMaterialId");
    m.labelId = json::requireString(map, "labelId");
    m.status = json::requireString(map, "status");
    m.materialType = json::requireString(map, "materialType");
    // Kept as a raw JSON value, so toJson can hand back the same kind of value without knowing its
    // structure.
    m.materialData = json::asIsOrNull(map, "materialData");
    m.sequence = json::requireInteger(map, "sequence");
    // This key starts with a capital M, unlike the others. JSON keys are case-sensitive, so toJson
    // has to use the same spelling.
    m.materialDetails =
        json::requireObjectList<MaterialDetailModel>(map, "MaterialDetails", &MaterialDetailModel::fromMap);
    return m;
}

OrderedJson CaseMaterialInfoModel::toJson() const
{
    OrderedJson out;
    out.insert("materialId", materialId);
    out.insert("caseId", caseId);
    out.insert("parentMaterialId", parentMaterialId);
    out.insert("labelId", labelId);
    out.insert("status", status);
    out.insert("materialType", materialType);
    out.insert("materialData", materialData);
    out.insert("sequence", sequence);
    out.insert("MaterialDetails", OrderedJson::arrayOf(materialDetails));
    // Written out, but fromMap does not read it, so a material read back from this JSON starts
    // unselected.
    out.insert("isCassetteSelected", isCassetteSelected);
    return out;
}

CaseMaterialInfoModel CaseMaterialInfoModel::copyWith(const Changes& changes) const
{
    CaseMaterialInfoModel out = *this;
    out.identity = {};
    if (changes.isCassetteSelected)
        out.isCassetteSelected = *changes.isCassetteSelected;
    // The list is replaced as a whole, not merged. To change one of three details, pass all three,
    // with the changed one in its place.
    if (changes.materialDetails)
        out.materialDetails = *changes.materialDetails;
    if (changes.status)
        out.status = *changes.status;
    return out;
}
