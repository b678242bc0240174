/*
 * Builds the work page of a case from the loaded state of MicrotomyAreaBloc: two slide lists
 * behind tabs, a table of stains and a read-only comments box. Clicks become events on that bloc,
 * after saveFirst() has sent pending edits. State changes come back through onStateChanged(),
 * which redraws and then compares the new state with the one kept in m_previous to decide which
 * slides to scroll to and highlight. The delayed steps of that sequence run through one
 * replaceable scheduler. A page made as prepared takes nothing from the state until start() runs.
 */
#include "view/microtomy_module/MicrotomyAreaView.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/microtomy_module/MicrotomyPages.h"
#include "view/microtomy_module/SlideListWidget.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyViewRules.h"
#include "view/microtomy_module/bloc/MicrotomyViewService.h"
#include "view/navbar/bloc/NavbarBloc.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace rules = MicrotomyViewRules;

namespace {

// The static lives inside the function, so it exists by the first use whatever the order in which
// other files set up their statics. It stays empty until setScheduler() fills it.
MicrotomyAreaView::Scheduler& scheduler()
{
    static MicrotomyAreaView::Scheduler installed;
    return installed;
}

// QTimer drops the step if `context` is destroyed first, which is why the steps in this file may
// capture `this` without a guard. An installed scheduler has to keep that promise too. With QTimer
// a delay of 0 still means a later turn of the event loop, not an immediate call.
void schedule(int ms, QObject* context, std::function<void()> step)
{
    if (scheduler())
        scheduler()(ms, context, std::move(step));
    else
        QTimer::singleShot(ms, context, std::move(step));
}

// The highlight fields are the work area's own: a state that differs only in them is its echo.
MicrotomyAreaLoaded withoutHighlight(MicrotomyAreaLoaded state)
{
    // The state is taken by value, so the caller's copy keeps its highlight fields.
    state.hilighteSlide = false;
    state.slideLabelsToBeFocused.reset();
    state.slideIndexToBeScrolled.reset();
    return state;
}

// The page's pictures and their sides.
const QString kAddSlidePicture = QStringLiteral("assets/microtomy/add_slide.svg");
const QString kAddStainPicture = QStringLiteral("assets/microtomy/plus.svg");
const QString kFulfilledPicture = QStringLiteral("assets/microtomy/double_tick.svg");
const QString kEditPicture = QStringLiteral("assets/microtomy/edit.svg");
const QString kCancelPicture = QStringLiteral("assets/microtomy/cross.svg");
// drawIconsAhead() and the buttons share these sides. If one of them used another size, the
// picture drawn ahead would not be the one the page asks for.
constexpr int kAddUnstainedSide = 36;
constexpr int kAddStainSide = 26;
constexpr int kFulfilledSide = 24;
constexpr int kStainEditSide = 26;
constexpr int kStainAddSlideSide = 44;
constexpr int kStainCancelSide = 22;

// `styled`: the button carries its own sheet; the stains table's buttons take the table's.
QToolButton* iconButton(const QString& name, const QString& asset, int size, QWidget* parent,
                        bool styled = true)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(size, size))));
    button->setIconSize(QSize(size, size));
    if (styled)
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

// `stain` is taken by value because the coroutine is suspended while the popup is open, long after
// the click handler has returned; a reference would dangle. The bloc is held by pointer and has to
// outlive the popup.
QCoro::Task<> confirmCancelStain(MicrotomyAreaBloc* bloc, StainsModel stain)
{
    PopupRequest request;
    request.message = MicrotomyAreaView::kCancelStainQuestion;
    request.subText = MicrotomyAreaView::kCancelStainNote;
    request.popupType = CommonPopupType::confirm;
    request.showCloseIcon = true;
    request.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                       PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(request);
    // Every answer other than "yes", closing the popup included, ends here with no event sent.
    if (!answer.is(QStringLiteral("yes")))
        co_return;
    // The state is read after the wait, as it may have changed or gone while the question was
    // open. Without a loaded case the event carries cassette 0.
    const MicrotomyAreaLoaded* open = bloc->loaded();
    const qint64 cassette = open && open->microtomyCaseInfo ? open->microtomyCaseInfo->cassetteMaterialId : 0;
    bloc->add(CancelStainsEvent{stain.caseProcedureId, cassette, stain.testId, stain.sequence, QString()});
}

} // namespace

