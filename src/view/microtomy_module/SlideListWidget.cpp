/*
 * Shows the open cassette's slides of one tab as a column of cards and turns clicks on them into
 * bloc events, a slide page or a question. The bloc's stateChanged leads to rebuild(), which picks
 * the tab's slides, compares them with what was shown last and, when something differs, has
 * buildCard() make each card of a new content widget. The click handlers never change a card
 * themselves; a card looks different only after the bloc's state has changed and rebuild() has run
 * again. start() makes the connection and the first build, so a list constructed as prepared stays
 * empty until someone calls it.
 */
#include "view/microtomy_module/SlideListWidget.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/microtomy_module/MicrotomyPages.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyViewRules.h"
#include "view/microtomy_module/bloc/MicrotomyViewService.h"
#include "view/printing/bloc/PrintEntry.h"
#include "view/shell/Theme.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace rules = MicrotomyViewRules;

namespace {

// The cards' look, set once on the list: a sheet on every part of every card was
// parsed and matched part by part on each rebuild.
QString cardsStyle()
{
    // The bracketed selectors match dynamic properties that buildCard() sets on each part, and the
    // # names match its object names. Renaming either there without changing this sheet drops the
    // look without any error.
    QString sheet =
        QStringLiteral("#slideCard { background: white; border: 1px solid %1; border-radius: 8px; }"
                       "#slideCard[highlighted=\"true\"] { border: 2px solid %2; }"
                       "#slideStatus { border-top-left-radius: 8px; border-bottom-left-radius: 8px; }"
                       "#slideStatus[separator=\"true\"] { border-right: 1px solid %1; }"
                       "#slideSequence { font-weight: 700; font-size: 18pt; color: white;"
                       " background: transparent; }"
                       "#slideSequence[black=\"true\"] { color: black; }"
                       "#slidePin { background: transparent; }"
                       "#slideProcedure { font-weight: 700; font-size: 15px; }"
                       "#slideLevel, #slideReconciled, #slideComments { font-size: 14px; }"
                       "#slideEdit, #slidePrint, #slideCancel { border: none; background: transparent; }")
            .arg(ThemeColor::grey, ThemeColor::brandBlue);
    // The hex text serves both as the property value to match and as the background, so
    // buildCard() has to set the very same colourHex() text. A colour missing from this list would
    // leave its status strip without a background rule.
    for (const auto colour : {rules::SlideColour::grey, rules::SlideColour::white, rules::SlideColour::green,
                              rules::SlideColour::lightBlue})
        sheet +=
            QStringLiteral("#slideStatus[colour=\"%1\"] { background: %1; }").arg(rules::colourHex(colour));
    return sheet;
}

const QString kEditPicture = QStringLiteral("assets/microtomy/edit.svg");
const QString kPrintPicture = QStringLiteral("assets/microtomy/print.svg");
const QString kPrintedPicture = QStringLiteral("assets/microtomy/print_done.svg");
const QString kCancelPicture = QStringLiteral("assets/microtomy/cross.svg");
const QString kPinPicture = QStringLiteral("assets/microtomy/check_pin.svg");
// The side lengths are shared by drawIconsAhead() and buildCard(), so that both ask for the
// pictures at one size.
constexpr int kActionSide = 34;
// The gap the style gave the two action buttons when they had a widget of their own.
constexpr int kActionGap = 6;
constexpr int kCancelSide = 30;
constexpr int kPinSide = 30;
const QColor kGreenPin(0x69, 0x9F, 0x4C);

QToolButton* iconButton(const QString& name, const QString& asset, int size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(size, size))));
    button->setIconSize(QSize(size, size));
    return button;
}

