#include "view/grossing_module/grossing_area/bloc/TemplatePickerRules.h"

namespace TemplatePickerRules {

QList<Group> buildGroups(const QList<GrossTemplatesModel>& templates, const QString& search)
{
    const QString needle = search.trimmed().toLower();
    QList<Group> groups;
    for (const GrossTemplatesModel& t : templates) {
        if (!t.isActive || !t.preferenceName.toLower().contains(needle))
            continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.siteName == t.siteName; });
        if (it == groups.end())
            groups.append(Group{t.siteName, {t}});
        else
            it->templates.append(t);
    }
    return groups;
}

Tap onTap(const GrossTemplatesModel& tapped, const QString& chosenId, bool descriptionEmpty,
          bool descriptionEdited)
{
    const bool noneChosen = chosenId == QStringLiteral("0");
    if (noneChosen && descriptionEmpty)
        return Tap::apply;
    if (!noneChosen && chosenId == tapped.tempID && (descriptionEmpty || !descriptionEdited))
        return Tap::apply;
    return Tap::ask;
}

} // namespace TemplatePickerRules
