#include "utils/widgets/ContactUsDialog.h"

#include "data/AppConfig.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Icons come from SVG assets: the system fonts lack many symbol glyphs.
QLabel* iconLabel(const QString& asset, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Utils::svgPixmap(asset, QSize(20, 20), QColor(ThemeColor::brandBlue)));
    label->setFixedSize(24, 24);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QToolButton* iconButton(const QString& asset, const QString& name, QWidget* parent,
                        const std::optional<QColor>& tint = std::nullopt)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(20, 20), tint)));
    button->setIconSize(QSize(20, 20));
    button->setProperty("asset", asset);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

// The link of the error panel: a label that opens the contact dialog when clicked.
class ContactSupportLink : public QLabel {
public:
    explicit ContactSupportLink(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("errorWidget"));
        setTextFormat(Qt::RichText);
        setText(
            QStringLiteral("<b>Oops! Something went wrong. Please try again later or </b>"
                           "<a href=\"contact\" style=\"color:%1; font-weight:bold;\">contact support.</a>")
                .arg(ThemeColor::brandBlue));
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setContentsMargins(8, 8, 8, 8);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(this, &QLabel::linkActivated, this,
                [this] { Utils::buildContactUsDialog(this)->showRoute(); });
    }
};

} // namespace

ContactUsDialog::ContactUsDialog(QWidget* window, QColor barrier, bool barrierDismissible)
    : OverlayDialog(window, barrier, barrierDismissible)
{
    setObjectName(QStringLiteral("contactUsDialog"));
    const AppConfig& config = AppConfig::current();
    QWidget* host = OverlayDialog::hostWindow(window);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("contactUsPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#contactUsPanel { background: white; border: 1px solid %1;"
                       " border-radius: 10px; }"
                       "#contactUsHeader { background: %2; border-top-left-radius: 10px;"
                       " border-top-right-radius: 10px; }"
                       "#contactUsHeader QLabel, #contactUsHeader QToolButton { color: white; }")
            .arg(ThemeColor::borderBlue, ThemeColor::brandBlue));
    frame->setFixedWidth(std::max(280, (host ? host->width() : 1280) / 4));

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 12);
    layout->setSpacing(8);

    auto* header = new QWidget(frame);
    header->setObjectName(QStringLiteral("contactUsHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 8, 10);
    auto* title = new QLabel(QStringLiteral("Contact Us"), header);
    title->setFont(Utils::pixelFont(18, QFont::DemiBold));
    headerRow->addWidget(title, 1);
    // An icon takes no colour from the style sheet: the close mark is tinted white for the blue band.
    QToolButton* close = iconButton(QStringLiteral("assets/common/close.svg"),
                                    QStringLiteral("contactUsClose"), header, QColor(Qt::white));
    headerRow->addWidget(close);
    layout->addWidget(header);
    connect(close, &QToolButton::clicked, this, [this] { closeRoute(); });

    auto addRow = [&](const QString& icon, const QString& value, const QString& name) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 8, 0);
        QLabel* glyph = iconLabel(icon, frame);
        auto* text = new QPushButton(Utils::buttonText(value), frame);
        text->setObjectName(name);
        text->setFlat(true);
        text->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; }"));
        QToolButton* copy = iconButton(QStringLiteral("assets/common/content_copy.svg"),
                                       name + QStringLiteral("Copy"), frame);
        copy->setToolTip(QStringLiteral("Copy"));
        row->addWidget(glyph);
        row->addWidget(text, 1);
        row->addWidget(copy);
        layout->addLayout(row);
        connect(copy, &QToolButton::clicked, this, [this, value] {
            Utils::copyToClipboard(value);
            closeRoute();
        });
        return text;
    };
    addRow(QStringLiteral("assets/common/phone.svg"), config.supportPhone, QStringLiteral("contactUsPhone"));
    auto* divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::dividerGrey));
    layout->addWidget(divider);
    QPushButton* mail = addRow(QStringLiteral("assets/common/mail.svg"), config.supportEmail,
                               QStringLiteral("contactUsEmail"));
    connect(mail, &QPushButton::clicked, this, [] { Utils::launchEmail(); });
}

void ContactUsDialog::dismissRequested()
{
    closeRoute();
}

namespace Utils {

ContactUsDialog* buildContactUsDialog(QWidget* window, QColor barrier, bool barrierDismissible)
{
    return new ContactUsDialog(window, barrier, barrierDismissible);
}

QWidget* buildErrorWidget(QWidget* parent)
{
    return new ContactSupportLink(parent);
}

void launchEmail()
{
    // Neither a bad address nor a missing mail program is reported.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(AppConfig::current().supportEmail);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void copyToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    showSnackBar(QStringLiteral("Copied to Clipboard"));
}

} // namespace Utils

#include "moc_ContactUsDialog.cpp"
