/*
 * Shows cassettes as cards with a box, a label and a magazine field, and keeps them in step with a
 * MagazineSelection. User input goes to the selection first, and render() then copies the
 * selection's state back into the widgets. syncCards() rebuilds the cards when the list of shown
 * indices changes, and layOutCards() spreads them over one or two columns as the viewport is
 * resized. In single mode the common field and the "select all" pair are not created, so their
 * pointers stay null and have to be tested.
 */
#include "view/printing/PrintingHoopersPopUp.h"

#include "app/CorvaLog.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Measured against the width of the list's viewport, not of the window; at exactly 560 there is
// still one column.
constexpr int kTwoColumnsAbove = 560;
constexpr int kColumnGap = 24;
constexpr int kRowGap = 8;
const QString kMagazineId = QStringLiteral("Magazine ID");

// Serves the common field and the card fields alike. The read-only look hangs on a property
// selector, which a style sheet evaluates when the widget is polished, so render() polishes a
// card's field again after switching it.
QLineEdit* magazineField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(kMagazineId);
    field->setFixedHeight(32);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 0 6px; }"
                       "QLineEdit:focus { border: 1px solid %2; }"
                       "QLineEdit[readOnly=\"true\"] { background: #F2F2F2; color: %3; }")
            .arg(Theme::grey.name(), Theme::brandBlue.name(), Theme::grey.name()));
    return field;
}

} // namespace

PrintingHoopersPopUp::PrintingHoopersPopUp(QWidget* window, Config config, PrintingBloc& bloc,
                                           PrintStations& stations)
    : PrintPopupFrame(window, bloc, QString(), 900), m_selection(std::move(config), bloc, stations)
{
    setObjectName(QStringLiteral("printingHoopersPopUp"));
    // The base class is constructed before m_selection, so it got an empty heading and the real
    // one can only be set here.
    setHeading(m_selection.getHeadingText());
    QWidget* host = OverlayDialog::hostWindow(window);
    // At most 40 % of the window's width high.
    const int maxHeight = std::max(240, int((host ? host->width() : 1280) * 0.4));
    panel()->setMaximumHeight(maxHeight);
    // A window 1280 wide gives a panel of at most 512 and a list of at most 322; the floor of 240
    // leaves 50 for the list.
    m_listCap = maxHeight - 190; // title bar, header line, Print and the gaps between them

    auto* header = new QHBoxLayout;
    m_siteName = new QLabel(panel());
    m_siteName->setObjectName(QStringLiteral("magazineSiteName"));
    m_siteName->setFont(Utils::pixelFont(16, QFont::DemiBold));
    header->addWidget(m_siteName, 1);
    if (!m_selection.isSingle()) {
        m_commonField = magazineField(panel(), QStringLiteral("commonMagazineField"));
        m_commonField->setFixedWidth(180);
        m_selectAllCheck = new QCheckBox(panel());
        m_selectAllCheck->setObjectName(QStringLiteral("selectAllCheckBox"));
        m_selectAllText = new TappableText(panel(), QStringLiteral("selectAllText"));
        m_selectAllText->setFont(Utils::pixelFont(16, QFont::DemiBold));
        // Reserves room for this wording, because the minimum width of a TappableText is only 24
        // pixels and the layout could otherwise cut it.
        m_selectAllText->setMinimumWidth(
            m_selectAllText->fontMetrics().horizontalAdvance(QStringLiteral("Unselect All")) + 8);
        header->addWidget(m_commonField);
        header->addSpacing(12);
        header->addWidget(m_selectAllCheck);
        header->addWidget(m_selectAllText);
        // The text reaches the ticked cards by way of the selection: setCommonMagazine() changes
        // the entries, and render() writes them into the card fields.
        connect(m_commonField, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_selection.setCommonMagazine(text);
            render();
        });
        bindSelectAll(m_selection, m_selectAllCheck, m_selectAllText);
    }
    body()->addLayout(header);

    m_scroll = new QScrollArea(panel());
    m_scroll->setObjectName(QStringLiteral("cassetteCards"));
    m_cardsHost = new QWidget(m_scroll);
    m_grid = new QGridLayout(m_cardsHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setAlignment(Qt::AlignTop);
    m_grid->setColumnStretch(2, 1); // what the cards leave stays on the right
    m_scroll->setWidget(m_cardsHost);
    styleList(m_scroll);
    // Card widths are fixed numbers taken from the viewport, so each resize of it has to compute
    // them again.
    m_scroll->viewport()->installEventFilter(this);
    body()->addWidget(m_scroll, 1);

    // Comes after all widgets are built, since it adds an event to the bloc and a resulting state
    // change runs render(). It ticks the cassettes not yet printed, and the render() below draws
    // that even without a state change.
    m_selection.getPrintingMaterial();
    render();
}

