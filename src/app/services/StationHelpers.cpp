#include "app/services/StationHelpers.h"

#include "data/StationTable.h"
#include "data/models/JsonRead.h"
#include "utils/Console.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Utils {

const QStringList& validStatuses()
{
    static const QStringList statuses{
        QStringLiteral("processing"),
        QStringLiteral("assignment - pending tests"),
        QStringLiteral("assignment"),
        QStringLiteral("diagnosis - pending tests"),
        QStringLiteral("diagnosis"),
        QStringLiteral("pending tests"),
        QStringLiteral("correction - pending tests"),
        QStringLiteral("correction - pending sign-out"),
        QStringLiteral("addendum - pending tests"),
        QStringLiteral("addendum - pending sign-out"),
        QStringLiteral("amendment - pending tests"),
        QStringLiteral("amendment - pending sign-out"),
        QStringLiteral("screening"),
        QStringLiteral("screening - pending tests"),
        QStringLiteral("screening review"),
        QStringLiteral("screening review - pending tests"),
    };
    return statuses;
}

bool isValidStatus(const QString& caseStatus)
{
    return validStatuses().contains(caseStatus.toLower());
}

ModuleName getModuleNameFromString(const QString& key)
{
    return moduleNameFromString(key);
}

std::optional<QString> getPreviousState(ModuleName station, const QString& modulesJsonConfig)
{
    const StationRow* row = StationTable::find(station);
    if (!row || !row->previousStateInModules)
        return QString();
    const QString wanted = row->name;
    try {
        const QJsonObject config = json::parseObject(modulesJsonConfig);
        const std::optional<QJsonObject> modules = json::optObject(config, QStringLiteral("modules"));
        if (!modules)
            return std::nullopt;
        const std::optional<QJsonObject> row = json::optObject(*modules, QStringLiteral("row"));
        if (!row)
            return std::nullopt;
        for (const QJsonValue& value : json::array(*row, QStringLiteral("children"))) {
            const QJsonObject child = json::toObject(value, QStringLiteral("children"));
            if (json::string(child, QStringLiteral("key")).toLower() == wanted)
                return json::string(child, QStringLiteral("previousState"));
        }
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error reading the modules configuration: "),
                      QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

} // namespace Utils
