#include "app/CorvaLog.h"
#include "app/StationWiring.h"
#include "app/Stations.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/MicrotomyAreaRepo.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyBloc.h"
#include "view/microtomy_module/bloc/MicrotomyHomeBloc.h"
#include "view/printing/bloc/PrintingBloc.h"

#include <QPointer>

void registerMicrotomy(CorvaLog& composition)
{
    // The microtomy station: its work state is the microtomy print path and saves on session end.
    composition.registerDefault<MicrotomyAreaRepo>();
    composition.registerFactory<MicrotomyAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<MicrotomyAreaBloc>(c.get<MicrotomyAreaRepo>(), c.get<MasterDataRepo>(),
                                                        c.get<LoginRepo>(), c.get<EmbeddingAreaRepo>(),
                                                        c.get<JarOrSlidesPrintRepo>());
        MicrotomyOutlets outlets;
        outlets.recordAudit = [&c](RecordAuditEvent event) { c.get<LoginBloc>().add(event); };
        outlets.printableSlides = [&c](QList<SlideModel> slides) {
            c.get<PrintingBloc>().add(EmitJarsOrCassettes{.slides = sharedList(slides)});
        };
        outlets.caseNotes = [&c](qint64 caseId, QList<CaseNoteModel> notes) {
            StationWiring::handOverNotes(c, caseId, notes);
        };
        outlets.caseTags = [&c](qint64 caseId, QList<CaseTagModel> tags, QJsonArray orgTags) {
            StationWiring::handOverTags(c, caseId, tags, orgTags);
        };
        bloc->setOutlets(outlets);
        c.get<PrintStations>().microtomy = bloc.get();
        bloc->setUnconfirmedPrints(&c.get<PrintStations>().unconfirmed);
        StationWiring::saveOnSessionEnd(
            ModuleName::microtomy, *bloc, [](MicrotomyAreaBloc& area, SessionHooks::SaveReason reason) {
                return area.saveBeforeSessionEnd(reason == SessionHooks::SaveReason::reconnect);
            });
        // A cassette that save could not take keeps the user signed in with it.
        StationWiring::unsavedAtSessionEnd(ModuleName::microtomy, *bloc, [](MicrotomyAreaBloc& area) {
            return area.loaded() && area.loaded()->isMicrotomyAreaEdited;
        });
        return bloc;
    });
    composition.registerFactory<MicrotomyBloc>([](CorvaLog&) { return std::make_unique<MicrotomyBloc>(); });
    composition.registerFactory<MicrotomyHomeBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<MicrotomyHomeBloc>(c.get<LoginRepo>());
        StationWiring::signOutThroughHome(
            ModuleName::microtomy, *bloc,
            [](MicrotomyHomeBloc& home, bool expired) { return home.logOut(expired); });
        StationWiring::refreshAppBarOnProfileSave(c, *bloc,
                                                  ProfileInformationBloc::HomeTarget::microtomyHomeBloc);
        return bloc;
    });
    composition.setStationReset(ModuleName::microtomy, [](CorvaLog& c) {
        if (auto* area = c.find<MicrotomyAreaBloc>())
            area->resetToInitial();
        if (auto* page = c.find<MicrotomyBloc>())
            page->resetToInitial();
        if (auto* home = c.find<MicrotomyHomeBloc>())
            home->resetToInitial();
    });
}
