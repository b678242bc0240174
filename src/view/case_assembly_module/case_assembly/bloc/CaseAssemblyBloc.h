/*
 * Each event copies the loaded state, changes one field and emits the copy, so a page change keeps
 * the bar's visibility and the other way round. The first event of either kind moves the bloc from
 * initial to loaded.
 */
#pragma once

// The case screen's page (0 to 7) and whether its bottom bar is shown; app-wide, so the bar's
// visibility carries over to the next case screen.

#include "utils/Bloc.h"

#include <variant>

struct ChangeNavBarPageEventCAM {
    int index = 0;
};
struct BottomNavBarToggleEventCAM {
    bool visible = true;
};
using CaseAssemblyEvent = std::variant<ChangeNavBarPageEventCAM, BottomNavBarToggleEventCAM>;

struct CaseAssemblyInitial {
    // Comparing two CaseAssemblyState variants needs equality on both alternatives.
    bool operator==(const CaseAssemblyInitial&) const = default;
};
struct CaseAssemblyLoaded {
    int navBarIndex = 0;
    bool isBottomNavBarVisible = true;
    bool operator==(const CaseAssemblyLoaded&) const = default;
};
using CaseAssemblyState = std::variant<CaseAssemblyInitial, CaseAssemblyLoaded>;

class CaseAssemblyBloc : public Bloc<CaseAssemblyBloc, CaseAssemblyState, CaseAssemblyEvent> {
    Q_OBJECT
public:
    explicit CaseAssemblyBloc(QObject* parent = nullptr) : Bloc(CaseAssemblyInitial{}, parent) {}

    void on(ChangeNavBarPageEventCAM event)
    {
        CaseAssemblyLoaded next;
        // While the state is still initial, get_if gives null and the defaults stand. Hiding the
        // bar first and then choosing page 3 gives page 3 with the bar still hidden.
        if (const auto* loaded = std::get_if<CaseAssemblyLoaded>(&state()))
            next = *loaded;
        // Stored as given: the sender keeps it within the page range.
        next.navBarIndex = event.index;
        emitState(next);
    }
    void on(BottomNavBarToggleEventCAM event)
    {
        CaseAssemblyLoaded next;
        if (const auto* loaded = std::get_if<CaseAssemblyLoaded>(&state()))
            next = *loaded;
        next.isBottomNavBarVisible = event.visible;
        emitState(next);
    }
};
