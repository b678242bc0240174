#pragma once

// The fragment counter's rules: where each fragment's dimensions live in the jar record, how the
// stored count reads, and the canonical form of a typed dimension.

#include "data/models/SpecimenInfoModel.h"

#include <QString>
#include <QStringList>

namespace FragmentRules {

inline constexpr int kMaxFragments = 10;

// The jar record's slot of fragment `index` (0-based) and field (0 length, 1 breadth, 2 height).
int slotOf(int index, int field);

struct Start {
    QStringList lengths, breadths, heights; // 10 entries each
    int count = 1;
    bool multiple = false;
    QString multipleText;
    QString fragmentCount() const { return multiple ? multipleText : QString::number(count); }
};
// The counter's start from the jar record; heights stay empty in range mode.
Start fromJar(const SpecimenInfoModel& jar, bool range);

// "." → "0.0"; a value with a point in its shortest form keeping one decimal ("5." → "5.0",
// ".5" → "0.5", "2.50" → "2.5"); anything else as typed.
QString canonical(const QString& value);

// Empties the dimensions of the fragments from `count` on (0-based), in the three lists.
void emptyBeyond(int count, QStringList& lengths, QStringList& breadths, QStringList& heights);

// What removeUnUsedFragmentsDimensions is called with after a minus from `previousCount`.
int keepAfterMinus(const std::optional<QString>& previousCount, bool multiple, bool range);

} // namespace FragmentRules
