#pragma once

// What the package and address pickers need of case assembly, passed in by their opener: the
// assignment state holder they start, the package edit they wait for and the package details whose
// state they follow. The case-assembly state holders stand behind it.

#include "data/models/SlidePackageModels.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentEvents.h"

#include <QObject>
#include <optional>

// The package details state as the pickers read it.
struct PackageDetailsSnapshot {
    std::optional<SlidePackageDetailsModel> packageDetails;
    bool isLoadingAddresses = false; // on while the package account's addresses load
};

class CaseAssemblySelectionLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Adds the event to the application-wide pathologist assignment state holder.
    virtual void showPathAssignmentDialog(const ShowPathAssignmentDialogEvent& event) = 0;
    // The package details state holder's current state.
    virtual PackageDetailsSnapshot packageDetailsState() const = 0;

signals:
    // The package edit state holder reached its success state.
    void editPackageSuccess();
    // The package details state holder published a state (read it with packageDetailsState()).
    void packageDetailsChanged();
};
