#pragma once

#include "data/models/ModuleName.h"

#include <QString>
#include <QStringList>
#include <optional>

// Where the login screen goes once the workstation's configuration is loaded.
struct LoginRouteInput {
    QString savedStationName;             // preference "ModuleKey"; "" when unset
    QString modulesJsonConfig;            // the station-selection configuration text
    std::optional<QStringList> stations;  // keys of the configured stations; none when not configured
    std::optional<QString> workStationId; // preference "WorkStationId"
};

struct LoginRouteDecision {
    enum class Screen { stationHome, deviceSettings, stationSelection };
    Screen screen = Screen::stationSelection;
    ModuleName station = ModuleName::none; // the home to open or the station the settings are for
    bool resetSavedStation = false;        // store "none" as the saved station first

    bool operator==(const LoginRouteDecision&) const = default;
};

LoginRouteDecision decideLoginRoute(const LoginRouteInput& input);

// The route of a station's home; the station selection for none.
QString stationHomeRoute(ModuleName station);
