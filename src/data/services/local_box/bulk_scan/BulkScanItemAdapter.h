#pragma once

#include "data/services/local_box/LocalBox.h"
#include "data/services/local_box/bulk_scan/BulkScanItem.h"

// Stored form of a bulk-scan record: the field count, then per field its index byte and its
// typed value, indices 0 to 34 in order. Reading ignores indices it does not know.
class BulkScanItemAdapter final : public TypeAdapter<BulkScanItem> {
public:
    static constexpr int kTypeId = 1;
    int typeId() const override { return kTypeId; }
    BulkScanItem read(BoxReader& reader) const override;
    void write(BoxWriter& writer, const BulkScanItem& item) const override;
};
