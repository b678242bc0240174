#pragma once

// The gross-description template picker's rules, headless: the groups shown for a search text
// and what a tap on a template does.

#include "data/models/GrossTemplatesModel.h"

#include <QList>
#include <QString>

namespace TemplatePickerRules {

inline const QString kOverwriteQuestion = QStringLiteral(
    "The existing gross description will get overwritten on change of template. Do you wish to continue?");
inline const QString kNoRecords = QStringLiteral("No Records Found.");

struct Group {
    QString siteName;
    QList<GrossTemplatesModel> templates;
    bool operator==(const Group&) const = default;
};

// Active templates whose name contains the trimmed search text (any letter case), grouped by
// site name in the order the sites first appear; list order within a group.
QList<Group> buildGroups(const QList<GrossTemplatesModel>& templates, const QString& search);

// Blanks typed at the start of the search box are removed at once.
inline QString searchText(const QString& typed)
{
    qsizetype i = 0;
    while (i < typed.size() && typed.at(i).isSpace())
        ++i;
    return typed.mid(i);
}

enum class Tap { apply, ask };
// `chosenId` is "0" when none was chosen; `descriptionEmpty` is the editor's trimmed text being
// empty; `descriptionEdited` is true when the description differs from the chosen template's fresh
// rendering (re-applying it then asks too, so typed text is never lost without a question).
Tap onTap(const GrossTemplatesModel& tapped, const QString& chosenId, bool descriptionEmpty,
          bool descriptionEdited);

} // namespace TemplatePickerRules
