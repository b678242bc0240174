/*
 * Reaches the bulk-scan box in BoxStore by the name LocalBoxService gives it.
 */
#include "data/services/local_box/LocalBoxes.h"

#include "data/services/local_box/LocalBoxService.h"

namespace LocalBoxes {

Box<BulkScanItem>& bulkScanBox()
{
    return BoxStore::box<BulkScanItem>(LocalBoxService::kBulkScanBox);
}

} // namespace LocalBoxes
