// The bulk slide list's own byte reader against the general road (the reply parsed as a JSON
// document, read as an envelope, each row through the record reader) on the same bytes: both give
// the same records and skip the same rows, or the target traps.

#include "data/models/CommonResponseModel.h"
#include "data/models/JsonRead.h"
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"
#include "data/services/local_box/bulk_scan/BulkScanReplyReader.h"

#include <QJsonArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

struct Read {
    bool success = false;
    std::optional<QList<BulkScanItem>> items;
    int skipped = 0;
    bool operator==(const Read&) const = default;
};

std::optional<Read> throughDocument(const QByteArray& body)
{
    CommonResponseModel reply;
    try {
        reply = CommonResponseModel::fromJson(json::parseObject(body));
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
    Read out;
    out.success = reply.isSuccess();
    out.items = BulkScanRemoteApi::readSlides(reply.content);
    if (out.items)
        out.skipped = int(reply.content.toArray().size() - out.items->size());
    return out;
}

std::optional<Read> throughOwnReader(const QByteArray& body)
{
    const std::optional<bulkreply::Slides> slides = bulkreply::read(body);
    if (!slides)
        return std::nullopt;
    return Read{slides->success, slides->items, slides->skipped};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Read> general = throughDocument(body);
    const std::optional<Read> own = throughOwnReader(body);
    if (general != own) {
        std::fprintf(stderr,
                     "readers differ: general %s (%lld rows, %d skipped), own %s (%lld rows, %d skipped)\n",
                     general ? "read" : "refused",
                     general && general->items ? (long long)general->items->size() : -1LL,
                     general ? general->skipped : -1, own ? "read" : "refused",
                     own && own->items ? (long long)own->items->size() : -1LL, own ? own->skipped : -1);
        __builtin_trap();
    }
    return 0;
}
