#pragma once

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/CassetteDetailsModel.h"
#include "data/models/EmbeddingCaseInformation.h"
#include "data/models/EmbeddingMaterialData.h"
#include "data/models/OrganizationCommentsModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// What the embedding screen loads for one cassette.
struct EmbeddingDetails {
    EmbeddingCaseInformation caseInformation;
    QList<CaseTagModel> caseTags;
    QList<CaseNoteModel> caseNotes;
    EmbeddingMaterialData materialData;
    QList<ReembeddingReasonModel> reembeddingReason; // the server's order
    bool operator==(const EmbeddingDetails&) const = default;
};

// The embedding screen's repository: a cassette's embedding details, the organisation's comment
// templates (also loaded by sign-in for the override and re-embedding dialogs) and the save.
class EmbeddingAreaRepo {
public:
    static inline const QString kCommentTemplatesPath =
        QStringLiteral("api/v2/masterdata/getorgcommenttemplates");

    static inline const QString kDetailsPath = QStringLiteral("api/v1/embedding/getembeddingdetails");
    static inline const QString kSavePath = QStringLiteral("api/v1/embedding/saveembeddingdetails");

    virtual ~EmbeddingAreaRepo() = default;

    // Nothing when the case is not found, the request fails or any part does not read.
    virtual QCoro::Task<std::optional<EmbeddingDetails>>
    getEmbeddingDetails(qint64 caseId, QString cassetteLableId, qint64 labAccountId, qint64 labOrgId,
                        qint64 materialId, qint64 cassetteSequence);

    // True once the back end accepted the save; false on every other outcome.
    virtual QCoro::Task<bool> saveEmbeddingAreaRepo(qint64 caseId, CassetteDetailsModel cassette,
                                                    QString delimiter, QString embeddingCommentId,
                                                    QString embeddingComments, bool isSave,
                                                    EmbeddingMaterialData materialData, qint64 performedBy,
                                                    QString auditReason);
    // "Save" for a save only, else "ReEmbedding" for a cassette already embedded, else "Finish".
    static QString saveKind(bool isSave, const CassetteDetailsModel& cassette);

    // Sorted by sequence; empty on any failure or when the organisation has none.
    virtual QCoro::Task<QList<OrganizationCommentsModel>>
    getOrganizationComments(QString caseType, QString organizationId, QString type);
};
