#pragma once

#include <QString>

// The on-screen pads' key entry: one key of a pad's grid applied to the value of the field it
// writes into. The single-value pad, each column of the fragment-dimensions pad and the
// core-length pad share it; their differences are options.
namespace numpad {

// A field's text with its caret or selection; base and extent are -1 while the field has no caret.
struct EditValue {
    QString text;
    int base = -1;
    int extent = -1;

    bool hasCaret() const { return base >= 0; }
    bool hasSelection() const { return base >= 0 && base != extent; }
    int selectionStart() const { return std::min(base, extent); }
    int selectionEnd() const { return std::max(base, extent); }

    static EditValue caretAt(const QString& text, int caret) { return {text, caret, caret}; }
    static EditValue allSelected(const QString& text) { return {text, 0, int(text.size())}; }

    bool operator==(const EditValue&) const = default;
};

// The backspace key of the grids.
inline const QString kBackspace = QStringLiteral("\b");

enum class DotRule {
    oncePerValue,   // "." is inactive while the value already holds one
    notAfterLoneDot // "." is inactive only while the whole value is "."
};

struct KeyEntryOptions {
    int maxLength = -1; // -1: keys are not counted
    DotRule dotRule = DotRule::oncePerValue;
    bool caretToEndAfterInsert = false;
    // Where the caret goes when a deletion leaves it at the start: the end of the text, or there.
    bool caretAtStartGoesToEnd = true;

    // The single-value pad with its kind's maximum length.
    static KeyEntryOptions singleValue(int maxLength) { return {maxLength}; }
    // One column of the fragment-dimensions pad.
    static KeyEntryOptions dimension() { return {10, DotRule::oncePerValue, true}; }
    // The core-length pad: no length check, several points, caret kept at the start.
    static KeyEntryOptions coreLength() { return {-1, DotRule::notAfterLoneDot, false, false}; }
};

// Whether the "." key inserts into this text.
bool isDotActive(const QString& text, DotRule rule);

// The value after one key ("0"-"9", ".", "," or kBackspace).
EditValue dialedNumber(const EditValue& value, const QString& key, const KeyEntryOptions& options);

} // namespace numpad
