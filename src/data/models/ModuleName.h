#pragma once

#include <QString>

// The station identity, in this order.
enum class ModuleName { grossing, embedding, verification, microtomy, caseassembly, receiving, none };

// The value's name: "grossing", …, "none".
QString moduleNameToString(ModuleName module);
// The value of a name; any other text gives none.
ModuleName moduleNameFromString(const QString& name);
