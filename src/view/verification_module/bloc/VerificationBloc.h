#pragma once

// Which page of the verification case screen is shown and whether its bottom bar is. Lives as
// long as the application; the case screen puts it back on the work page when it opens.

#include "utils/Bloc.h"

#include <variant>

// The embedding station names its own page event alike: these live in their own namespace.
namespace verification {
struct ChangeNavBarPageEvent {
    int navBarIndex = 0;
    bool operator==(const ChangeNavBarPageEvent&) const = default;
};
struct BottomNavBarToggleEvent {
    bool isBottomNavBarVisible = true;
    bool operator==(const BottomNavBarToggleEvent&) const = default;
};
} // namespace verification

using VerificationEvent =
    std::variant<verification::ChangeNavBarPageEvent, verification::BottomNavBarToggleEvent>;

struct VerificationInitial {
    bool operator==(const VerificationInitial&) const = default;
};
struct VerificationLoaded {
    int navBarIndex = 0;
    bool isBottomNavBarVisible = true;
    VerificationLoaded copyWith(bool visible) const { return {navBarIndex, visible}; }
    bool operator==(const VerificationLoaded&) const = default;
};
using VerificationState = std::variant<VerificationInitial, VerificationLoaded>;

class VerificationBloc : public Bloc<VerificationBloc, VerificationState, VerificationEvent> {
    Q_OBJECT
public:
    explicit VerificationBloc(QObject* parent = nullptr) : Bloc(VerificationInitial{}, parent) {}

    const VerificationLoaded* loaded() const { return std::get_if<VerificationLoaded>(&state()); }

    // A page change always shows the bar.
    void on(verification::ChangeNavBarPageEvent event)
    {
        emitState(VerificationLoaded{event.navBarIndex, true});
    }
    void on(verification::BottomNavBarToggleEvent event)
    {
        if (const VerificationLoaded* now = loaded())
            emitState(now->copyWith(event.isBottomNavBarVisible));
        else
            emitState(VerificationLoaded{0, event.isBottomNavBarVisible});
    }
};
