#pragma once

// What the home and the case screen hand to other parts of case assembly: the bulk list reload
// (bulk scanning), the pathologist assignment and the package list reload. The first two are
// interfaces with the implementation the composition registers, which adds the request to that
// part's state holder.

#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentEvents.h"

#include <QObject>
#include <functional>

class QWidget;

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
    // The same, with the dialogs over the window that holds `anchor`.
    virtual void show(ShowPathAssignmentDialogEvent event, QWidget* /*anchor*/) { show(std::move(event)); }
};

// The bulk list reload: FetchBulkListRequested to the bulk state holder.
class BulkReloadThroughBloc final : public CaseAssemblyBulkReload {
public:
    explicit BulkReloadThroughBloc(std::function<void(bool)> send) : m_send(std::move(send)) {}
    void fetchBulkList(bool showLoader) override
    {
        if (m_send)
            m_send(showLoader);
    }

private:
    std::function<void(bool)> m_send;
};

// The request added to the application-wide assignment holder, without a screen of its own.
class PathAssignmentThroughBloc final : public PathAssignmentOpener {
public:
    using PathAssignmentOpener::show;
    explicit PathAssignmentThroughBloc(std::function<void(ShowPathAssignmentDialogEvent)> send)
        : m_send(std::move(send))
    {
    }
    void show(ShowPathAssignmentDialogEvent event) override
    {
        if (m_send)
            m_send(std::move(event));
    }

private:
    std::function<void(ShowPathAssignmentDialogEvent)> m_send;
};

// The package details page closed with a change: the package list it was opened from, while it
// is there, reloads with its current filters.
class PackageListReload : public QObject {
    Q_OBJECT
public:
    void request() { emit requested(); }

signals:
    void requested();
};
