#pragma once

// The events every station home's state holder takes alike: a saved profile refreshing the app
// bar's user, and the sign-out from the app bar, the exit question or the session watch.

#include "data/models/UserModel.h"

namespace stationhome {

struct AppbarRefreshEvent {
    UserModel userModel;
    bool operator==(const AppbarRefreshEvent&) const = default;
};

struct OnLogOutEvent {
    bool sessionExpired = false;
    // The application is closing: the session ends without a state for the sign-in screen. Only
    // the grossing home is asked this way.
    bool isAppExit = false;
    bool operator==(const OnLogOutEvent&) const = default;
};

} // namespace stationhome
