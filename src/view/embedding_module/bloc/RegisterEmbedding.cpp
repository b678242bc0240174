#include "app/CorvaLog.h"
#include "app/StationWiring.h"
#include "app/Stations.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/EmbeddingHomeRepo.h"
#include "data/repository/JarDetailsRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "view/case_images/bloc/CaseImagesBloc.h"
#include "view/case_images/bloc/EmbeddingStationInterface.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingService.h"
#include "view/embedding_module/embedding/bloc/EmbeddingStationState.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingCommentsText.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/qa_flags/bloc/QABloc.h"

#include <QPointer>

void registerEmbedding(CorvaLog& composition)
{
    composition.registerDefault<JarDetailsRepo>();
    composition.registerFactory<JarInformationBloc>(
        [](CorvaLog& c) { return std::make_unique<JarInformationBloc>(c.get<JarDetailsRepo>()); });

    // The embedding station.
    composition.registerDefault<EmbeddingHomeRepo>();
    composition.registerFactory<EmbeddingHomeBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<EmbeddingHomeBloc>(c.get<EmbeddingHomeRepo>(), c.get<LoginRepo>(),
                                                        c.get<MasterDataRepo>());
        StationWiring::signOutThroughHome(
            ModuleName::embedding, *bloc,
            [](EmbeddingHomeBloc& home, bool expired) { return home.logOut(expired); });
        StationWiring::refreshAppBarOnProfileSave(c, *bloc,
                                                  ProfileInformationBloc::HomeTarget::embeddingHomeBloc);
        return bloc;
    });
    composition.registerDefault<EmbeddingCommentsText>();
    composition.registerFactory<EmbeddingAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<EmbeddingAreaBloc>(c.get<EmbeddingAreaRepo>());
        bloc->setAuditSink([&c](const RecordAuditEvent& audit) { c.get<LoginBloc>().add(audit); });
        // The save sends the comment as the field holds it.
        bloc->setCommentsText([&c] { return c.get<EmbeddingCommentsText>().text(); });
        // The form holds the home's current cassette.
        bloc->setOpenCassette([&c] {
            const auto* home = c.get<EmbeddingHomeBloc>().loaded();
            return home ? EmbeddingAreaBloc::CassetteKey{home->currentCassette.caseId,
                                                         home->currentCassette.cassetteLableId}
                        : EmbeddingAreaBloc::CassetteKey{};
        });
        return bloc;
    });
    composition.registerFactory<EmbeddingBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<EmbeddingBloc>(c.get<EmbeddingAreaRepo>(), c.get<MasterDataRepo>());
        bloc->setHandoffs({[&c](qint64 caseId, const QList<CaseNoteModel>& notes) {
                               StationWiring::handOverNotes(c, caseId, notes);
                           },
                           [&c](qint64 caseId, const QList<CaseTagModel>& tags, const QJsonArray& orgTags) {
                               StationWiring::handOverTags(c, caseId, tags, orgTags);
                           },
                           [&c](qint64 caseId, qint64 imageCount) {
                               c.get<CaseImagesBloc>().add(ImageCountEvent{caseId, imageCount});
                           }});
        return bloc;
    });
    composition.registerFactory<EmbeddingService>([](CorvaLog& c) {
        auto service = std::make_unique<EmbeddingService>(
            c.get<EmbeddingHomeBloc>(), c.get<EmbeddingBloc>(), c.get<EmbeddingAreaBloc>(),
            c.get<EmbeddingHomeRepo>(), c.get<LoginRepo>(), c.get<EmbeddingCommentsText>(), c.get<QABloc>());
        // Session end and reconnection save the open cassette's edits first.
        StationWiring::saveOnSessionEnd(ModuleName::embedding, *service,
                                        [](EmbeddingService& svc, SessionHooks::SaveReason reason) {
                                            return svc.saveForSession(reason);
                                        });
        // A form that save could not take keeps the user signed in with it.
        StationWiring::unsavedAtSessionEnd(ModuleName::embedding, *service,
                                           [](EmbeddingService& svc) { return svc.holdsUnsavedForm(); });
        return service;
    });
    composition.registerFactory<EmbeddingStationInterface>(
        [](CorvaLog& c) -> std::unique_ptr<EmbeddingStationInterface> {
            return std::make_unique<EmbeddingStationState>(c.get<EmbeddingBloc>(),
                                                           c.get<EmbeddingHomeBloc>());
        });
    composition.setStationReset(ModuleName::embedding, [](CorvaLog& c) {
        if (auto* screen = c.find<EmbeddingBloc>())
            screen->resetToInitial();
        if (auto* area = c.find<EmbeddingAreaBloc>())
            area->resetToInitial();
        if (auto* comments = c.find<EmbeddingCommentsText>())
            comments->setText(QString());
        if (auto* jar = c.find<JarInformationBloc>())
            jar->resetToInitial();
        if (auto* home = c.find<EmbeddingHomeBloc>())
            home->resetToInitial();
    });
}
