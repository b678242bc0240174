/*
 * Defines the events the embedding screen reacts to, the states it can be in and the bloc that
 * turns one into the other. GetEmbeddingDetails starts a load that runs through EmbeddingLoading
 * to EmbeddingError or EmbeddingLoaded; the other two events change a loaded state only. A load
 * also passes data on through Handoffs, which have to be set before that load ends to receive it.
 */
#pragma once

// The embedding screen's state for the whole run: the loaded case and cassette header, the
// cassette's embedding data, the organisation's embedding comment templates, the re-embedding
// reasons, the short-to-long dimensions switch and the open tab of the bottom bar.

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/EmbeddingCaseInformation.h"
#include "data/models/EmbeddingMaterialData.h"
#include "data/models/OrganizationCommentsModel.h"
#include "utils/Bloc.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <functional>
#include <variant>

class EmbeddingAreaRepo;
class MasterDataRepo;

// Names the cassette to load. The ids and caseType go into the requests, while the two redo fields
// are not sent: they only decide the first entry of the reasons.
struct GetEmbeddingDetails {
    qint64 caseId = 0;
    qint64 labOrgId = 0;
    qint64 labAccountId = 0;
    qint64 cassetteSequence = 0;
    QString cassetteLableId;
    qint64 materialId = 0;
    QString caseType;
    bool redoEmbedding = false;
    QString redoEmbeddingReason;
    bool operator==(const GetEmbeddingDetails&) const = default;
};
struct ChangeNavBarPageEvent {
    int index = 0;
    bool operator==(const ChangeNavBarPageEvent&) const = default;
};
// Changes the first entry of reembeddingReason and is ignored when that list is empty.
struct UpdateReembeddingReasonEvent {
    QString reason;
    bool operator==(const UpdateReembeddingReasonEvent&) const = default;
};
using EmbeddingEvent = std::variant<GetEmbeddingDetails, ChangeNavBarPageEvent, UpdateReembeddingReasonEvent>;

struct EmbeddingInitial {
    bool operator==(const EmbeddingInitial&) const = default;
};
struct EmbeddingLoading {
    bool operator==(const EmbeddingLoading&) const = default;
};
struct EmbeddingError {
    QString message;
    bool operator==(const EmbeddingError&) const = default;
};
struct EmbeddingLoaded {
    int navBarIndex = 0;
    EmbeddingCaseInformation caseInformation;
    EmbeddingMaterialData materialData;
    QList<OrganizationCommentsModel> embeddingCommentTemplates;
    // Entry 0 is the one that gets edited and the one a save takes as its audit reason.
    QList<ReembeddingReasonModel> reembeddingReason;
    // False as well when the flag is missing or the flags request failed.
    bool shorttoLongDimensionsFormat = false;
    bool operator==(const EmbeddingLoaded&) const = default;
};
using EmbeddingState = std::variant<EmbeddingInitial, EmbeddingLoading, EmbeddingError, EmbeddingLoaded>;

class EmbeddingBloc : public Bloc<EmbeddingBloc, EmbeddingState, EmbeddingEvent> {
    Q_OBJECT
public:
    static inline const QString kLoadFailed = QStringLiteral("Failed to Load Embedding Details");
    static inline const QString kCommentsType = QStringLiteral("Embedding Comments");
    static inline const QString kTagsPrefix = QStringLiteral("Embedding");
    static inline const QString kShortToLong = QStringLiteral("ShorttoLongDimensionsFormat");

    // Where a successful load hands the case's notes, tags and image count (the case panels'
    // and the images' state holders); installed by the composition.
    struct Handoffs {
        // An empty function is skipped, so each hand-off may be left out.
        std::function<void(qint64 caseId, const QList<CaseNoteModel>& notes)> notes;
        std::function<void(qint64 caseId, const QList<CaseTagModel>& tags,
                           const QJsonArray& organizationTags)>
            tags;
        std::function<void(qint64 caseId, qint64 imageCount)> imageCount;
    };

    EmbeddingBloc(EmbeddingAreaRepo& repo, MasterDataRepo& masterDataRepo, QObject* parent = nullptr);

    // Replaces all three hand-offs at once; those not given become empty.
    void setHandoffs(Handoffs handoffs) { m_handoffs = std::move(handoffs); }

    // Takes its event by value, as the coroutine frame must keep it across the awaits.
    QCoro::Task<> on(GetEmbeddingDetails event);
    void on(ChangeNavBarPageEvent event);
    void on(UpdateReembeddingReasonEvent event);

private:
    EmbeddingAreaRepo& m_repo;
    MasterDataRepo& m_masterDataRepo;
    Handoffs m_handoffs;
};
