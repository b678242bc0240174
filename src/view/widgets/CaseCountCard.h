#pragma once

#include <QString>

class QFrame;
class QLabel;
class QPixmap;
class QPushButton;
class QWidget;

// The counter cards under a case header ("Case Notes (2)", "Case Tags (0)", …) in one look on
// every station: a white card with a thin grey border holding a brand-blue square "+" tile and
// the title with its count.
namespace CaseCountCard {

inline constexpr int kHeight = 46;
inline constexpr int kTile = 36;
inline constexpr int kTitlePx = 16;
// Between two cards of a row.
inline constexpr int kGap = 12;

// The object names the station's tests and walks find the parts by. With `count` empty the count
// follows the title on the title button; otherwise it is a label of that name beside it.
struct Names {
    QString card;
    QString add;
    QString title;
    QString count;
};

struct Parts {
    QFrame* card = nullptr;
    QPushButton* add = nullptr;
    QPushButton* title = nullptr;
    QLabel* count = nullptr;

    // Shows "(text)" after the title.
    void setCount(const QString& text) const;
};

Parts make(const Names& names, const QString& title, QWidget* parent);

// The "+" tile's picture (drawn once, then from the cache).
QPixmap addPicture();

} // namespace CaseCountCard
