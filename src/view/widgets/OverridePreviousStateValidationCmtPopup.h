#pragma once

#include "view/widgets/ReasonTemplatesDialog.h"
#include "view/widgets/bloc/OverrideAudit.h"

#include <QCoroTask>
#include <memory>
#include <utility>

class PopupHandle;

// "Skip Previous State Validation": the reason for overriding the previous-state rule for one
// material, with the organisation's override templates. "Done" closes with true and the reason as
// typed and, when the caller asks for it, records the override through the sign-in state holder
// without waiting for it. The close icon and Escape close with false and "", and also close the
// route beneath (the override question, through its handle) unless `closeOnlySelf` is set.
class OverridePreviousStateValidationCmtPopup : public ReasonTemplatesDialog {
    Q_OBJECT
public:
    OverridePreviousStateValidationCmtPopup(QWidget* window, OverrideReasonArgs args,
                                            std::shared_ptr<PopupHandle> beneath = {});

    // Shows the dialog and completes with the flag and the reason it closed with.
    static QCoro::Task<std::pair<bool, QString>> open(QWidget* window, OverrideReasonArgs args,
                                                      std::shared_ptr<PopupHandle> beneath = {});
    // The flag and the reason of a closed dialog's value.
    static std::pair<bool, QString> resultOf(const QVariant& value);

    // The audit texts for this station, with the workstation id from the preferences.
    QStringList getAuditString() const;

protected:
    void onTapOfDoneBtn() override;
    void closeWithoutDone() override;

private:
    OverrideReasonArgs m_args;
    std::shared_ptr<PopupHandle> m_beneath;
};
