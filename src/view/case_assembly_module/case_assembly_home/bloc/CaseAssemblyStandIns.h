#pragma once

// What the home and the case screen reach in parts of case assembly that other work builds:
// the bulk list reload (bulk scanning) and pathologist assignment. The composition registers
// these stand-ins until those parts register their own.

#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentEvents.h"

class CaseAssemblyBulkReload {
public:
    virtual ~CaseAssemblyBulkReload() = default;
    // FetchBulkListRequested: reload the laboratory's expected slides, behind the loading
    // overlay when asked.
    virtual void fetchBulkList(bool showLoader) = 0;
};

class PathAssignmentOpener {
public:
    virtual ~PathAssignmentOpener() = default;
    virtual void show(ShowPathAssignmentDialogEvent event) = 0;
};

// Stand-in until bulk scanning exists: there is no list to reload.
class BulkReloadStandIn final : public CaseAssemblyBulkReload {
public:
    void fetchBulkList(bool) override { ++requests; }
    int requests = 0;
};

// Stand-in until pathologist assignment exists: the request is kept and nothing opens.
class PathAssignmentStandIn final : public PathAssignmentOpener {
public:
    void show(ShowPathAssignmentDialogEvent event) override { requests.append(std::move(event)); }
    QList<ShowPathAssignmentDialogEvent> requests;
};
