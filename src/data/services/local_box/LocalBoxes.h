#pragma once

#include "data/services/local_box/LocalBox.h"
#include "data/services/local_box/bulk_scan/BulkScanItem.h"

// Synchronous access to the open boxes.
namespace LocalBoxes {
// The open "bulk_scan_box"; throws BoxError when start-up has not opened it.
Box<BulkScanItem>& bulkScanBox();
} // namespace LocalBoxes
