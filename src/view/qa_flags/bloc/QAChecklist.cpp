/*
 * Turns attribute definitions and saved values into the checklist's items and categories, and
 * works out each later edit as a new entry. Nothing here keeps state: the functions take lists or
 * entries and return new ones, except findItem, which points into the list it was given.
 * buildChecklist makes the starting lists. An entry from toggled, commented or othersTyped can
 * then go through withItems into category lists and through withChange into the list of changes,
 * and attribute ids tie these lists together. searched and selectedOnly cut the master list down
 * to what a filter shows.
 */
#include "view/qa_flags/bloc/QAChecklist.h"

#include "data/repository/QARepo.h"

#include <QHash>
#include <QSet>

namespace qa {

namespace {

// The lower-case pair goes into attrFinalValue, the capitalised word into attrInitialValue.
// buildChecklist compares a lower-cased final value with kUnchecked, so that one must stay
// lower-case.
const QString kChecked = QStringLiteral("checked");
const QString kUnchecked = QStringLiteral("unchecked");
const QString kInitialChecked = QStringLiteral("Checked");

bool admits(const QString& column, bool blankAllowed)
{
    return column == QStringLiteral("1") || (blankAllowed && column.isEmpty());
}

} // namespace

bool isOthersCategory(const QString& category)
{
    return category.toLower() == QStringLiteral("others");
}

// Verification reads the accession column, and embedding and microtomy share processing. The match
// is case-sensitive: "Grossing" would reach the last return and admit everything.
bool passesStation(const QAMasterDatamodel& definition, const QString& station, bool blankAllowed)
{
    if (station == QStringLiteral("grossing"))
        return admits(definition.grossing, blankAllowed);
    if (station == QStringLiteral("verification"))
        return admits(definition.accession, blankAllowed);
    if (station == QStringLiteral("embedding") || station == QStringLiteral("microtomy"))
        return admits(definition.processing, blankAllowed);
    return true;
}

Checklist buildChecklist(const QList<QAMasterDatamodel>& definitions, const QList<QAModel>& saved,
                         const QString& panelType, const QString& station)
{
    // Any panel type other than "qa" takes the flags path, which looks at neither station nor
    // parents.
    const bool isQa = panelType == kQaPanel;
    QList<QAMasterDatamodel> chosen;
    if (isQa) {
        QList<QAMasterDatamodel> children;
        QSet<qint64> parents;
        for (const QAMasterDatamodel& d : definitions) {
            if (d.isActive != 1)
                continue;
            // A blank station column admits a top-level definition but not a child, which needs an
            // explicit "1".
            if (d.parentID == 0 && passesStation(d, station, true)) {
                chosen.append(d);
                parents.insert(d.attributeId);
            } else if (d.parentID != 0 && passesStation(d, station, false)) {
                children.append(d);
            }
        }
        // Children wait until every parent is known, as a child may come before its parent in the
        // definitions. One whose parent was inactive or refused at this station is dropped.
        for (const QAMasterDatamodel& child : children)
            if (parents.contains(child.parentID))
                chosen.append(child);
    } else {
        for (const QAMasterDatamodel& d : definitions)
            if (d.isActive == 1)
                chosen.append(d);
    }

    Checklist out;
    // Holds positions, not pointers, because appending a category may move the others in memory.
    QHash<QString, qsizetype> categoryAt;
    for (const QAMasterDatamodel& d : chosen) {
        const bool topLevel = isQa && d.parentID == 0;
        std::optional<QAModel> value;
        if (!topLevel) {
            for (const QAModel& s : saved)
                if (s.attributeId == d.attributeId) {
                    value = s;
                    break;
                }
        }
        const QualityAttributeItem item = QualityAttributeItem::from(d, value);
        out.allItems.append(item);

        const QString key = d.category.trimmed();
        // Top-level QA definitions come first in the chosen list and never open a category, so
        // none exists yet when they pass here and they end up in allItems only. Mixing parents and
        // children in that list would let a parent join a category of the same name.
        if (auto at = categoryAt.constFind(key); at != categoryAt.constEnd()) {
            out.categories[*at].items.append(item);
        } else if (!d.category.isEmpty() && !topLevel) {
            // The size is read before the append, so it is the new category's position: 0 for the
            // first.
            categoryAt.insert(key, out.categories.size());
            out.categories.append(QualityAttributeCategory{key, {item}});
        }

        // A saved "unchecked", in any letter case, means no text was entered, so the field stays
        // empty instead of showing that word.
        if (isQa && isOthersCategory(d.category))
            out.othersText =
                value && value->attrFinalValue.toLower() != kUnchecked ? value->attrFinalValue : QString();
    }
    return out;
}

// Works on its own copy of the categories. An item whose id is in none of them is ignored, not
// added.
QList<QualityAttributeCategory> withItems(QList<QualityAttributeCategory> categories,
                                          const QList<QualityAttributeItem>& items)
{
    for (const QualityAttributeItem& item : items)
        for (QualityAttributeCategory& category : categories)
            for (QualityAttributeItem& entry : category.items)
                if (entry.attributeId == item.attributeId)
                    entry = item;
    return categories;
}

// Replacing in place keeps the order of first change: edits to 5, 8 and 5 again leave two entries,
// 5 first with its latest values.
QList<QualityAttributeItem> withChange(QList<QualityAttributeItem> changed, const QualityAttributeItem& item)
{
    for (QualityAttributeItem& entry : changed)
        if (entry.attributeId == item.attributeId) {
            entry = item;
            return changed;
        }
    changed.append(item);
    return changed;
}

// The pointer is into the caller's list, so use it only while that list lives unchanged, and never
// pass a temporary. Null means the id was not found.
const QualityAttributeItem* findItem(const QList<QualityAttributeCategory>& categories, qint64 attributeId)
{
    for (const QualityAttributeCategory& category : categories)
        for (const QualityAttributeItem& item : category.items)
            if (item.attributeId == attributeId)
                return &item;
    return nullptr;
}

bool anySelected(const QList<QualityAttributeCategory>& categories)
{
    for (const QualityAttributeCategory& category : categories)
        for (const QualityAttributeItem& item : category.items)
            if (item.isSelected)
                return true;
    return false;
}

namespace {

// Order is kept and a category left without items is dropped, so positions in the result can
// differ from those in the master list.
template <class Keep>
QList<QualityAttributeCategory> keepItems(const QList<QualityAttributeCategory>& master, Keep keep)
{
    QList<QualityAttributeCategory> out;
    for (const QualityAttributeCategory& category : master) {
        QList<QualityAttributeItem> kept;
        for (const QualityAttributeItem& item : category.items)
            if (keep(item))
                kept.append(item);
        if (!kept.isEmpty())
            out.append(QualityAttributeCategory{category.category, kept});
    }
    return out;
}

QualityAttributeItem stamped(QualityAttributeItem item, qint64 caseId, qint64 userId)
{
    item.caseId = caseId;
    item.createdBy = userId;
    item.updatedBy = QString::number(userId);
    return item;
}

} // namespace

// An empty text is contained in every name, so it keeps all items.
QList<QualityAttributeCategory> searched(const QList<QualityAttributeCategory>& master, const QString& text)
{
    const QString needle = text.toLower();
    return keepItems(
        master, [&](const QualityAttributeItem& i) { return i.attributeName.toLower().contains(needle); });
}

QList<QualityAttributeCategory> selectedOnly(const QList<QualityAttributeCategory>& master)
{
    return keepItems(master, [](const QualityAttributeItem& i) { return i.isSelected; });
}

QualityAttributeItem toggled(const QualityAttributeItem& old, qint64 caseId, const QString& attributeType,
                             qint64 userId)
{
    QualityAttributeItem item = stamped(old, caseId, userId);
    item.isSelected = !old.isSelected;
    // The old entry decides here, since the copy's tick has already been flipped. Unticking also
    // clears the comment; ticking leaves it alone.
    item.attrFinalValue = old.isSelected ? kUnchecked : kChecked;
    if (old.isSelected)
        item.attrComments.clear();
    item.attrInitialValue = kInitialChecked;
    item.attributeType = attributeType;
    return item;
}

QualityAttributeItem commented(const QualityAttributeItem& old, const QString& comment, bool wasSelected,
                               qint64 caseId, const QString& attributeType, qint64 userId)
{
    QualityAttributeItem item = stamped(old, caseId, userId);
    // A comment of blanks alone does not tick the entry, and clearing the comment does not untick
    // one that was ticked before.
    const bool hasComment = !comment.trimmed().isEmpty();
    item.isSelected = hasComment || wasSelected;
    item.attrFinalValue = item.isSelected ? kChecked : kUnchecked;
    item.attrComments = comment;
    item.attrInitialValue = kInitialChecked;
    item.attributeType = attributeType;
    return item;
}

QualityAttributeItem othersTyped(const QualityAttributeItem& old, const QString& text, qint64 caseId,
                                 qint64 userId)
{
    QualityAttributeItem item = stamped(old, caseId, userId);
    item.isSelected = !text.trimmed().isEmpty();
    // The text itself is the final value: "Torn" is stored with an empty initial value, while an
    // empty text gives "unchecked" and "Checked".
    item.attrFinalValue = text.isEmpty() ? kUnchecked : text;
    item.attrComments.clear();
    item.attrInitialValue = text.isEmpty() ? kInitialChecked : QString();
    item.attributeType = QARepo::attributeTypeOf(kQaPanel);
    return item;
}

} // namespace qa