// Plain text is set before the text itself, so that a comment containing something like <b> is
// shown as typed and not read as markup. The Ignored width policy stops a long text from widening
// the card: the label takes the width the layout gives it, cuts the rest off, and the tooltip
// carries the text.
QLabel* detailLine(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setToolTip(Utils::plainToolTip(text));
    label->setMinimumWidth(40);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Runs on after onCancel() has returned, which is why the slide is held by value and the list
// through a QPointer. The list is needed only for the popup's width; nothing after the answer
// touches it.
QCoro::Task<> askCancel(QPointer<SlideListWidget> list, MicrotomyAreaBloc* bloc, SlideModel slide, bool note)
{
    PopupRequest request;
    request.message = SlideListWidget::kCancelQuestion;
    request.subText = note ? SlideListWidget::kCancelNote : QString();
    request.popupType = CommonPopupType::info;
    request.showReasonField = true;
    request.reasonMaxLength = 500;
    // The popup takes its width in pixels: 60 % of the window.
    if (list)
        request.width = list->window()->width() * 0.6;
    request.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                       PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(request);
    if (!answer.is(QStringLiteral("yes")))
        co_return;
    // Trimming is only for this test: a reason of three blanks counts as none. The popup is not
    // opened again, so the user has to press the cross once more.
    if (answer.reason.trimmed().isEmpty()) {
        Utils::showSnackBar(SlideListWidget::kReasonRequired);
        co_return;
    }
    // Read after the answer and not before the popup, because the state may have been replaced
    // while the question stood open. With no case loaded any more, nothing is sent.
    const MicrotomyAreaLoaded* open = bloc->loaded();
    if (!open)
        co_return;
    // The reason goes as typed, blanks included.
    bloc->add(CancelSlideEvent{slide, open->currentJar, answer.reason});
}

} // namespace

// The returned pictures are dropped here; the sizes and tints have to equal those buildCard() asks
// for. A picture added to the cards belongs in this list too, otherwise it is first drawn while
// the cards are built.
void SlideListWidget::drawIconsAhead()
{
    for (const QString& picture : {kEditPicture, kPrintPicture, kPrintedPicture})
        Utils::svgPixmap(picture, QSize(kActionSide, kActionSide));
    Utils::svgPixmap(kCancelPicture, QSize(kCancelSide, kCancelSide));
    for (const QColor& pin : {kGreenPin, QColor(Qt::white)})
        Utils::svgPixmap(kPinPicture, QSize(kPinSide, kPinSide), pin);
}

SlideListWidget::SlideListWidget(int tabIndex, QWidget* parent, bool prepared)
    : QScrollArea(parent), m_bloc(CorvaLog::current().get<MicrotomyAreaBloc>()), m_tabIndex(tabIndex)
{
    setObjectName(QStringLiteral("slideList%1").arg(tabIndex));
    // The content takes the width of the viewport, so with the horizontal bar off the cards shrink
    // with the window instead of running out of reach.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 6px; background: %1; }"
                       "QScrollBar::handle:vertical { background: %2; min-height: 20px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
            .arg(ThemeColor::lightBlue, ThemeColor::brandBlue));
    // On the list, not on each content it builds: a new sheet is parsed again.
    setStyleSheet(cardsStyle());
    if (!prepared)
        start();
}

void SlideListWidget::start()
{
    // A second call must do nothing: connecting again would run rebuild() twice for each state
    // change.
    if (m_started)
        return;
    m_started = true;
    connect(&m_bloc, &BlocBase::stateChanged, this, &SlideListWidget::rebuild);
    // Called directly because a case may be loaded already, and no signal would come for a state
    // that was set before the connection.
    rebuild();
    // The print configuration is read once, after the first frame; the cards do not show it.
    QTimer::singleShot(0, this, [this] { m_printConfiguration = PrintEntry::storedPrintConfiguration(); });
}

// Catches up on changes skipped while the list was hidden. By the time a show event arrives
// isHidden() is false, so rebuild() gets past its own check and clears the mark.
void SlideListWidget::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (m_stale)
        rebuild();
}

