#include "app/CorvaLog.h"
#include "app/StationWiring.h"
#include "app/Stations.h"
#include "app/services/StationHelpers.h"
#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/GrossingDetailsRepo.h"
#include "data/repository/GrossingTemplateRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/PrintConfigurationRepo.h"
#include "utils/FileUtils.h"
#include "view/case_assembly_module/case_assembly_settings/bloc/CaseAssemblySettingsBloc.h"
#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingStation.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/settings/bloc/GrossingTemplateBloc.h"
#include "view/widgets/bloc/LoginWorkstationConfig.h"

#include <QPointer>

void registerGrossing(CorvaLog& composition)
{
    // The grossing station (its home is HomeBloc/HomeView); the form's state holder behind its seam.
    composition.registerDefault<GrossingDetailsRepo>();
    composition.registerFactory<GrossingAreaBlocSeam>(
        [](CorvaLog& c) -> std::unique_ptr<GrossingAreaBlocSeam> {
            auto form = std::make_unique<GrossingAreaBloc>(c.get<LoginRepo>(), c.get<GrossingAreaRepo>());
            GrossingAreaBloc::Outlets outlets;
            outlets.grossing = [&c] { return c.get<GrossingBloc>().loaded(); };
            outlets.addToGrossing = [&c](GetGrossingDetails e) { c.get<GrossingBloc>().add(e); };
            outlets.clearGrossing = [&c] { c.get<GrossingBloc>().add(ClearGrossingBlocValues{}); };
            outlets.recordAudit = [&c](RecordAuditEvent audit) { c.get<LoginBloc>().add(audit); };
            outlets.overridePreviousStateValidation = [&c] {
                const HomeLoadedState* home = c.get<HomeBloc>().loaded();
                return home && home->overridePreviousStateValidation.value_or(false);
            };
            outlets.previousState = [&c] {
                const auto config = c.get<WorkstationConfigSource>().loadedConfiguration();
                return config ? Utils::getPreviousState(ModuleName::grossing, config->modulesJsonConfig)
                                    .value_or(QString())
                              : QString();
            };
            form->setOutlets(outlets);
            return form;
        });
    composition.registerFactory<GrossingBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<GrossingBloc>(c.get<GrossingDetailsRepo>(), c.get<MasterDataRepo>(),
                                                   c.get<GrossingAreaRepo>(), c.get<GrossingAreaBlocSeam>());
        GrossingBloc::Handoffs handoffs;
        handoffs.notes = [&c](qint64 caseId, const QList<CaseNoteModel>& notes) {
            StationWiring::handOverNotes(c, caseId, notes);
        };
        handoffs.tags = [&c](qint64 caseId, const QList<CaseTagModel>& tags, const QJsonArray& orgTags) {
            StationWiring::handOverTags(c, caseId, tags, orgTags);
        };
        handoffs.printableCassettes = [&c](const QList<CaseMaterialInfoModel>& cassettes) {
            QList<CaseMaterialInfoModel> live;
            for (const CaseMaterialInfoModel& m : cassettes)
                if (m.status.compare(QStringLiteral("deleted"), Qt::CaseInsensitive) != 0)
                    live.append(m);
            c.get<PrintingBloc>().add(EmitJarsOrCassettes{.cassettes = sharedList(live)});
        };
        handoffs.printCassettes = [&c](qint64 caseId, QStringList labels,
                                       std::optional<QStringList> magazines, bool printAll,
                                       QString siteLabel) {
            return c.get<PrintStations>().unconfirmed.printCassettes(c.get<PrintConfigurationRepo>(), caseId,
                                                                     labels, magazines, printAll, siteLabel);
        };
        handoffs.openFile = [](const QByteArray& bytes, const QString& name, const QString& fileId) {
            Utils::saveAndOpenFile(bytes, name, fileId);
        };
        bloc->setHandoffs(handoffs);
        QPointer<GrossingBloc> grossing(bloc.get());
        GrossingAreaBlocSeam& form = c.get<GrossingAreaBlocSeam>();
        SessionHooks::setStationSave(ModuleName::grossing,
                                     [grossing, &form](SessionHooks::SaveReason reason) {
                                         return GrossingStation::saveEditedForm(
                                             grossing, form, reason == SessionHooks::SaveReason::reconnect);
                                     });
        // A form that save could not take keeps the user signed in with it.
        StationWiring::unsavedAtSessionEnd(ModuleName::grossing, form, [grossing](GrossingAreaBloc& area) {
            return GrossingStation::holdsEditedForm(grossing, area);
        });
        SessionHooks::setRecordingOverlayCheck([] { return AudioRecorder::isOverlayShown(); });
        return bloc;
    });
    composition.registerFactory<GrossingPrintPathImpl>([](CorvaLog& c) {
        auto path = std::make_unique<GrossingPrintPathImpl>(
            c.get<GrossingBloc>(), c.get<GrossingAreaBlocSeam>(), c.get<GrossingAreaRepo>());
        c.get<PrintStations>().grossing = path.get();
        return path;
    });
    composition.registerFactory<HomeBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<HomeBloc>(c.get<LoginRepo>(), c.get<MasterDataRepo>());
        StationWiring::signOutThroughHome(ModuleName::grossing, *bloc,
                                          [](HomeBloc& home, bool expired) { return home.logOut(expired); });
        StationWiring::refreshAppBarOnProfileSave(c, *bloc, ProfileInformationBloc::HomeTarget::homeBloc);
        return bloc;
    });

    // Gross-description template administration.
    composition.registerDefault<GrossingTemplateRepo>();
    composition.registerFactory<GrossingTemplateBloc>([](CorvaLog& c) {
        return std::make_unique<GrossingTemplateBloc>(c.get<GrossingTemplateRepo>(),
                                                      c.get<GrossingAreaRepo>());
    });
    composition.setStationReset(ModuleName::grossing, [](CorvaLog& c) {
        // Nothing of the session plays on or stays on disk: a note's player, a recorder.
        AudioNotes::forgetSession();
        if (auto* grossing = c.find<GrossingBloc>())
            grossing->resetToInitial();
        if (auto* form = c.find<GrossingAreaBlocSeam>())
            form->clear();
        if (auto* home = c.find<HomeBloc>())
            home->resetToInitial();
        if (auto* repo = c.find<GrossingDetailsRepo>())
            repo->forgetUnconfirmed();
    });
}
