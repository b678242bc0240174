/*
 * Shows one package with its shipping fields and slides, and sends its changes. Details come in
 * through m_details: onDetailsState decides whether a state change brings new details for this
 * page, fills the card, asks for the lists and redraws. Changes go out through send, which can
 * hold a press back until the carriers are in, and their outcome returns through onEditState,
 * which updates the saved fields, closes the page or shows the failure. Both blocs can hold a
 * state from before this page opened, so m_sawLoading, m_lastSeen and ownDetailsLoaded keep
 * leftovers out of the card and out of what is sent.
 */
#include "view/case_assembly_module/case_assembly_home/PackageDetailsView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LoadingIndicator.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_home/PackageShippingCard.h"
#include "view/case_assembly_module/case_assembly_home/PackageSlideActions.h"
#include "view/case_assembly_module/case_assembly_home/PackageSlidesTable.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/widgets/CaseHeaderLook.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace packageslides;
using Utils::svgPixmap;

namespace {

// The line count is no limit: a value above 1 merely turns on word wrap within the maximum width.
QLabel* barText(const QString& name, QWidget* parent, int lines)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(lines > 1);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setMaximumWidth(320);
    return label;
}

} // namespace

PackageDetailsView::PackageDetailsView(Args args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_details(CorvaLog::current().get<PackageDetailsBloc>()),
      m_edit(CorvaLog::current().get<EditPackageBloc>())
{
    setObjectName(QStringLiteral("packageDetailsView"));
    // Without a match the row stays empty, and requestLists then uses "0" for a package that has
    // no slides.
    if (!m_args.row) {
        // The package's row of the list it was opened from, for a package without slides.
        for (const CaseAssemblyPackageModel& p :
             CorvaLog::current().get<CaseAssemblyPackageBloc>().state().packageList)
            if (p.packageId == m_args.packageId)
                m_args.row = p;
    }
    // The callback lowers m_markingAsSent, so that onEditState does not take the reply to a slide
    // action for the reply to a "Mark as Sent".
    m_actions = new PackageSlideActions(this, m_edit, [this] { m_markingAsSent = false; });
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildAppBar());
    page->addWidget(buildBody(), 1);

    // Connected after the widgets exist, because the handlers write to the card, the labels and
    // the stack, and before the fetch below, so that a state change made during add is not missed.
    connect(&m_details, &BlocBase::stateChanged, this, &PackageDetailsView::onDetailsState);
    connect(&m_edit, &BlocBase::stateChanged, this, &PackageDetailsView::onEditState);

    // Opening: this package, and the laboratory's expected slides fresh for "Add Slide".
    m_details.add(FetchPackageDetails{m_args.packageId});
    // Taken from the state itself, so a read already under way counts as this page's even if no
    // signal announced its start.
    m_sawLoading = m_details.state().isLoading;
    CorvaLog::current().get<CaseAssemblyBulkReload>().fetchBulkList(false);
    renderAppBar();
    renderBody();
}

PackageDetailsView::~PackageDetailsView() = default;

