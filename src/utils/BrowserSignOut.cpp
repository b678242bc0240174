#include "utils/BrowserSignOut.h"

namespace {

std::function<QCoro::Task<>()>& browserSlot()
{
    static std::function<QCoro::Task<>()> slot;
    return slot;
}

} // namespace

namespace SessionHooks {

void setBrowserSignOut(std::function<QCoro::Task<>()> signOut)
{
    browserSlot() = std::move(signOut);
}

const std::function<QCoro::Task<>()>* browserSignOut()
{
    return browserSlot() ? &browserSlot() : nullptr;
}

} // namespace SessionHooks