void MicrotomyAreaView::setScheduler(Scheduler installed)
{
    // Installing an empty function brings the QTimer path back.
    scheduler() = std::move(installed);
}

void MicrotomyAreaView::drawIconsAhead()
{
    // The add-slide picture is listed twice because it is used at two sizes, 36 above the lists
    // and 44 in the stains table. The pixmaps returned below are dropped; the calls are made to
    // fill the picture cache.
    const std::pair<const QString&, int> pictures[] = {
        {kAddSlidePicture, kAddUnstainedSide},  {kAddStainPicture, kAddStainSide},
        {kFulfilledPicture, kFulfilledSide},    {kEditPicture, kStainEditSide},
        {kAddSlidePicture, kStainAddSlideSide}, {kCancelPicture, kStainCancelSide}};
    for (const auto& [picture, side] : pictures)
        Utils::svgPixmap(picture, QSize(side, side));
    SlideListWidget::drawIconsAhead();
}

// The cards are built before render() or start() is called, because render() uses the tabs, the
// lists, the stains column and the comments box without checking them for null.
MicrotomyAreaView::MicrotomyAreaView(QWidget* parent, bool prepared)
    : QWidget(parent), m_bloc(CorvaLog::current().get<MicrotomyAreaBloc>())
{
    setObjectName(QStringLiteral("microtomyAreaView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(buildSlideCard(prepared), 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    right->addWidget(buildStainsCard(), 1);
    right->addWidget(buildComments(), 1);
    row->addLayout(right, 1);
    if (prepared)
        render(); // the tabs' look, from no state
    else
        start();
}

void MicrotomyAreaView::start()
{
    // A second call would connect the signal again, and each state change would then be handled
    // twice.
    if (m_started)
        return;
    // This is set before render(), which looks at the bloc only once the page has started.
    m_started = true;
    for (SlideListWidget* list : m_listWidgets)
        list->start();
    // A state that is already loaded becomes the base for the first comparison. Without it the
    // first change would count as a first load, and its new slides would not be brought into view.
    if (const MicrotomyAreaLoaded* state = m_bloc.loaded())
        m_previous = *state;
    connect(&m_bloc, &BlocBase::stateChanged, this, &MicrotomyAreaView::onStateChanged);
    render();
    // The bottom bar's counts follow the case shown.
    QTimer::singleShot(0, this, [this] {
        // The state is read when the timer fires, so the case asked about is the one loaded then,
        // not the one loaded when start() ran.
        const MicrotomyAreaLoaded* state = m_bloc.loaded();
        if (state && state->microtomyCaseInfo)
            CorvaLog::current().get<NavbarBloc>().add(
                GetCaseAttributeCount{state->microtomyCaseInfo->caseId});
    });
}

QWidget* MicrotomyAreaView::buildSlideCard(bool prepared)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("microtomySlideCard"));
    card->setStyleSheet(
        QStringLiteral("#microtomySlideCard { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(ThemeColor::dividerGrey));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    // The number of a tab is also its page in the stacked widget, its index in m_listWidgets and
    // the number given to the view rules, so 0 and 1 must mean the same in all of them.
    for (int tab = 0; tab < 2; ++tab) {
        auto* button = new QPushButton(card);
        button->setObjectName(tab == 0 ? QStringLiteral("microtomySlidesTab")
                                       : QStringLiteral("microtomyUnstainedTab"));
        // A click on a checkable button flips its checked state by itself. selectTab() then calls
        // render(), which sets it again from the current page, so clicking the selected tab does
        // not leave it unchecked.
        button->setCheckable(true);
        button->setFixedWidth(170);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, tab] { selectTab(tab); });
        m_tabs[tab] = button;
        bar->addWidget(button);
    }
    bar->addStretch(1);
    // render() shows this button on tab 1 only.
    m_addUnstained =
        iconButton(QStringLiteral("microtomyAddUnstained"), kAddSlidePicture, kAddUnstainedSide, card);
    m_addUnstained->setToolTip(QStringLiteral("Add unstained slide"));
    connect(m_addUnstained, &QToolButton::clicked, this, &MicrotomyAreaView::addUnstained);
    bar->addWidget(m_addUnstained);
    column->addLayout(bar);
    m_lists = new QStackedWidget(card);
    for (int tab = 0; tab < 2; ++tab) {
        m_listWidgets[tab] = new SlideListWidget(tab, m_lists, prepared);
        m_lists->addWidget(m_listWidgets[tab]);
    }
    m_lists->setMinimumHeight(300);
    column->addWidget(m_lists, 1);
    return card;
}

