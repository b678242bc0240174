#pragma once

#include "utils/widgets/OverlayDialog.h"

class QLabel;

// "Contact Us": the support telephone number and e-mail address from the settings, each with a
// copy button; the address opens the mail program. A click beside it or Esc closes it.
class ContactUsDialog : public OverlayDialog {
    Q_OBJECT
public:
    // The help screen shows it over a white veil that a click does not dismiss.
    explicit ContactUsDialog(QWidget* window, QColor barrier = QColor(0, 0, 0, 138),
                             bool barrierDismissible = true);

protected:
    void dismissRequested() override;
};

namespace Utils {

// The dialog, not yet shown; the caller shows it with showRoute().
ContactUsDialog* buildContactUsDialog(QWidget* window, QColor barrier = QColor(0, 0, 0, 138),
                                      bool barrierDismissible = true);

// "Oops! Something went wrong. Please try again later or contact support." with the link that
// opens the contact dialog.
QWidget* buildErrorWidget(QWidget* parent);

// Opens a mail message to the support address; failures are ignored.
void launchEmail();
// Puts the text on the clipboard and says "Copied to Clipboard".
void copyToClipboard(const QString& text);

} // namespace Utils
