/*
 * Shows the chosen pathologist and reading location in two tap fields and sends the assignment
 * when the action button is pressed. The dialog's choices live in m_config, while loaded accounts
 * and the threshold flag come from the bloc, whose state changes lead to refresh. Where a choice
 * needs a list, the view closes itself, opens a selection dialog and is then built anew from a
 * copy of the configuration, changed or not. m_leaving is set before that close, so that taps and
 * pending retries do nothing more.
 */
#include "view/case_assembly_module/case_assembly_area/PathAssignmentView.h"

#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_area/CaseListService.h"
#include "view/widgets/DialogParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Not typed into, but a tap opens its picker: white like a field to tap, grey only when locked.
QLineEdit* pickerField(QWidget* parent, const QString& name, const QString& hint, bool locked)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setPlaceholderText(hint);
    // The field never takes the keyboard focus, but mouse presses still arrive and are caught by
    // the view's event filter.
    field->setFocusPolicy(Qt::NoFocus);
    field->setMinimumHeight(36);
    if (!locked)
        field->setCursor(Qt::PointingHandCursor);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 4px; "
                       "padding: 0 8px; font-size: 14px; }")
            .arg(locked ? Theme::fieldGrey.name() : QStringLiteral("white"), ThemeColor::outlineGrey));
    return field;
}

} // namespace

PathAssignmentView::PathAssignmentView(QWidget* window, PathAssignmentDialogConfig config,
                                       std::shared_ptr<PathAssignmentBloc> holder,
                                       PathAssignmentBloc& appWide)
    : OverlayDialog(window, Theme::veil, false), m_config(std::move(config)), m_holder(std::move(holder)),
      m_appWide(appWide), m_window(window)
{
    setObjectName(QStringLiteral("pathAssignmentDialog"));
    QWidget* host = OverlayDialog::hostWindow(window);
    const QSize area = host ? host->size() : QSize(1280, 800);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("pathAssignmentPanel"));
    DialogParts::cardLook(frame, 12);
    // Two fifths of the host's width but at least 420: a 1280 wide host gives 512, a 1000 wide one
    // would give 400 and gets 420.
    frame->setFixedWidth(qMax(area.width() * 4 / 10, 420));

    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* close = DialogParts::roundCloseButton(22, 2, frame);
    close->setObjectName(QStringLiteral("pathAssignmentClose"));
    connect(close, &QToolButton::clicked, this, [this] { closeRoute(); });
    QWidget* header = DialogParts::titleBar(m_config.event.action, close, 18, 11, frame, 16, 12);
    header->findChild<QLabel*>(QStringLiteral("dialogTitle"))
        ->setObjectName(QStringLiteral("pathAssignmentTitle"));
    outer->addWidget(header);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    outer->addLayout(layout);

    auto* fields = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Pathologist"), frame));
    const bool locked = m_config.event.lockSelection;
    m_pathologist =
        pickerField(frame, QStringLiteral("pathologistField"), QStringLiteral("Select Pathologist"), locked);
    left->addWidget(m_pathologist);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Reading Location"), frame));
    m_location =
        pickerField(frame, QStringLiteral("readingLocationField"), QStringLiteral("Account Name"), locked);
    right->addWidget(m_location);
    fields->addLayout(left, 1);
    fields->addLayout(right, 1);
    layout->addLayout(fields);
    // QLineEdit has no clicked signal, so taps on the two fields are picked up in eventFilter.
    m_pathologist->installEventFilter(this);
    m_location->installEventFilter(this);

    m_banner = new QLabel(frame);
    m_banner->setObjectName(QStringLiteral("pathAssignmentBanner"));
    m_banner->setWordWrap(true);
    m_banner->setStyleSheet(
        QStringLiteral("QLabel { background: %1; padding: 8px; }").arg(Theme::infoBanner.name()));
    m_banner->hide();
    layout->addWidget(m_banner);

    m_action = new QPushButton(Utils::buttonText(m_config.event.action), frame);
    m_action->setObjectName(QStringLiteral("pathAssignmentAction"));
    m_action->setMinimumSize(120, 36);
    m_action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 4px; }"
                                           "QPushButton:disabled { background: %2; }")
                                .arg(Theme::brandBlue.name(), Theme::hintGrey.name()));
    connect(m_action, &QPushButton::clicked, this, [this] { press(); });
    layout->addWidget(m_action, 0, Qt::AlignRight);

    // A choice that is missing leaves its field empty, which shows the hint and also keeps the
    // action disabled unless the selection is locked.
    if (m_config.selectedPathologist)
        m_pathologist->setText(m_config.selectedPathologist->pathName);
    if (m_config.selectedReadingLocation)
        m_location->setText(m_config.selectedReadingLocation->accountName);
    connect(&bloc(), &BlocBase::stateChanged, this, [this] { refresh(); });
    refresh();
    // Events are added only once control is back in the event loop, after construction; with this
    // as context the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { started(); });
}

