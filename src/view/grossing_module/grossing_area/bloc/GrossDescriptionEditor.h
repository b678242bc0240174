#pragma once

// The gross-description editor's host side, headless: which mode it shows (plain text or the
// HTML page), what the form's changes do to the description (the twelve live labels, the plain
// text regeneration) and what the technician's input and template choice send to the form.
// The widget renders it; the page is reached through GrossDescriptionPage, which tests fake.

#include "data/models/GrossTemplatesModel.h"
#include "view/grossing_module/grossing/bloc/GrossingBlocStates.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPage.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBlocTypes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class GrossingAreaBloc;

class GrossDescriptionEditor : public QObject {
    Q_OBJECT
public:
    static inline const QStringList kLiveLabelIds{QStringLiteral("GrossTColor"),
                                                  QStringLiteral("GrossTFixative"),
                                                  QStringLiteral("GrossTPieces"),
                                                  QStringLiteral("GrossTFragments"),
                                                  QStringLiteral("GrossTCassetteCount"),
                                                  QStringLiteral("GrossTDimension"),
                                                  QStringLiteral("GrossTSiteAndCassetteIDRange"),
                                                  QStringLiteral("GrossTVolume"),
                                                  QStringLiteral("GrossTClarity"),
                                                  QStringLiteral("GrossTCores"),
                                                  QStringLiteral("GrossSLDimension"),
                                                  QStringLiteral("GrossDimensionRange")};
    static constexpr int kLabelDelayMs = 400;

    using LiveLabels = std::array<QString, 12>;
    // Runs `task` after `ms`; tests install a manual clock.
    using Scheduler = std::function<void(int ms, std::function<void()> task)>;

    GrossDescriptionEditor(GrossingAreaBloc& form, std::function<const GrossingLoaded*()> grossing,
                           QString fieldKey, QObject* parent = nullptr);

    void setScheduler(Scheduler scheduler) { m_scheduler = std::move(scheduler); }
    // The page, once the widget made one; null while none exists.
    void setPage(GrossDescriptionPage* page) { m_page = page; }

    // Opens on the form's description when it holds one, else on the selected template's text.
    void open();

    bool isHtmlMode() const { return m_htmlMode; }
    // The editor's content: HTML in HTML mode, the plain text otherwise.
    QString text() const { return m_text; }
    QString selectedTemplateId() const { return m_selectedTemplateId; }
    bool isTyping() const { return m_typing; }
    void setTyping(bool typing) { m_typing = typing; }

    // The technician typed in the plain field (its whole text).
    void plainEdited(const QString& text);
    // The page's input: its innerHTML and innerText.
    void pageInput(const QString& html, const QString& text);
    // The page shows the content it was given, cleaned: its content now. It becomes the form's
    // description without marking the form edited.
    void pageLoaded(const QString& html, const QString& text);
    // The page cannot be shown (it failed to load, its process ended, its library is missing):
    // from now on the description is edited as plain text.
    void pageUnavailable();
    bool isPageUnavailable() const { return m_pageUnavailable; }
    // The page rewrote its live labels: its content now.
    void labelsApplied(const QString& html, const QString& text);
    // The picker's choice.
    void templateChosen(const GrossTemplatesModel& chosen);
    // Whether the description differs from a fresh rendering of the chosen template.
    bool differsFromChosenTemplate() const;

    // The HTML read back from the page as it is saved: labels locked, trimmed.
    static QString readBack(const QString& html);
    // True when the page holds nothing but line breaks and blanks.
    static bool isEmptyPage(const QString& html);
    static LiveLabels liveLabels(const GrossingAreaLoadedState& form, const GrossingLoaded& loaded);
    static QStringList updateArguments(const LiveLabels& now, const LiveLabels& old);

signals:
    // The mode changed: the widget shows the other area.
    void modeChanged();
    // The page must show this content (a template choice, or the first HTML opening).
    void pageContentChanged(const QString& html);
    // The plain text was replaced by the host; keepCaret: put the caret back where it was.
    void plainTextReplaced(const QString& text, bool keepCaret);
    void focusRequested();

private:
    void formChanged();
    void settleMode();
    void scheduleLabels(const LiveLabels& now, const LiveLabels& old);
    void writeDescription(GrossAreaDataEvent event, const QString& html, const QString& text);
    std::optional<std::pair<qint64, qint64>> openJar() const;

    GrossingAreaBloc& m_form;
    std::function<const GrossingLoaded*()> m_grossing;
    QString m_fieldKey;
    Scheduler m_scheduler;
    GrossDescriptionPage* m_page = nullptr;
    std::optional<GrossingAreaLoadedState> m_last;
    QString m_text;
    std::pair<QString, QString> m_seen; // the form's description as the editor last saw or wrote it
    QString m_lastGenerated;            // the plain text the host wrote last; typed text differs from it
    QString m_selectedTemplateId = QStringLiteral("0");
    bool m_htmlMode = false;
    bool m_typing = false;
    bool m_writing = false;
    bool m_pageUnavailable = false;
};
