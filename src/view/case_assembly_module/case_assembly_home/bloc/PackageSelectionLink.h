#pragma once

// What the package and address pickers reach of case assembly: pathologist assignment through
// the opener, the package edit's successes and the package details' states.

#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/widgets/bloc/CaseAssemblySelectionLink.h"

#include <functional>

class PackageSelectionLink final : public CaseAssemblySelectionLink {
    Q_OBJECT
public:
    // `opener` is looked up on each request: the application may replace it after start-up.
    PackageSelectionLink(std::function<PathAssignmentOpener&()> opener, PackageDetailsBloc& details,
                         EditPackageBloc& edit, QObject* parent = nullptr);

    void showPathAssignmentDialog(const ShowPathAssignmentDialogEvent& event) override;
    PackageDetailsSnapshot packageDetailsState() const override;

private:
    std::function<PathAssignmentOpener&()> m_opener;
    PackageDetailsBloc& m_details;
};