QWidget* MicrotomyAreaView::buildStainsCard()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("microtomyStainsCard"));
    card->setStyleSheet(
        QStringLiteral(
            "#microtomyStainsCard { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(ThemeColor::dividerGrey));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 8);
    auto* header = new QWidget(card);
    header->setObjectName(QStringLiteral("microtomyStainsHeader"));
    header->setStyleSheet(
        QStringLiteral("#microtomyStainsHeader { background: %1; border-top-left-radius: 8px;"
                       " border-top-right-radius: 8px; }")
            .arg(ThemeColor::brandBlue));
    auto* headerRow = new QHBoxLayout(header);
    auto* title = new QLabel(QStringLiteral("Stains"), header);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 700;"));
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    QToolButton* add =
        iconButton(QStringLiteral("microtomyAddStain"), kAddStainPicture, kAddStainSide, header);
    // The save goes out before the editor is opened, and the state is read after it so that the
    // list handed over is the latest. The list event is added before the editor page opens.
    connect(add, &QToolButton::clicked, this, [this] {
        saveFirst();
        const MicrotomyAreaLoaded* state = m_bloc.loaded();
        if (!state || !isVisible())
            return;
        m_bloc.add(CurrentListOfStainsEvent{state->stains, false});
        MicrotomyPages::openStainsEditor(false);
    });
    headerRow->addWidget(add);
    column->addWidget(header);
    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("microtomyStainsScroll"));
    // The body follows the width of the scroll area, which gives the stretching columns of the
    // table their room and lets long names wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The body and its column stay for the life of the page; renderStains() replaces only what the
    // column holds.
    m_stainsBody = new QWidget(scroll);
    m_stainsColumn = new QVBoxLayout(m_stainsBody);
    m_stainsColumn->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_stainsBody);
    column->addWidget(scroll, 1);
    return card;
}

QWidget* MicrotomyAreaView::buildComments()
{
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("microtomyCommentsBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Embedding Comments"), box);
    title->setObjectName(QStringLiteral("microtomyCommentsTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(ThemeColor::readOnlyText));
    column->addWidget(title);
    m_comments = new QPlainTextEdit(box);
    m_comments->setObjectName(QStringLiteral("microtomyEmbeddingComments"));
    m_comments->setReadOnly(true);
    m_comments->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_comments->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; background: white; }")
            .arg(ThemeColor::outlineGrey));
    column->addWidget(m_comments, 1);
    return box;
}

// The stacked widget is the one place where the selected tab is kept, so there is no second copy
// to hold in step.
int MicrotomyAreaView::selectedTab() const
{
    return m_lists->currentIndex();
}

void MicrotomyAreaView::selectTab(int tab)
{
    // The page is switched first because render() asks selectedTab() for the titles, the checked
    // tab and the add button.
    m_lists->setCurrentIndex(tab);
    render();
}

