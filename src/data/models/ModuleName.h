#pragma once

#include <QString>
#include <array>

// The station a workstation is set up as. The index picks the station's home, so the order is fixed.
enum class ModuleName { grossing, embedding, verification, microtomy, caseassembly, receiving, none };

namespace ModuleNames {

inline constexpr std::array<ModuleName, 7> values{
    ModuleName::grossing,     ModuleName::embedding, ModuleName::verification, ModuleName::microtomy,
    ModuleName::caseassembly, ModuleName::receiving, ModuleName::none};

// The bare value name, as kept under the "ModuleKey" preference ("caseassembly").
QString name(ModuleName module);
// The first value whose name equals the text exactly; none for anything else.
ModuleName fromName(const QString& text);
// "ModuleName.grossing".
QString toString(ModuleName module);

} // namespace ModuleNames

// The same look-ups under the names the preferences store uses.
inline QString moduleNameToString(ModuleName module)
{
    return ModuleNames::name(module);
}
inline ModuleName moduleNameFromString(const QString& name)
{
    return ModuleNames::fromName(name);
}
