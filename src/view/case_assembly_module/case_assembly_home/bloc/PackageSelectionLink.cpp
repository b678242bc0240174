/*
 * Passes assignment requests on to the opener and turns state changes of the edit and details
 * blocs into the link's signals, keeping no package data itself.
 */
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSelectionLink.h"

PackageSelectionLink::PackageSelectionLink(std::function<PathAssignmentOpener&()> opener,
                                           PackageDetailsBloc& details, EditPackageBloc& edit,
                                           QObject* parent)
    : CaseAssemblySelectionLink(parent), m_opener(std::move(opener)), m_details(details)
{
    // With `this` as context, the connection ends when either object is destroyed, so the captured
    // references are not used afterwards.
    connect(&edit, &BlocBase::stateChanged, this, [this, &edit] {
        if (std::holds_alternative<EditPackageSuccess>(edit.state()))
            emit editPackageSuccess();
    });
    connect(&details, &BlocBase::stateChanged, this, &CaseAssemblySelectionLink::packageDetailsChanged);
}

void PackageSelectionLink::showPathAssignmentDialog(const ShowPathAssignmentDialogEvent& event)
{
    m_opener().show(event);
}

PackageDetailsSnapshot PackageSelectionLink::packageDetailsState() const
{
    // Read afresh on each call; the details bloc has to outlive this link.
    return {m_details.state().packageDetails, m_details.state().isLoadingAddresses};
}

#include "moc_PackageSelectionLink.cpp"
