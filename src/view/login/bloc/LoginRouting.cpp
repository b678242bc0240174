/*
 * Picks the screen that follows sign-in from the saved station, the configuration text and the
 * station keys. A single configured station is settled first, then a saved station that is still
 * configured; everything else goes to the selection. Nothing is stored here, so the caller has to
 * act on resetSavedStation.
 */
#include "view/login/bloc/LoginRouting.h"

#include "app/services/WorkstationConfig.h"
#include "utils/Routes.h"

#include <algorithm>

namespace {

LoginRouteDecision home(ModuleName station)
{
    if (station == ModuleName::none)
        return {LoginRouteDecision::Screen::stationSelection, ModuleName::none, false};
    return {LoginRouteDecision::Screen::stationHome, station, false};
}

LoginRouteDecision deviceSettings(ModuleName station)
{
    return {LoginRouteDecision::Screen::deviceSettings, station, false};
}

} // namespace

LoginRouteDecision decideLoginRoute(const LoginRouteInput& in)
{
    ModuleName saved = moduleNameFromString(in.savedStationName);
    bool mentioned = in.modulesJsonConfig.contains(in.savedStationName);
    // The text also names each station's previous stage: a station counts only when it has a card of its own.
    if (mentioned && saved != ModuleName::none && in.stations) {
        mentioned = std::any_of(in.stations->cbegin(), in.stations->cend(), [saved](const QString& key) {
            return moduleNameFromString(key.toLower()) == saved;
        });
    }

    // With one station, a matching saved one opens its home without a look at the workstation id.
    if (in.stations && in.stations->size() == 1) {
        if (!mentioned)
            saved = ModuleName::none;
        if (saved != ModuleName::none)
            return home(saved);
        // Every station, receiving too, gets its settings form when it is the only one.
        return deviceSettings(moduleNameFromString(in.stations->first().toLower()));
    }

    // The empty name needs its own test, because contains("") is true for every text.
    if (!in.savedStationName.isEmpty() && mentioned) {
        if (saved == ModuleName::none)
            return {LoginRouteDecision::Screen::stationSelection, ModuleName::none, false};
        // Without a workstation id the saved station gets its settings form before its home.
        if (in.workStationId && !in.workStationId->isEmpty())
            return home(saved);
        return deviceSettings(saved);
    }

    return {LoginRouteDecision::Screen::stationSelection, ModuleName::none, true};
}

QString stationHomeRoute(ModuleName station)
{
    return Utils::homeRouteOf(station).value_or(Routes::selectModule);
}
