// The response envelope as the back-end client reads every reply body.

#include "data/models/CommonResponseModel.h"
#include "data/models/JsonRead.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const CommonResponseModel reply = CommonResponseModel::fromJson(
            json::parseObject(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
        (void)reply.isSuccess();
        (void)reply.isEmptyResult();
    } catch (const JsonReadError&) {
    }
    return 0;
}
