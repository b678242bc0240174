/*
 * Connects the assignment holder to the screen by giving it functions that open and close the
 * dialog, and passes requests on to it as events.
 */
#include "view/case_assembly_module/case_assembly_area/PathAssignmentDialogs.h"

#include "view/case_assembly_module/case_assembly_area/PathAssignmentView.h"

PathAssignmentDialogs::PathAssignmentDialogs(PathAssignmentBloc& appWide, QWidget* window)
    : m_bloc(appWide), m_window(window)
{
    // Starts from the outlets already set and replaces two of them, so the others survive
    // setOutlets.
    PathAssignmentOutlets outlets = appWide.outlets();
    outlets.openDialog = [this](PathAssignmentDialogConfig config,
                                std::shared_ptr<PathAssignmentBloc> holder) {
        if (!m_window) {
            qWarning().noquote() << "Context is null, cannot show dialog";
            return;
        }
        (new PathAssignmentView(m_window, std::move(config), std::move(holder), m_bloc))->showRoute();
    };
    outlets.closeDialog = [this] {
        // Only the assignment dialog is closed: another route on top is not this holder's.
        if (auto* view = qobject_cast<PathAssignmentView*>(OverlayDialog::topRoute(m_window)))
            view->closeRoute();
    };
    m_bloc.setOutlets(outlets);
}

void PathAssignmentDialogs::show(ShowPathAssignmentDialogEvent event)
{
    m_bloc.add(std::move(event));
}

void PathAssignmentDialogs::show(ShowPathAssignmentDialogEvent event, QWidget* anchor)
{
    // The window is switched before the event is added, so a dialog opened in response appears
    // over the new opener; a null anchor keeps the previous window.
    if (anchor)
        m_window = anchor->window();
    show(std::move(event));
}
