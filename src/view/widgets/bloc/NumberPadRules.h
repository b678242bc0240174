#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct InputFormatters;

// The number pad's modes and kinds, and its pure decisions: what Done does with a single value,
// which lone "." keeps the fragment-dimensions pad open, and which navigation buttons it shows.

// The pad's mode, and also the field a key writes into.
enum class NumPadType { singleNumpad, multipleNumPad, length, breadth, height };

enum class SingleNumPadType {
    volumeNumPad,
    coresNumPad,
    fragmentNumPad,
    piecesNumPad,
    cassetteNumPad,
    sampleTyeNumPad
};

enum class MultiNumPadActionButtonType { next, previous };

namespace numpad {

inline const QString kMultiple = QStringLiteral("Multiple");
inline const QString kChangesDiscarded = QStringLiteral("Changes Discarded");

// What a kind of single value allows.
struct SingleValueKind {
    int maxLength;
    bool dotKey;
    bool multipleButton;
    const InputFormatters& keyboard; // what typing may put into the field
};
SingleValueKind singleValueKind(SingleNumPadType type);

// What Done does with the value.
struct DoneOutcome {
    bool submit = false;           // the caller's callback gets the value, before any closing
    bool close = false;            // the pad closes
    std::optional<QString> result; // what it closes with
    QString snackBar;              // shown after the closing, or on the open pad; empty for none

    bool operator==(const DoneOutcome&) const = default;
};
DoneOutcome singleNumPadOnSubmit(SingleNumPadType type, const QString& text, std::optional<int> valueLimit);

// The fragments the dimensions pad starts with: the form's whole-number count, else 1; never
// outside 1 to 10.
int fragmentTotalFrom(const std::optional<QString>& fragmentCount);

struct FragmentButtons {
    bool previous = false;
    bool next = false;
    bool addFragment = false;
    bool operator==(const FragmentButtons&) const = default;
};
FragmentButtons fragmentButtons(int fragmentIndex, int fragmentTotal, bool hideFragmentNavigation);

// The messages of the first `fragmentTotal` fragments that hold a lone "." (each fragment its
// first such dimension: length, breadth, height), in order; empty when the values can be handed
// back. The last one is the one left on screen.
QStringList loneDotMessages(const QStringList& lengths, const QStringList& breadths,
                            const QStringList& heights, int fragmentTotal);

} // namespace numpad
