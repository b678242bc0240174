#pragma once

// Bulk scanning's repository: the laboratory's expected slides fetched into the local box, the
// slides of a label not expected appended, reassignment, and the list view.

#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"

#include <QCoroTask>
#include <functional>

class BulkScanRemoteApi;

class BulkScanRepository {
public:
    BulkScanRepository(BulkScanRemoteApi& remote, BulkScanLocalSource& local)
        : m_remote(remote), m_local(local)
    {
    }

    // Asked when a reply is in: false once the run the request was sent for has ended (the bulk
    // screen closed, the session ended), so a late reply writes nothing into the box.
    using RunIsCurrent = std::function<bool()>;

    BulkScanLocalSource& local() { return m_local; }
    BulkScanRemoteApi& remote() { return m_remote; }

    // Empties the box, fetches the expected slides, then fills the box with them in one
    // transaction. A failed fetch (or no stored laboratory) gives false and leaves the box empty:
    // the slides of an earlier load may be another laboratory's.
    QCoro::Task<bool> saveSlidesOnFirstLoad(RunIsCurrent current = {});
    // The slides of a scanned label not expected, added to the box; false when the call failed.
    QCoro::Task<bool> appendSlides(QString scanned, RunIsCurrent current = {});
    QCoro::Task<bool> updateSlideAssign(qint64 caseId, bool assign, QString label, RunIsCurrent current = {});
    QList<BulkEntry> getVerifiedSlides(BulkListGroupBy groupBy, const QString& search) const
    {
        return m_local.getVerifiedListForListView(groupBy, search);
    }
    void clearSlidesFromBox() { m_local.clearBulkListInBox(); }

private:
    BulkScanRemoteApi& m_remote;
    BulkScanLocalSource& m_local;
};
