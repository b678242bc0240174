/*
 * Shows a card for each item and hands back at most one choice. The choice lives in m_selected, as
 * a position in the items, and not in the cards: a tap runs select(), which stores the position
 * and recolours the cards, and Done looks up the item there. Each change of the linked package
 * details runs renderContent() again, which replaces the whole content with a list, a spinner or a
 * "no items" label. The choice survives this because new cards take their look from m_selected.
 */
#include "view/widgets/RadioSelectionDialog.h"

#include "utils/Utils.h"
#include "utils/widgets/LoadingIndicator.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"
#include "view/widgets/bloc/SearchableSelection.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the colour as #rrggbb for style sheets; any alpha is dropped.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// One choice: a radio button, the title and, 8 below it, the second line.
class SelectionItemCard : public QWidget {
public:
    SelectionItemCard(const QString& title, const QString& second, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("radioCard"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        m_radio = new QRadioButton(this);
        m_radio->setObjectName(QStringLiteral("radioCardButton"));
        // Qt makes radio buttons exclusive among siblings, but each button here has its own card
        // as parent. RadioSelectionDialog::select() therefore keeps the choice single across the
        // cards.
        m_radio->setAutoExclusive(false);
        row->addWidget(m_radio, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(8);
        m_title = new QLabel(title, this);
        m_title->setObjectName(QStringLiteral("radioCardTitle"));
        m_title->setFont(Utils::pixelFont(16, QFont::DemiBold));
        m_title->setWordWrap(true);
        auto* line = new QLabel(this);
        line->setObjectName(QStringLiteral("radioCardSecondLine"));
        line->setFont(Utils::pixelFont(16));
        line->setWordWrap(true);
        // The text is escaped before the line breaks are put in; the other way round the break
        // tags would be escaped too and show as text. The markup is needed for the line height,
        // which a plain label text cannot carry.
        line->setText(QStringLiteral("<div style=\"line-height: 140%;\">%1</div>")
                          .arg(second.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        texts->addWidget(m_title);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 30));
        setGraphicsEffect(shadow);
        // clicked comes from the user's click and not from setChecked, so setSelected cannot loop
        // back here. A click on a checked button first unchecks it; the tap handler then selects
        // the card again, which restores the check.
        connect(m_radio, &QRadioButton::clicked, this, [this] {
            if (onTap)
                onTap();
        });
        setSelected(false);
    }
    // Set by the owner after construction, so both callers test it first. The radio button and the
    // rest of the card lead to the same handler.
    std::function<void()> onTap;
    void setSelected(bool selected)
    {
        m_selected = selected;
        m_radio->setChecked(selected);
        m_radio->setStyleSheet(
            selected
                ? QStringLiteral("QRadioButton::indicator:checked { color: %1; }").arg(hex(Theme::brandBlue))
                : QString());
        m_title->setStyleSheet(
            QStringLiteral("color: %1;").arg(selected ? hex(Theme::brandBlue) : QStringLiteral("black")));
        update();
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so the rectangle shrinks by half its width to keep
        // the border inside the widget: a selected card is inset by 0.75, any other by 0.5.
        const qreal w = m_selected ? 1.5 : 1.0;
        p.setPen(QPen(m_selected ? Theme::brandBlue : Theme::cardBorder, w));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 10, 10);
    }
    // A plain QWidget ignores a press and passes it to its parent. Accepting it makes this card
    // receive the matching release, where the tap is decided.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go outside the card cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }

private:
    QRadioButton* m_radio;
    QLabel* m_title;
    bool m_selected = false;
};

} // namespace

// Wraps the addresses as variants and supplies the two functions that turn them back into text.
// onResult stays unset, so a caller that wants the answer adds it before building the dialog.
RadioSelectionDialog::Options RadioSelectionDialog::addressChoice(const QList<AddressModel>& addresses,
                                                                  qint64 packageAddressId,
                                                                  CaseAssemblySelectionLink* link)
{
    Options o;
    o.title = kAddressTitle;
    for (const AddressModel& a : addresses)
        o.items.append(QVariant::fromValue(a));
    o.titleText = [](const QVariant& item) { return item.value<AddressModel>().addressLabel; };
    o.secondLine = [](const QVariant& item) { return item.value<AddressModel>().fullAddress(); };
    o.initialChoice = RadioSelection::initialAddressIndex(addresses, packageAddressId);
    o.link = link;
    return o;
}

