#pragma once

#include <QMargins>

class QBoxLayout;
class QColor;
class QFrame;
class QIcon;
class QLineEdit;
class QToolButton;
class QWidget;

// The one look of the row under a case header on every station: the notes and tags cards
// (CaseCountCard) on the left and the "Start Scanning" field on the right, with a grey rule under
// the row. The field is as high as the cards, framed light blue while empty and brand blue once
// typed, and carries its scanner symbol or arrow inside its right end.
namespace CaseNotesRowLook {

inline constexpr QMargins kMargins{12, 8, 12, 8};
inline constexpr int kFieldHeight = 46;
inline constexpr int kFieldMinWidth = 160;
inline constexpr int kFieldTextPx = 16;
inline constexpr int kSuffixPx = 24;
inline constexpr int kRuleHeight = 2;

// Margins and the gap between cards for a row that spans the screen.
void applyRow(QBoxLayout* row);

// 16 % of the window's width, never below kFieldMinWidth.
int fieldWidth(const QWidget* inWindow);

// Gives the field its height, width, font and empty frame, and puts `suffix` (none for a field
// without one) inside the field's right end.
void setUpField(QLineEdit* field, QToolButton* suffix);

// The frame and suffix of an empty or a typed field.
void paint(QLineEdit* field, QToolButton* suffix, bool typed);
// Any other frame and suffix (the grossing scan's result).
void paint(QLineEdit* field, QToolButton* suffix, const QColor& frame, const QIcon& icon);
QColor frameColour(bool typed);
QIcon suffixIcon(bool typed);

// The rule under the row.
QFrame* rule(QWidget* parent);

} // namespace CaseNotesRowLook
