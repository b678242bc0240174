#pragma once

// The slide table's columns per grouping and the per-slide rules the cards draw; headless so the
// table's layout rules are tested without widgets.

#include "data/models/CaseAssemblyValidationModels.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"

#include <QList>
#include <QMap>
#include <QStringList>


namespace bulktable {

struct Column {
    QString key;
    int width = 0; // parts of the row's width
};

// The grouped value leaves the columns: grouped by case the accession goes, by pathologist the
// pathologist.
QList<Column> columns(BulkListGroupBy groupBy);
// The key a record is grouped under; an empty key is grouped as "N/A".
QString groupKey(const BulkScanItem& item, BulkListGroupBy groupBy);
// The failures of a slide: its findings whose type is exactly "Message"; none for an isolated slide.
int failureCount(const BulkScanItem& item, const QMap<qint64, QList<ValidationResultModal>>& results);
// The priority text before "|" ("STAT|#E15353"); nothing for "None|None" or an empty text.
QString priorityMarker(const QString& isPriority);

} // namespace bulktable
