#include "view/grossing_module/grossing_area/bloc/GrossDescriptionEditor.h"

#include "utils/Activity.h"
#include "utils/DateTimeUtils.h"
#include "utils/DisplayHelpers.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/GrossDescriptionValues.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPlaceholders.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/grossing_area/bloc/GrossingSavePayload.h"

#include <QRegularExpression>
#include <QTimer>

namespace P = GrossDescriptionPlaceholders;

GrossDescriptionEditor::GrossDescriptionEditor(GrossingAreaBloc& form,
                                               std::function<const GrossingLoaded*()> grossing,
                                               QString fieldKey, QObject* parent)
    : QObject(parent), m_form(form), m_grossing(std::move(grossing)), m_fieldKey(std::move(fieldKey)),
      m_scheduler([](int ms, std::function<void()> task) { QTimer::singleShot(ms, std::move(task)); })
{
    connect(&m_form, &GrossingAreaBloc::stateChanged, this, &GrossDescriptionEditor::formChanged);
}

void GrossDescriptionEditor::open()
{
    m_last = m_form.loadedState();
    m_typing = false;
    if (!m_last)
        return;
    const GrossingAreaLoadedState& form = *m_last;
    m_selectedTemplateId =
        form.selectedGrossingTemplateId.isEmpty() ? QStringLiteral("0") : form.selectedGrossingTemplateId;
    const GrossingLoaded* loaded = m_grossing ? m_grossing() : nullptr;
    // The description typed so far wins over the template: a panel switch or a save from another
    // panel keeps what the technician wrote. A template the page has not cleaned yet goes to it.
    // A description typed in the plain field is stored as its own markup: one whose markup is its
    // text stays plain. The description's text is never markup either (the markup holds no tag, or
    // none was stored): read as HTML, the page would take a typed "<RUL>" for a tag and drop it.
    const bool typedPlain =
        !form.grossDescriptionHTML.isEmpty() && form.grossDescriptionHTML == form.grossDescriptionText;
    bool plainText = false;
    if (!form.grossDescriptionToClean.isEmpty()) {
        m_text = form.grossDescriptionToClean;
    } else if (!typedPlain && Utils::isHTML(form.grossDescriptionHTML)) {
        m_text = form.grossDescriptionHTML;
    } else if (!form.grossDescriptionText.isEmpty()) {
        m_text = form.grossDescriptionText;
        plainText = true;
    } else {
        m_text = loaded ? P::grossDescriptionPlaceHolderToHTML(form, *loaded, form.selectedGrossingTemplate)
                        : form.selectedGrossingTemplate;
    }
    if (plainText)
        m_htmlMode = false;
    else
        settleMode();
    // Only text that the template gave counts as generated; typed text is never regenerated.
    const QString generated =
        loaded ? P::grossDescriptionPlaceHolderRemover(form, *loaded, form.selectedGrossingTemplate)
               : QString();
    const bool fromTemplate = m_text == generated || m_text == form.selectedGrossingTemplate;
    m_lastGenerated = !m_htmlMode && fromTemplate ? m_text : QString();
    m_seen = {form.grossDescriptionHTML, form.grossDescriptionText};
    emit modeChanged();
    if (m_htmlMode)
        emit pageContentChanged(m_text);
    else
        emit plainTextReplaced(m_text, false);
}

void GrossDescriptionEditor::writeDescription(GrossAreaDataEvent event, const QString& html,
                                              const QString& text)
{
    event.grossDescriptionHTML = html;
    event.grossDescriptionText = text;
    event.loadGrossDescription = false;
    if (!event.grossDescriptionToClean)
        event.grossDescriptionToClean = QString();
    m_seen = {html, text};
    m_writing = true;
    m_form.grossAreaData(event);
    m_writing = false;
}

void GrossDescriptionEditor::plainEdited(const QString& text)
{
    if (m_htmlMode || text == m_text)
        return;
    m_text = text;
    m_typing = true;
    Utils::updateLastUpdatedTime();
    // First, so the form's last change is the editor's own write (no regeneration after it).
    Utils::removeMandetKey(&m_form, m_fieldKey);
    GrossAreaDataEvent edit;
    const auto state = m_form.loadedState();
    if (state && !state->isGrossingAreaEdited.value_or(false))
        edit.isGrossingAreaEdited = true;
    if (text.isEmpty())
        edit.selectedGrossingTemplate = QString();
    writeDescription(edit, text, text);
}

bool GrossDescriptionEditor::isEmptyPage(const QString& html)
{
    static const QRegularExpression breaks(QStringLiteral("<br\\s*/?>|&nbsp;"),
                                           QRegularExpression::CaseInsensitiveOption);
    return QString(html).remove(breaks).trimmed().isEmpty();
}

