/*
 * Works out what the microtomy screen shows from the values passed in, and keeps nothing between
 * calls. Slides are split into two tabs by whether caseProcedureId is 0, and the tab title and the
 * focus functions build on that split, so their positions count within a tab and not within the
 * whole slide list. Card, number and pin colours are read from the same slide flags and have to be
 * changed together. planFocus compares two successive states and falls back on focusTarget when no
 * new slide is found.
 */
#include "view/microtomy_module/bloc/MicrotomyViewRules.h"

#include "utils/DisplayHelpers.h"

#include <algorithm>

namespace MicrotomyViewRules {

QString counterText(qsizetype count)
{
    if (count <= 0)
        return QStringLiteral("0");
    return count > 100 ? QStringLiteral("99+") : QString::number(count);
}

QString badgeText(qint64 count)
{
    if (count <= 0)
        return QString();
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString shownPatientName(const QString& name)
{
    // A name of 37 characters is shown whole, while one of 38 is cut to 28 with the dots.
    return name.size() > 37 ? name.left(25) + QStringLiteral("...") : name;
}

QString shownSite(const QString& site)
{
    return site.size() > 60 ? site.left(60) + QStringLiteral("...") : site;
}

int patientBlockWidth(const QString& site, const QString& name)
{
    // Allows 11 per character of the longer text, with 16 characters added to the name, up to 410.
    // A site of 20 and a name of 10 give max(20, 26) * 11 = 286; from 38 characters on the cap
    // applies. The full lengths count, not the shortened texts.
    return int(std::min<qsizetype>(11 * std::max(site.size(), name.size() + 16), 410));
}

QString orNotApplicable(const QString& text)
{
    return Utils::isValidString(text).value_or(kNotApplicable);
}

SlideColour slideColour(const SlideModel& s)
{
    // The tests below exclude one another, so their order does not affect the result. Light blue
    // is left for slides that are not unstained and lack a procedure or verification, and for an
    // unstained slide without a procedure that has v but not uv.
    const bool u = s.isUnstained, p = s.caseProcedureId != 0, v = s.isSlideVerified,
               uv = s.unstainedSlideVerified;
    if (u && !p && !v && !uv)
        return SlideColour::grey;
    if (u && !p && uv)
        return SlideColour::white;
    if (u && p && !v && uv)
        return SlideColour::white;
    if (p && v)
        return SlideColour::green;
    if (u && p && !v && !uv)
        return SlideColour::grey;
    return SlideColour::lightBlue;
}

QString colourHex(SlideColour colour)
{
    switch (colour) {
    case SlideColour::grey:
        return QStringLiteral("#9E9E9E");
    case SlideColour::white:
        return QStringLiteral("#FFFFFF");
    case SlideColour::green:
        return QStringLiteral("#699F4C");
    // Leaves the switch for the return below, which also gives a value outside the enumeration a
    // colour. Without a default label, compilers that check enum switches can report a newly added
    // colour.
    case SlideColour::lightBlue:
        break;
    }
    return QStringLiteral("#BFD5E7");
}

bool sequenceInBlack(const SlideModel& s)
{
    // The two kinds run in opposite directions: an unstained slide turns black once its own
    // verification is set, a stained one is black until it is verified.
    return (s.isUnstained && s.unstainedSlideVerified) || (!s.isUnstained && !s.isSlideVerified);
}

PinColour pinColour(const SlideModel& s)
{
    if (!s.isSlideVerified && !s.unstainedSlideVerified)
        return PinColour::none;
    const bool p = s.caseProcedureId != 0;
    // The && binds before the ?:, so a slide that is not unstained gets white. An unstained one
    // with a procedure changes from green to white when isSlideVerified is set, just as its card
    // turns green.
    return s.isUnstained && (!p || !s.isSlideVerified) ? PinColour::green : PinColour::white;
}

QList<SlideModel> slidesOfTab(const QList<SlideModel>& slides, int tabIndex)
{
    QList<SlideModel> out;
    for (const SlideModel& slide : slides)
        if ((slide.caseProcedureId != 0) == (tabIndex == 0))
            out.append(slide);
    return out;
}

bool cancelShown(int tabIndex, qsizetype slidesInTab)
{
    // On the stained tab the last remaining slide cannot be cancelled; the unstained tab has no
    // such limit.
    return tabIndex == 1 || slidesInTab > 1;
}

bool cancelNoteShown(const SlideModel& slide, const MicrotomyAreaLoaded& state)
{
    // The count includes the slide itself when it is in the state, so more than 1 means another
    // slide still uses the stain and it would not go with this one.
    const auto sameProcedure =
        std::count_if(state.slides.cbegin(), state.slides.cend(),
                      [&](const SlideModel& s) { return s.caseProcedureId == slide.caseProcedureId; });
    if (sameProcedure > 1)
        return false;
    if (state.stains) {
        const auto stain =
            std::find_if(state.stains->cbegin(), state.stains->cend(),
                         [&](const StainsModel& s) { return s.caseProcedureId == slide.caseProcedureId; });
        // The whole text must be this cassette's number: for sequence 3, "3" matches but "3,4"
        // does not.
        if (stain != state.stains->cend() &&
            stain->cassetteNumber.toLower() == QString::number(state.currentJar.cassetteSequence))
            return true;
    }
    // In a case with a single cassette the stain cannot be on another one, however its cassettes
    // are written. Without case details the answer is no.
    return state.microtomyCaseInfo && state.microtomyCaseInfo->cassetteCount == 1;
}

bool isHighlighted(const SlideModel& slide, const MicrotomyAreaLoaded& state)
{
    return state.hilighteSlide && state.slideLabelsToBeFocused &&
           state.slideLabelsToBeFocused->contains(slide.slideLabelId);
}

QString tabTitle(const QList<SlideModel>& slides, int tabIndex)
{
    const QList<SlideModel> tab = slidesOfTab(slides, tabIndex);
    const auto verified =
        std::count_if(tab.cbegin(), tab.cend(), [](const SlideModel& s) { return s.isSlideVerified; });
    return (tabIndex == 0 ? QStringLiteral("Slides (") : QStringLiteral("Unstained (")) +
           QString::number(verified) + QLatin1Char('/') + QString::number(tab.size()) + QLatin1Char(')');
}

QString cassettesText(const QString& cassetteNumber, const QString& sequenceLable, bool additional)
{
    if (cassetteNumber.toLower() == QStringLiteral("all"))
        return additional ? cassetteNumber.toUpper() : cassetteNumber;
    const QString label = additional ? sequenceLable.toUpper() : sequenceLable;
    // The label goes in front of each number: "1,2" with label "A" gives "A1, A2". "all" was
    // returned earlier without a label.
    return label + cassetteNumber.split(QLatin1Char(',')).join(QStringLiteral(", ") + label);
}

bool stainCancelShown(const QList<StainsModel>& stains)
{
    return stains.size() != 1;
}

QList<MicrotomyCassetteInfoModel> filterCassettes(const QList<MicrotomyCassetteInfoModel>& cassettes,
                                                  const QString& text)
{
    if (text.isEmpty())
        return cassettes;
    const QString wanted = text.toLower();
    QList<MicrotomyCassetteInfoModel> out;
    for (const MicrotomyCassetteInfoModel& c : cassettes)
        if (c.cassetteDisplayName.toLower().contains(wanted) || c.cassetteLableId.toLower().contains(wanted))
            out.append(c);
    return out;
}

QList<QPair<QString, QList<int>>> groupBySequence(const QList<MicrotomyCassetteInfoModel>& shown)
{
    // Labels A, B, A give A with 0 and 2, then B with 1. The positions hold for this list alone,
    // so a newly filtered list needs new groups.
    QList<QPair<QString, QList<int>>> groups;
    for (int i = 0; i < shown.size(); ++i) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == shown.at(i).sequenceLable; });
        if (it == groups.end())
            groups.append({shown.at(i).sequenceLable, {i}});
        else
            it->second.append(i);
    }
    return groups;
}

