/*
 * Shows the support telephone number and e-mail address from the current configuration, and
 * whitens the window beneath for as long as the dialog lives. Copying either value closes the
 * dialog as accepted, the close button as rejected. The dialog deletes itself when closed and its
 * destructor removes the veil, so it must be created on the heap and not be deleted by the caller.
 */
#include "view/help/ContactUsDialog.h"

#include "data/AppConfig.h"
#include "data/services/oauth_login/SystemBrowser.h"
#include "view/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* copyButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("\u2398")); // copy
    button->setToolTip(QStringLiteral("Copy"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

} // namespace

ContactUsDialog::ContactUsDialog(QWidget* window) : QDialog(window)
{
    setObjectName(QStringLiteral("contactUsDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Contact Us"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The white veil over the application while the dialog is open.
    if (window) {
        // A child of the window, not of the dialog, since it has to cover the window. The window
        // may therefore destroy it first, which the guarded pointer m_veil notices.
        auto* veil = new QWidget(window);
        veil->setObjectName(QStringLiteral("contactUsVeil"));
        veil->setAttribute(Qt::WA_StyledBackground);
        // An alpha of 178 out of 255 is about 70 percent white.
        veil->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 178);"));
        // rect() starts at 0,0, as a child's geometry needs; geometry() would add the window's own
        // position.
        veil->setGeometry(window->rect());
        veil->show();
        veil->raise();
        m_veil = veil;
    }

    const AppConfig& config = AppConfig::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 12, 20);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Contact Us"), this);
    title->setObjectName(QStringLiteral("contactUsTitle"));
    title->setFont(Theme::font(18, QFont::DemiBold));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("contactUsClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(title, 1);
    header->addWidget(close);
    layout->addLayout(header);

    auto* phoneRow = new QHBoxLayout;
    auto* phone = new QLabel(config.supportPhone, this);
    phone->setObjectName(QStringLiteral("contactPhone"));
    phone->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* copyPhone = copyButton(QStringLiteral("copyPhone"), this);
    connect(copyPhone, &QToolButton::clicked, this, [this, text = config.supportPhone] {
        QApplication::clipboard()->setText(text);
        accept();
    });
    phoneRow->addWidget(phone, 1);
    phoneRow->addWidget(copyPhone);
    layout->addLayout(phoneRow);

    auto* mailRow = new QHBoxLayout;
    // The address is percent-encoded for the link and HTML-escaped for display: a local part "a+b"
    // becomes "a%2Bb" in the link. Both values go into one arg call, as a second call would take
    // the "%2" of "%2B" for its own place marker.
    auto* mail = new QLabel(QStringLiteral("<a href=\"mailto:%1\">%2</a>")
                                .arg(QString::fromUtf8(QUrl::toPercentEncoding(config.supportEmail, "@")),
                                     config.supportEmail.toHtmlEscaped()),
                            this);
    mail->setObjectName(QStringLiteral("contactEmail"));
    mail->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    mail->setCursor(Qt::PointingHandCursor);
    // QLabel does not open links itself unless told to; it only emits this signal.
    connect(mail, &QLabel::linkActivated, this,
            [](const QString& link) { Utils::systemBrowser().openUrl(QUrl(link)); });
    auto* copyMail = copyButton(QStringLiteral("copyEmail"), this);
    connect(copyMail, &QToolButton::clicked, this, [this, text = config.supportEmail] {
        QApplication::clipboard()->setText(text);
        accept();
    });
    mailRow->addWidget(mail, 1);
    mailRow->addWidget(copyMail);
    layout->addLayout(mailRow);
    setMinimumWidth(360);
}

ContactUsDialog::~ContactUsDialog()
{
    // Null when the dialog had no window or the window has already destroyed the veil.
    if (m_veil)
        m_veil->deleteLater();
}

namespace Utils {

void buildContactUsDialog(QWidget* screen)
{
    auto* dialog = new ContactUsDialog(screen ? screen->window() : nullptr);
    // open() returns at once, so the dialog outlives this function and frees itself later.
    dialog->open();
}

} // namespace Utils
