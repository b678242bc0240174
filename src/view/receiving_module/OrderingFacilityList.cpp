/*
 * Shows a package's ordering facilities as selectable cards under a search field that adds one.
 * The widget edits no data itself: search picks, card presses and confirmed deletions become
 * events for ReceivingAreaBloc, and each state change rebuilds all the cards from the loaded
 * state. ReceivingHomeBloc is only read, to judge whether a card fails validation. Entries marked
 * deleted stay in the state's list and just get no card. The entry count is remembered from one
 * state to the next, so that a list that grew can have its newest entry selected and scrolled to.
 */
#include "view/receiving_module/OrderingFacilityList.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/DisplayHelpers.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/receiving_module/bloc/ReceivingLayout.h"
#include "view/receiving_module/bloc/ReceivingPackageErrors.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A card that reports a press anywhere on it.
class FacilityCard : public QFrame {
public:
    std::function<void()> onPress;
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (onPress && event->button() == Qt::LeftButton)
            onPress();
        // The card is still in use after onPress, which may already have led to a rebuild, so
        // renderCards must not delete cards on the spot.
        QFrame::mousePressEvent(event);
    }
};

// The address line: one line, cut with an ellipsis where the card ends. It keeps its whole text
// (and tooltip); "shownText" holds what the card shows.
class FacilityAddressLine : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The text is cut anew at each paint, so it follows the card's width without a resize handler.
    void paintEvent(QPaintEvent*) override
    {
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        setProperty("shownText", shown);
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

} // namespace

// Both blocs are held by reference and must outlive this widget.
OrderingFacilityList::OrderingFacilityList(const ReceivedFromModel& item, QWidget* parent)
    : QWidget(parent), m_item(item), m_area(CorvaLog::current().get<ReceivingAreaBloc>()),
      m_home(CorvaLog::current().get<ReceivingHomeBloc>())
{
    setObjectName(u"orderingFacilityList"_s);
    // One sheet for every card, read once; a card's look follows its properties.
    setStyleSheet(
        QStringLiteral(
            "#facilityCard { background: white; border-radius: 8px; border: 1px solid rgba(158,158,158,77); }"
            "#facilityCard[selected=\"true\"] { border: 2px solid %1; }"
            "#facilityCardName { color: %2; font-size: 16px; font-weight: 600; }"
            "#facilityCardAddress { color: %2; font-size: 13px; }"
            "#facilityCardName[tone=\"selected\"], #facilityCardAddress[tone=\"selected\"] { color: %1; }"
            "#facilityCardName[tone=\"failing\"], #facilityCardAddress[tone=\"failing\"] { color: #E15353; }")
            .arg(ThemeColor::brandBlue, ThemeColor::black));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(10);
    m_heading = new QLabel(
        Utils::headdingWithAsterisk(m_item.heading, m_item.mandatory, {ThemeColor::brandBlue, 16, 600}),
        this);
    m_heading->setObjectName(u"facilityListHeading"_s);
    m_heading->setTextFormat(Qt::RichText);
    column->addWidget(m_heading);

    DynamicSearchField::Options options;
    options.objectName = u"facilitySearchField"_s;
    options.hintText = m_item.hintText.isEmpty() ? u"Search"_s : m_item.hintText;
    options.emptyText = kNoMatch;
    options.minimumQueryLength = 0;
    // Reads the state at the time of the search, so the results follow the facilities loaded then;
    // with nothing loaded the list is empty. Only display texts are handed over, which is why
    // onItemSelected has to find the facility again.
    options.searchItems = [this](QString query) -> QCoro::Task<QVariantList> {
        QVariantList out;
        if (const ReceivingAreaLoaded* loaded = m_area.loaded())
            for (const ReceivingAreaOrderingFacility& f :
                 receiving::filterFacilityData(loaded->orderingFacilities, query))
                out << receiving::facilityDisplayText(f);
        co_return out;
    };
    options.onItemSelected = [this](const QVariant& item) { onItemSelected(item.toString()); };
    m_search = new DynamicSearchField(options, this);
    column->addWidget(m_search);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"facilityCardsScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards = new QWidget(m_scroll);
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);
    // This stretch stays the last item for good: it pushes the cards to the top, and renderCards
    // inserts before it and clears down to it.
    m_cardsLayout->addStretch(1);
    m_scroll->setWidget(m_cards);
    column->addWidget(m_scroll, 1);

    connect(&m_area, &BlocBase::stateChanged, this, &OrderingFacilityList::onStateChanged);
    // The signal reports only later changes, so a package that is already loaded has to be drawn
    // here.
    onStateChanged();
}

