/*
 * Brings the laboratory's slides from the remote service into the local box. Each fetching method
 * runs in the same order: read the stored laboratory, await the reply, ask whether the run is
 * still current, and only then write. A missing laboratory, a failed call or an ended run all come
 * back as the same false, so callers cannot tell them apart.
 */
#include "data/services/local_box/bulk_scan/BulkScanRepository.h"

#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"

namespace {

// Without a callback the run counts as still current, so the default argument lets a reply
// through.
bool ended(const BulkScanRepository::RunIsCurrent& current)
{
    return current && !current();
}

std::optional<UserLocationModel> laboratory()
{
    // Reading the preference or parsing its text may throw; both end as nothing, so the coroutines
    // need only one check.
    try {
        const std::optional<QString> text = SharedPref::instance().getLaboratory();
        if (!text || text->isEmpty())
            return std::nullopt;
        return UserLocationModel::fromJson(*text);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<bool> BulkScanRepository::saveSlidesOnFirstLoad(RunIsCurrent current)
{
    try {
        clearSlidesFromBox();
    } catch (...) {
        co_return false; // the box is not open: nothing to fill either
    }
    const std::optional<UserLocationModel> lab = laboratory();
    if (!lab)
        co_return false;
    const std::optional<QList<BulkScanItem>> slides = co_await m_remote.fetchSlidesForBulkScan(
        QString::number(lab->accountId), QString::number(lab->organizationId));
    // Asked after the await because the run can end while the coroutine is suspended. An empty
    // list passes this check and goes on to replaceAll.
    if (!slides || ended(current))
        co_return false;
    co_return co_await m_local.replaceAll(*slides);
}

QCoro::Task<bool> BulkScanRepository::appendSlides(QString scanned, RunIsCurrent current)
{
    const std::optional<UserLocationModel> lab = laboratory();
    if (!lab)
        co_return false;
    // Case id 0 searches by label without narrowing to one case.
    const std::optional<QList<BulkScanItem>> slides = co_await m_remote.getCaseSlidesByLabel(
        0, QString::number(lab->accountId), QString::number(lab->organizationId), scanned);
    if (!slides || ended(current))
        co_return false;
    co_return m_local.saveInitialSlides(*slides);
}

QCoro::Task<bool> BulkScanRepository::updateSlideAssign(qint64 caseId, bool assign, QString label,
                                                        RunIsCurrent current)
{
    const std::optional<UserLocationModel> lab = laboratory();
    if (!lab)
        co_return false;
    const std::optional<QList<BulkScanItem>> slides = co_await m_remote.getCaseSlidesByLabel(
        caseId, QString::number(lab->accountId), QString::number(lab->organizationId), label);
    if (!slides || ended(current))
        co_return false;
    try {
        // Each row is matched by the label of the fetched slide, not by the label that was asked
        // for.
        for (const BulkScanItem& fetched : *slides)
            m_local.updateSlideAssign(assign, fetched.slideSequenceLabel, fetched);
    } catch (...) {
        co_return false;
    }
    co_return true;
}