void SlideListWidget::rebuild()
{
    // The tab not chosen builds its cards when it is chosen: most cases never show both.
    m_stale = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
    // isHidden() alone is also true for a list that has never been shown. The explicit flag tells
    // the two apart: a new list builds at once, while one that was deliberately hidden waits for
    // showEvent().
    if (m_stale)
        return;
    Shown shown;
    if (const MicrotomyAreaLoaded* state = m_bloc.loaded()) {
        // Keeps "no case" apart from "a case without slides": the first gives blank content, the
        // second the notice, though both have an empty slide list.
        shown.loaded = true;
        shown.slides = rules::slidesOfTab(state->slides, m_tabIndex);
        // Highlighting depends on the state as well as on the slide, so it is compared separately;
        // otherwise a changed highlight over equal slides would not be drawn.
        for (const SlideModel& slide : std::as_const(shown.slides))
            shown.highlighted.append(rules::isHighlighted(slide, *state));
    }
    // Before the first build m_shown is empty and equals nothing, so that build always happens.
    // Whatever else a card is made to draw from the state has to join Shown, or its changes will
    // be skipped here.
    if (m_shown == shown)
        return;
    m_shown = shown;
    // Taken before the swap because setWidget() puts the bar back to 0. When it is restored below,
    // the bar limits it to its new range, so a list that became shorter ends at its last card.
    const int offset = verticalScrollBar()->value();
    // Built in the viewport that will hold it, cards and all: moved there afterwards, every
    // style sheet under it would be worked out again.
    auto* content = new QWidget(viewport());
    content->setObjectName(QStringLiteral("slideListContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    if (const MicrotomyAreaLoaded* state = m_bloc.loaded()) {
        const QList<SlideModel>& slides = shown.slides;
        if (slides.isEmpty()) {
            column->addWidget(
                Utils::noRecordsFoundWidget(m_tabIndex == 0 ? kNoSlides : kNoUnstained, 16, content));
        } else {
            // Decided once from the tab and the number of slides, so either every card in the list
            // has a cross or none has.
            const bool cancel = rules::cancelShown(m_tabIndex, slides.size());
            for (const SlideModel& slide : slides)
                column->addWidget(buildCard(slide, *state, cancel, content));
        }
    }
    // Takes up the spare height, so that a few cards stay together at the top.
    column->addStretch(1);
    setWidget(content); // deletes the previous content
    m_content = content;
    verticalScrollBar()->setValue(offset);
}

// Builds one row: the card, and beside it the cross, which lies outside the card's border. Of the
// 104 pixels of row height the margins take 2 above and 2 below, which leaves 100 for the card and
// 4 between neighbouring cards.
QWidget* SlideListWidget::buildCard(const SlideModel& slide, const MicrotomyAreaLoaded& state,
                                    bool showCancel, QWidget* content)
{
    auto* row = new QWidget(content);
    row->setObjectName(QStringLiteral("slideRow"));
    row->setProperty("slideLabelId", slide.slideLabelId);
    row->setFixedHeight(kRowHeight);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    rowLayout->setSpacing(0);

    const bool highlighted = rules::isHighlighted(slide, state);
    auto* card = new QFrame(row);
    card->setObjectName(QStringLiteral("slideCard"));
    // Set before the card is first shown, since the sheet's property selectors are matched when a
    // widget is styled. Changing the property later would not redraw the border by itself.
    card->setProperty("highlighted", highlighted);
    if (highlighted) {
        auto* shadow = new QGraphicsDropShadowEffect(card);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 2);
        card->setGraphicsEffect(shadow);
    }
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 6, 0);
    cardLayout->setSpacing(8);

    const rules::SlideColour colour = rules::slideColour(slide);
    auto* status = new QFrame(card);
    status->setObjectName(QStringLiteral("slideStatus"));
    status->setProperty("colour", rules::colourHex(colour));
    status->setProperty("separator", slide.isUnstained && slide.unstainedSlideVerified);
    auto* statusColumn = new QVBoxLayout(status);
    statusColumn->setAlignment(Qt::AlignCenter);
    auto* sequence = new QLabel(QString::number(slide.sequence), status);
    sequence->setObjectName(QStringLiteral("slideSequence"));
    sequence->setAlignment(Qt::AlignCenter);
    sequence->setProperty("black", rules::sequenceInBlack(slide));
    statusColumn->addWidget(sequence);
    const rules::PinColour pin = rules::pinColour(slide);
    // Without a pin no label is added, so the sequence number stands alone in the middle of the
    // strip.
    if (pin != rules::PinColour::none) {
        auto* pinIcon = new QLabel(status);
        pinIcon->setObjectName(QStringLiteral("slidePin"));
        pinIcon->setProperty("colour", pin == rules::PinColour::green ? ThemeColor::brandBlue : QString());
        pinIcon->setProperty("green", pin == rules::PinColour::green);
        pinIcon->setPixmap(Utils::svgPixmap(kPinPicture, QSize(kPinSide, kPinSide),
                                            pin == rules::PinColour::green ? kGreenPin : QColor(Qt::white)));
        pinIcon->setAlignment(Qt::AlignCenter);
        statusColumn->addWidget(pinIcon);
    }
    cardLayout->addWidget(status, 1);

    // The details and the actions are columns of the card's own layout, not widgets of their own:
    // every card carries them.
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 6, 0, 6);
    lines->setSpacing(2);
    lines->addWidget(
        detailLine(QStringLiteral("slideProcedure"), rules::orNotApplicable(slide.procedureName), card));
    lines->addWidget(detailLine(QStringLiteral("slideLevel"),
                                QStringLiteral("Level Info: ") + rules::orNotApplicable(slide.levelInfo),
                                card));
    // This fourth line shares the fixed row height with the other three, so a further line or a
    // larger font needs a larger kRowHeight.
    if (m_tabIndex == 0 && slide.isUnstained)
        lines->addWidget(
            detailLine(QStringLiteral("slideReconciled"),
                       QStringLiteral("Reconciled: ") + rules::orNotApplicable(slide.unstainedLabel), card));
    lines->addWidget(detailLine(QStringLiteral("slideComments"),
                                QStringLiteral("Comments: ") + rules::orNotApplicable(slide.slideComments),
                                card));
    cardLayout->addLayout(lines, 12);

    auto* actionColumn = new QVBoxLayout;
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(kActionGap);
    actionColumn->setAlignment(Qt::AlignCenter);
    QToolButton* edit = iconButton(QStringLiteral("slideEdit"), kEditPicture, kActionSide, card);
    // The slide is copied into the handler. The one passed in belongs to a list local to
    // rebuild(), which is gone long before a click.
    connect(edit, &QToolButton::clicked, this, [this, slide] { onEdit(slide); });
    actionColumn->addWidget(edit);
    // Printing changes only the picture; the button stays enabled, so a printed slide can be sent
    // again.
    QToolButton* print =
        iconButton(QStringLiteral("slidePrint"), slide.isSlidePrinted ? kPrintedPicture : kPrintPicture,
                   kActionSide, card);
    print->setProperty("printed", slide.isSlidePrinted);
    connect(print, &QToolButton::clicked, this, [this, slide] { onPrint(slide); });
    actionColumn->addWidget(print);
    cardLayout->addLayout(actionColumn, 2);
    rowLayout->addWidget(card, 1);

    if (showCancel) {
        QToolButton* cancel = iconButton(QStringLiteral("slideCancel"), kCancelPicture, kCancelSide, row);
        cancel->setFixedSize(50, 50);
        connect(cancel, &QToolButton::clicked, this, [this, slide] { onCancel(slide); });
        rowLayout->addWidget(cancel);
    } else {
        // Without the cross a margin of 6 replaces its 50 pixels, which makes the card 44 wider.
        rowLayout->addSpacing(6);
    }
    return row;
}

