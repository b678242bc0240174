#pragma once

// The assignment dialog: the pathologist and reading location, the licence, out-of-office and
// threshold warning, and the action button. It never talks to the back end itself: it sends its
// events to the holder it was given (its opening's own, or the application-wide one).

#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentBloc.h"

#include <QPointer>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

class PathAssignmentView : public OverlayDialog {
    Q_OBJECT
public:
    // How many times the reading-location field asks again for an empty list before it gives up.
    static constexpr int kLocationRetries = 3;

    // `holder` is the opening's own holder (kept alive by the dialog), else null: the dialog then
    // talks to `appWide`.
    PathAssignmentView(QWidget* window, PathAssignmentDialogConfig config,
                       std::shared_ptr<PathAssignmentBloc> holder, PathAssignmentBloc& appWide);

    PathAssignmentBloc& bloc() const { return m_holder ? *m_holder : m_appWide; }
    bool isActionEnabled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void started();
    void refresh();
    void press();
    void choosePathologist();
    void chooseReadingLocation(int attempt);
    bool threshold() const;

    PathAssignmentDialogConfig m_config;
    std::shared_ptr<PathAssignmentBloc> m_holder;
    PathAssignmentBloc& m_appWide;
    QPointer<QWidget> m_window;
    std::optional<PathologistStanding> m_standing;
    QLineEdit* m_pathologist = nullptr;
    QLineEdit* m_location = nullptr;
    QLabel* m_banner = nullptr;
    QPushButton* m_action = nullptr;
    bool m_leaving = false;
};