// Until the bloc has a loaded state the limit counts as not reached.
bool PathAssignmentView::threshold() const
{
    const PathAssignmentLoaded* loaded = bloc().loaded();
    return loaded && loaded->isThresholdLimitReached;
}

void PathAssignmentView::started()
{
    // The bloc is seeded from the configuration only when it holds no loaded state, so a reopened
    // dialog does not overwrite what is already there.
    if (!bloc().loaded() && !m_config.pathologists.isEmpty())
        bloc().add(InitializePathAssignmentStateEvent{m_config.pathologists, m_config.readingLocations,
                                                      m_config.selectedPathologist,
                                                      m_config.selectedReadingLocation});
    if (m_config.selectedPathologist) {
        bloc().add(LoadAccountsDetailsEvent{m_config.selectedPathologist->pathUserId});
        // This standing serves the banner and is taken once, at opening; press works out its own
        // for the moment of the tap.
        m_standing = PathologistStanding::of(*m_config.selectedPathologist, m_config.event.facilityState,
                                             QDateTime::currentDateTime());
    }
    // Setting m_standing is not a state change of the bloc, so the banner has to be refreshed
    // here.
    refresh();
}

// A locked selection can always be confirmed. Otherwise both fields must be filled, a pathologist
// chosen and an account known, and the pair must differ from the current assignment.
bool PathAssignmentView::isActionEnabled() const
{
    if (m_config.event.lockSelection)
        return true;
    if (m_pathologist->text().isEmpty() || m_location->text().isEmpty() || !m_config.selectedPathologist)
        return false;
    // Falls back to the first listed location when none is selected, the same choice press makes,
    // so the check and the event concern the same account.
    std::optional<qint64> accountId;
    if (m_config.selectedReadingLocation)
        accountId = m_config.selectedReadingLocation->accountId;
    else if (m_config.readingLocations && !m_config.readingLocations->isEmpty())
        accountId = m_config.readingLocations->first().accountId;
    if (!accountId)
        return false;
    // Nothing is assigned yet, so any complete choice is a change.
    if (!m_config.currentPathUserId && !m_config.currentAccountId)
        return true;
    // One difference is enough: with pathologist A at account 3 assigned, A at 3 is disabled,
    // while A at 4 or B at 3 is enabled.
    return m_config.currentPathUserId != m_config.selectedPathologist->pathUserId ||
           m_config.currentAccountId != accountId;
}

void PathAssignmentView::refresh()
{
    // With a known standing its own banner takes the threshold into account; without one a default
    // standing supplies the threshold text. If neither applies, the text is empty and the banner
    // is hidden.
    const QString text = m_standing    ? m_standing->banner(threshold(), m_config.event.action)
                         : threshold() ? PathologistStanding{}.banner(true, m_config.event.action)
                                       : QString();
    m_banner->setText(text);
    m_banner->setVisible(!text.isEmpty());
    m_action->setEnabled(isActionEnabled());
}

