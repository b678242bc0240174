#pragma once

#include "utils/ScreenInterface.h"

#include <functional>
#include <memory>

// The small popups several stations share, shown through the screen interface.
namespace Utils {

// "Previous state is not validated for this material…": "Yes (Override)" runs the action and
// leaves the question open; the action closes it through the handle once it is done (typically
// after the override reason). "No" counts 3, 2, 1 and then closes it by itself. `onClosed` runs
// once the question is gone, however it closed.
void showPreviousStateValidation(std::function<void(std::shared_ptr<PopupHandle> question)> overrideAction,
                                 std::function<void()> onClosed = {});

// "Yes" and "No" of the questions about unsaved changes, alike on every station: "Yes" on the
// brand blue, "No" on the grey.
QList<PopupButton> yesNoButtons(const QString& yesValue = QStringLiteral("yes"),
                                const QString& noValue = QStringLiteral("no"));

// "Printer Not Configured!" with one "Close" button.
void printNotConfigPopup();

// Whether a template-based text still holds the "??" mark of a value the user must type.
bool isTextContainsPlaceHolder(const QString& text);

// "Missing value for ?? placeholders. Do you wish to proceed?": true for "Yes", false for "No" and
// any other way of closing. A dialog that asks it over itself passes `clearPopupOpenOnClose`
// false, so the scan-blocking flag stays set while the dialog beneath is open.
QCoro::Task<bool> overrideMissingPlaceholderPopUp(bool clearPopupOpenOnClose = true);

} // namespace Utils
