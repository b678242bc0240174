#include "data/models/ModuleName.h"

namespace ModuleNames {

QString name(ModuleName module)
{
    switch (module) {
    case ModuleName::grossing:
        return QStringLiteral("grossing");
    case ModuleName::embedding:
        return QStringLiteral("embedding");
    case ModuleName::verification:
        return QStringLiteral("verification");
    case ModuleName::microtomy:
        return QStringLiteral("microtomy");
    case ModuleName::caseassembly:
        return QStringLiteral("caseassembly");
    case ModuleName::receiving:
        return QStringLiteral("receiving");
    case ModuleName::none:
        break;
    }
    return QStringLiteral("none");
}

ModuleName fromName(const QString& text)
{
    for (ModuleName module : values)
        if (name(module) == text)
            return module;
    return ModuleName::none;
}

QString toString(ModuleName module)
{
    return QStringLiteral("ModuleName.") + name(module);
}

} // namespace ModuleNames