PrintingHoopersPopUp* PrintingHoopersPopUp::open(QWidget* anyWidget, Config config)
{
    CorvaLog& c = CorvaLog::current();
    auto* popup = new PrintingHoopersPopUp(OverlayDialog::hostWindow(anyWidget), std::move(config),
                                           c.get<PrintingBloc>(), c.get<PrintStations>());
    popup->showRoute();
    return popup;
}

void PrintingHoopersPopUp::showEvent(QShowEvent* event)
{
    PrintPopupFrame::showEvent(event);
    // A later show must not tick the cassette again, as that would undo an untick made by the
    // user.
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    // After the first frame, and only while still shown, the given cassette starts ticked.
    QPointer<PrintingHoopersPopUp> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->m_selection.isSingle()) {
            self->m_selection.tickGivenCassette();
            self->render();
        }
    });
}

// The resize is only observed: the event is still passed on to the base class and from there takes
// its normal course.
bool PrintingHoopersPopUp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layOutCards();
    return PrintPopupFrame::eventFilter(watched, event);
}

// Keeps the existing cards while the indices are the same, so a field does not lose its focus or
// cursor during a redraw. Labels, ticks and texts are not compared here; render() refreshes them
// on every pass.
void PrintingHoopersPopUp::syncCards()
{
    const QList<int> indices = m_selection.cardIndices();
    bool same = indices.size() == m_cards.size();
    for (int i = 0; same && i < indices.size(); ++i)
        same = m_cards[i].index == indices[i];
    if (same)
        return;
    // deleteLater() takes effect only back in the event loop, so the old cards are hidden at once
    // to keep them from showing beside the new ones.
    for (Card& card : m_cards) {
        card.frame->hide();
        card.frame->deleteLater(); // never under its own click handler
    }
    m_cards.clear();
    // Null in single mode; the tab chain then begins at the first card's box. From there it runs
    // box, field, next box, and ends at Print.
    QWidget* previous = m_selectAllCheck;
    for (int index : indices) {
        Card card;
        card.index = index;
        card.frame = new QFrame(m_cardsHost);
        card.frame->setObjectName(QStringLiteral("cassetteCard_%1").arg(index));
        card.frame->setAttribute(Qt::WA_StyledBackground);
        card.frame->setStyleSheet(
            QStringLiteral(
                "#cassetteCard_%1 { border: 1px solid %2; border-radius: 8px; background: white; }")
                .arg(index)
                .arg(Theme::lightBlue.name()));
        auto* line = new QHBoxLayout(card.frame);
        line->setContentsMargins(8, 6, 8, 6);
        card.check = new QCheckBox(card.frame);
        card.check->setObjectName(QStringLiteral("cardCheckBox_%1").arg(index));
        card.text = new TappableText(card.frame, QStringLiteral("cardText_%1").arg(index));
        card.text->setFont(Utils::pixelFont(16, QFont::DemiBold));
        card.magazine = magazineField(card.frame, QStringLiteral("cardMagazine_%1").arg(index));
        card.magazine->setFixedWidth(150);
        line->addWidget(card.check);
        line->addWidget(card.text, 1);
        line->addWidget(card.magazine);
        bindEntry(m_selection, index, card.check, card.text);
        // textEdited reports typing only, not the setText() in render(), so writing the
        // selection's text into the field does not come back here as input.
        connect(card.magazine, &QLineEdit::textEdited, this,
                [this, index](const QString& typed) { m_selection.setMagazineText(index, typed); });
        if (previous)
            setTabOrder(previous, card.check);
        setTabOrder(card.check, card.magazine);
        previous = card.magazine;
        m_cards.append(card);
    }
    if (previous)
        setTabOrder(previous, printButton());
    // Zero matches no real column count, so layOutCards() places the new cards even if the number
    // of columns is the same as before.
    m_columns = 0;
    layOutCards();
}