void GrossDescriptionEditor::pageInput(const QString& html, const QString& text)
{
    if (!m_htmlMode)
        return;
    m_typing = true;
    Utils::updateLastUpdatedTime();
    GrossAreaDataEvent edit;
    edit.isGrossingAreaEdited = true;
    if (isEmptyPage(html)) {
        m_text.clear();
        m_htmlMode = false;
        m_lastGenerated.clear();
        edit.selectedGrossingTemplate = QString();
        writeDescription(edit, QString(), QString());
        emit plainTextReplaced(QString(), false);
        emit modeChanged();
        return;
    }
    m_text = html.trimmed();
    writeDescription(edit, readBack(html), text.trimmed());
}

void GrossDescriptionEditor::pageLoaded(const QString& html, const QString& text)
{
    if (!m_htmlMode)
        return;
    // Nothing survived the cleaning (no text, no label to fill later): the plain field takes
    // over, empty.
    if (isEmptyPage(html) || (GrossingSavePayload::bodyText(html).isEmpty() &&
                              !html.contains(QStringLiteral("<label"), Qt::CaseInsensitive))) {
        m_text.clear();
        m_htmlMode = false;
        m_lastGenerated.clear();
        writeDescription({}, QString(), QString());
        emit plainTextReplaced(QString(), false);
        emit modeChanged();
        return;
    }
    m_text = html.trimmed();
    writeDescription({}, readBack(html), text.trimmed());
}

void GrossDescriptionEditor::pageUnavailable()
{
    m_pageUnavailable = true;
    if (!m_htmlMode)
        return;
    // The plain field takes the description as the form holds it; typing goes on there.
    const auto state = m_form.loadedState();
    QString text = state ? state->grossDescriptionText : QString();
    if (text.isEmpty())
        text = GrossingSavePayload::bodyText(m_text);
    m_text = text;
    m_htmlMode = false;
    m_lastGenerated.clear();
    writeDescription({}, m_text, m_text);
    emit plainTextReplaced(m_text, false);
    emit modeChanged();
}

void GrossDescriptionEditor::settleMode()
{
    m_htmlMode = Utils::isHTML(m_text);
    // Without a page, HTML is shown and kept as its text: no markup the page did not clean.
    if (m_htmlMode && m_pageUnavailable) {
        m_text = GrossingSavePayload::bodyText(m_text);
        m_htmlMode = false;
    }
}

void GrossDescriptionEditor::labelsApplied(const QString& html, const QString& text)
{
    if (!m_htmlMode || isEmptyPage(html))
        return;
    m_text = html.trimmed();
    writeDescription({}, readBack(html), text.trimmed());
}

QString GrossDescriptionEditor::readBack(const QString& html)
{
    // The engine's text is already decoded: only the labels are locked again.
    return QString(html)
        .replace(QStringLiteral("contenteditable=\"true\""), QStringLiteral("contenteditable=\"false\""))
        .trimmed();
}

void GrossDescriptionEditor::templateChosen(const GrossTemplatesModel& chosen)
{
    const auto state = m_form.loadedState();
    const GrossingLoaded* loaded = m_grossing ? m_grossing() : nullptr;
    if (!state || !loaded)
        return;
    Utils::removeMandetKey(&m_form, m_fieldKey);
    const QString remembered = m_selectedTemplateId;
    const auto form = m_form.loadedState(); // the key removal changed it
    m_text = P::grossDescriptionPlaceHolderToHTML(*form, *loaded, chosen.preferenceValue);
    m_selectedTemplateId = chosen.tempID;
    settleMode();
    m_lastGenerated = m_htmlMode ? QString() : m_text;
    m_typing = false;
    GrossAreaDataEvent edit;
    edit.selectedGrossingTemplate = chosen.preferenceValue;
    edit.selectedGrossingTemplateId = chosen.tempID;
    edit.isGrossingAreaEdited =
        chosen.tempID != remembered ? true : form->isGrossingAreaEdited.value_or(true);
    // Until the page has cleaned the template (pageLoaded), only its plain text stands.
    if (m_htmlMode) {
        edit.grossDescriptionToClean = m_text;
        writeDescription(edit, QString(), GrossingSavePayload::bodyText(m_text));
    } else
        writeDescription(edit, m_text, m_text);
    emit modeChanged();
    if (m_htmlMode)
        emit pageContentChanged(m_text);
    else
        emit plainTextReplaced(m_text, false);
}

