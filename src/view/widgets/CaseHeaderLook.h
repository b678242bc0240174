#pragma once

#include <QString>

class QPixmap;
class QToolButton;
class QWidget;

// The one look of the case screens' header bar on every station: a brand-blue band of one
// height with white texts and white icon buttons.
namespace CaseHeaderLook {

inline constexpr int kHeight = 74;
// The picture of every case header's home button.
inline const QString kHomePicture = QStringLiteral("assets/common/home.svg");
inline constexpr int kIconSize = 30;
// The header's two lines of text: the patient or case name above, its details below.
inline constexpr int kTitlePx = 18;
inline constexpr int kLinePx = 16;

// Gives `bar` (which has its object name) the header's band, height and white texts.
void apply(QWidget* bar);

// A header icon button: the asset drawn white, no frame, a faint round hover.
QToolButton* iconButton(const QString& name, const QString& asset, const QString& tip, QWidget* parent);
// The picture such a button shows (drawn once, then from the cache): a home draws its case
// screen's buttons while it waits.
QPixmap iconPicture(const QString& asset);

} // namespace CaseHeaderLook
