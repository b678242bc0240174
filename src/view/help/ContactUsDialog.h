#pragma once

#include <QDialog>
#include <QPointer>

class QWidget;

// The support contact: telephone number and e-mail address, each with a copy button; the address
// opens the mail client. Modal over a white veil; a click beside it does not close it.
class ContactUsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ContactUsDialog(QWidget* window);
    ~ContactUsDialog() override;

private:
    QPointer<QWidget> m_veil;
};

namespace Utils {
// Shows the contact dialog over the window of `screen`.
void buildContactUsDialog(QWidget* screen);
} // namespace Utils