SlideListWidget* MicrotomyAreaView::list(int tab) const
{
    // Any number other than 0 gives the second list, so the index cannot leave the array.
    return m_listWidgets[tab == 0 ? 0 : 1];
}

void MicrotomyAreaView::render()
{
    // Before start() the state counts as missing even if the bloc has one loaded, so a prepared
    // page draws empty tabs, comments and stains.
    const MicrotomyAreaLoaded* state = m_started ? m_bloc.loaded() : nullptr;
    const QList<SlideModel> slides = state ? state->slides : QList<SlideModel>{};
    // A new style sheet re-polishes the tab: only when the selected tab changes.
    const bool restyle = m_tabStyled != selectedTab();
    // The field starts at -1, which matches no tab, so the first render styles both.
    m_tabStyled = selectedTab();
    for (int tab = 0; tab < 2; ++tab) {
        m_tabs[tab]->setText(rules::tabTitle(slides, tab));
        const bool selected = selectedTab() == tab;
        m_tabs[tab]->setChecked(selected);
        if (restyle)
            m_tabs[tab]->setStyleSheet(
                QStringLiteral("QPushButton { border: none; border-bottom: %1px solid %2;"
                               " padding: 8px; font-size: 15px; font-weight: %3; background: white; }")
                    .arg(selected ? 3 : 1)
                    .arg(selected ? ThemeColor::brandBlue : ThemeColor::dividerGrey)
                    .arg(selected ? 700 : 400));
    }
    m_addUnstained->setVisible(selectedTab() == 1);
    const QString comments =
        state && state->microtomyCaseInfo ? state->microtomyCaseInfo->embeddingComments : QString();
    // Setting the text resets the cursor and the scroll position, so a reader's place is kept as
    // long as the comments are the same.
    if (m_comments->toPlainText() != comments)
        m_comments->setPlainText(comments);
    renderStains(state);
}