// Sends the pending work area edits before an action on a slide, and does nothing when there are
// none. Callers get no result back, so they cannot tell from here whether the save succeeded.
void SlideListWidget::saveFirst()
{
    const MicrotomyAreaLoaded* state = m_bloc.loaded();
    if (!state || !state->isMicrotomyAreaEdited)
        return;
    m_bloc.add(MicrotomyViewService::saveEvent(*state, QStringLiteral("save"), false, false));
}

void SlideListWidget::onEdit(const SlideModel& slide)
{
    saveFirst();
    // The save event may already have changed the screen, so the page opens only if the list is
    // still visible.
    if (isVisible())
        MicrotomyPages::openSlidePage(slide);
}

void SlideListWidget::onPrint(const SlideModel& slide)
{
    if (m_printConfiguration.isEmpty()) {
        Utils::printNotConfigPopup();
        return;
    }
    // The event takes a list of slides; a card's button sends just its own.
    m_bloc.add(PrintSlidesEvent{{slide}, true});
}

void SlideListWidget::onCancel(const SlideModel& slide)
{
    saveFirst();
    // Fetched after saveFirst(), which may have led to a new state. Only the yes or no about the
    // stain note goes into the coroutine, so this pointer is not kept across the wait.
    const MicrotomyAreaLoaded* state = m_bloc.loaded();
    if (!state)
        return;
    detach(askCancel(this, &m_bloc, slide, rules::cancelNoteShown(slide, *state)),
           QStringLiteral("Error in the slide cancellation: "));
}

#include "moc_SlideListWidget.cpp"