// Gathers the choice and the opener's request into one event. The view does not close itself here;
// that is left to the holder's closeDialog outlet.
void PathAssignmentView::press()
{
    std::optional<ReadingLocationDetails> location = m_config.selectedReadingLocation;
    if (!location && m_config.readingLocations && !m_config.readingLocations->isEmpty())
        location = m_config.readingLocations->first();
    if (!location)
        return;
    // value(0) takes the first pathologist when none is selected and gives a default-constructed
    // one for an empty list instead of failing.
    const PathDetails pathologist =
        m_config.selectedPathologist ? *m_config.selectedPathologist : m_config.pathologists.value(0);
    // Worked out again because it depends on the current time, and the dialog may have been open
    // for a while.
    const PathologistStanding standing =
        PathologistStanding::of(pathologist, m_config.event.facilityState, QDateTime::currentDateTime());
    const ShowPathAssignmentDialogEvent& e = m_config.event;
    AssignPathEvent assign;
    assign.caseId = e.caseId;
    assign.pathAccountId = location->accountId;
    assign.pathUserId = pathologist.pathUserId;
    assign.remoteLocationId = location->remoteLocationId;
    assign.pathologistName = pathologist.pathName;
    assign.locationName = location->accountName;
    assign.caseStatus = e.caseStatus;
    assign.forceAssign = standing.forces(threshold());
    // For a request with a list of cases no previous pathologist is sent, since m_config holds
    // just one.
    assign.oldPathUserId = e.caseIds ? QString() : m_config.oldPathUserId;
    assign.action = e.action;
    assign.bulkAssignAction = e.bulkAssignAction;
    assign.packageDetails = e.packageDetails;
    assign.newPackageId = e.newPackageId;
    assign.slideMaterialId = e.slideMaterialId;
    assign.caseIds = e.caseIds;
    assign.bulkScanItem = e.bulkScanItem;
    bloc().add(assign);
}

