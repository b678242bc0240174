#pragma once

// The findings of the open case, one card per slide, with their actions: override, ignore,
// remove, isolate and assign. Opened scrolled to the tapped slide's card.

#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBlocStates.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationRules.h"

#include <QPointer>
#include <functional>

class CaseAssemblyAreaBloc;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class CaseValidationsView : public OverlayDialog {
    Q_OBJECT
public:
    // Pushes the view over the window that holds `anchor` for the state's case; `slideLabelId`
    // empty opens it without a highlighted card.
    static CaseValidationsView* openValidationScreen(const CaseAssemblyAreaLoaded& state,
                                                     const QString& slideLabelId, QWidget* anchor);

    // Opens the isolate dialog; until the dialog is on screen the composition may leave it empty.
    using IsolateOpener =
        std::function<void(const isolation::SlideGroups& groups, const CaseModel& caseModel, QWidget* over)>;
    static void setIsolateOpener(IsolateOpener opener);

    CaseValidationsView(QWidget* window, CaseAssemblyAreaBloc& bloc, const CaseAssemblyAreaLoaded& state,
                        const QString& slideLabelId);
    ~CaseValidationsView() override;

private:
    void rebuild();
    void rebuildHeader();
    void scrollToHighlighted(int attempt);
    void onIsolate();
    void onAssign();

    CaseAssemblyAreaBloc& m_bloc;
    CaseModel m_openedCase;
    QList<ValidationResultModal> m_openedFindings;
    QString m_highlighted;
    QLabel* m_count = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_header = nullptr;
};
