#pragma once

// Pathologist assignment on screen: openers' requests go to the application-wide assignment
// holder, whose dialogs open over the window of the latest opener.

#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"

#include <QPointer>
#include <QWidget>

class PathAssignmentDialogs final : public PathAssignmentOpener {
public:
    // Adds the screen outlets to the holder's (its follow-ups stay); dialogs open over `window`
    // until an opener names its own.
    PathAssignmentDialogs(PathAssignmentBloc& appWide, QWidget* window);

    void show(ShowPathAssignmentDialogEvent event) override;
    void show(ShowPathAssignmentDialogEvent event, QWidget* anchor) override;

private:
    PathAssignmentBloc& m_bloc;
    QPointer<QWidget> m_window;
};
