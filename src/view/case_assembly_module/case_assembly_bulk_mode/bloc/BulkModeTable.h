#pragma once

// The bulk slide table: its columns per grouping with their widths, the groups of the list and
// what a card draws of a record. Kept free of widgets so the table's rules are tested headless.

#include "data/models/CaseAssemblyValidationModels.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "utils/DisplayHelpers.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <optional>

class BulkModeTable {
public:
    // Column 0 is the status, 1 the priority marker, then one per shown key, then the failed
    // button. The header row's box is inset on the left, so its status column is narrower and
    // every later column starts where the card's does.
    static constexpr int kStatusWidth = 47;
    static constexpr int kHeaderStatusWidth = 37;
    static constexpr int kHeaderInset = 14;
    static constexpr int kCardInset = kHeaderInset - (kStatusWidth - kHeaderStatusWidth);
    static constexpr int kPriorityWidth = 47;
    static constexpr int kFailedButtonWidth = 180;

    // The record keys of the table in column order (BulkScanItem::tableHeaders); a grouping leaves
    // out the column its group header names.
    static QStringList getFilteredBulkModeTableKeys(BulkListGroupBy groupBy);
    static bool isFixedBulkModeTableWidthColumn(const QString& key);
    static int getFixedBulkModeTableColumnWidth(const QString& key);
    // The column's title; "N/A" for a key without one.
    static QString title(const QString& key);
    // Column index to width for a row `width` wide (inset included): the fixed columns as given,
    // the others share what is left equally.
    static QMap<int, int> buildBulkModeTableColumnWidths(BulkListGroupBy groupBy, int width, bool headerRow);
};

// One group of the list: its records (indices into the list), header key and colours.
struct BulkModeGroupingInfo {
    QString key; // "N/A" in place of an empty key
    QList<int> items;
    QString backgroundColor;
    QString fontColor;
    bool operator==(const BulkModeGroupingInfo&) const = default;
};

namespace bulktable {

// The records grouped in order of first appearance: by pathologist with the first record's
// colours, by case in white with black text. Nothing for byAll.
QList<BulkModeGroupingInfo> groupItems(const QList<BulkEntry>& records, BulkListGroupBy groupBy);
// "key (n)".
QString groupTitle(const BulkModeGroupingInfo& group);

// The text of a plain or coloured cell; "verifiedSlides" reads "n/m". Not for "isDigitalSlide".
QString cellText(const BulkScanItem& item, const QString& key);
// The findings typed exactly "Message" of the record's verdicts (same case, same label).
int errorMessageCount(const BulkScanItem& item, const QMap<qint64, QList<ValidationResultModal>>& results);
// The priority marker's colour: nothing for an empty text, "None|None", a text without "|" or the
// colour white; a colour name the table lacks gives the default icon colour.
std::optional<Utils::Argb> priorityColour(const QString& isPriority);
// A colour text: "#" dropped, blanks trimmed, six digits opaque, else read as ARGB; nothing for
// an empty text or one that is not hexadecimal.
std::optional<Utils::Argb> colourOf(const QString& text);

} // namespace bulktable
