#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkTableColumns.h"

namespace bulktable {

QList<Column> columns(BulkListGroupBy groupBy)
{
    QList<Column> out{{QStringLiteral("Accession #"), 3}, {QStringLiteral("Slide"), 3},
                      {QStringLiteral("Procedure"), 3},   {QStringLiteral("Pathologist"), 3},
                      {QStringLiteral("Facility"), 3},    {QStringLiteral("Status"), 2},
                      {QStringLiteral("Failed"), 1}};
    const QString grouped = groupBy == BulkListGroupBy::byCase          ? QStringLiteral("Accession #")
                            : groupBy == BulkListGroupBy::byPathologist ? QStringLiteral("Pathologist")
                                                                        : QString();
    if (!grouped.isEmpty())
        out.removeIf([&](const Column& c) { return c.key == grouped; });
    return out;
}

QString groupKey(const BulkScanItem& item, BulkListGroupBy groupBy)
{
    QString key;
    if (groupBy == BulkListGroupBy::byCase)
        key = item.accessionNumber;
    else if (groupBy == BulkListGroupBy::byPathologist)
        key = item.pathologist;
    key = key.trimmed();
    return key.isEmpty() ? QStringLiteral("N/A") : key;
}

int failureCount(const BulkScanItem& item, const QMap<qint64, QList<ValidationResultModal>>& results)
{
    if (item.isIsolated)
        return 0;
    int count = 0;
    for (const ValidationResultModal& r : results.value(item.caseId)) {
        if (r.slideLabelId.compare(item.slideSequenceLabel, Qt::CaseInsensitive) != 0)
            continue;
        for (const ValidationRuleResult& rule : r.rulesResults)
            if (rule.actionType == QLatin1String("Message"))
                ++count;
        break; // one verdict per slide
    }
    return count;
}

QString priorityMarker(const QString& isPriority)
{
    const QString text = isPriority.section(QLatin1Char('|'), 0, 0).trimmed();
    return text.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0 ? QString() : text;
}

} // namespace bulktable
