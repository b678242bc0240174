#pragma once

// What station selection and the device settings form read of the signed-in workstation's
// configuration (the sign-in state holder's loaded state), and the home of each station.

#include "data/models/DeviceAndModuleSettingField.h"
#include "data/models/ModuleName.h"
#include "data/models/PrintingServices.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

struct WorkstationConfiguration {
    QString deviceSettingJsonConfig;
    QString modulesJsonConfig;
    QList<DeviceAndModuleSettingField> numOfModulesConfigured; // empty, or the one "modules" row
    QList<PrintingServices> printingServices;

    // Exactly one station configured.
    bool hasOneStation() const
    {
        return !numOfModulesConfigured.isEmpty() && numOfModulesConfigured.first().children.size() == 1;
    }
    // More than one station configured.
    bool hasSeveralStations() const
    {
        return !numOfModulesConfigured.isEmpty() && numOfModulesConfigured.first().children.size() > 1;
    }
};

class WorkstationConfigSource {
public:
    virtual ~WorkstationConfigSource() = default;
    // Nothing until the sign-in state holder has loaded the configuration.
    virtual std::optional<WorkstationConfiguration> loadedConfiguration() const = 0;
    // Asks the sign-in state holder to load the print services again.
    virtual void reloadPrintingServices() = 0;
    // Loads the configuration again (after a fetch that failed); done once the load has ended.
    // A source without a back end has nothing to load.
    virtual QCoro::Task<> reloadConfiguration();
};

namespace Utils {
// The route of a station's home; none has no home.
std::optional<QString> homeRouteOf(ModuleName station);
// "grossing", "embedding", …: the station named by a card or configuration key (any case).
std::optional<ModuleName> stationFromKey(const QString& key);
} // namespace Utils