// m_selected is read from m_options after the move, which relies on m_options being declared
// first: members are initialised in declaration order.
RadioSelectionDialog::RadioSelectionDialog(QWidget* window, Options options)
    : SelectionDialogBase(window), m_options(std::move(options)), m_selected(m_options.initialChoice)
{
    setObjectName(QStringLiteral("radioSelectionDialog"));
    // Calling an empty std::function throws, so defaults fill the gaps here and renderContent can
    // call both without a test.
    if (!m_options.titleText)
        m_options.titleText = [](const QVariant& item) { return item.toString(); };
    if (!m_options.secondLine)
        m_options.secondLine = [](const QVariant&) { return QString(); };
    // A position outside the list counts as no choice, because Done uses it as an index. With
    // three items, 0 to 2 are kept while -1 and 3 are dropped.
    if (m_selected && (*m_selected < 0 || *m_selected >= m_options.items.size()))
        m_selected.reset();
    QWidget* host = hostWindow(window);
    // Without a host window the sizes come from 1280 x 800, giving a panel 512 wide and at most
    // 560 high.
    const QSize windowSize = host ? host->size() : QSize(1280, 800);

    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("radioPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#radioPanel { background: white; border-radius: 12px; }"));
    frame->setFixedWidth(int(windowSize.width() * 0.4));
    frame->setMaximumHeight(int(windowSize.height() * 0.7));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* close = DialogParts::roundCloseButton(24, 2, frame);
    close->setObjectName(QStringLiteral("radioClose"));
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    column->addWidget(DialogParts::titleBar(m_options.title, close, 18, 12, frame));

    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentLayout, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 16, 24, 24);
    footer->addStretch(1);
    QPushButton* doneButton = DialogParts::actionButton(QStringLiteral("Done"), frame);
    doneButton->setObjectName(QStringLiteral("radioDone"));
    doneButton->setFixedSize(120, 44);
    connect(doneButton, &QPushButton::clicked, this, [this] {
        finish(m_selected ? std::optional<QVariant>(m_options.items.at(*m_selected)) : std::nullopt);
    });
    footer->addWidget(doneButton);
    footer->addStretch(1);
    column->addLayout(footer);

    if (m_options.link)
        connect(m_options.link, &CaseAssemblySelectionLink::packageDetailsChanged, this,
                &RadioSelectionDialog::renderContent);
    renderContent();

    answerOnce(m_options.onResult);
}

RadioSelectionDialog::~RadioSelectionDialog() = default;

// Rebuilds the content from the options, the loading flag and m_selected. The items are those
// given at construction; only the flag is read afresh from the link.
void RadioSelectionDialog::renderContent()
{
    const bool loading = m_options.link && m_options.link->packageDetailsState().isLoadingAddresses;
    // Deletion waits for the event loop, while the card pointers are dropped at once: they belong
    // to the old list, and select() must not reach them after it is gone.
    if (m_content)
        m_content->deleteLater();
    m_cards.clear();
    switch (RadioSelection::contentOf(int(m_options.items.size()), loading)) {
    case RadioSelection::Content::noItems: {
        auto* label = new QLabel(RadioSelection::kNoItems, panel());
        label->setObjectName(QStringLiteral("radioNoItems"));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(Utils::pixelFont(16, QFont::DemiBold));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(hex(Theme::brandBlue)));
        label->setContentsMargins(24, 24, 24, 24);
        m_content = label;
        break;
    }
    case RadioSelection::Content::loading: {
        auto* box = new QWidget(panel());
        box->setObjectName(QStringLiteral("radioLoading"));
        auto* centre = new QVBoxLayout(box);
        auto* spinner = new LoadingIndicator(box);
        spinner->setFixedSize(120, 72);
        centre->addWidget(spinner, 0, Qt::AlignCenter);
        m_content = box;
        break;
    }
    case RadioSelection::Content::list: {
        auto* scroll = new QScrollArea(panel());
        scroll->setObjectName(QStringLiteral("radioList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
        auto* list = new QWidget(scroll);
        auto* cards = new QVBoxLayout(list);
        cards->setContentsMargins(16, 16, 16, 16);
        cards->setSpacing(12);
        for (int i = 0; i < m_options.items.size(); ++i) {
            const QVariant& item = m_options.items.at(i);
            auto* card = new SelectionItemCard(m_options.titleText(item), m_options.secondLine(item), list);
            // An empty optional equals no index, so without a choice each card starts unselected.
            card->setSelected(m_selected == i);
            card->onTap = [this, i] { select(i); };
            cards->addWidget(card);
            m_cards.append(card);
        }
        // The stretch takes up spare height, so a short list stays at the top with its cards
        // unstretched.
        cards->addStretch(1);
        scroll->setWidget(list);
        list->setObjectName(QStringLiteral("radioListContent"));
        DialogParts::whiteBackground(list);
        m_content = scroll;
        break;
    }
    }
    m_contentLayout->addWidget(m_content, 1);
}

// Updates each card, so the old choice is cleared in the same pass: with three cards and the first
// chosen, select(1) sets false, true, false. The cast holds because renderContent puts only
// SelectionItemCard objects into m_cards.
void RadioSelectionDialog::select(int index)
{
    m_selected = index;
    for (int i = 0; i < m_cards.size(); ++i)
        static_cast<SelectionItemCard*>(m_cards.at(i))->setSelected(i == index);
}

void RadioSelectionDialog::dismissRequested()
{
    // Esc closes the picker without a choice, only while it is the current route.
    if (isTopRoute())
        finish(std::nullopt);
}

#include "moc_RadioSelectionDialog.cpp"
