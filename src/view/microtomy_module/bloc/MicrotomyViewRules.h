#pragma once

// The microtomy case screen's rules, kept apart from its widgets: counters and badges, the header's
// shortened texts, the slide card's colours, pins, notes and cancel button, the work area's tab
// titles and cassette texts, the picker's filter and groups, and where the work area looks after
// a change of state.

#include "data/models/MicrotomyCaseModels.h"
#include "data/models/MicrotomySlideModels.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBlocStates.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace MicrotomyViewRules {

inline const QString kNotApplicable = QStringLiteral("N/A");

// Notes and tags counters: "0", the number up to 100, "99+" above.
QString counterText(qsizetype count);
// A bottom-bar badge: nothing at 0 or less, the number up to 99, "99+" above.
QString badgeText(qint64 count);

// The header: a name over 37 characters shows its first 25 and "..."; a site over 60 its first 60.
QString shownPatientName(const QString& name);
QString shownSite(const QString& site);
int patientBlockWidth(const QString& site, const QString& name);

// A blank text (absent, blanks, "null" in any case) shows as "N/A".
QString orNotApplicable(const QString& text);

enum class SlideColour { grey, white, green, lightBlue };
SlideColour slideColour(const SlideModel& slide);
QString colourHex(SlideColour colour);
bool sequenceInBlack(const SlideModel& slide);
enum class PinColour { none, green, white };
PinColour pinColour(const SlideModel& slide);

// The slides a tab lists: 0 those with a stain procedure, 1 those without, in the state's order.
QList<SlideModel> slidesOfTab(const QList<SlideModel>& slides, int tabIndex);
bool cancelShown(int tabIndex, qsizetype slidesInTab);
// Whether the cancel question warns that the stain goes with the slide.
bool cancelNoteShown(const SlideModel& slide, const MicrotomyAreaLoaded& state);
bool isHighlighted(const SlideModel& slide, const MicrotomyAreaLoaded& state);

// "Slides (1/2)" and "Unstained (0/0)".
QString tabTitle(const QList<SlideModel>& slides, int tabIndex);
// A stain's cassettes with the site label: default rows as stored, additional rows in capitals.
QString cassettesText(const QString& cassetteNumber, const QString& sequenceLable, bool additional);
// A stain row's cancel button: absent when the cassette has exactly one stain.
bool stainCancelShown(const QList<StainsModel>& stains);

// The picker: cassettes whose display name or label contains the text (letter case ignored), in
// the reply's order; an empty text keeps all.
QList<MicrotomyCassetteInfoModel> filterCassettes(const QList<MicrotomyCassetteInfoModel>& cassettes,
                                                  const QString& text);
// Groups by site label in the order of each group's first cassette; each holds positions in `shown`.
QList<QPair<QString, QList<int>>> groupBySequence(const QList<MicrotomyCassetteInfoModel>& shown);

// What the work area does after a change of state.
struct FocusPlan {
    enum class Kind { none, newUnstained, newStained, focusLabel };
    Kind kind = Kind::none;
    int tab = 0;        // the tab to select and scroll
    QStringList labels; // the slides to highlight (new slides)
    int index = 0;      // the position to scroll to (new slides)
    bool operator==(const FocusPlan&) const = default;
};
FocusPlan planFocus(const MicrotomyAreaLoaded& previous, const MicrotomyAreaLoaded& current, int selectedTab);
// The tab and position of the first slide named by `slideLabelsToBeFocused`; nothing when none.
std::optional<QPair<int, int>> focusTarget(const MicrotomyAreaLoaded& state);

} // namespace MicrotomyViewRules