bool GrossDescriptionEditor::differsFromChosenTemplate() const
{
    const auto state = m_form.loadedState();
    const GrossingLoaded* loaded = m_grossing ? m_grossing() : nullptr;
    if (!state || !loaded)
        return true;
    const QString fresh =
        P::grossDescriptionPlaceHolderToHTML(*state, *loaded, state->selectedGrossingTemplate);
    const QString freshText = Utils::isHTML(fresh) ? GrossingSavePayload::bodyText(fresh) : fresh;
    return state->grossDescriptionText.simplified() != freshText.simplified();
}

GrossDescriptionEditor::LiveLabels GrossDescriptionEditor::liveLabels(const GrossingAreaLoadedState& f,
                                                                      const GrossingLoaded& loaded)
{
    auto v = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    return {v(f.color),
            v(f.fixative),
            v(f.pieces),
            v(f.fragmentCount),
            f.cassetCount,
            Utils::getDimension(f, loaded),
            Utils::getSiteAndCassetteIdRange(f, loaded),
            v(f.volume),
            v(f.clarity).trimmed(),
            v(f.cores),
            Utils::getShortToLongDimensions(f),
            Utils::getDimensionRange(f)};
}

QStringList GrossDescriptionEditor::updateArguments(const LiveLabels& now, const LiveLabels& old)
{
    QStringList out;
    for (size_t i = 0; i < now.size(); ++i)
        out << now.at(i) << old.at(i);
    return out;
}

std::optional<std::pair<qint64, qint64>> GrossDescriptionEditor::openJar() const
{
    const GrossingLoaded* loaded = m_grossing ? m_grossing() : nullptr;
    if (!loaded)
        return std::nullopt;
    return std::pair{loaded->specimenInfo.caseId, loaded->specimenInfo.sequence};
}

void GrossDescriptionEditor::scheduleLabels(const LiveLabels& now, const LiveLabels& old)
{
    const QStringList arguments = updateArguments(now, old);
    const auto jar = openJar();
    QPointer<GrossDescriptionEditor> self(this);
    m_scheduler(kLabelDelayMs, [self, arguments, jar] {
        // An update for a jar that is no longer open would write its values into another's text.
        if (!self || !self->m_htmlMode || !self->m_page || self->openJar() != jar)
            return;
        self->m_page->updateLabels(arguments);
    });
}

void GrossDescriptionEditor::formChanged()
{
    const std::optional<GrossingAreaLoadedState> previous = m_last;
    const std::optional<GrossingAreaLoadedState> next = m_form.loadedState();
    m_last = next;
    if (m_writing || !next)
        return;
    // The form loaded late, or another jar's description arrived: start again from it.
    if (!previous || std::pair{next->grossDescriptionHTML, next->grossDescriptionText} != m_seen) {
        open();
        return;
    }
    const GrossingLoaded* loaded = m_grossing ? m_grossing() : nullptr;
    if (!loaded)
        return;
    if (next->mandetKeys.contains(m_fieldKey.toLower()))
        emit focusRequested();
    if (!next->loadGrossDescription)
        return;
    if (m_htmlMode) {
        scheduleLabels(liveLabels(*next, *loaded), liveLabels(*previous, *loaded));
        return;
    }
    // Plain text: the template's values follow the form only while the technician has not
    // typed over the generated text.
    if (!next->selectedGrossingTemplateId.isEmpty() && next->isGrossingAreaEdited.value_or(false) &&
        !m_typing && next->selectedGrossingTemplate.contains(QStringLiteral("{{")) &&
        m_text == m_lastGenerated) {
        const QString regenerated =
            P::grossDescriptionPlaceHolderRemover(*next, *loaded, next->selectedGrossingTemplate);
        if (regenerated != m_text && !Utils::isHTML(regenerated)) {
            m_text = regenerated;
            m_lastGenerated = regenerated;
            writeDescription({}, m_text, m_text);
            emit plainTextReplaced(m_text, false);
        }
        return;
    }
    const QString dateTime = loaded->specimenInfo.grossDateTime;
    const QString user = loaded->specimenInfo.grossUser;
    QString filled = m_text;
    if (!dateTime.isEmpty())
        filled.replace(QStringLiteral("{{GrossDateTime}}"), Utils::getConvertedDateTime(dateTime));
    if (!user.isEmpty())
        filled.replace(QStringLiteral("{{GrossUser}}"), user);
    if (filled != m_text) {
        const bool generated = m_text == m_lastGenerated;
        m_text = filled;
        if (generated)
            m_lastGenerated = filled;
        writeDescription({}, m_text, m_text);
        emit plainTextReplaced(m_text, true);
    }
}

#include "moc_GrossDescriptionEditor.cpp"
