#pragma once

// Which page of the microtomy case screen is shown and whether its bottom bar is shown. One
// instance for the application: the page and the bar stay as last left between case screens.

#include "utils/Bloc.h"

#include <variant>

// The embedding station has a page event of the same name: these live in their station's namespace.
namespace microtomy {
struct ChangeNavBarPageEvent {
    int navBarIndex = 0;
};
struct BottomNavBarToggleEvent {
    bool isBottomNavBarVisible = true;
};
} // namespace microtomy
using MicrotomyEvent = std::variant<microtomy::ChangeNavBarPageEvent, microtomy::BottomNavBarToggleEvent>;

struct MicrotomyInitial {
    bool operator==(const MicrotomyInitial&) const = default;
};
struct MicrotomyLoaded {
    int navBarIndex = 0;
    bool isBottomNavBarVisible = true;
    bool operator==(const MicrotomyLoaded&) const = default;
};
using MicrotomyState = std::variant<MicrotomyInitial, MicrotomyLoaded>;

class MicrotomyBloc : public Bloc<MicrotomyBloc, MicrotomyState, MicrotomyEvent> {
    Q_OBJECT
public:
    explicit MicrotomyBloc(QObject* parent = nullptr) : Bloc(MicrotomyInitial{}, parent) {}

    const MicrotomyLoaded* loaded() const { return std::get_if<MicrotomyLoaded>(&state()); }

    void on(microtomy::ChangeNavBarPageEvent event);
    void on(microtomy::BottomNavBarToggleEvent event);
};
