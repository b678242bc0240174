#pragma once

// The browser session's sign-out: the login repository registers it (it holds the OAuth client)
// and the common sign-out, Utils::signOut(), runs it for users who signed in by login id. Part of
// the session hooks, kept below the data layer so that the repository can register it.

#include <QCoroTask>
#include <functional>

namespace SessionHooks {

void setBrowserSignOut(std::function<QCoro::Task<>()> signOut);
// Nothing while none is registered.
const std::function<QCoro::Task<>()>* browserSignOut();

} // namespace SessionHooks