QWidget* PackageDetailsView::buildAppBar()
{
    // The case screens' band: the package's own texts from the left edge, no product name.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("packageDetailsAppBar"));
    CaseHeaderLook::apply(bar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 6, 16, 6);
    barRow->setSpacing(8);
    auto* idColumn = new QVBoxLayout;
    m_number = barText(QStringLiteral("packageDetailsNumber"), bar, 2);
    m_number->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; font-size: 18px; background: transparent;")
            .arg(Theme::commentYellow.name()));
    m_creator = barText(QStringLiteral("packageDetailsCreator"), bar, 1);
    idColumn->addWidget(m_number);
    idColumn->addWidget(m_creator);
    barRow->addLayout(idColumn);
    auto* line = new QFrame(bar);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: white;"));
    barRow->addWidget(line);
    auto* receiverBox = new QWidget(bar);
    auto* receiverColumn = new QVBoxLayout(receiverBox);
    receiverColumn->setContentsMargins(8, 0, 8, 0);
    m_receiver = barText(QStringLiteral("packageDetailsReceiver"), receiverBox, 1);
    m_location = barText(QStringLiteral("packageDetailsLocation"), receiverBox, 1);
    receiverColumn->addWidget(m_receiver);
    receiverColumn->addWidget(m_location);
    barRow->addWidget(receiverBox);
    barRow->addStretch(1);
    auto barButton = [bar](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(name);
        // A press on a bar button leaves the focus in the field being edited.
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px;"
                                        " padding: 8px 14px; font-weight: 600; }")
                             .arg(Theme::saveChip.name(), Theme::brandBlue.name()));
        return b;
    };
    auto* home = barButton(QStringLiteral("Home"), QStringLiteral("packageDetailsHome"));
    // Unsaved edits lead to a question first; without them the page closes at once and asks for no
    // reload of the list.
    connect(home, &QPushButton::clicked, this, [this] {
        if (edited())
            detach(leave(), QStringLiteral("Error leaving the package: "));
        else
            close(false);
    });
    barRow->addWidget(home);
    // Revert and "Mark as Sent" exclude each other by the list the package was opened from. The
    // buttons differ in the flags they give to send: Revert (false, true), Save (true, false),
    // "Mark as Sent" (false, false).
    if (m_args.isSentSelected) {
        auto* revert = barButton(QStringLiteral("Revert"), QStringLiteral("packageDetailsRevert"));
        connect(revert, &QPushButton::clicked, this, [this] { send(false, true); });
        barRow->addWidget(revert);
    }
    auto* print = barButton(QStringLiteral("Print"), QStringLiteral("packageDetailsPrint"));
    barRow->addWidget(print);
    auto* save = barButton(QStringLiteral("Save"), QStringLiteral("packageDetailsSave"));
    connect(save, &QPushButton::clicked, this, [this] { send(true, false); });
    barRow->addWidget(save);
    if (!m_args.isSentSelected) {
        auto* sent = barButton(QStringLiteral("Mark as Sent"), QStringLiteral("packageDetailsMarkAsSent"));
        connect(sent, &QPushButton::clicked, this, [this] {
            // Only marking as sent insists on the address; a save goes out without this check.
            if (!hasRequiredAddress(m_card->fields())) {
                Utils::showSnackBar(kAddressMandatory);
                m_card->outlineMissingAddress();
                return;
            }
            send(false, false);
        });
        barRow->addWidget(sent);
    }
    return bar;
}