FocusPlan planFocus(const MicrotomyAreaLoaded& previous, const MicrotomyAreaLoaded& current, int selectedTab)
{
    const QList<SlideModel> stained = slidesOfTab(current.slides, 0);
    const QList<SlideModel> unstained = slidesOfTab(current.slides, 1);
    const QList<SlideModel> previousStained = slidesOfTab(previous.slides, 0);
    // A first load, where the earlier state has no slides, does not count as new slides.
    const bool bothHaveSlides = !current.slides.isEmpty() && !previous.slides.isEmpty();
    FocusPlan plan;
    if (bothHaveSlides && previous.slides.size() < current.slides.size() && !unstained.isEmpty() &&
        selectedTab == 1) {
        plan.kind = FocusPlan::Kind::newUnstained;
        plan.tab = 1;
        plan.labels = {unstained.last().slideLabelId};
        plan.index = int(unstained.size()) - 1;
    } else if (bothHaveSlides && previousStained.size() < stained.size()) {
        plan.kind = FocusPlan::Kind::newStained;
        plan.tab = 0;
        // Takes new slides to be at the end of the tab: growing from 2 to 4 highlights positions 2
        // and 3 and scrolls to 3.
        for (qsizetype i = previousStained.size(); i < stained.size(); ++i)
            plan.labels.append(stained.at(i).slideLabelId);
        plan.index = int(stained.size()) - 1;
    } else if (current.slideLabelsToBeFocused && !current.slideLabelsToBeFocused->isEmpty()) {
        plan.kind = FocusPlan::Kind::focusLabel;
        // If no slide carries the label, the kind stays focusLabel with tab 0 and index 0.
        if (const auto target = focusTarget(current)) {
            plan.tab = target->first;
            plan.index = target->second;
        }
    }
    return plan;
}

std::optional<QPair<int, int>> focusTarget(const MicrotomyAreaLoaded& state)
{
    if (!state.slideLabelsToBeFocused || state.slideLabelsToBeFocused->isEmpty())
        return std::nullopt;
    const QString first = state.slideLabelsToBeFocused->first();
    // Just the first label is looked up, in the stained tab before the unstained one.
    for (int tab = 0; tab < 2; ++tab) {
        const QList<SlideModel> slides = slidesOfTab(state.slides, tab);
        for (int i = 0; i < slides.size(); ++i)
            if (slides.at(i).slideLabelId == first)
                return QPair<int, int>{tab, i};
    }
    return std::nullopt;
}

} // namespace MicrotomyViewRules
