#include "utils/WorkstationConfig.h"

#include "utils/Routes.h"

namespace Utils {

std::optional<QString> homeRouteOf(ModuleName station)
{
    switch (station) {
    case ModuleName::grossing:
        return Routes::home;
    case ModuleName::embedding:
        return Routes::embeddingHome;
    case ModuleName::verification:
        return Routes::verificationHome;
    case ModuleName::microtomy:
        return Routes::microtomyHome;
    case ModuleName::caseassembly:
        return Routes::caseAssemblyHome;
    case ModuleName::receiving:
        return Routes::receivingHome;
    case ModuleName::none:
        break;
    }
    return std::nullopt;
}

std::optional<ModuleName> stationFromKey(const QString& key)
{
    const QString k = key.toLower();
    for (ModuleName m : ModuleNames::values)
        if (m != ModuleName::none && ModuleNames::name(m) == k)
            return m;
    return std::nullopt;
}

} // namespace Utils
