/*
 * Loads what the embedding screen shows and then edits the loaded state in small steps. One load
 * starts four requests, waits for them, and publishes either an error or a complete
 * EmbeddingLoaded, after which notes, tags and image count go to the hand-offs. Only the details
 * are required; the other three requests go through orDefault and fall back to empty values. The
 * two smaller events copy the current state, change one part and emit the copy, and do nothing
 * while no loaded state is there.
 */
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"

#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "utils/Console.h"
#include "utils/LoadingGuard.h"
#include "utils/Utils.h"

namespace {

// Logs a failed request and answers with an empty T, so one broken side request does not fail the
// load. Both parameters are values because the coroutine frame must own them past the call; the
// callers' lambdas refer to event, which lives in the frame of on().
template <class T, class Make> QCoro::Task<T> orDefault(QString what, Make make)
{
    try {
        co_return co_await make();
    } catch (...) {
        Console::line(what, Console::describe(std::current_exception()));
    }
    co_return T{};
}

} // namespace

EmbeddingBloc::EmbeddingBloc(EmbeddingAreaRepo& repo, MasterDataRepo& masterDataRepo, QObject* parent)
    : Bloc(EmbeddingInitial{}, parent), m_repo(repo), m_masterDataRepo(masterDataRepo)
{
}

QCoro::Task<> EmbeddingBloc::on(GetEmbeddingDetails event)
{
    beginLoad();
    const BoundReply load = bindReply();
    LoadingGuard loading;
    emitState(EmbeddingLoading{});

    // The four requests start together; the load goes on once all four have answered.
    auto details = m_repo.getEmbeddingDetails(event.caseId, event.cassetteLableId, event.labAccountId,
                                              event.labOrgId, event.materialId, event.cassetteSequence);
    auto templates = orDefault<QList<OrganizationCommentsModel>>(
        QStringLiteral("Error getting embedding comment templates: "), [&]() {
            return m_repo.getOrganizationComments(event.caseType, QString::number(event.labOrgId),
                                                  kCommentsType);
        });
    auto orgTags = orDefault<QJsonArray>(QStringLiteral("Error getting organization tags: "), [&]() {
        return m_masterDataRepo.getOrganizationTagsDetails(event.caseType, event.labAccountId, event.labOrgId,
                                                           kTagsPrefix, QString());
    });
    auto flags = orDefault<MasterDataRepo::Flags>(QStringLiteral("Error getting embedding flags: "), [&]() {
        return m_masterDataRepo.getEmbeddingExtAttr(event.labOrgId, QString::number(event.labAccountId));
    });
    const std::optional<EmbeddingDetails> loaded = co_await std::move(details);
    QList<OrganizationCommentsModel> templateList = co_await std::move(templates);
    const QJsonArray organizationTags = co_await std::move(orgTags);
    const MasterDataRepo::Flags flagMap = co_await std::move(flags);

    // A newer load (another cassette, Retry) owns the screen now: this reply and its hand-offs
    // are dropped.
    if (!load.holds())
        co_return;
    if (!loaded) {
        emitState(EmbeddingError{kLoadFailed});
        co_return;
    }
    QList<ReembeddingReasonModel> reasons;
    // The reason of the present re-embedding goes first, since UpdateReembeddingReasonEvent edits
    // entry 0 and the save reads its audit reason from there. With two stored reasons and
    // redoEmbedding set, the list has three entries.
    if (event.redoEmbedding)
        reasons.append(ReembeddingReasonModel{event.redoEmbeddingReason, QString(), QString(), 0});
    reasons.append(loaded->reembeddingReason);
    // The tab index restarts at 0 with each load, and a missing flag reads as false.
    emitState(EmbeddingLoaded{0, loaded->caseInformation, loaded->materialData, std::move(templateList),
                              std::move(reasons), flagMap.value(kShortToLong, false)});
    if (m_handoffs.notes)
        m_handoffs.notes(event.caseId, loaded->caseNotes);
    if (m_handoffs.tags)
        m_handoffs.tags(event.caseId, loaded->caseTags, organizationTags);
    if (m_handoffs.imageCount)
        m_handoffs.imageCount(event.caseId, loaded->caseInformation.embeddingImagesCount);
}

void EmbeddingBloc::on(ChangeNavBarPageEvent event)
{
    const auto* current = std::get_if<EmbeddingLoaded>(&state());
    if (!current)
        return;
    EmbeddingLoaded next = *current;
    next.navBarIndex = event.index;
    emitState(next);
}

void EmbeddingBloc::on(UpdateReembeddingReasonEvent event)
{
    const auto* current = std::get_if<EmbeddingLoaded>(&state());
    if (!current || current->reembeddingReason.isEmpty())
        return;
    EmbeddingLoaded next = *current;
    next.reembeddingReason[0] = next.reembeddingReason[0].copyWith({event.reason});
    emitState(next);
}

#include "moc_EmbeddingBloc.cpp"