// Stacks four pages in a fixed order: loading 0, error 1, empty 2, scrolled content 3. renderBody
// picks the last by its index, so a page inserted before it would shift that number.
QWidget* PackageDetailsView::buildBody()
{
    auto* bodyHost = new QWidget(this);
    m_bodyStack = new QStackedLayout(bodyHost);
    m_loading = Utils::showCommonLoadingIndicatorWidget(bodyHost);
    m_loading->setObjectName(QStringLiteral("packageDetailsLoading"));
    m_bodyStack->addWidget(m_loading);
    m_errorBox = new QWidget(bodyHost);
    {
        auto* column = new QVBoxLayout(m_errorBox);
        column->addStretch(1);
        m_error = new QLabel(m_errorBox);
        m_error->setObjectName(QStringLiteral("packageDetailsError"));
        m_error->setAlignment(Qt::AlignCenter);
        m_error->setWordWrap(true);
        column->addWidget(m_error);
        auto* retry = new QPushButton(QStringLiteral("Retry"), m_errorBox);
        retry->setObjectName(QStringLiteral("packageDetailsRetry"));
        // The loading state of the new read makes onDetailsState drop the kept error, which takes
        // this box off the screen.
        connect(retry, &QPushButton::clicked, this,
                [this] { m_details.add(FetchPackageDetails{m_args.packageId}); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_bodyStack->addWidget(m_errorBox);
    m_empty = new QLabel(kNoDetails, bodyHost);
    m_empty->setObjectName(QStringLiteral("packageDetailsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_bodyStack->addWidget(m_empty);

    auto* scroll = new QScrollArea(bodyHost);
    scroll->setObjectName(QStringLiteral("packageDetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("packageDetailsContent"));
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(16, 16, 16, 16);
    content->setSpacing(16);
    m_card = new PackageShippingCard(m_details, m_content);
    content->addWidget(m_card);
    content->addLayout(buildSearchBar(m_content));
    m_tableHost = new QWidget(m_content);
    m_tableLayout = new QVBoxLayout(m_tableHost);
    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_tableHost);
    content->addStretch(1);
    scroll->setWidget(m_content);
    m_bodyStack->addWidget(scroll);
    return bodyHost;
}

QLayout* PackageDetailsView::buildSearchBar(QWidget* content)
{
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("packageSlideSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    // textChanged also reports changes made by code, so the table follows the field whichever way
    // its text changes.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        renderTable();
    });
    searchRow->addWidget(m_search, 1);
    m_groupByButton = new GroupByDropdownPackageDetails(
        [this](BulkListGroupBy value) {
            m_groupBy = storedChoice(value);
            renderTable();
        },
        content);
    m_groupByButton->styleSearchBeside(m_search);
    searchRow->addWidget(m_groupByButton);
    auto* addSlide = new QPushButton(QStringLiteral("+  Add Slide"), content);
    addSlide->setObjectName(QStringLiteral("packageAddSlide"));
    addSlide->setStyleSheet(Theme::primaryButtonStyle(QStringLiteral("padding: 8px 14px;")));
    connect(addSlide, &QPushButton::clicked, this, [this] {
        // Details of another package may still be in the bloc, so the click does nothing unless
        // they belong to this page.
        if (const auto& d = m_details.state().packageDetails; d && d->packageId == m_args.packageId)
            Utils::navigatorKey().navigate(addSlideRoute(*d));
    });
    searchRow->addWidget(addSlide);
    return searchRow;
}

// The package travels as JSON text, a snapshot taken at the press that does not follow later
// changes in the bloc.
RouteRequest PackageDetailsView::addSlideRoute(const SlidePackageDetailsModel& details)
{
    QVariantMap args;
    args.insert(Routes::scanDataArg, QString());
    args.insert(Routes::isAddToPackageArg, true);
    args.insert(Routes::packageDetailsArg, QString::fromUtf8(details.toJson().toBytes()));
    return {Routes::caseAssemblyBulk, RouteRequest::Mode::push, args};
}

// A matching id is not enough, since the same package may have been left by an earlier visit.
// m_lastSeen is first set when a read seen by this page has finished, so requiring it rules such
// leftovers out.
bool PackageDetailsView::ownDetailsLoaded() const
{
    const PackageDetailsState& s = m_details.state();
    return !s.isLoading && !m_loadError && s.packageDetails &&
           s.packageDetails->packageId == m_args.packageId && m_lastSeen;
}

// On opening, a loading state sets m_sawLoading; the next state that is not loading and carries
// details is fresh. A carrier reply after that finds m_sawLoading false and the same JSON, so it
// only redraws.
void PackageDetailsView::onDetailsState()
{
    const PackageDetailsState& s = m_details.state();
    // New details: a read of this page that finished, or slides taken out after an edit. The
    // holder clears the read's message with its next change (an address reply, say), so the page
    // keeps a failed read until the next one starts.
    bool fresh = false;
    if (s.isLoading) {
        m_sawLoading = true;
        m_loadError.reset();
    } else if (m_sawLoading) {
        m_sawLoading = false;
        if (s.errorMsg)
            m_loadError = s.errorMsg;
        else
            fresh = s.packageDetails.has_value();
    } else if (s.packageDetails && m_lastSeen && !m_loadError &&
               !(m_lastSeen->toJson() == s.packageDetails->toJson())) {
        fresh = true;
    }
    if (fresh) {
        // Copied because s refers to the bloc's live state; the copy keeps one set of values
        // through all the steps below.
        const SlidePackageDetailsModel details = *s.packageDetails;
        // The card is filled only the first time or for another package. Later details of the same
        // package, such as after a removed slide, leave it alone, so edits not yet saved survive
        // and m_savedFields stays their baseline.
        if (!m_lastSeen || m_lastSeen->packageId != details.packageId) {
            m_card->fill(details);
            m_savedFields = m_card->fields();
            requestLists(details, false);
        } else {
            requestLists(details, true);
        }
        m_lastSeen = details;
    }
    if (m_heldSend && carriersIn()) {
        // The held press is taken out before it is sent, so a state change raised by send cannot
        // send it twice. If send refuses it, the wish to close goes too and the page stays open
        // for a correction.
        const HeldSend held = *std::exchange(m_heldSend, std::nullopt);
        if (!send(held.isSave, held.isFromRevert))
            m_closeAfterSave = false;
    }
    renderAppBar();
    renderBody();
    m_card->render();
}

// With onlyEmpty set, lists that already hold entries are not asked for again: given three
// delivery locations and no carriers, only the carriers are fetched. The additional addresses are
// read on a full request only.
void PackageDetailsView::requestLists(const SlidePackageDetailsModel& details, bool onlyEmpty)
{
    QPointer<PackageDetailsView> self(this);
    // The first slide stands for the whole package. Without slides the receiver of the list row is
    // used, and "0" when there is no row either.
    const QString pathUserId =
        details.packageSlides.isEmpty()
            ? (m_args.row ? QString::number(m_args.row->receiverUserId) : QStringLiteral("0"))
            : QString::number(details.packageSlides.first().pathUserId);
    const qint64 destination = details.destinationAccountId;
    // The lambda captures nothing and takes its values as parameters. The lambda object is gone
    // once this statement ends, while parameters are copied into the coroutine's frame and stay
    // valid across the await.
    detach(
        [](QPointer<PackageDetailsView> self, QString pathUserId, qint64 destination,
           bool onlyEmpty) -> QCoro::Task<> {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            // The page may have been destroyed during the await; each use of self depends on this
            // check.
            if (!self)
                co_return;
            const QString userId = user ? QString::number(user->userId) : QString();
            const QString orgId = user ? QString::number(user->organizationId) : QString();
            const PackageDetailsState& s = self->m_details.state();
            if (!onlyEmpty || s.deliveryLocations.isEmpty())
                self->m_details.add(FetchDeliveryLocations{userId, pathUserId});
            if (!onlyEmpty || self->m_details.state().carriers.isEmpty()) {
                // Set before the request, so that a reply arriving during add already counts in
                // carriersIn.
                self->m_carriersAsked = true;
                self->m_details.add(FetchPackageCarriers{orgId});
            }
            if (!onlyEmpty)
                self->m_details.add(FetchAdditionalAddresses{destination});
        }(self, pathUserId, destination, onlyEmpty),
        QStringLiteral("Error loading the package lists: "));
}

void PackageDetailsView::renderAppBar()
{
    const auto& d = m_details.state().packageDetails;
    const QString number = d && !d->packageNumber.isEmpty() ? d->packageNumber : QStringLiteral("N/A");
    m_number->setText(number);
    m_number->setToolTip(Utils::plainToolTip(number));
    const QString creator = d ? creatorText(d->createdBy) : QString();
    m_creator->setText(creator);
    m_creator->setToolTip(Utils::plainToolTip(creator));
    // The receiver is named only for a package that has slides; the location below needs no
    // slides, just a name.
    const bool showReceiver = d && !d->packageSlides.isEmpty() && !d->receiverName.isEmpty();
    m_receiver->setVisible(showReceiver);
    m_receiver->setText(d ? d->receiverName : QString());
    m_receiver->setToolTip(Utils::plainToolTip(m_receiver->text()));
    const bool showLocation = d && !d->destinationLocationName.isEmpty();
    m_location->setVisible(showLocation);
    m_location->setText(d ? d->destinationLocationName : QString());
    m_location->setToolTip(Utils::plainToolTip(m_location->text()));
}

// The order of the checks decides: a running read hides an earlier error, and a kept error hides
// details that are still in the bloc.
void PackageDetailsView::renderBody()
{
    const PackageDetailsState& s = m_details.state();
    if (s.isLoading) {
        m_bodyStack->setCurrentWidget(m_loading);
    } else if (m_loadError) {
        // The label reads this string as rich text, so the message is escaped; a "<" in it would
        // otherwise be taken for markup.
        m_error->setText(QStringLiteral("Error: <span style=\"color:%1\">%2</span>")
                             .arg(Theme::error.name(), m_loadError->toHtmlEscaped()));
        m_bodyStack->setCurrentWidget(m_errorBox);
    } else if (!s.packageDetails || !m_lastSeen) {
        // Details of an earlier visit are not this page's until they are read again.
        m_bodyStack->setCurrentWidget(s.packageDetails ? m_loading : static_cast<QWidget*>(m_empty));
    } else {
        m_bodyStack->setCurrentIndex(3);
        renderTable();
    }
}

// Builds a new table for each change of details, search text or grouping, so the table itself
// needs no update path. Anything it should keep from one build to the next has to live in this
// page.
void PackageDetailsView::renderTable()
{
    const auto& d = m_details.state().packageDetails;
    if (m_table) {
        // Out of the layout at once, so the old table leaves no gap until it is deleted.
        m_tableLayout->removeWidget(m_table);
        m_table->hide();
        // Deferred, because the redraw may have been set off by a click inside the old table.
        m_table->deleteLater();
    }
    if (!d || !m_lastSeen)
        return;
    // The callbacks live in the table and may be called after the actions object is gone, so they
    // hold a guarded pointer.
    QPointer<PackageSlideActions> actions(m_actions);
    auto* table = new PackageSlidesTable(
        *d, m_searchText, m_groupBy,
        [actions](const SlidePackageDetailsModel& details, const PackageSlideModel& slide) {
            if (actions)
                actions->move(details, slide);
        },
        [actions](const SlidePackageDetailsModel& details, const PackageSlideModel& slide) {
            if (actions)
                actions->remove(details, slide);
        },
        m_tableHost);
    m_tableLayout->addWidget(table);
    table->show();
    m_table = table;
}

// Gives true when the change went out or is being held, and false when it was refused. The order
// matters: ownership first, then the carrier, then the delivery location, so the user gets one
// message at a time.
bool PackageDetailsView::send(bool isSave, bool isFromRevert)
{
    // Only this page's own package: details left from another package would name its receiver.
    if (!ownDetailsLoaded())
        return false;
    const ShippingPicks picks = m_card->picksToSend();
    // A press made while the carriers load is kept, and onDetailsState calls send again once they
    // are in. By then the name is either known and goes out, or the next check asks for a choice.
    // There is one slot, so a later held press replaces the earlier one.
    if (namesUnknownCarrier(picks) && !carriersIn()) {
        // The named carrier's id comes with the couriers: the press goes out once they are in.
        m_heldSend = HeldSend{isSave, isFromRevert};
        return true;
    }
    if (namesUnknownCarrier(picks)) {
        Utils::showSnackBar(kSelectCarrier);
        return false;
    }
    if (picks.deliveryLocationUnknown) {
        Utils::showSnackBar(kSelectDeliveryLocation);
        return false;
    }
    // True just for the call with both flags false. onEditState uses it to tell a reply to "Mark
    // as Sent" from one to a revert.
    m_markingAsSent = !isSave && !isFromRevert;
    // Remembers what this save carries. Fields edited while the reply is under way then still
    // differ from the new baseline and count as unsaved.
    if (isSave)
        m_savingFields = m_card->fields();
    // Safe to dereference because ownDetailsLoaded has confirmed that details are present.
    const SlidePackageDetailsModel& details = *m_details.state().packageDetails;
    // Despite its name this call carries all three kinds of change; the flags in the values tell
    // them apart.
    PackagesServices::markPackageAsSent(m_edit,
                                        sendValues(m_args.packageId, m_card->fields(), picks,
                                                   receiverOf(details, m_args.row), isSave, isFromRevert));
    return true;
}

// An idle state before the first request also reports no loading, hence the extra flag. The list
// itself is not examined, so a request that ended without carriers still releases a held press.
bool PackageDetailsView::carriersIn() const
{
    return m_carriersAsked && !m_details.state().isLoadingCarriers;
}

// Compares the card with the fields last loaded or saved, so a value changed and then changed back
// does not count as an edit.
bool PackageDetailsView::edited() const
{
    return ownDetailsLoaded() && m_savedFields && !(m_card->fields() == *m_savedFields);
}

QCoro::Task<> PackageDetailsView::leave()
{
    QPointer<PackageDetailsView> self(this);
    PopupRequest question;
    question.message = kLeaveQuestion;
    question.popupType = CommonPopupType::info;
    question.width = 500;
    question.actions = Utils::yesNoButtons();
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(question);
    // The page can be destroyed or start closing while the question is open, for example when a
    // reply to "Mark as Sent" arrives.
    if (!self || m_closing)
        co_return;
    // "Yes" does not close here: onEditState closes once the save has succeeded. If send refuses,
    // the flag stays false and the page remains. An answer other than yes or no also leaves the
    // page as it is.
    if (answer.is(QStringLiteral("yes")))
        m_closeAfterSave = send(true, false);
    else if (answer.is(QStringLiteral("no")))
        close(false);
}

void PackageDetailsView::onEditState()
{
    // A page that is closing or covered must not react, since the reply may belong to an edit made
    // on another screen.
    if (m_closing || !isVisible())
        return;
    const EditPackageState& state = m_edit.state();
    if (const auto* success = std::get_if<EditPackageSuccess>(&state)) {
        // A revert refreshes the package list with the filter the page was opened with, if there
        // is one, and leaves the page open.
        if (success->isReverted && !m_markingAsSent) {
            if (m_args.filter)
                CorvaLog::current().get<CaseAssemblyPackageBloc>().add(
                    CaseAssemblyFetchPackages{*m_args.filter, true});
        } else if (success->isMarkedAsSent && m_markingAsSent) {
            // The package has been sent, so the list behind is asked to load again.
            close(true);
        } else if (!success->isMarkedAsSent && !success->isReverted && success->hasSlidesLeft &&
                   m_savingFields) {
            // A save: what it sent is now the package's.
            m_savedFields = std::exchange(m_savingFields, std::nullopt);
            // Set when the user chose to save on leaving. The exchange clears it, so a later plain
            // save does not close the page.
            if (std::exchange(m_closeAfterSave, false))
                close(false);
        } else if (!success->isMarkedAsSent && !success->isReverted && !success->hasSlidesLeft) {
            // The package has lost its last slide. Closing waits for the next turn of the event
            // loop, so the page is not popped while the bloc is still reporting this state; the
            // page must still exist and be visible by then.
            QPointer<PackageDetailsView> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible())
                    self->close(true);
            });
        }
    } else if (const auto* failure = std::get_if<EditPackageFailure>(&state)) {
        // The snapshot is dropped and m_savedFields keeps the older values, so the edits still
        // count as unsaved. The page also stays open, even if the save was meant to close it.
        m_savingFields.reset();
        m_closeAfterSave = false;
        Utils::showSnackBar(failure->message);
    }
}

void PackageDetailsView::close(bool reload)
{
    // Several paths can ask to close, and a second pop would take away the screen beneath as well.
    // The flag is never lowered, so a page closes once.
    if (m_closing)
        return;
    m_closing = true;
    // The open list is a child of the window and not of this page, so it would otherwise stay
    // above the next screen.
    m_groupByButton->close();
    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    if (reload)
        CorvaLog::current().get<PackageListReload>().request();
}

#include "moc_PackageDetailsView.cpp"
