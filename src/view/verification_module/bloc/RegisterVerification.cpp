/*
 * Registers how the verification repository and state holders are built and ties them to their
 * neighbours. The area bloc gets a callback that passes a loaded case on to notes, tags and
 * printing, and it is made known to the print stations so that jar prints can reach it. A station
 * reset then returns the module's state holders to their starting state.
 */
#include "app/CorvaLog.h"
#include "app/StationWiring.h"
#include "app/Stations.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/VerificationAreaRepo.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"

#include <QPointer>

void registerVerification(CorvaLog& composition)
{
    composition.registerDefault<VerificationAreaRepo>();
    // The hand-off stored in the bloc keeps c by reference, so the composition must outlive the
    // bloc built here.
    composition.registerFactory<VerificationAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<VerificationAreaBloc>(c.get<LoginRepo>(), c.get<MasterDataRepo>(),
                                                           c.get<VerificationAreaRepo>());
        // Each loaded case goes to the notes, tags and printing state holders; jar prints come back.
        bloc->setCaseHandoff([&c](const VerificationAreaBloc::CaseHandoff& handoff) {
            StationWiring::handOverNotes(c, handoff.caseId, handoff.notes);
            StationWiring::handOverTags(c, handoff.caseId, handoff.tags, handoff.organizationTags);
            c.get<PrintingBloc>().add(EmitJarsOrCassettes{.jars = sharedList(handoff.printableJars)});
        });
        c.get<PrintStations>().verification = bloc.get();
        return bloc;
    });
    composition.registerDefault<VerificationBloc>();
    composition.registerFactory<VerificationHomeBloc>(
        [](CorvaLog& c) { return std::make_unique<VerificationHomeBloc>(c.get<LoginRepo>()); });
    composition.setStationReset(ModuleName::verification, [](CorvaLog& c) {
        // A holder that find does not return is skipped, so the reset needs none of the three to
        // exist.
        if (auto* area = c.find<VerificationAreaBloc>())
            area->add(ResetBloc{});
        if (auto* page = c.find<VerificationBloc>())
            page->resetToInitial();
        if (auto* home = c.find<VerificationHomeBloc>())
            home->resetToInitial();
    });
}
