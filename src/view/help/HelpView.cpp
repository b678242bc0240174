/*
 * Builds the help page: an app bar above a scrolling list of questions whose answers fold in and
 * out. The constructor fills m_entries and builds one tile for each entry in order, so an entry,
 * its icon and its answer label share one index. A click on a tile's title row calls toggle with
 * that index, which flips the entry's open flag and then brings icon and answer into line with it.
 * The app bar's buttons leave the page or open the contact dialog.
 */
#include "view/help/HelpView.h"

#include "utils/Utils.h"
#include "utils/widgets/ContactUsDialog.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Icons are drawn from SVG assets: the system fonts lack many symbol glyphs.
const QString kMinus = QStringLiteral("assets/common/remove.svg");
const QString kPlus = QStringLiteral("assets/common/add.svg");

void showIcon(QLabel* label, const QString& asset)
{
    label->setPixmap(Utils::svgPixmap(asset, QSize(20, 20)));
    // A pixmap does not tell which file it came from; the property keeps the asset path readable
    // on the label.
    label->setProperty("asset", asset);
}

// A flat white card with a hairline black border (0.25 px) and corners rounded 8. A style sheet
// cannot draw a border thinner than a pixel: it draws none at all.
class FaqCard : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // The base class is not called, so QFrame draws no frame of its own over the card.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 0.25));
        p.setBrush(Qt::white);
        // The pen is centred on the outline, so the rectangle is drawn in by half a pixel to keep
        // the stroke from being cut off at the widget's edge: a card of 200 by 50 is outlined from
        // 0.5,0.5 to 199.5,49.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The title row of an entry: the whole row toggles it.
class TileHeader : public QWidget {
public:
    using QWidget::QWidget;
    // A plain callback, so the class needs no signal of its own. While it is unset, clicks do
    // nothing.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the row, so a press can be called off by dragging away.
        // Clicks on the icon or the question arrive here too, because plain labels pass mouse
        // events on to their parent.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

} // namespace

// The last value of an entry is its open flag: both answers start unfolded.
QList<HelpView::Faq> HelpView::defaultEntries()
{
    return {
        {QStringLiteral("Unable to log in?"),
         QStringLiteral(
             "There might be multiple reasons for this:\n"
             "a) Check your Internet/Data Connection.\n"
             "b) Check your login credentials and make sure your CAPS is off as passwords are case "
             "sensitive Contact your Admin if the issue persists."),
         true},
        {QStringLiteral("Unable to Open Attachments?"),
         QStringLiteral("This could be one of the following:\n"
                        "a) Your Internet Speed is causing a lag.\n"
                        "b) Your login credentials are expired and you might need to re-login.\n"
                        "c) The system might be temporarily expecting a snag."),
         true},
    };
}

