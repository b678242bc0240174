#include "view/microtomy_module/bloc/SlideCommentsRules.h"

#include <algorithm>

namespace slidecomments {

QStringList splitIds(const QString& ids)
{
    if (ids.isEmpty())
        return {};
    return ids.split(QLatin1Char(','));
}

QString joinIds(const QStringList& ids)
{
    return ids.join(QLatin1Char(','));
}

int columnsFor(int areaWidth)
{
    return areaWidth >= kWideGrid ? 4 : 3;
}

QString templateId(const OrganizationCommentsModel& entry)
{
    return QString::number(entry.id);
}

DialogState::DialogState(QString comments, QString ids, QList<OrganizationCommentsModel> templates)
    : m_openingText(std::move(comments)), m_openingIds(std::move(ids)), m_templates(std::move(templates))
{
    m_working = m_openingText.trimmed();
    m_selected = splitIds(m_openingIds);
    m_shown = m_templates;
}

bool DialogState::isSelected(const OrganizationCommentsModel& entry) const
{
    return m_selected.contains(templateId(entry));
}

QString DialogState::search(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    m_search = text.mid(start);
    if (m_search.isEmpty()) {
        m_shown = m_templates;
    } else {
        // Narrows what is shown now: a shorter text brings nothing back until the box is emptied.
        const QString key = m_search.toLower();
        QList<OrganizationCommentsModel> kept;
        for (const OrganizationCommentsModel& entry : m_shown)
            if (entry.templateName.toLower().contains(key))
                kept.append(entry);
        m_shown = kept;
    }
    return m_search;
}

void DialogState::removeRange(qsizetype from, qsizetype length)
{
    m_working.remove(from, length);
    for (Added& added : m_added)
        if (added.pos >= from + length)
            added.pos -= length;
}

void DialogState::toggle(const OrganizationCommentsModel& entry)
{
    const QString id = templateId(entry);
    const QString description = entry.description.trimmed();
    m_changed = true;
    if (m_selected.contains(id)) {
        m_selected.removeOne(id);
        const auto mine =
            std::find_if(m_added.begin(), m_added.end(), [&](const Added& a) { return a.id == id; });
        qsizetype at = -1;
        bool blank = false;
        if (mine != m_added.end() && m_working.mid(mine->pos, mine->length) == description) {
            at = mine->pos;
            blank = mine->blankBefore;
        } else if (!description.isEmpty()) {
            at = m_working.lastIndexOf(description);
            blank = at > 0 && m_working.at(at - 1) == QLatin1Char(' ');
        }
        if (mine != m_added.end())
            m_added.erase(mine);
        if (at >= 0)
            removeRange(blank ? at - 1 : at, description.size() + (blank ? 1 : 0));
        return;
    }
    m_selected.append(id);
    // The text is trimmed before the description joins it: what was added keeps its place.
    qsizetype lead = 0;
    while (lead < m_working.size() && m_working.at(lead).isSpace())
        ++lead;
    const QString base = m_working.trimmed();
    for (Added& added : m_added)
        added.pos -= lead;
    if (base.isEmpty()) {
        m_working = description;
        m_added.append({id, 0, description.size(), false});
    } else {
        m_working = base + QLatin1Char(' ') + description;
        m_added.append({id, base.size() + 1, description.size(), true});
    }
}

bool CommentsTracker::changed(const QString& text, int selectionStart, int selectionEnd)
{
    const bool edited = text.trimmed().toLower() != m_slide.trimmed().toLower();
    if (text.isEmpty())
        m_ids.clear();
    // Typing or pasting over a full selection drops the templates.
    if (m_lastFullySelected && text != m_lastText)
        m_ids.clear();
    record(text, selectionStart, selectionEnd);
    return edited;
}

void CommentsTracker::record(const QString& text, int selectionStart, int selectionEnd)
{
    m_lastText = text;
    const int from = std::min(selectionStart, selectionEnd);
    const int to = std::max(selectionStart, selectionEnd);
    m_lastFullySelected = !text.isEmpty() && from == 0 && to == text.size();
}

} // namespace slidecomments
