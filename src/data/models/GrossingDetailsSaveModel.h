#pragma once

#include "data/models/OrderedJson.h"
#include "data/models/RecordIdentity.h"
#include "data/models/SpecimenInfoModel.h"

#include <QList>
#include <QString>
#include <optional>

struct CaseMaterialInfoModel;

// One cassette of the grossing save body (written only). Note "cassetteLabelId" here, while the
// embedding records spell it "cassetteLableId".
struct CassetteInfoModel {
    qint64 materialId = 0;
    QString cassetteComments;
    QString cassetteLabelId;
    QString verificationStatus;
    QString printStatus;
    qint64 sequence = 0;
    QString status;
    QString cassetteCommentId;
    QString pieces;
    RecordIdentity identity;

    // Filled from a material and its first detail (empty detail texts when it has none).
    static CassetteInfoModel fromMaterial(const CaseMaterialInfoModel& material);
    OrderedJson toJson() const;

    bool operator==(const CassetteInfoModel& other) const { return identity == other.identity; }
};

// The body of "api/v2/savegrossingdetails": one jar and its cassettes.
struct GrossingDetailsSaveModel {
    // Set by the saving repository just before sending: "FinishCase", "finish" or "save".
    std::optional<QString> from;
    QString accessionNumber;
    QString modifiedBy; // the user id as decimal text
    QString caseType;
    QString caseId;   // decimal text here, a number inside "info"
    QString sequence; // decimal text
    SpecimenInfoModel info;
    QList<CassetteInfoModel> cassetteInfo;
    QString workStationId;
    QString controlScan;

    OrderedJson toJson() const;

    // Equal over every field but "from".
    bool operator==(const GrossingDetailsSaveModel& other) const;
};
