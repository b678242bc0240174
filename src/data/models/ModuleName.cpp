/*
 * Maps a module to its text and back through the rows of StationTable, falling back to none when
 * no row is found.
 */
#include "data/models/ModuleName.h"

#include "data/StationTable.h"

namespace ModuleNames {

QString name(ModuleName module)
{
    const StationRow* row = StationTable::find(module);
    return row ? row->name : QStringLiteral("none");
}

ModuleName fromName(const QString& text)
{
    const StationRow* row = StationTable::findByName(text);
    return row ? row->module : ModuleName::none;
}

QString toString(ModuleName module)
{
    return QStringLiteral("ModuleName.") + name(module);
}

} // namespace ModuleNames
