#include "app/services/WorkstationConfig.h"

#include "data/StationTable.h"

namespace Utils {

std::optional<QString> homeRouteOf(ModuleName station)
{
    if (const StationRow* row = StationTable::find(station))
        return row->homeRoute;
    return std::nullopt;
}

std::optional<ModuleName> stationFromKey(const QString& key)
{
    if (const StationRow* row = StationTable::findByName(key.toLower()))
        return row->module;
    return std::nullopt;
}

} // namespace Utils

QCoro::Task<> WorkstationConfigSource::reloadConfiguration()
{
    co_return;
}
