#pragma once

// The slide page's view state and rules, headless: the typed fields, the comments and their
// template ids, the reconciled unstained slide taken from a scan, and the event Save sends.

#include "view/microtomy_module/bloc/MicrotomyAreaBlocEvents.h"
#include "view/microtomy_module/bloc/SlideCommentsRules.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

class AddOrEditSlidesViewState {
public:
    static constexpr int kLevelInfoMax = 10;
    static constexpr int kLocationMax = 100;
    static constexpr int kReconciledMax = 100;
    static inline const QString kNoMaterial = QStringLiteral("No material found, Please scan again.");
    static inline const QString kReplaceEdited = QStringLiteral(
        "A new slide will be added and any unsaved data will be lost. Do you want to continue?");
    static inline const QString kReplace =
        QStringLiteral("A new slide will be added. Do you want to continue?");

    explicit AddOrEditSlidesViewState(SlideModel slide);

    const SlideModel& slide() const { return m_slide; }
    QString levelInfo() const { return m_levelInfo; }
    QString slideLocation() const { return m_location; }
    QString comments() const { return m_comments; }
    QString reconciled() const { return m_reconciled; }
    QString templateIds() const { return m_tracker.ids(); }
    bool edited() const { return m_edited; }
    const std::optional<SlideModel>& scannedSlide() const { return m_scanned; }
    // The reconciled row shows for a slide that began unstained and now carries a stain.
    bool showsReconciledRow() const { return m_slide.isUnstained && m_slide.caseProcedureId != 0; }

    // A typed change of level info or storage location; gives the text the field keeps (a field
    // of blanks becomes empty).
    QString typedLevelInfo(const QString& text);
    QString typedLocation(const QString& text);
    void commentsChanged(const QString& text, int selectionStart, int selectionEnd);
    // The dialog's result: the text set into the field and the ids handed back.
    void commentsFromDialog(const QString& text, const QString& ids);
    void clearReconciled() { m_reconciled.clear(); }

    enum class ScanOutcome { notFound, unchanged, reconciled };
    // A scanned code, trimmed, against the open cassette's slides.
    ScanOutcome scan(const QString& code, const QList<SlideModel>& slides);

    QString replaceMessage() const { return m_edited ? kReplaceEdited : kReplace; }
    ReplaceSlidesEvent replaceEvent(const MicrotomyCassetteInfoModel& cassette) const;
    // An edit, or a swap when the reconciled text names another unstained slide.
    std::variant<AddOrEditSlidesEvent, SwapSlideEvent>
    saveEvent(const MicrotomyCassetteInfoModel& cassette) const;

private:
    QString typed(const QString& text);

    SlideModel m_slide;
    QString m_levelInfo;
    QString m_location;
    QString m_comments;
    QString m_reconciled;
    bool m_edited = false;
    std::optional<SlideModel> m_scanned;
    slidecomments::CommentsTracker m_tracker;
};
