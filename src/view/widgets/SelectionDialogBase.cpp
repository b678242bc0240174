/*
 * Delivers a dialog's single answer: finish() hands on the choice before it closes, and the
 * finished signal supplies std::nullopt if nothing has answered by then.
 */
#include "view/widgets/SelectionDialogBase.h"

#include "utils/Utils.h"
#include "view/shell/Theme.h"

SelectionDialogBase::SelectionDialogBase(QWidget* window) : OverlayDialog(window, Theme::veil, false)
{
}

void SelectionDialogBase::answerOnce(ResultHandler onResult)
{
    m_onResult = std::move(onResult);
    Utils::setPopupOpen(true);
    connect(this, &QDialog::finished, this, [this] {
        Utils::setPopupOpen(false);
        if (!m_resultGiven && m_onResult) {
            m_resultGiven = true;
            m_onResult(std::nullopt);
        }
    });
}

void SelectionDialogBase::finish(std::optional<QVariant> result)
{
    // The flag is set before the callback runs, so a finished signal during or after it cannot
    // answer again.
    if (!m_resultGiven && m_onResult) {
        m_resultGiven = true;
        m_onResult(result);
    }
    closeRoute(result ? QDialog::Accepted : QDialog::Rejected);
}

#include "moc_SelectionDialogBase.cpp"
