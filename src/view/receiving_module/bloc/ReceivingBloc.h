#pragma once

// The receiving screen's page state: which bottom-bar page is shown and whether the bar is shown.
// It outlives the screen, so a bar hidden on one package stays hidden on the next.

#include "utils/Bloc.h"

#include <optional>
#include <variant>

struct ChangeNavBarPageEventRM {
    int navBarIndex = 0;
    bool operator==(const ChangeNavBarPageEventRM&) const = default;
};
struct BottomNavBarToggleEventRM {
    bool isBottomNavBarVisible = true;
    bool operator==(const BottomNavBarToggleEventRM&) const = default;
};
using ReceivingEvent = std::variant<ChangeNavBarPageEventRM, BottomNavBarToggleEventRM>;

struct ReceivingInitial {
    bool operator==(const ReceivingInitial&) const = default;
};
struct ReceivingLoaded {
    int navBarIndex = 0;
    bool isBottomNavBarVisible = true;
    ReceivingLoaded copyWith(std::optional<int> index, std::optional<bool> visible) const
    {
        return {index.value_or(navBarIndex), visible.value_or(isBottomNavBarVisible)};
    }
    bool operator==(const ReceivingLoaded&) const = default;
};
using ReceivingState = std::variant<ReceivingInitial, ReceivingLoaded>;

class ReceivingBloc : public Bloc<ReceivingBloc, ReceivingState, ReceivingEvent> {
    Q_OBJECT
public:
    explicit ReceivingBloc(QObject* parent = nullptr) : Bloc(ReceivingInitial{}, parent) {}

    const ReceivingLoaded* loaded() const { return std::get_if<ReceivingLoaded>(&state()); }

    void on(ChangeNavBarPageEventRM event)
    {
        if (const ReceivingLoaded* s = loaded())
            emitState(s->copyWith(event.navBarIndex, std::nullopt));
        else
            emitState(ReceivingLoaded{event.navBarIndex, true});
    }
    void on(BottomNavBarToggleEventRM event)
    {
        if (const ReceivingLoaded* s = loaded())
            emitState(s->copyWith(std::nullopt, event.isBottomNavBarVisible));
        else
            emitState(ReceivingLoaded{0, event.isBottomNavBarVisible});
    }
};