// Finds the facility behind a chosen text by running the same filter again on the field's current
// text. If several share a display text, the first one is added.
void OrderingFacilityList::onItemSelected(const QString& text)
{
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    if (!loaded)
        return;
    for (const ReceivingAreaOrderingFacility& f :
         receiving::filterFacilityData(loaded->orderingFacilities, m_search->text()))
        if (receiving::facilityDisplayText(f) == text) {
            // The filter ran once, when the loop began, so clearing the field does not disturb its
            // result, which f refers to.
            m_search->setText(QString());
            m_area.add(AddOrderingFacilityEvent{f});
            return;
        }
}

void OrderingFacilityList::onStateChanged()
{
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    // Hidden only once its package is gone: before the first one the screen shows another page,
    // and the list then shows with the page instead of being laid out on its own.
    if (!loaded) {
        if (m_lastEntries >= 0)
            hide();
        // Back to -1, so the first state of the next package does not count as growth and selects
        // nothing by itself.
        m_lastEntries = -1;
        return;
    }
    if (isHidden())
        show();
    const QList<PackageLocationDetails>& entries = loaded->packageDetailsModel.packageLocationDetails;
    // Going from 2 entries to 3 is growth; going from -1 to 3 is a first load. Entries marked
    // deleted are counted too, so marking one leaves the size as it was.
    const bool grew = m_lastEntries >= 0 && entries.size() > m_lastEntries;
    // Stored before the event below is added, so that a state change it brings about is compared
    // with the new size and not taken for growth again.
    m_lastEntries = entries.size();
    renderCards();
    if (grew) {
        // The new facility becomes the one worked on, and its card is scrolled into view.
        m_area.add(SelectOrderingFacilityEvent{int(entries.size()) - 1, entries.last()});
        QScrollBar* bar = m_scroll->verticalScrollBar();
        auto* scroll = new QPropertyAnimation(bar, "value", bar);
        scroll->setDuration(1000);
        scroll->setEasingCurve(QEasingCurve::InOutCubic);
        scroll->setStartValue(bar->value());
        // The new card may not be laid out yet, so the final maximum is unknown. The bar clamps
        // the extra 100 to its range.
        scroll->setEndValue(bar->maximum() + 100);
        // Once the layout has made room for the card, the animation's target moves to the real
        // maximum. With the animation as context object, the connection ends when it is deleted.
        connect(bar, &QScrollBar::rangeChanged, scroll, [scroll](int, int max) { scroll->setEndValue(max); });
        scroll->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void OrderingFacilityList::renderCards()
{
    // Stops at one item, the trailing stretch. takeAt hands over the layout item only, so the
    // card, a child of m_cards, has to be deleted separately.
    while (m_cardsLayout->count() > 1) {
        QLayoutItem* item = m_cardsLayout->takeAt(0);
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop; without hiding, the old cards would stay visible
            // among the new ones until then.
            w->hide();
            w->deleteLater(); // a card's own press may be what changed the state
        }
        delete item;
    }
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    const ReceivingHomeLoadedState* home = m_home.loaded();
    if (!loaded)
        return;
    const QList<PackageLocationDetails>& entries = loaded->packageDetailsModel.packageLocationDetails;
    // Counts the entries that get a card. The delete button needs at least two of them, so the
    // last facility cannot be removed here.
    int live = 0;
    for (const PackageLocationDetails& e : entries)
        live += e.isDeleted ? 0 : 1;
    // A window 1000 high allows 760, while one of 300 would give 60 and is raised to 120. This is
    // worked out only on a rebuild, so a resize takes effect with the next state change.
    m_scroll->setMaximumHeight(std::max(120, (window() ? window()->height() : 800) - 240));
    // Position is just the slot in the layout and skips deleted entries. Selection goes by the
    // index that cardIndex finds in the whole list, so the two must not be swapped.
    int position = 0;
    for (const PackageLocationDetails& entry : entries) {
        if (entry.isDeleted)
            continue;
        const int index = receiving::cardIndex(entries, entry.facilityAccountID);
        const bool selected = index == loaded->selectedOfIndex;
        // Without a loaded home state, or before validation is triggered, no card counts as
        // failing.
        const bool failing =
            home && loaded->triggerValidation && Utils::isSelectedPackageHavingError(entry, *loaded, *home);
        // Failing wins over selected for the text colour, but the border follows selection alone:
        // a selected card that fails has red text inside a blue border.
        const QString tone = failing ? u"failing"_s : selected ? u"selected"_s : u"plain"_s;

        auto* card = new FacilityCard(m_cards);
        card->setObjectName(u"facilityCard"_s);
        // Set before the card is first shown, so the sheet's property selectors match when it is
        // styled. Changing them later would need a restyle.
        card->setProperty("selected", selected);
        card->setProperty("failing", failing);
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(12, 8, 8, 8);
        auto* top = new QHBoxLayout;
        auto* name = new QLabel(entry.facilityDisplayName, card);
        name->setObjectName(u"facilityCardName"_s);
        name->setWordWrap(true);
        name->setProperty("tone", tone);
        top->addWidget(name, 1);
        if (live >= 2) {
            auto* remove = new QToolButton(card);
            remove->setObjectName(u"facilityCardDelete"_s);
            remove->setFocusPolicy(Qt::NoFocus);
            remove->setIcon(QIcon(Utils::svgPixmap(u"assets/common/delete.svg"_s, QSize(22, 22))));
            remove->setAutoRaise(true);
            // The id is copied because the entry belongs to the state, which may have been
            // replaced by the time of the click.
            const qint64 account = entry.facilityAccountID;
            connect(remove, &QToolButton::clicked, this, [this, account] { confirmDelete(account); });
            top->addWidget(remove, 0, Qt::AlignTop);
        }
        rows->addLayout(top);
        const QString line = receiving::addressLine(entry);
        // The placeholder goes into the label only; the tooltip is made from the line itself, even
        // when that is empty.
        auto* address = new FacilityAddressLine(line.isEmpty() ? u"N/A"_s : line, card);
        address->setObjectName(u"facilityCardAddress"_s);
        address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // one line, cut by the card
        address->setToolTip(Utils::plainToolTip(line));
        address->setProperty("tone", tone);
        rows->addWidget(address);
        // Captures a copy of the entry for the same reason. A press selects the facility and also
        // has the image popup load that facility's attachments.
        card->onPress = [this, index, entry] {
            m_area.add(SelectOrderingFacilityEvent{index, entry});
            CorvaLog::current().get<ImagePopUpBloc>().add(image_popup::LoadAttachements{entry.attachements});
        };
        m_cardsLayout->insertWidget(position++, card);
        // When the area is already on screen the card is shown at once; otherwise it appears
        // together with its parent.
        if (m_cards->isVisible())
            card->show();
    }
}

void OrderingFacilityList::confirmDelete(qint64 facilityAccountId)
{
    PopupRequest popup;
    popup.message = kDeleteQuestion;
    popup.popupType = CommonPopupType::confirm;
    popup.actions = {PopupButton{u"Yes"_s, u"yes"_s, ThemeColor::brandBlue},
                     PopupButton{u"No"_s, u"no"_s, ThemeColor::grey, true}};
    // The widget may be gone before the question is answered, so the coroutine holds a guarded
    // pointer and checks it after the wait.
    QPointer<OrderingFacilityList> self(this);
    // The values are passed as parameters, not captured: a coroutine keeps copies of its
    // parameters, while this temporary lambda and its captures would be gone before the answer
    // comes. The account id still names the right facility if the list has changed meanwhile.
    detach(
        [](QPointer<OrderingFacilityList> self, PopupRequest popup, qint64 account) -> QCoro::Task<> {
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(popup);
            if (self && answer.is(u"yes"_s))
                self->m_area.add(RemoveOrderingFacilityEvent{account});
        }(self, popup, facilityAccountId),
        u"Error in the facility delete question: "_s);
}

#include "moc_OrderingFacilityList.cpp"
