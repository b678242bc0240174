/*
 * Holds what the user has changed on one slide's page and turns it into the event that saves it.
 * The constructor copies the slide's values into working fields, and typing, the comments dialog
 * and scans alter those copies and mark the page as edited. The slide itself stays as it was
 * opened, because scan() and saveEvent() compare against its original label.
 */
#include "view/microtomy_module/bloc/AddOrEditSlidesViewState.h"

#include <algorithm>

// The tracker reads m_slide, not the parameter, which has been moved from by then. This relies on
// m_slide being declared before m_tracker.
AddOrEditSlidesViewState::AddOrEditSlidesViewState(SlideModel slide)
    : m_slide(std::move(slide)), m_tracker(m_slide.slideComments, m_slide.commentId)
{
    m_levelInfo = m_slide.levelInfo;
    m_location = m_slide.slideLocation;
    m_comments = m_slide.slideComments;
    m_reconciled = m_slide.unstainedLabel;
    // Recorded directly, with the cursor at the end, and not through commentsChanged(), so opening
    // a page cannot mark it as edited.
    m_tracker.record(m_comments, int(m_comments.size()), int(m_comments.size()));
}

// Text of blanks only becomes empty, while " L1 " keeps its blanks. Each call marks the page as
// edited, so it is meant for user input and not for filling fields.
QString AddOrEditSlidesViewState::typed(const QString& text)
{
    m_edited = true;
    return text.trimmed().isEmpty() ? QString() : text;
}

QString AddOrEditSlidesViewState::typedLevelInfo(const QString& text)
{
    // Cut first and tested for blanks afterwards, so what is stored and returned never exceeds the
    // limit.
    m_levelInfo = typed(text.left(kLevelInfoMax));
    return m_levelInfo;
}

QString AddOrEditSlidesViewState::typedLocation(const QString& text)
{
    m_location = typed(text.left(kLocationMax));
    return m_location;
}

void AddOrEditSlidesViewState::commentsChanged(const QString& text, int selectionStart, int selectionEnd)
{
    m_comments = text;
    // Once edited the page stays edited, also when the text comes back to the slide's.
    if (m_tracker.changed(text, selectionStart, selectionEnd))
        m_edited = true;
}

// The ids are set last, after the tracker has dealt with the new text.
void AddOrEditSlidesViewState::commentsFromDialog(const QString& text, const QString& ids)
{
    commentsChanged(text, int(text.size()), int(text.size()));
    m_tracker.setIds(ids);
}

AddOrEditSlidesViewState::ScanOutcome AddOrEditSlidesViewState::scan(const QString& code,
                                                                     const QList<SlideModel>& slides)
{
    const QString trimmed = code.trimmed();
    const auto found = std::find_if(slides.cbegin(), slides.cend(), [&](const SlideModel& s) {
        return s.slideLabelId.compare(trimmed, Qt::CaseInsensitive) == 0;
    });
    if (found == slides.cend())
        return ScanOutcome::notFound;
    // Compared with the opened slide's label, not with an earlier scan: scanning the same new
    // slide twice reconciles twice. An unchanged outcome leaves an earlier scan in place.
    if (found->unstainedLabel.compare(m_slide.unstainedLabel, Qt::CaseInsensitive) == 0)
        return ScanOutcome::unchanged;
    // Only an unstained slide not yet tied to a case procedure, that is with id 0, can be taken.
    if (!found->isUnstained || found->caseProcedureId != 0)
        return ScanOutcome::unchanged;
    m_scanned = *found;
    m_reconciled = found->unstainedLabel.left(kReconciledMax);
    m_edited = true;
    return ScanOutcome::reconciled;
}

// Carries only the cassette and the slide's ids; edits made on the page are not part of it.
ReplaceSlidesEvent AddOrEditSlidesViewState::replaceEvent(const MicrotomyCassetteInfoModel& cassette) const
{
    return {cassette, m_slide.slideMaterialId, m_slide.caseProcedureId};
}

std::variant<AddOrEditSlidesEvent, SwapSlideEvent>
AddOrEditSlidesViewState::saveEvent(const MicrotomyCassetteInfoModel& cassette) const
{
    const QString comments = m_comments.trimmed();
    // A swap needs a label that differs by more than case: with "U1" on the slide, "u1" or an
    // empty label gives a plain edit and "U2" a swap, which also carries the scanned slide.
    const bool swap =
        !m_reconciled.isEmpty() && m_reconciled.compare(m_slide.unstainedLabel, Qt::CaseInsensitive) != 0;
    if (swap)
        return SwapSlideEvent{
            cassette,        m_slide.slideMaterialId, comments,  m_levelInfo, m_location,
            m_tracker.ids(), m_slide.materialData,    QString(), QString(),   m_slide.caseProcedureId,
            m_scanned};
    return AddOrEditSlidesEvent{cassette,
                                m_slide.slideMaterialId,
                                comments,
                                m_levelInfo,
                                m_location,
                                m_tracker.ids(),
                                m_slide.materialData,
                                QString(),
                                QString(),
                                m_slide.caseProcedureId,
                                false};
}
