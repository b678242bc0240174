#include "app/CorvaLog.h"
#include "app/StationWiring.h"
#include "app/Stations.h"
#include "data/repository/ImagePopUpRepository.h"
#include "data/repository/OrganizationAttributesRepo.h"
#include "data/repository/ReceivingAreaRepository.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/image_popup/bloc/ReceivingStationInterface.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/receiving_module/bloc/ReceivingStation.h"

#include <QPointer>

void registerReceiving(CorvaLog& composition)
{
    composition.registerFactory<ReceivingStationInterface>(
        [](CorvaLog& c) -> std::unique_ptr<ReceivingStationInterface> {
            return std::make_unique<ReceivingStation>(c.get<ReceivingAreaBloc>(), c.get<ReceivingHomeBloc>());
        });
    composition.registerDefault<ImagePopUpRepository>();
    composition.registerFactory<ImagePopUpBloc>([](CorvaLog& c) {
        return std::make_unique<ImagePopUpBloc>(c.get<ImagePopUpRepository>(),
                                                c.get<ReceivingStationInterface>());
    });
    // The receiving station: its package goes to the images state holder, and the session's end
    // saves an edited package and signs out through the home.
    composition.registerDefault<ReceivingAreaRepository>();
    composition.registerFactory<ReceivingHomeBloc>([](CorvaLog& c) {
        auto bloc =
            std::make_unique<ReceivingHomeBloc>(c.get<LoginRepo>(), c.get<OrganizationAttributesRepo>());
        StationWiring::signOutThroughHome(
            ModuleName::receiving, *bloc,
            [](ReceivingHomeBloc& home, bool expired) { return home.logOutEvent(expired); });
        return bloc;
    });
    composition.registerDefault<ReceivingBloc>();
    composition.registerFactory<ReceivingAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<ReceivingAreaBloc>(c.get<ReceivingAreaRepository>(),
                                                        c.get<OrganizationAttributesRepo>(),
                                                        c.get<ReceivingHomeBloc>());
        // Looked up when first used: the images state holder needs this station in turn.
        bloc->setAttachmentsOutlet([&c](QList<ReceivingAttachment> list) {
            c.get<ImagePopUpBloc>().add(image_popup::LoadAttachements{std::move(list)});
        });
        StationWiring::saveOnSessionEnd(
            ModuleName::receiving, *bloc,
            [](ReceivingAreaBloc& area, SessionHooks::SaveReason) { return area.saveBeforeSessionEnd(); });
        // A package that save could not take keeps the user signed in with it.
        StationWiring::unsavedAtSessionEnd(ModuleName::receiving, *bloc, [](ReceivingAreaBloc& area) {
            return area.loaded() && area.loaded()->isReceivingAreaEdited;
        });
        return bloc;
    });

    composition.setStationReset(ModuleName::receiving, [](CorvaLog& c) {
        if (auto* area = c.find<ReceivingAreaBloc>())
            area->add(ResetBloc{});
        if (auto* images = c.find<ImagePopUpBloc>())
            images->add(image_popup::ResetImagePopUpBlocEvent{});
        if (auto* page = c.find<ReceivingBloc>())
            page->resetToInitial();
        if (auto* home = c.find<ReceivingHomeBloc>())
            home->resetToInitial();
    });
}
