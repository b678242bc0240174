#include "data/models/ModuleName.h"

#include <array>

namespace {
const std::array<QString, 7> kNames{QStringLiteral("grossing"),     QStringLiteral("embedding"),
                                    QStringLiteral("verification"), QStringLiteral("microtomy"),
                                    QStringLiteral("caseassembly"), QStringLiteral("receiving"),
                                    QStringLiteral("none")};
}

QString moduleNameToString(ModuleName module)
{
    return kNames.at(static_cast<size_t>(module));
}

ModuleName moduleNameFromString(const QString& name)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<ModuleName>(i);
    return ModuleName::none;
}