HelpView::HelpView(QWidget* parent) : QWidget(parent), m_entries(defaultEntries())
{
    setObjectName(QStringLiteral("helpView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar: back arrow, title, "Contact Us".
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("helpAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    // The object name limits the blue to the bar itself; its labels and buttons stay transparent
    // over it.
    bar->setStyleSheet(QStringLiteral("#helpAppBar { background: %1; } QLabel, QToolButton, QPushButton "
                                      "{ color: white; background: transparent; border: none; }")
                           .arg(Theme::brandBlue.name()));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 16, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("helpBackButton"));
    back->setIcon(QIcon(
        Utils::svgPixmap(QStringLiteral("assets/common/arrow_back.svg"), QSize(24, 24), QColor(Qt::white))));
    back->setIconSize(QSize(24, 24));
    back->setToolTip(QStringLiteral("Back"));
    back->setCursor(Qt::PointingHandCursor);
    // A pop with an empty route name goes back to whatever screen lies beneath, so the page need
    // not know where it was opened from.
    connect(back, &QToolButton::clicked, this, [] {
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    auto* title = new QLabel(QStringLiteral("Frequently Asked Questions"), bar);
    title->setObjectName(QStringLiteral("helpTitle"));
    title->setFont(Theme::font(18, QFont::Medium));
    auto* contact = new QPushButton(QStringLiteral("Contact Us"), bar);
    contact->setObjectName(QStringLiteral("contactUsButton"));
    contact->setFont(Theme::font(14, QFont::DemiBold));
    contact->setCursor(Qt::PointingHandCursor);
    connect(contact, &QPushButton::clicked, this, &HelpView::contactUs);
    barLayout->addWidget(back);
    barLayout->addSpacing(8);
    barLayout->addWidget(title, 1);
    barLayout->addWidget(contact);
    layout->addWidget(bar);

    // The entries in a list whose scroll bar is always shown.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("helpList"));
    // The content follows the width of the view, so long answers wrap again when the window
    // changes size. The horizontal scroll bar is off, so nothing may depend on scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The line buttons are given no height, which leaves only the handle; its minimum of 24 pixels
    // keeps it easy to grab in a long list.
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { width: 12px; background: %1; border: 1px solid white; "
            "border-radius: 6px; margin: 24px 0 24px 0; }"
            "QScrollBar::handle:vertical { background: white; border-radius: 6px; min-height: 24px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
            .arg(Theme::lightBlue.name()));
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("helpContent"));
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(36, 24, 36, 24);
    list->setSpacing(16);
    // Must run in ascending order and once for each entry, since buildFaqTile appends the icon and
    // answer that toggle later finds by index.
    for (int i = 0; i < m_entries.size(); ++i)
        list->addWidget(buildFaqTile(i));
    // Takes up the spare height, so folded tiles stay at the top instead of being spread or
    // stretched.
    list->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

QWidget* HelpView::buildFaqTile(int index)
{
    const Faq& faq = m_entries.at(index);
    auto* card = new FaqCard(this);
    card->setObjectName(QStringLiteral("faqTile_%1").arg(index));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new TileHeader(card);
    header->setObjectName(QStringLiteral("faqHeader_%1").arg(index));
    header->setCursor(Qt::PointingHandCursor);
    // Captures the index, not the entry: a reference into the list could dangle once the list
    // reallocates.
    header->onClick = [this, index] { toggle(index); };
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(4);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("faqIcon_%1").arg(index));
    icon->setFixedSize(20, 20);
    icon->setAlignment(Qt::AlignCenter);
    // Icon and answer are both set from the open flag here, so they agree before the first click.
    showIcon(icon, faq.open ? kMinus : kPlus);
    auto* question = new QLabel(faq.question, header);
    question->setObjectName(QStringLiteral("faqQuestion_%1").arg(index));
    question->setFont(Theme::font(16, QFont::Medium));
    row->addWidget(icon);
    row->addWidget(question, 1);
    column->addWidget(header);

    auto* answer = new QLabel(faq.answer, card);
    answer->setObjectName(QStringLiteral("faqAnswer_%1").arg(index));
    answer->setFont(Theme::font(14, QFont::Light));
    answer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    answer->setWordWrap(true);
    // The question starts at 16 + 20 + 4 = 40 pixels from the left (margin, icon, spacing); 38
    // puts the answer roughly beneath it.
    answer->setContentsMargins(38, 0, 12, 12);
    // A hidden label takes no room in the layout, so a folded card shrinks to its title row.
    answer->setVisible(faq.open);
    column->addWidget(answer);

    m_icons.append(icon);
    m_answers.append(answer);
    return card;
}

void HelpView::toggle(int index)
{
    // A reference, because the flip has to reach the stored entry; with a copy every click would
    // start from the same flag.
    Faq& faq = m_entries[index];
    faq.open = !faq.open;
    showIcon(m_icons[index], faq.open ? kMinus : kPlus);
    m_answers[index]->setVisible(faq.open);
}

void HelpView::contactUs()
{
    // The colour is the veil behind the dialog, white at 178 of 255, about 70 percent.
    Utils::buildContactUsDialog(this, QColor(255, 255, 255, 178), false)->showRoute();
}

#include "moc_HelpView.cpp"
