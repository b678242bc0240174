/*
 * Builds the popup requests for questions and notices that stations share and shows them on the
 * screen navigatorKey() returns. The two void popups run their coroutine through detach() and hand
 * no answer back, while the placeholder question is awaited by its caller. Only the previous-state
 * question carries a handle, because one of its buttons leaves it open.
 */
#include "utils/StandardDialogs.h"

#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"

namespace {
// A reference, not a copy: brandBlue is defined in another file and may not be initialised yet
// when this file's globals are.
const QString& kBlue = ThemeColor::brandBlue;
}

namespace Utils {

QList<PopupButton> yesNoButtons(const QString& yesValue, const QString& noValue)
{
    return {PopupButton{QStringLiteral("Yes"), yesValue, kBlue},
            PopupButton{QStringLiteral("No"), noValue, ThemeColor::grey}};
}

void showPreviousStateValidation(std::function<void(std::shared_ptr<PopupHandle> question)> overrideAction,
                                 std::function<void()> onClosed)
{
    auto handle = std::make_shared<PopupHandle>();
    // The handle owns this function, so a shared_ptr captured here would keep the handle alive for
    // ever. The pressed value can be ignored, since only the override button reports to the
    // handle.
    handle->onPress = [weak = std::weak_ptr<PopupHandle>(handle), overrideAction](const QString&) {
        if (auto question = weak.lock(); question && overrideAction)
            overrideAction(question);
    };
    PopupRequest popup;
    popup.message =
        QStringLiteral("Previous state is not validated for this material. Do you wish to override "
                       "this rule and continue scanning this material at this state?");
    popup.popupType = CommonPopupType::confirm;
    popup.actions = {
        PopupButton{QStringLiteral("Yes (Override)"), QStringLiteral("override"), kBlue, false, true},
        PopupButton{QStringLiteral("No"), QStringLiteral("no"), kBlue, true}};
    popup.autoClose = true;
    popup.handle = handle;
    // The lambda takes parameters instead of captures: a coroutine copies its parameters into its
    // frame, whereas captures live in the temporary lambda, which is gone once this statement
    // ends.
    detach(
        [](PopupRequest popup, std::function<void()> onClosed) -> QCoro::Task<> {
            co_await navigatorKey().showPopup(std::move(popup));
            if (onClosed)
                onClosed();
        }(popup, std::move(onClosed)),
        QStringLiteral("Error showing the previous-state question: "));
}

void printNotConfigPopup()
{
    PopupRequest popup;
    popup.message = QStringLiteral("Go to Home -> Settings -> Device Settings to configure the printer.");
    popup.title = QStringLiteral("Printer Not Configured!");
    popup.popupType = CommonPopupType::error;
    popup.actions = {PopupButton{QStringLiteral("Close"), QStringLiteral("close"), kBlue}};
    detach([](PopupRequest popup) -> QCoro::Task<> { co_await navigatorKey().showPopup(std::move(popup)); }(
                                      popup),
           QStringLiteral("Error showing the printer notice: "));
}

bool isTextContainsPlaceHolder(const QString& text)
{
    return text.contains(QStringLiteral("??"));
}

QCoro::Task<bool> overrideMissingPlaceholderPopUp(bool clearPopupOpenOnClose)
{
    PopupRequest popup;
    popup.title = QStringLiteral("Alert");
    popup.message = QStringLiteral("Missing value for ?? placeholders. Do you wish to proceed?");
    popup.popupType = CommonPopupType::info;
    popup.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), kBlue},
                     PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    popup.clearPopupOpenOnClose = clearPopupOpenOnClose;
    const PopupAnswer answer = co_await navigatorKey().showPopup(std::move(popup));
    co_return answer.is(QStringLiteral("yes"));
}

} // namespace Utils
