#pragma once

#include "view/widgets/ReasonTemplatesDialog.h"

#include <QCoroTask>
#include <optional>

// "Re-embedding Reason": the reason for embedding a cassette again, with the organisation's
// re-embedding templates. "Done" closes with true and the reason as typed; the close icon and
// Escape close without a value, and the station stays where it was.
class RedoEmbeddingCmtsPopup : public ReasonTemplatesDialog {
    Q_OBJECT
public:
    RedoEmbeddingCmtsPopup(QWidget* window, const QString& labOrgId);

    // Shows the dialog and completes with the reason, or nothing when it was closed without "Done".
    static QCoro::Task<std::optional<QString>> open(QWidget* window, QString labOrgId);

protected:
    void onTapOfDoneBtn() override;
    void closeWithoutDone() override;
};
