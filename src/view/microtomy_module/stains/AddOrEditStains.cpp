/*
 * Builds the page on which stains are added to a jar, or the cassettes of one saved stain are
 * changed, and turns the user's clicks into events for MicrotomyAreaBloc. The static openers send
 * the bloc an event and then push the route; the page redraws its right-hand column from the
 * bloc's state on each stateChanged. Stains added here are held twice, in m_new for drawing and in
 * the bloc for saving, so a change to one has to reach the other. Dialogs and questions run as
 * coroutines that watch the page through a QPointer, and m_busy keeps the cassette dialog, the
 * duplicate question and the save question from overlapping.
 */
#include "view/microtomy_module/stains/AddOrEditStains.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/ThemeValues.h"
#include "view/microtomy_module/MicrotomyPageParts.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/stains/EditStainPopUp.h"
#include "view/microtomy_module/stains/SearchableStainsList.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DialogParts.h"

#include <QCheckBox>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

using namespace stainsrules;

namespace {

// Goes with each detached task of the page and with a failed work station read, so that log output
// from here can be told apart.
const QString kStainsLog = QStringLiteral("Error in the stains editor: ");

// The light-blue cassettes box of a card: a click on it runs `onTap` when it has one.
class CassettesBox : public QWidget {
public:
    // An empty onTap makes the box inert; stainCard passes nullptr for that.
    CassettesBox(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    // The labels inside let a press through to the box, so a click on the cassette names counts
    // too. The edit button keeps its own press, so one click does not run the action twice.
    void mousePressEvent(QMouseEvent* event) override
    {
        QWidget::mousePressEvent(event);
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QLabel* heading(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(Theme::font(18, QFont::Bold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::brandBlue.name()));
    return label;
}

// Callers test the answer for "yes" alone, so No and every other way of closing the popup count as
// a refusal.
PopupRequest confirmation(const QString& message, const QString& subText)
{
    PopupRequest popup;
    popup.message = message;
    popup.subText = subText;
    popup.popupType = CommonPopupType::confirm;
    popup.showCloseIcon = true;
    popup.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                     PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    return popup;
}

} // namespace

// Does nothing without a loaded state, because the list to work on comes from there. A loaded
// state that has no stains list yet gives an empty one.
void AddOrEditStains::openAdd()
{
    auto& bloc = CorvaLog::current().get<MicrotomyAreaBloc>();
    const MicrotomyAreaLoaded* open = bloc.loaded();
    if (!open)
        return;
    // Sent ahead of the navigation, since the page's constructor draws from the bloc's state
    // straight away.
    bloc.add(CurrentListOfStainsEvent{open->stains.value_or(QList<StainsModel>{}), false});
    Utils::navigatorKey().navigate(
        {Routes::microtomyAddOrEditStains, RouteRequest::Mode::push, {{Routes::isEditArg, false}}});
}

void AddOrEditStains::openEdit(const StainsModel& stain)
{
    auto& bloc = CorvaLog::current().get<MicrotomyAreaBloc>();
    // The last flag is false here and true in the events that report a change made by the user,
    // which keeps opening a stain distinct from editing it.
    bloc.add(AddOrEditStainEvent{stain, true, false, false, false});
    Utils::navigatorKey().navigate(
        {Routes::microtomyAddOrEditStains, RouteRequest::Mode::push, {{Routes::isEditArg, true}}});
}

// Lays out the fixed parts once: the bar, the catalogue in add mode and an empty scroll area. What
// depends on the state is filled in by render.
AddOrEditStains::AddOrEditStains(bool isEdit, QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<MicrotomyAreaBloc>()), m_isEdit(isEdit)
{
    setObjectName(QStringLiteral("addOrEditStains"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    const microtomyparts::PageBar bar = microtomyparts::pageBar(
        isEdit ? QStringLiteral("Edit Additional Stain") : QStringLiteral("Add/Edit Stain"),
        QStringLiteral("stainsPage"), this);
    m_save = bar.save;
    page->addWidget(bar.bar);
    // Stains added or changed and not saved are dropped only once the user says so.
    auto leave = [this] {
        // Read at the moment of leaving, not when the page is built. Without a loaded state there
        // is nothing to ask about. The same isStainEdit flag decides in render whether Save is
        // shown.
        const MicrotomyAreaLoaded* open = m_bloc.loaded();
        detach(microtomyparts::leaveAsking(
                   this, Routes::microtomyAddOrEditStains, open && open->isStainEdit,
                   [bloc = &m_bloc] {
                       // The callback holds the bloc and not the page, so it does not need the
                       // page's members when it runs.
                       bloc->add(CurrentListOfStainsEvent{std::nullopt, true});
                       Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
                   }),
               kStainsLog);
    };
    connect(bar.back, &QToolButton::clicked, this, leave);
    installBackAction(this, leave);
    connect(m_save, &QPushButton::clicked, this, [this] { detach(saveStains(), kStainsLog); });

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("stainsPageBody"));
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    // In edit mode m_catalogue stays null, which is why render tests it before use, and the scroll
    // area gets the whole row.
    if (!m_isEdit) {
        m_catalogue = new SearchableStainsList(
            [this](const AdditionalTestModel& test, int index) { onStainSelected(test, index); }, m_body);
        row->addWidget(m_catalogue, 1);
    }
    m_right = new QScrollArea(m_body);
    m_right->setObjectName(QStringLiteral("stainsPageList"));
    m_right->setWidgetResizable(true);
    m_right->setFrameShape(QFrame::NoFrame);
    m_right->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_right->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    row->addWidget(m_right, m_isEdit ? 1 : 3);
    page->addWidget(m_body, 1);

    // The signal only reports later states, so the direct call after it is needed to draw the
    // state that is already there.
    connect(&m_bloc, &BlocBase::stateChanged, this, &AddOrEditStains::render);
    render();
}

// Gives 0 both when no state is loaded and when the case info is absent, so callers treat "not
// known yet" like "no cassettes": no edit buttons and no reacting boxes on the cards.
qint64 AddOrEditStains::cassetteCount() const
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    return open && open->microtomyCaseInfo ? open->microtomyCaseInfo->cassetteCount : 0;
}

// Rebuilds the right-hand column from scratch out of the bloc's state and m_new. Nothing the user
// has done may live only in a widget of that column, because it is lost on the next call.
void AddOrEditStains::render()
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    m_body->setVisible(open != nullptr);
    if (!open)
        return;
    // Taken once, from the first state that has the case info. m_stainAtOpening must not follow
    // later states: the ticks change currentStainForEdit, and saveStains compares that with the
    // value kept here.
    if (!m_viewStateSet && open->microtomyCaseInfo) {
        m_viewStateSet = true;
        m_siteLabel = open->currentJar.sequenceLable;
        m_numbers = cassetteNumbers(open->microtomyCaseInfo->cassetteCount);
        if (m_isEdit)
            m_stainAtOpening = open->currentStainForEdit;
    }
    m_save->setVisible(open->isStainEdit);
    if (m_catalogue)
        m_catalogue->setCatalogue(open->additionalStains.value_or(QList<AdditionalTestModel>{}));

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("stainsPageColumn"));
    DialogParts::whiteBackground(list);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(12);
    if (m_isEdit) {
        column->addWidget(editStainWidget(*open, list));
    } else {
        const QList<StainsModel>& added = m_new.stains();
        if (!added.isEmpty()) {
            column->addWidget(
                heading(QStringLiteral("New Stain(s)"), QStringLiteral("stainsNewHeading"), list));
            // Runs backwards to put the newest stain on top: with three added, the cards are made
            // for 2, 1 and 0. The index handed over is the place in m_new, not the place on
            // screen, because setCassettes uses it later.
            for (int i = int(added.size()) - 1; i >= 0; --i)
                column->addWidget(stainCard(added.at(i), i, list));
        }
        column->addWidget(
            heading(QStringLiteral("Stains for Current Jar"), QStringLiteral("stainsSavedHeading"), list));
        const QList<StainsModel> saved = open->currentStainsList.value_or(QList<StainsModel>{});
        // -1 marks a saved stain, which gets no remove button and has no entry in m_new to update.
        for (int i = int(saved.size()) - 1; i >= 0; --i)
            column->addWidget(stainCard(saved.at(i), -1, list));
    }
    column->addStretch(1);
    // Read before the old column is taken out and put back once the new one is in, so that a
    // redraw keeps the user's place in the list.
    const int scrolled = m_right->verticalScrollBar()->value();
    // A card's control may be mid-click: the previous column goes once the event loop turns.
    if (QWidget* old = m_right->takeWidget())
        old->deleteLater();
    // The column was made without a parent; from here the scroll area owns it, until takeWidget
    // hands it back on the next redraw.
    m_right->setWidget(list);
    m_right->verticalScrollBar()->setValue(scrolled);
}

// Builds one card of add mode. newIndex is the stain's place in m_new, or -1 for a stain already
// saved, and it decides the object name, the remove button and what happens to the dialog's
// result.
QWidget* AddOrEditStains::stainCard(const StainsModel& stain, int newIndex, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(newIndex >= 0 ? QStringLiteral("stainNewCard") : QStringLiteral("stainSavedCard"));
    card->setProperty("slNo", stain.slNo);
    card->setProperty("caseProcedureId", stain.caseProcedureId);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 8px; }")
                            .arg(card->objectName(), Theme::lightGreyBorder.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* panel = new QLabel(QStringLiteral("Panel : ") + stain.testName, card);
    panel->setObjectName(QStringLiteral("stainCardPanel"));
    panel->setFont(Theme::font(14, QFont::DemiBold));
    auto* test = new QLabel(QStringLiteral("Test/Stain : ") + stain.procedureDisplayName, card);
    test->setObjectName(QStringLiteral("stainCardTest"));
    test->setFont(Theme::font(14));
    texts->addWidget(panel);
    texts->addWidget(test);
    top->addLayout(texts, 1);
    if (newIndex >= 0) {
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("stainCardRemove"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setIcon(
            QIcon(Utils::svgPixmap(QStringLiteral("assets/common/cancel.svg"), QSize(24, 24), Theme::grey)));
        remove->setIconSize(QSize(24, 24));
        remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        // The stain is captured by copy: the parameter may refer to an element of m_new's own
        // list, which the removal changes.
        connect(remove, &QToolButton::clicked, this, [this, stain] {
            m_new.remove(stain);
            // Keeps the bloc's list in step with m_new, since saving reads the bloc's. The redraw
            // after it is called directly because m_new belongs to the page and sends no signal.
            m_bloc.add(AddOrEditStainEvent{stain, false, false, true, true});
            render();
        });
        top->addWidget(remove, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    const bool several = cassetteCount() >= 2;
    // Shared by the box and the edit button, so both ways in meet the same checks in
    // openCassetteDialog.
    auto openDialog = [this, stain, newIndex] { openCassetteDialog(stain, newIndex); };
    // A default stain's box does not react; with fewer than 2 cassettes no box does.
    auto* box =
        new CassettesBox(several && !stain.isDefault ? std::function<void()>(openDialog) : nullptr, card);
    box->setObjectName(QStringLiteral("stainCardBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#stainCardBox { background: %1; border-radius: 6px; }")
                           .arg(Theme::stainHeader.name()));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(10, 6, 10, 8);
    auto* boxTop = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Cassette(s)"), box);
    title->setFont(Theme::font(13, QFont::DemiBold));
    boxTop->addWidget(title);
    if (several) {
        auto* edit = new QToolButton(box);
        edit->setObjectName(QStringLiteral("stainCardEdit"));
        edit->setFixedSize(28, 28);
        edit->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        if (!stain.isDefault)
            edit->setIcon(QIcon(
                Utils::svgPixmap(QStringLiteral("assets/common/edit.svg"), QSize(20, 20), Theme::brandBlue)));
        // A default stain's blank still answers, with the refusal.
        connect(edit, &QToolButton::clicked, this, openDialog);
        boxTop->addWidget(edit);
    }
    boxTop->addStretch(1);
    boxColumn->addLayout(boxTop);
    auto* names = new QLabel(cassetteNames(stain.cassetteNumber, m_siteLabel), box);
    names->setObjectName(QStringLiteral("stainCardCassettes"));
    names->setWordWrap(true);
    names->setFont(Theme::font(13));
    boxColumn->addWidget(names);
    column->addWidget(box);
    return card;
}

// Refuses a default stain before looking at m_busy, so the refusal is shown even while another
// dialog or question is open.
void AddOrEditStains::openCassetteDialog(const StainsModel& stain, int newIndex)
{
    if (stain.isDefault) {
        Utils::showSnackBar(kDefaultNotEditable);
        return;
    }
    if (m_busy)
        return;
    m_busy = true;
    // Sent before the dialog is built, because the dialog reads the selected cassettes from the
    // bloc's state while it is being constructed.
    m_bloc.add(EditCassetteFromStainEvent{stain, splitCassettes(stain.cassetteNumber)});
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine and last until it ends, while captures would go with the temporary lambda at the
    // first suspension.
    detach(
        [](QPointer<AddOrEditStains> self, StainsModel stain, int newIndex) -> QCoro::Task<> {
            const std::optional<QString> text = co_await EditStainPopUp::open(
                self, stain, splitCassettes(stain.cassetteNumber), self->m_numbers);
            if (!self)
                co_return;
            self->m_busy = false;
            // No text means the dialog gave nothing to take over. With a text, only a new stain
            // has an entry in m_new to change; for a saved one the dialog's own event to the bloc
            // is enough.
            if (text && newIndex >= 0) {
                self->m_new.setCassettes(newIndex, *text);
                self->render();
            }
        }(QPointer<AddOrEditStains>(this), stain, newIndex),
        kStainsLog);
}

// The one place where a stain is added, with or without the duplicate question, so that m_new and
// the bloc receive the same stain together.
void AddOrEditStains::appendNew(const StainsModel& stain)
{
    m_new.append(stain);
    m_bloc.add(AddOrEditStainEvent{stain, false, true, false, true});
}

// Handles a pick in the catalogue, where index is the procedure's place within the test. An index
// of -1 or one equal to the number of procedures is dropped, as is a pick made while a dialog or
// question is open.
void AddOrEditStains::onStainSelected(const AdditionalTestModel& test, int index)
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    if (!open || index < 0 || index >= test.procedures.size() || m_busy)
        return;
    const Procedure procedure = test.procedures.at(index);
    // Checked before the new stain is appended; afterwards the stain would be found as its own
    // duplicate.
    const bool duplicate = m_new.containsSelectedStain(open->stains, procedure);
    const StainsModel stain = m_new.createStainFromProcedure(open->currentJar, test, index);
    if (!duplicate) {
        appendNew(stain);
        render();
        return;
    }
    m_busy = true;
    detach(
        [](QPointer<AddOrEditStains> self, StainsModel stain) -> QCoro::Task<> {
            // The page may be closed while the question is open, so self is tested before any
            // member is touched. m_busy is released for both answers; otherwise no later pick
            // would be accepted.
            const PopupAnswer answer =
                co_await Utils::navigatorKey().showPopup(confirmation(kDuplicate, QString()));
            if (!self)
                co_return;
            self->m_busy = false;
            if (answer.is(QStringLiteral("yes")))
                self->appendNew(stain);
            self->render();
        }(QPointer<AddOrEditStains>(this), stain),
        kStainsLog);
}

// Draws the tick boxes of edit mode from the stain held in the bloc. With no stain under edit the
// card stays empty.
QWidget* AddOrEditStains::editStainWidget(const MicrotomyAreaLoaded& open, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("stainEditCard"));
    if (!open.currentStainForEdit)
        return card;
    const StainsModel& stain = *open.currentStainForEdit;
    const qint64 count = cassetteCount();
    const QStringList selection = selectionOf(stain.cassetteNumber);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    auto* panel = new QLabel(QStringLiteral("Panel : ") + stain.testName, card);
    panel->setFont(Theme::font(14, QFont::DemiBold));
    auto* test = new QLabel(QStringLiteral("Test/Stain : ") + stain.procedureDisplayName, card);
    test->setFont(Theme::font(14));
    column->addWidget(panel);
    column->addWidget(test);
    auto* box = new QWidget(card);
    box->setObjectName(QStringLiteral("stainEditBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#stainEditBox { background: %1; border-radius: 6px; }")
                           .arg(Theme::stainHeader.name()));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->addWidget(new QLabel(QStringLiteral("Cassette(s)"), box));
    auto* ticks = new QWidget(box);
    auto* flow = new FlowLayout(ticks, 24, 10);
    auto* all = new QCheckBox(QStringLiteral("ALL"), ticks);
    all->setObjectName(QStringLiteral("stainEditAll"));
    all->setChecked(editAllTicked(count, stain.cassetteNumber));
    ticks->setStyleSheet(QStringLiteral("QCheckBox { font-size: 16px; spacing: 8px; }"));
    // clicked is sent for the user's action and not for setChecked, so drawing the ticks does not
    // report them as changes.
    connect(all, &QCheckBox::clicked, this, [this](bool ticked) { onEditTick(true, QString(), ticked); });
    flow->addWidget(all);
    for (const QString& number : m_numbers) {
        // The label is upper-cased for display only; the plain number is what goes to onEditTick
        // and into the stain. With the label "a" and the number "2" the text is made from "A2".
        auto* tick = new QCheckBox(Utils::buttonText(m_siteLabel.toUpper() + number), ticks);
        tick->setObjectName(QStringLiteral("stainEditCassette_") + number);
        tick->setChecked(editCassetteTicked(count, selection, number));
        connect(tick, &QCheckBox::clicked, this,
                [this, number](bool ticked) { onEditTick(false, number, ticked); });
        flow->addWidget(tick);
    }
    boxColumn->addWidget(ticks);
    column->addWidget(box);
    return card;
}

// Works out the new selection from the bloc's stain, not from the boxes, and sends it back as an
// event. For the ALL box, number is empty and unused.
void AddOrEditStains::onEditTick(bool all, const QString& number, bool ticked)
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    if (!open || !open->currentStainForEdit)
        return;
    const qint64 count = cassetteCount();
    QStringList selection = selectionOf(open->currentStainForEdit->cassetteNumber);
    if (all) {
        checkAll(selection, ticked);
    } else if (count >= 2) {
        changeCassette(selection, number, ticked, count);
    } else {
        render(); // one cassette: the tick goes back
        return;
    }
    // A full selection is stored as the single entry kAll: with 3 cassettes, three chosen numbers
    // become one entry, while two stay as they are. The test for count > 0 keeps an empty
    // selection from matching a count of 0 and turning into kAll.
    if (count > 0 && selection.size() == count)
        selection = QStringList{kAll};
    // Sends a copy of the stain with the entries joined by commas, so "1" and "3" are stored as
    // "1,3".
    m_bloc.add(AddOrEditStainEvent{
        open->currentStainForEdit->copyWith({.cassetteNumber = selection.join(QLatin1Char(','))}), true,
        false, false, true});
}

// Asks first only in edit mode, when editSaveAsks finds that the change from the opening cassettes
// to the present ones calls for it. In add mode it goes straight to saveEvent.
QCoro::Task<> AddOrEditStains::saveStains()
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    if (!open || m_busy)
        co_return;
    if (m_isEdit && m_stainAtOpening && open->currentStainForEdit &&
        editSaveAsks(m_stainAtOpening->cassetteNumber, open->currentStainForEdit->cassetteNumber,
                     cassetteCount())) {
        // This is a member coroutine, so the page can be destroyed while it waits. The pointer
        // lives in the coroutine and shows whether the members may still be used.
        const QPointer<AddOrEditStains> self(this);
        m_busy = true;
        const PopupAnswer answer =
            co_await Utils::navigatorKey().showPopup(confirmation(kUpdateCassettes, kRemovingCancels));
        if (!self)
            co_return;
        m_busy = false;
        if (!answer.is(QStringLiteral("yes")))
            co_return;
    }
    co_await saveEvent();
}

// Gathers what the save needs and hands it to the bloc as one event. The members are not touched
// between the first wait and the check of self.
QCoro::Task<> AddOrEditStains::saveEvent()
{
    const QPointer<AddOrEditStains> self(this);
    std::optional<QString> workStationId;
    // A failed read is logged and the save goes on with no work station id.
    try {
        workStationId = SharedPref::instance().getWorkStationId();
    } catch (...) {
        Console::line(kStainsLog, Console::describe(std::current_exception()));
    }
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    // Once the current frame is drawn.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    // Fetched again here instead of being passed in by saveStains, since the state may have been
    // replaced during the waits.
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    if (!open)
        co_return;
    // Both modes take the stains from the bloc and not from the page. That is why each addition,
    // removal and change of cassettes has to be sent there as it happens.
    QList<StainsModel> stains;
    if (m_isEdit) {
        if (open->currentStainForEdit)
            stains = {*open->currentStainForEdit};
    } else {
        stains = open->newlyAddedStainsList.value_or(QList<StainsModel>{});
    }
    // Without user details the user id goes in as 0.
    m_bloc.add(saveStainsEvent(m_isEdit, stains, open->currentJar, workStationId, user ? user->userId : 0));
}

#include "moc_AddOrEditStains.cpp"
