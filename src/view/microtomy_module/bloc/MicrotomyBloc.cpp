/*
 * Both handlers copy the loaded state, or a default one before the first event, change one field
 * and emit the copy, preserving the other.
 */
#include "view/microtomy_module/bloc/MicrotomyBloc.h"

void MicrotomyBloc::on(microtomy::ChangeNavBarPageEvent event)
{
    MicrotomyLoaded next = loaded() ? *loaded() : MicrotomyLoaded{};
    next.navBarIndex = event.navBarIndex;
    emitState(next);
}

void MicrotomyBloc::on(microtomy::BottomNavBarToggleEvent event)
{
    MicrotomyLoaded next = loaded() ? *loaded() : MicrotomyLoaded{};
    next.isBottomNavBarVisible = event.isBottomNavBarVisible;
    emitState(next);
}

#include "moc_MicrotomyBloc.cpp"
