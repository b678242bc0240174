#include "view/settings/bloc/GrossingTemplatesState.h"

namespace {
QString norm(const QString& s)
{
    return s.trimmed().toLower();
}
} // namespace

QList<OrgCaseTypeModel> GrossingTemplatesState::caseTypeSuggestions(const QList<OrgCaseTypeModel>& all,
                                                                    const QString& typed)
{
    QList<OrgCaseTypeModel> out;
    for (const OrgCaseTypeModel& c : all)
        if (norm(c.caseTypeDiplayName).contains(norm(typed)))
            out.append(c);
    return out;
}

QList<TemplateSiteModel> GrossingTemplatesState::siteSuggestions(const QList<TemplateSiteModel>& all,
                                                                 const QString& typed)
{
    QList<TemplateSiteModel> out;
    for (const TemplateSiteModel& s : all)
        if (norm(s.sitename).startsWith(norm(typed)))
            out.append(s);
    return out;
}

void GrossingTemplatesState::chooseCaseType(const OrgCaseTypeModel& caseType)
{
    selectedCaseType = caseType;
    selectedSites.clear();
    highlightedChip = -1;
    lastChosenSiteName.clear();
}

void GrossingTemplatesState::switchToCaseType(const OrgCaseTypeModel& caseType)
{
    chooseCaseType(caseType);
    templateNameFilter.clear();
    summaryFilter.clear();
}

void GrossingTemplatesState::chooseSite(const TemplateSiteModel& site)
{
    const qsizetype at = selectedSites.indexOf(site);
    if (at < 0) {
        selectedSites.append(site);
        highlightedChip = -1;
        lastChosenSiteName.clear();
    } else {
        lastChosenSiteName = site.sitename;
        highlightedChip = int(at);
    }
}

void GrossingTemplatesState::removeChip(int index)
{
    if (index < 0 || index >= selectedSites.size())
        return;
    selectedSites.removeAt(index);
    highlightedChip = -1;
    if (!lastChosenSiteName.isEmpty())
        for (int i = 0; i < selectedSites.size(); ++i)
            if (selectedSites[i].sitename == lastChosenSiteName)
                highlightedChip = i;
}

void GrossingTemplatesState::filterSearchResult(const QList<GrossTemplatesModel>& all)
{
    displayed.clear();
    for (const GrossTemplatesModel& t : all) {
        if (activeOnly && !t.isActive)
            continue;
        if (!selectedSites.isEmpty()) {
            bool siteMatch = false;
            for (const TemplateSiteModel& s : selectedSites)
                siteMatch = siteMatch || QString::number(s.siteid) == t.siteID;
            if (!siteMatch)
                continue;
        }
        if (!norm(t.preferenceName).contains(norm(templateNameFilter)) ||
            !norm(t.preferenceValue).contains(norm(summaryFilter)))
            continue;
        displayed.append(t);
    }
}

GrossingTemplatesState::Reorder GrossingTemplatesState::onReOrderFunction(int oldIndex, int newIndex)
{
    Reorder r;
    if (newIndex > oldIndex)
        newIndex -= 1;
    if (oldIndex < 0 || oldIndex >= displayed.size() || newIndex < 0 || newIndex >= displayed.size() ||
        oldIndex == newIndex)
        return r;
    const GrossTemplatesModel dragged = displayed[oldIndex];
    const GrossTemplatesModel displaced = displayed[newIndex];
    if (dragged.siteName.toLower() != displaced.siteName.toLower()) {
        r.refusal = kOtherGroup;
        return r;
    }
    if (!dragged.isActive || !displaced.isActive) {
        r.refusal = kInactiveGroup;
        return r;
    }
    displayed.move(oldIndex, newIndex);
    r.draggedTempID = dragged.tempID;
    r.swappedTempID = displaced.tempID;
    r.from = oldIndex;
    r.to = newIndex;
    return r;
}

void GrossingTemplatesState::undoReorder(const Reorder& reorder)
{
    if (reorder.from >= 0 && reorder.to >= 0 && reorder.to < displayed.size() &&
        reorder.from < displayed.size())
        displayed.move(reorder.to, reorder.from);
}
