#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeTable.h"

#include <QHash>

namespace {

constexpr Utils::Argb kDefaultIconColour = 0xDD000000; // black at 87 %

const QString kDigital = QStringLiteral("isDigitalSlide");

} // namespace

QStringList BulkModeTable::getFilteredBulkModeTableKeys(BulkListGroupBy groupBy)
{
    QStringList keys;
    for (const auto& [key, title] : BulkScanItem::tableHeaders()) {
        if (groupBy == BulkListGroupBy::byPathologist && key == QLatin1String("pathologist"))
            continue;
        if (groupBy == BulkListGroupBy::byCase && key == QLatin1String("accessionNumber"))
            continue;
        keys.append(key);
    }
    return keys;
}

bool BulkModeTable::isFixedBulkModeTableWidthColumn(const QString& key)
{
    return getFixedBulkModeTableColumnWidth(key) > 0;
}

int BulkModeTable::getFixedBulkModeTableColumnWidth(const QString& key)
{
    static const QHash<QString, int> widths{{kDigital, 87},
                                            {QStringLiteral("accessionNumber"), 130},
                                            {QStringLiteral("jars"), 60},
                                            {QStringLiteral("blocksPerJar"), 70},
                                            {QStringLiteral("verifiedSlides"), 80}};
    return widths.value(key, 0);
}

QString BulkModeTable::title(const QString& key)
{
    for (const auto& [k, title] : BulkScanItem::tableHeaders())
        if (k == key)
            return title;
    return QStringLiteral("N/A");
}

QMap<int, int> BulkModeTable::buildBulkModeTableColumnWidths(BulkListGroupBy groupBy, int width,
                                                             bool headerRow)
{
    const QStringList keys = getFilteredBulkModeTableKeys(groupBy);
    QMap<int, int> widths;
    const int inset = headerRow ? kHeaderInset : kCardInset;
    widths.insert(0, headerRow ? kHeaderStatusWidth : kStatusWidth);
    widths.insert(1, kPriorityWidth);
    int fixed = inset * 2 + widths.value(0) + kPriorityWidth + kFailedButtonWidth;
    int sharing = 0;
    for (const QString& key : keys) {
        if (isFixedBulkModeTableWidthColumn(key))
            fixed += getFixedBulkModeTableColumnWidth(key);
        else
            ++sharing;
    }
    // The header's box keeps the card's right inset: the shared columns come out equal in both.
    if (headerRow)
        fixed -= kHeaderInset - kCardInset;
    const int share = sharing > 0 ? std::max(0, width - fixed) / sharing : 0;
    for (int i = 0; i < keys.size(); ++i)
        widths.insert(i + 2, isFixedBulkModeTableWidthColumn(keys.at(i))
                                 ? getFixedBulkModeTableColumnWidth(keys.at(i))
                                 : share);
    widths.insert(int(keys.size()) + 2, kFailedButtonWidth);
    return widths;
}

namespace bulktable {

QList<BulkModeGroupingInfo> groupItems(const QList<BulkEntry>& records, BulkListGroupBy groupBy)
{
    QList<BulkModeGroupingInfo> groups;
    if (groupBy == BulkListGroupBy::byAll)
        return groups;
    QHash<QString, qsizetype> byKey;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const BulkScanItem& item = records.at(i).item;
        const QString& key =
            groupBy == BulkListGroupBy::byPathologist ? item.pathologist : item.accessionNumber;
        auto it = byKey.constFind(key);
        if (it == byKey.constEnd()) {
            BulkModeGroupingInfo group;
            group.key = key.isEmpty() ? QStringLiteral("N/A") : key;
            if (groupBy == BulkListGroupBy::byPathologist) {
                group.backgroundColor = item.pathologistBackgroundColor;
                group.fontColor = item.pathologistFontColor;
            } else {
                group.backgroundColor = QStringLiteral("#FFFFFF");
                group.fontColor = QStringLiteral("#000000");
            }
            it = byKey.insert(key, groups.size());
            groups.append(group);
        }
        groups[*it].items.append(int(i));
    }
    return groups;
}

QString groupTitle(const BulkModeGroupingInfo& group)
{
    return QStringLiteral("%1 (%2)").arg(group.key).arg(group.items.size());
}

QString cellText(const BulkScanItem& item, const QString& key)
{
    if (key == QLatin1String("verifiedSlides"))
        return QStringLiteral("%1/%2").arg(item.verifiedSlides).arg(item.slidesCount);
    QString text;
    if (key == QLatin1String("pathologist"))
        text = item.pathologist;
    else if (key == QLatin1String("facilityName"))
        text = item.facilityName;
    else if (key == QLatin1String("accessionNumber"))
        text = item.accessionNumber;
    else if (key == QLatin1String("procedureName"))
        text = item.procedureName;
    else if (key == QLatin1String("blocksPerJar"))
        text = item.blocksPerJar;
    else if (key == QLatin1String("jars"))
        text = QString::number(item.jars);
    return Utils::isValidString(text).value_or(QStringLiteral("N/A"));
}

int errorMessageCount(const BulkScanItem& item, const QMap<qint64, QList<ValidationResultModal>>& results)
{
    const auto verdicts = results.constFind(item.caseId);
    if (verdicts == results.constEnd())
        return 0;
    int count = 0;
    for (const ValidationResultModal& v : *verdicts) {
        if (v.slideLabelId != item.slideSequenceLabel)
            continue;
        for (const ValidationRuleResult& rule : v.rulesResults)
            if (rule.actionType == QLatin1String("Message"))
                ++count;
    }
    return count;
}

std::optional<Utils::Argb> priorityColour(const QString& isPriority)
{
    if (isPriority.isEmpty() || isPriority == QLatin1String("None|None"))
        return std::nullopt;
    const qsizetype bar = isPriority.indexOf(u'|');
    if (bar < 0)
        return std::nullopt;
    const QString name = isPriority.mid(bar + 1).trimmed().toLower();
    if (name == QLatin1String("white"))
        return std::nullopt;
    const auto& table = Utils::namedColors();
    const auto it = table.constFind(name);
    return it != table.constEnd() ? *it : kDefaultIconColour;
}

std::optional<Utils::Argb> colourOf(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString digits = text;
    digits.remove(u'#');
    digits = digits.trimmed();
    if (digits.size() == 6)
        digits.prepend(QLatin1String("FF"));
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return Utils::Argb(value);
}

} // namespace bulktable