void MicrotomyAreaView::renderStains(const MicrotomyAreaLoaded* state)
{
    // This snapshot holds what the table is drawn from. A value newly used in the table has to be
    // added here, or a change in it would not redraw the table. The sequence label is included
    // because the cassette texts are made from it.
    StainsShown shown;
    if (state) {
        shown.loaded = true;
        shown.stains = state->stains;
        shown.sequenceLable = state->currentJar.sequenceLable;
    }
    // m_stainsShown is empty before the first call and then equals no snapshot, so the first call
    // goes on to draw.
    if (m_stainsShown == shown)
        return;
    m_stainsShown = std::move(shown);
    // takeAt() hands the layout item over to this loop, which deletes it. Its widget is hidden at
    // once but deleted later, so a button whose click led to this redraw is not destroyed inside
    // its own signal. Spacings and stretches are items without a widget.
    while (QLayoutItem* item = m_stainsColumn->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // A missing list leaves the card blank, while a list that is present but empty gets the "no
    // stains" notice below.
    if (!state || !state->stains)
        return;
    const QList<StainsModel>& stains = *state->stains;
    if (stains.isEmpty()) {
        m_stainsColumn->addSpacing(100);
        m_stainsColumn->addWidget(Utils::noRecordsFoundWidget(kNoStains, 16, m_stainsBody));
        m_stainsColumn->addSpacing(100);
        return;
    }
    auto* table = new QWidget(m_stainsBody);
    table->setObjectName(QStringLiteral("microtomyStainsTable"));
    // One sheet for the whole table: a sheet on each of its parts was parsed part by part.
    table->setStyleSheet(
        QStringLiteral("QLabel[stainHeading=\"true\"] { background: %1; font-weight: 700; padding: 8px; }"
                       "QWidget[stainShade=\"true\"] { background: %1; }"
                       "#stainEdit, #stainAddSlide, #stainCancel { border: none; background: transparent; }")
            .arg(ThemeColor::dividerGrey));
    // The columns are 0 tick, 1 name, 2 cassettes, 3 edit, 4 add slide and 5 cancel. Only 1 and 2
    // stretch; the others are at least 60 wide, so they hold their place in rows without a button.
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnMinimumWidth(0, 60);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    for (int c = 3; c < 6; ++c)
        grid->setColumnMinimumWidth(c, 60);
    // Whether the cancel column is filled is decided once from the whole list, so either every row
    // has the cross or none has.
    const bool cancel = rules::stainCancelShown(stains);
    // A heading takes one grid row and each stain two, its own and a line. With two default stains
    // and one additional, the headings are on rows 0 and 5, the stains on 1, 3 and 6, and the
    // lines on 2, 4 and 7.
    int row = 0;
    // The first pass keeps the stains with isDefault set, the second those without it. A group
    // with no stains gets no heading.
    for (const bool additional : {false, true}) {
        QList<StainsModel> group;
        for (const StainsModel& stain : stains)
            if (stain.isDefault != additional)
                group.append(stain);
        if (group.isEmpty())
            continue;
        auto* heading = new QLabel(
            additional ? QStringLiteral("Additional Stain(s)") : QStringLiteral("Default Stain(s)"), table);
        heading->setObjectName(QStringLiteral("stainHeading"));
        auto* headingCassettes = new QLabel(QStringLiteral("Cassette(s)"), table);
        for (QLabel* l : {heading, headingCassettes})
            l->setProperty("stainHeading", true);
        auto* shade = new QWidget(table);
        shade->setProperty("stainShade", true);
        grid->addWidget(shade, row, 0, 1, 6);
        grid->addWidget(heading, row, 1);
        grid->addWidget(headingCassettes, row, 2);
        // The shade spans all six columns and was created after the two labels, so it would lie on
        // top of them if they were not raised.
        heading->raise();
        headingCassettes->raise();
        ++row;
        for (const StainsModel& stain : group) {
            // The tick column keeps its width without a label in the rows that have no tick.
            if (stain.status.toLower() == QStringLiteral("fulfilled")) {
                // The status is compared in lower case, so "Fulfilled" and "FULFILLED" both get
                // the tick.
                auto* tick = new QLabel(table);
                tick->setObjectName(QStringLiteral("stainFulfilled"));
                tick->setPixmap(Utils::svgPixmap(kFulfilledPicture, QSize(kFulfilledSide, kFulfilledSide)));
                tick->setAlignment(Qt::AlignCenter);
                grid->addWidget(tick, row, 0);
            }
            auto* name = new QLabel(stain.procedureDisplayName, table);
            name->setObjectName(QStringLiteral("stainName"));
            name->setWordWrap(true);
            name->setContentsMargins(8, 8, 8, 8);
            grid->addWidget(name, row, 1);
            auto* cassettes = new QLabel(
                rules::cassettesText(stain.cassetteNumber, state->currentJar.sequenceLable, additional),
                table);
            cassettes->setObjectName(QStringLiteral("stainCassettes"));
            cassettes->setWordWrap(true);
            grid->addWidget(cassettes, row, 2);
            // Default stains have no edit button; their cell in column 3 stays empty.
            if (additional) {
                QToolButton* edit =
                    iconButton(QStringLiteral("stainEdit"), kEditPicture, kStainEditSide, table, false);
                // The stain is copied into the handler, since `group` is gone when this method
                // returns. The same holds for the add and cancel buttons below.
                connect(edit, &QToolButton::clicked, this, [this, stain] { editStain(stain); });
                grid->addWidget(edit, row, 3, Qt::AlignCenter);
            }
            QToolButton* add = iconButton(QStringLiteral("stainAddSlide"), kAddSlidePicture,
                                          kStainAddSlideSide, table, false);
            // The buttons of all rows share one object name; this property tells whose row it is.
            add->setProperty("caseProcedureId", stain.caseProcedureId);
            connect(add, &QToolButton::clicked, this, [this, stain] { addSlide(stain); });
            grid->addWidget(add, row, 4, Qt::AlignCenter);
            if (cancel) {
                QToolButton* cross =
                    iconButton(QStringLiteral("stainCancel"), kCancelPicture, kStainCancelSide, table, false);
                cross->setProperty("caseProcedureId", stain.caseProcedureId);
                connect(cross, &QToolButton::clicked, this, [this, stain] { cancelStain(stain); });
                grid->addWidget(cross, row, 5, Qt::AlignCenter);
            }
            ++row;
            auto* line = new QFrame(table);
            line->setFixedHeight(1);
            line->setProperty("stainShade", true);
            grid->addWidget(line, row, 0, 1, 6);
            ++row;
        }
    }
    m_stainsColumn->addWidget(table);
    // The stretch takes up the spare height and keeps a short table at the top of the card.
    m_stainsColumn->addStretch(1);
}

void MicrotomyAreaView::onStateChanged()
{
    // The page is redrawn for every change, before the comparison below can return early.
    render();
    const MicrotomyAreaLoaded* current = m_bloc.loaded();
    if (!current) {
        // With the previous state dropped, the next load counts as a first one and its slides are
        // not taken for new.
        m_previous.reset();
        return;
    }
    // The old state is copied and the new one stored before any event is added, so a state change
    // that arrives in the meantime is compared with the state already seen here.
    const std::optional<MicrotomyAreaLoaded> previous = m_previous;
    m_previous = *current;
    // The HilightSlide events added below change the state themselves. A state that differs only
    // in the highlight fields stops here, or each highlight would start another round of planning.
    if (!previous || withoutHighlight(*previous) == withoutHighlight(*current))
        return;
    // The selected tab is part of the decision, so it is read before any case below switches tabs.
    const rules::FocusPlan plan = rules::planFocus(*previous, *current, selectedTab());
    QPointer<MicrotomyAreaView> self(this);
    switch (plan.kind) {
    case rules::FocusPlan::Kind::none:
        break;
    case rules::FocusPlan::Kind::newUnstained:
        // The tab is not switched here. The scroll waits one turn and is skipped by scrollTo() if
        // the second list is not visible.
        m_bloc.add(HilightSlide{true, plan.labels, plan.index});
        schedule(0, this, [this, plan] { scrollTo(1, plan.index); });
        break;
    case rules::FocusPlan::Kind::newStained:
        // The stained slides' tab is opened first, and the highlight and the scroll follow after
        // the delay. Counted from here, the highlight is set at 500 ms, the scroll starts one turn
        // later and runs 1000 ms, and the highlight is cleared 3000 ms after that, at about 4500
        // ms in all.
        selectTab(0);
        schedule(kNewSlideDelayMs, this, [this, plan] {
            m_bloc.add(HilightSlide{true, plan.labels, plan.index});
            schedule(0, this, [this, plan] { scrollTo(0, plan.index); });
        });
        break;
    case rules::FocusPlan::Kind::focusLabel:
        // The labels and the index come from the new state itself; if they are missing, an empty
        // list and 0 are sent. scrollByLabel() works out the tab and the row in the next turn.
        m_bloc.add(HilightSlide{true, current->slideLabelsToBeFocused.value_or(QStringList{}),
                                current->slideIndexToBeScrolled.value_or(0)});
        schedule(0, this, [this] { scrollByLabel(); });
        break;
    }
}

void MicrotomyAreaView::scrollByLabel()
{
    // This runs from a scheduled step, so the state is fetched anew and may have lost its case or
    // its labels since the step was planned.
    const MicrotomyAreaLoaded* state = m_bloc.loaded();
    if (!state || !state->slideLabelsToBeFocused)
        return;
    const auto target = rules::focusTarget(*state);
    if (!target)
        return;
    // The target holds a tab and a row. The tab is opened first because scrollTo() does nothing on
    // a hidden list, and the delay gives the opened list time to be laid out.
    selectTab(target->first);
    schedule(kNewSlideDelayMs, this, [this, target] { scrollTo(target->first, target->second); });
}

void MicrotomyAreaView::scrollTo(int tab, int position)
{
    SlideListWidget* target = list(tab);
    if (!target->isVisible())
        return;
    QScrollBar* bar = target->verticalScrollBar();
    // Rows have one fixed height, so the offset is a plain product: row 3 starts at three row
    // heights. The scroll bar limits a value beyond its range to its end.
    const int offset = position * SlideListWidget::kRowHeight;
    // The bar owns the animation, which also deletes itself when it stops, so nothing here has to
    // keep or free it.
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(kScrollMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(offset);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Once the animation time is over, the offset is set again, so the list ends on the row even
    // if its range grew during the scroll. The bar is watched by a QPointer because only the view,
    // not the bar, is the context of this step.
    schedule(kScrollMs, this, [this, bar = QPointer<QScrollBar>(bar), offset] {
        if (bar)
            bar->setValue(offset);
        // The highlight is taken off by an event with false and no labels, counted from the end of
        // the scroll.
        schedule(kHighlightMs, this, [this] { m_bloc.add(HilightSlide{false, {}, 0}); });
    });
}

// Does nothing unless the loaded state is marked as edited. It only adds the save event and
// returns; callers that need the state afterwards read it again instead of keeping an older
// pointer.
void MicrotomyAreaView::saveFirst()
{
    const MicrotomyAreaLoaded* state = m_bloc.loaded();
    if (!state || !state->isMicrotomyAreaEdited)
        return;
    m_bloc.add(
        MicrotomyViewService::saveEvent(*state, MicrotomyViewService::saveActionType(*state), false, false));
}

void MicrotomyAreaView::addSlide(const StainsModel& stain)
{
    saveFirst();
    // The new slide is asked for one turn after the save, with the cassette taken from the state
    // as it is then. The stain is copied because the reference belongs to the handler of a button
    // that a redraw may have deleted by that time.
    schedule(0, this, [this, stain] {
        const MicrotomyAreaLoaded* state = m_bloc.loaded();
        if (!state)
            return;
        AddOrEditSlidesEvent event;
        event.cassette = state->currentJar;
        event.procedureId = QStringLiteral("0");
        event.testId = QStringLiteral("0");
        // The case procedure ties the slide to its stain; addUnstained() leaves this field and the
        // two ids at their defaults.
        event.caseProcedureId = stain.caseProcedureId;
        event.isAdd = true;
        m_bloc.add(event);
    });
}

void MicrotomyAreaView::addUnstained()
{
    saveFirst();
    // The state is read after the save. A page that is no longer visible adds no slide.
    const MicrotomyAreaLoaded* state = m_bloc.loaded();
    if (!state || !isVisible())
        return;
    AddOrEditSlidesEvent event;
    event.cassette = state->currentJar;
    event.isAdd = true;
    m_bloc.add(event);
}

void MicrotomyAreaView::editStain(const StainsModel& stain)
{
    saveFirst();
    // As in addSlide(), the step runs after the save and holds its own copy of the stain. The
    // event with the stain is added before the editor page is opened.
    schedule(0, this, [this, stain] {
        m_bloc.add(AddOrEditStainEvent{stain, true, false, false, false});
        MicrotomyPages::openStainsEditor(true);
    });
}

void MicrotomyAreaView::cancelStain(const StainsModel& stain)
{
    saveFirst();
    // The question runs on by itself after this returns. The coroutine keeps its own copy of the
    // stain, so the button and its row may be replaced while the popup is open.
    detach(confirmCancelStain(&m_bloc, stain), QStringLiteral("Error in the stain cancellation: "));
}

#include "moc_MicrotomyAreaView.cpp"