void PrintingHoopersPopUp::layOutCards()
{
    // Two cards abreast once the list is wider than 560 pixels; single mode has no gaps.
    const int width = m_scroll->viewport()->width();
    const int columns = width > kTwoColumnsAbove ? 2 : 1;
    m_grid->setHorizontalSpacing(m_selection.isSingle() ? 0 : kColumnGap);
    m_grid->setVerticalSpacing(m_selection.isSingle() ? 0 : kRowGap);
    // A viewport of 600 gives two cards of 280; with the gap of 24 they take 584, and the stretch
    // column gets the other 16.
    const int cardWidth = columns == 2 ? (width - 40) / 2 : width;
    // Done before the early return below, because the width changes with every resize while the
    // grid positions change only with the column count.
    for (const Card& card : std::as_const(m_cards))
        card.frame->setFixedWidth(std::max(cardWidth, 120));
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (const Card& card : std::as_const(m_cards))
        m_grid->removeWidget(card.frame);
    // With two columns the third card (i = 2) goes to row 1, column 0; with one column it goes to
    // row 2.
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i].frame, i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
}

// Can run at any time after construction and repeats without harm, as it only copies from the
// selection. Before the state is loaded it hides the panel and leaves the cards as they are.
void PrintingHoopersPopUp::render()
{
    const bool loaded = m_selection.isLoaded();
    panel()->setVisible(loaded);
    if (!loaded)
        return;
    m_siteName->setText(m_selection.siteName());
    syncCards();
    for (const Card& card : std::as_const(m_cards)) {
        const bool selected = m_selection.getCheckBoxValue(card.index);
        const QSignalBlocker block(card.check);
        card.check->setChecked(selected);
        card.text->setText(m_selection.getText(card.index));
        // Matches setMagazineText(), which ignores text for a cassette that is not selected.
        card.magazine->setReadOnly(!selected);
        // A changed property alone does not make the style sheet's readOnly rule apply again; the
        // field has to be polished anew.
        card.magazine->style()->unpolish(card.magazine);
        card.magazine->style()->polish(card.magazine);
        const QString text = m_selection.magazine(card.index).text;
        // Without this comparison each redraw would throw the cursor to the end while the user
        // types in the middle of the field.
        if (card.magazine->text() != text) {
            card.magazine->setText(text); // the cursor goes to the end
        }
    }
    if (m_selectAllCheck) {
        const QSignalBlocker block(m_selectAllCheck);
        m_selectAllCheck->setChecked(m_selection.isAllCheckBoxSelected());
        m_selectAllText->setText(m_selection.getSelectedOrUnselectedText());
    }
    setPrintVisible(m_selection.showPrintButton());
    // Comes last, because the content height depends on the cards and columns set above.
    fitList(m_scroll, m_listCap);
}

// The same check is used twice: the selection asks it after saving, before it sends the request,
// and the frame asks it again before it closes the popup.
void PrintingHoopersPopUp::print(std::function<bool()> stillShown)
{
    closeWhenPrinted(m_selection.onTapOfPrint(stillShown), stillShown,
                     QStringLiteral("PrintingHoopersPopUp: "));
}

#include "moc_PrintingHoopersPopUp.cpp"
