#pragma once

#include "utils/widgets/OverlayDialog.h"

#include <QVariant>
#include <functional>
#include <optional>

// What the selection dialogs share: a popup counts as open while one is shown, and the caller
// hears exactly once, with the chosen item or with nothing when the dialog closed another way.
class SelectionDialogBase : public OverlayDialog {
    Q_OBJECT
public:
    using ResultHandler = std::function<void(std::optional<QVariant>)>;

protected:
    explicit SelectionDialogBase(QWidget* window);

    // To call once the dialog is built: marks a popup open until the dialog finishes, and makes
    // a finish without an answer answer `onResult` with nothing.
    void answerOnce(ResultHandler onResult);
    // Answers (once) and closes: accepted with a choice, rejected without.
    void finish(std::optional<QVariant> result);

private:
    ResultHandler m_onResult;
    bool m_resultGiven = false;
};
