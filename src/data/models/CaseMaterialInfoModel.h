#pragma once

#include "data/models/OrderedJson.h"
#include "data/models/RecordIdentity.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The details of one material (a cassette's comment, verification, print state and pieces).
struct MaterialDetailModel {
    qint64 materialId = 0;
    QString comments;
    QString verificationStatus; // "Verified" once the cassette label was scanned
    QString printStatus;        // "printed" once a label was printed
    QString cassetteCommentId;  // chosen comment template id(s); "0" for none
    QString pieces;
    QString embeddingComments;
    RecordIdentity identity;

    static MaterialDetailModel fromMap(const QJsonObject& map);
    OrderedJson toJson() const;

    // materialId and embeddingComments are always kept; with no change it is a plain copy.
    struct Changes {
        std::optional<QString> cassetteCommentId;
        std::optional<QString> comments;
        std::optional<QString> pieces;
        std::optional<QString> printStatus;
        std::optional<QString> verificationStatus;
    };
    MaterialDetailModel copyWith(const Changes& changes = {}) const;

    bool operator==(const MaterialDetailModel& other) const { return identity == other.identity; }
};

// One material of a jar's material tree (in practice a cassette), from "materialInfo".
struct CaseMaterialInfoModel {
    qint64 materialId = 0; // 0 for a cassette added here and not yet saved
    qint64 caseId = 0;
    qint64 parentMaterialId = 0;
    QString labelId;
    QString status; // "deleted" for a cassette removed on the grossing form
    QString materialType;
    QJsonValue materialData = QJsonValue::Null; // passed through unchanged
    qint64 sequence = 0;
    QList<MaterialDetailModel> materialDetails;
    bool isCassetteSelected = false; // client only: ticked in the magazine print popup
    RecordIdentity identity;

    static CaseMaterialInfoModel fromMap(const QJsonObject& map);
    OrderedJson toJson() const;

    struct Changes {
        std::optional<bool> isCassetteSelected;
        std::optional<QList<MaterialDetailModel>> materialDetails;
        std::optional<QString> status;
    };
    CaseMaterialInfoModel copyWith(const Changes& changes) const;

    bool operator==(const CaseMaterialInfoModel& other) const { return identity == other.identity; }
};
