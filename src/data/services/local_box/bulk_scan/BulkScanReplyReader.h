#pragma once

// Reads a bulk-scan slide reply straight from its bytes. The lists run to tens of thousands of
// rows, so the rows are read from a single validating parse instead of a JSON document built
// first and then searched key by key. The rules are those of the envelope and
// BulkScanItem::fromJson: the same bytes give the same records and the same skipped rows.

#include "data/services/local_box/bulk_scan/BulkScanItem.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace bulkreply {

struct Slides {
    bool success = false; // "status" is "success", ignoring case
    // The rows that read; nothing when the content is absent, null or not a list.
    std::optional<QList<BulkScanItem>> items;
    int skipped = 0; // rows that are not objects or break a field's rule
};

// Nothing when the body is not valid JSON or not an object.
std::optional<Slides> read(const QByteArray& body);

} // namespace bulkreply
