// The sign-in listener's request-head parser on whatever a local process sends it.

#include "data/services/oauth_login/LoopbackListener.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (qsizetype(size) > LoopbackListener::kMaxRequestBytes)
        return 0;
    const auto request =
        LoopbackListener::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)request.query.queryItems();
    return 0;
}