// Handled presses are consumed and do not reach the line edit. With a locked selection, or once
// the view is leaving, they go on to the base class.
bool PathAssignmentView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !m_config.event.lockSelection && !m_leaving) {
        if (watched == m_pathologist) {
            choosePathologist();
            return true;
        }
        if (watched == m_location) {
            chooseReadingLocation(0);
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

void PathAssignmentView::choosePathologist()
{
    if (m_config.pathologists.isEmpty())
        return;
    // Must be set before the route closes, so that a second press or a waiting location retry does
    // not open another dialog.
    m_leaving = true;
    // The copy is what the selection dialog and the reopened view work from, as m_config goes away
    // with this view.
    const PathAssignmentDialogConfig previous = m_config;
    closeRoute();
    QWidget* window = m_window;
    // `this` is gone once the route closes: everything needed travels by value.
    auto holder = m_holder;
    PathAssignmentBloc* appWide = &m_appWide;
    auto reopenWith = [window, holder, appWide](PathAssignmentDialogConfig config) {
        (new PathAssignmentView(window, std::move(config), holder, *appWide))->showRoute();
    };
    // Runs after the route has closed. No context object is given, because a timer tied to this
    // view would be cancelled along with it.
    QTimer::singleShot(0, [window, previous, reopenWith] {
        auto* dialog = CaseListService::buildSelectableDialog<PathDetails>(
            window, previous.pathologists, previous.selectedPathologist,
            [](const PathDetails& p) { return p.pathName; },
            [previous, reopenWith](const PathDetails& p) {
                PathAssignmentDialogConfig next = previous;
                // The locations belong to the pathologist, so the old ones are replaced. With
                // exactly one location it is selected at once; with none or several the field is
                // left empty for the user to choose.
                next.selectedPathologist = p;
                next.readingLocations = p.associatedLocations;
                next.selectedReadingLocation = p.associatedLocations.size() == 1
                                                   ? std::optional(p.associatedLocations.first())
                                                   : std::nullopt;
                reopenWith(next);
            },
            [previous, reopenWith] { reopenWith(previous); });
        dialog->showRoute();
    });
}

// Finds the locations to offer, asking the bloc and trying again while there are none. A single
// candidate is taken on the spot, otherwise the grouped selection dialog opens.
void PathAssignmentView::chooseReadingLocation(int attempt)
{
    std::optional<QList<ReadingLocationDetails>> candidates;
    const PathAssignmentLoaded* loaded = bloc().loaded();
    const std::optional<QList<ReadingLocationDetails>> held =
        loaded ? loaded->assigneeAccountsDetails : std::optional<QList<ReadingLocationDetails>>{};
    // Accounts loaded by the bloc come first. Without them the locations listed with the selected
    // pathologist are used, matched by user id.
    if (held && !held->isEmpty()) {
        candidates = held;
    } else if (m_config.selectedPathologist) {
        candidates = held;
        for (const PathDetails& p : m_config.pathologists)
            if (p.pathUserId == m_config.selectedPathologist->pathUserId) {
                candidates = p.associatedLocations;
                break;
            }
    } else {
        candidates = held;
    }

    if ((!candidates || candidates->isEmpty()) && m_config.selectedPathologist) {
        // Attempts 0 to kLocationRetries - 1 each request the accounts and look again after 500
        // ms; attempt kLocationRetries gives up and puts the message in the field's hint.
        if (attempt >= kLocationRetries) {
            m_location->setPlaceholderText(QStringLiteral("No reading location available"));
            return;
        }
        bloc().add(LoadAccountsDetailsEvent{m_config.selectedPathologist->pathUserId});
        QPointer<PathAssignmentView> self(this);
        QTimer::singleShot(500, this, [self, attempt] {
            // A retry that falls due while the view is closing must not open a dialog of its own.
            if (self && !self->m_leaving)
                self->chooseReadingLocation(attempt + 1);
        });
        return;
    }
    if (!candidates)
        return;
    // There is nothing to choose from, so the view stays open; refresh is needed because the new
    // location can enable the action.
    if (candidates->size() == 1) {
        m_config.selectedReadingLocation = candidates->first();
        m_location->setText(candidates->first().accountName);
        refresh();
        return;
    }
    m_leaving = true;
    const PathAssignmentDialogConfig previous = m_config;
    // The earlier location is marked in the list only if the field was showing one.
    const bool marked = !m_location->text().isEmpty();
    closeRoute();
    QWidget* window = m_window;
    auto holder = m_holder;
    PathAssignmentBloc* appWide = &m_appWide;
    auto reopenWith = [window, holder, appWide](PathAssignmentDialogConfig config) {
        (new PathAssignmentView(window, std::move(config), holder, *appWide))->showRoute();
    };
    // The list is copied by value, since candidates ends with this function and the selection
    // dialog opens later.
    const QList<ReadingLocationDetails> list = *candidates;
    QTimer::singleShot(0, [window, previous, marked, list, reopenWith] {
        auto* dialog = CaseListService::buildGroupedSelectableDialog<ReadingLocationDetails>(
            window, list, marked ? previous.selectedReadingLocation : std::nullopt,
            [](const ReadingLocationDetails& l) { return l.accountName; },
            [](const ReadingLocationDetails& l) { return l.accountType; },
            [previous, list, reopenWith](const ReadingLocationDetails& l) {
                PathAssignmentDialogConfig next = previous;
                next.selectedReadingLocation = l;
                // The reopened view keeps the list that was offered, so its locations match the
                // one just chosen.
                next.readingLocations = list;
                reopenWith(next);
            },
            [previous, reopenWith] { reopenWith(previous); });
        dialog->showRoute();
    });
}

#include "moc_PathAssignmentView.cpp"
