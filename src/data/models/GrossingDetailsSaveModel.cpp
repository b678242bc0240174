/*
 * Builds the grossing save body and writes it as JSON. Each cassette entry is flattened from a
 * material and its first detail, and the body then nests the specimen info and the cassette list.
 * Comparing two bodies goes through the cassettes' own ==, which looks at identity and not at
 * their texts.
 */
#include "data/models/GrossingDetailsSaveModel.h"

#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/JsonRead.h"

// The id, label, sequence and status come from the material itself, the rest from its first
// detail; further details are ignored. The default detail stands in for an empty list because
// first() needs at least one element.
CassetteInfoModel CassetteInfoModel::fromMaterial(const CaseMaterialInfoModel& material)
{
    const MaterialDetailModel detail =
        material.materialDetails.isEmpty() ? MaterialDetailModel{} : material.materialDetails.first();
    CassetteInfoModel m;
    m.materialId = material.materialId;
    m.cassetteComments = detail.comments;
    m.cassetteLabelId = material.labelId;
    m.verificationStatus = detail.verificationStatus;
    m.printStatus = detail.printStatus;
    m.sequence = material.sequence;
    m.status = material.status;
    m.cassetteCommentId = detail.cassetteCommentId;
    m.pieces = detail.pieces;
    return m;
}

// The identity member is left out, so what decides equality does not travel with the record.
OrderedJson CassetteInfoModel::toJson() const
{
    OrderedJson out;
    out.insert("materialId", materialId);
    out.insert("cassetteComments", cassetteComments);
    out.insert("cassetteLabelId", cassetteLabelId);
    out.insert("verificationStatus", verificationStatus);
    out.insert("printStatus", printStatus);
    out.insert("sequence", sequence);
    out.insert("status", status);
    out.insert("cassetteCommentId", cassetteCommentId);
    out.insert("pieces", pieces);
    return out;
}

OrderedJson GrossingDetailsSaveModel::toJson() const
{
    OrderedJson out;
    // Written as null while unset, so the key is present either way.
    out.insert("from", json::orNull(from));
    out.insert("accessionNumber", accessionNumber);
    out.insert("modifiedBy", modifiedBy);
    out.insert("caseType", caseType);
    out.insert("caseId", caseId);
    out.insert("sequence", sequence);
    out.insert("info", info.toJson());
    out.insert("cassetteInfo", OrderedJson::arrayOf(cassetteInfo));
    out.insert("workStationId", workStationId);
    out.insert("controlScan", controlScan);
    return out;
}

// Two bodies that differ only in "from" compare equal, so a draft still matches after the save
// kind is filled in. The cassette lists must agree in length and order, item by item.
bool GrossingDetailsSaveModel::operator==(const GrossingDetailsSaveModel& other) const
{
    return accessionNumber == other.accessionNumber && modifiedBy == other.modifiedBy &&
           caseType == other.caseType && caseId == other.caseId && sequence == other.sequence &&
           info == other.info && cassetteInfo == other.cassetteInfo && workStationId == other.workStationId &&
           controlScan == other.controlScan;
}
