/*
 * Runs the grossing landing screen, where a jar code is typed or scanned, looked up, and answered
 * with a message, a picker or the opened jar. Typed codes go through submitField and scanner codes
 * through handleBarcodeScan; both end as a GetJarDetailsEvent on the shared HomeBloc. The view
 * keeps no result of its own: every state change of the bloc redraws the user through render, and
 * a loaded state also goes to actOn, which turns its outcome into a sound, notice, picker or
 * opened jar. A jar whose previous stage is incomplete may pass through overridePreviousStage
 * first. Keyboard focus decides which input path is live, so the focus settings of the scan row
 * matter.
 */
#include "view/grossing_module/home/HomeView.h"

#include "app/CorvaLog.h"
#include "data/Constants.h"
#include "data/models/ModuleName.h"
#include "utils/Async.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/home/JarPopUp.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/grossing_module/home/bloc/JarPickerFlow.h"
#include "view/settings/GrossingTemplates.h"
#include "view/settings/bloc/GrossingTemplateBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"
#include "view/widgets/PadWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

HomeView::HomeView(QWidget* parent)
    : StationHomeFrame({QStringLiteral("grossingHome"), ModuleName::grossing, 56, 30, kDeviceSettingsPage},
                       parent),
      m_homeBloc(CorvaLog::current().get<HomeBloc>())
{
    setObjectName(QStringLiteral("grossingHome"));
    // Creates m_scanField, m_arrow and m_validation, which the handlers below and mousePressEvent
    // use without a null check, so it has to run before any of them can fire.
    setScanPage(buildScanPage());
    addStationPage(kTemplatesPage, kGrossingTemplates,
                   [] { return new GrossingTemplates(CorvaLog::current().get<GrossingTemplateBloc>()); });
    setLeadingMenuEntries({{kGrossingTemplates, [this] { showPage(kTemplatesPage); }}});
    // A half-typed code goes when the scan page is left for help or shown again.
    setOnLeavingScan([this] { m_scanField->clear(); });
    setOnSignOut([this] { m_homeBloc.add(stationhome::OnLogOutEvent{false, false}); });
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });

    // Connected before LoadHomeEvent is added, so the answer to that first load is not missed. The
    // handler redraws for every state but acts only on loaded ones.
    connect(&m_homeBloc, &BlocBase::stateChanged, this, [this] {
        render();
        if (const HomeLoadedState* s = m_homeBloc.loaded())
            actOn(*s);
    });
    connect(&m_homeBloc, &HomeBloc::signedOut, this, &StationHomeFrame::signedOut);
    // Draws whatever state the bloc already holds, without calling actOn. An outcome left in that
    // state by an earlier scan is therefore not played again when the screen is built.
    render();
    m_homeBloc.add(grossing::LoadHomeEvent{});
}

HomeView::~HomeView() = default;

// Builds the scan card and wires its field and arrow. The caller gets the scroll area without a
// parent and hands it to setScanPage; submitField later finds the same widget through
// scanPageWidget.
QWidget* HomeView::buildScanPage()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("grossingScanPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    QVBoxLayout* column = landingColumn(page);
    column->addWidget(landingTitle(kTitle, QStringLiteral("grossingHomeHeading"), page), 0, Qt::AlignHCenter);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("grossingScanCard"));
    card->setFixedWidth(450);
    card->setStyleSheet(
        QStringLiteral("#grossingScanCard { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(Theme::lightGreyBorder.name()));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 16);
    auto* band = new QLabel(QStringLiteral("Scan a Jar"), card);
    band->setObjectName(QStringLiteral("grossingScanCardTitle"));
    band->setAlignment(Qt::AlignCenter);
    band->setFixedHeight(44);
    band->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 18px; font-weight: 600; "
                                       "border-top-left-radius: 8px; border-top-right-radius: 8px;")
                            .arg(Theme::brandBlue.name()));
    cardColumn->addWidget(band);
    auto* picture = new QLabel(card);
    picture->setPixmap(
        Utils::svgPixmap(QStringLiteral("assets/grossing/scan_jar_icon.svg"), QSize(120, 150)));
    picture->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(picture);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(24, 8, 24, 0);
    m_scanField = new QLineEdit(card);
    m_scanField->setObjectName(QStringLiteral("grossingScanField"));
    m_scanField->setPlaceholderText(QStringLiteral("Scan Accession# / Material ID"));
    m_scanField->setMaxLength(50);
    // Tab does not land in the field, only a click does. Focus here makes handleBarcodeScan drop
    // scanner codes, so the field should not pick it up by accident.
    m_scanField->setFocusPolicy(Qt::ClickFocus);
    padwidgets::filterAsTyped(m_scanField, Constants::accessionNumberInputFormatters());
    m_scanField->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 8px; border: 1px solid %1; border-radius: 4px; "
                       "font-size: 16px; } QLineEdit:focus { border: 2px solid %2; }")
            .arg(Theme::grey.name(), Theme::brandBlue.name()));
    fieldRow->addWidget(m_scanField, 1);
    m_arrow = new QPushButton(card);
    m_arrow->setObjectName(QStringLiteral("grossingScanArrow"));
    // Clicking the arrow leaves the focus where it was, so the user can go on typing the next
    // code.
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setFixedSize(40, 40);
    fieldRow->addWidget(m_arrow);
    cardColumn->addLayout(fieldRow);
    m_validation = new QLabel(card);
    m_validation->setObjectName(QStringLiteral("grossingScanValidation"));
    m_validation->setStyleSheet(QStringLiteral("color: %1; padding-left: 24px;").arg(Theme::error.name()));
    cardColumn->addWidget(m_validation);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Runs on every change, including the clear calls made by the code. The validation text only
    // informs: whether a code can be sent depends on the trimmed text being non-empty, in
    // refreshScanRow and submitField alike.
    connect(m_scanField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_validation->setText(LandingPageUtils::validateAccNum(text));
        refreshScanRow();
    });
    connect(m_scanField, &QLineEdit::returnPressed, this, &HomeView::submitField);
    connect(m_arrow, &QPushButton::clicked, this, &HomeView::submitField);
    scroll->setWidget(page);
    // No textChanged has fired yet, so the arrow's first disabled state and grey icon are set by
    // hand.
    refreshScanRow();
    return scroll;
}

// Keeps the arrow's enabled state and icon colour in step with the field. Text of spaces alone
// counts as empty, matching the test in submitField.
void HomeView::refreshScanRow()
{
    const bool enabled = !m_scanField->text().trimmed().isEmpty();
    m_arrow->setEnabled(enabled);
    m_arrow->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/arrow_forward.svg"), QSize(28, 28),
                                            enabled ? Theme::brandBlue : Theme::grey)));
}

// A press that reaches the view itself takes the focus out of the field. Without this the field
// would keep it after typing, and handleBarcodeScan would go on ignoring the scanner.
void HomeView::mousePressEvent(QMouseEvent* event)
{
    if (m_scanField->hasFocus())
        m_scanField->clearFocus();
    QWidget::mousePressEvent(event);
}

void HomeView::submitField()
{
    // Brings the top of the page back into view, even when the field turns out to be blank.
    if (auto* scroll = qobject_cast<QScrollArea*>(scanPageWidget()))
        scroll->ensureVisible(0, 0);
    const QString text = m_scanField->text().trimmed();
    // Return in the field arrives here even while the arrow is disabled, so blank text has to be
    // stopped again.
    if (text.isEmpty())
        return;
    // Typed text goes as it is: only the scanner's codes are normalised.
    m_homeBloc.add(grossing::GetJarDetailsEvent{text});
    // Fires textChanged, which renews the validation text and disables the arrow. The code was
    // copied out before this, so the event keeps it.
    m_scanField->clear();
}

void HomeView::handleBarcodeScan(const QString& code)
{
    // A code counts only on the visible scan page with no loader showing. While the field has the
    // focus it is dropped here, which leaves submitField as the one way in.
    if (pageIndex() != scanPage || !scanPageWidget()->isVisible() || Utils::isLoaderVisible() ||
        m_scanField->hasFocus())
        return;
    // Nothing may lie above the home: no dialog, picker or other screen.
    if (Utils::isPopupOpen() || OverlayDialog::topRoute(this) ||
        Utils::navigatorKey().currentRoute() != Routes::home)
        return;
    if (code.trimmed().isEmpty())
        return;
    QString normalised = code;
    // Colons become semicolons and underscores become hyphens, then outer spaces go: " S1:2_A " is
    // looked up as "S1;2-A".
    normalised.replace(QLatin1Char(':'), QLatin1Char(';')).replace(QLatin1Char('_'), QLatin1Char('-'));
    normalised = normalised.trimmed();
    if (normalised.isEmpty())
        return;
    // The event is added on the next turn of the event loop, once the listener's callback has
    // returned. With the view as context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this,
                       [this, normalised] { m_homeBloc.add(grossing::GetJarDetailsEvent{normalised}); });
}

void HomeView::actOn(const HomeLoadedState& state)
{
    const HomeBloc::Outcome outcome = HomeBloc::outcomeOf(state);
    // Many state changes carry no scan result; they stop here, and no timer is queued for them.
    // The none case in the switch below is there for completeness.
    if (outcome == HomeBloc::Outcome::none)
        return;
    // After the frame: the loading overlay closes first, so it never closes what opens here.
    QTimer::singleShot(0, this, [this, outcome, state] {
        ScreenInterface& screen = Utils::navigatorKey();
        // A missing or empty list gives a default jar, so the cases that read it never call
        // first() on nothing.
        const JarDetailsModel first =
            state.jars && !state.jars->isEmpty() ? state.jars->first() : JarDetailsModel();
        switch (outcome) {
        case HomeBloc::Outcome::invalidMaterial:
            Utils::loadAudio(Sounds::failedAir);
            screen.showSnackBar({HomeBloc::kInvalidMaterial});
            break;
        case HomeBloc::Outcome::notEnabled: {
            Utils::loadAudio(Sounds::failedAir);
            PopupRequest popup;
            popup.message = HomeBloc::notEnabledMessage(first.caseTypeDisplayName);
            popup.popupType = CommonPopupType::error;
            popup.showCloseIcon = true;
            popup.width = 500;
            // The popup is awaited in a detached coroutine, so this callback returns at once. The
            // request is passed as a parameter because the coroutine frame keeps its own copy,
            // whereas captures would die with the temporary lambda.
            detach(
                [](PopupRequest p) -> QCoro::Task<> { co_await Utils::navigatorKey().showPopup(p); }(popup),
                QStringLiteral("Error showing the grossing notice: "));
            break;
        }
        case HomeBloc::Outcome::noRecords:
            Utils::loadAudio(Sounds::failedAir);
            screen.showSnackBar({HomeBloc::kNoRecords});
            break;
        case HomeBloc::Outcome::notInGrossingStage:
            Utils::loadAudio(Sounds::failedAir);
            screen.showSnackBar({HomeBloc::kNotInGrossingStage});
            break;
        case HomeBloc::Outcome::picker: {
            JarPickerFlow::Request request;
            // Dereferences the list unchecked: this relies on outcomeOf reporting picker only for
            // a state that has jars.
            request.jars = *state.jars;
            JarPopUp::open(this, request);
            break;
        }
        case HomeBloc::Outcome::open:
            JarPickerFlow::openFromHome(first, state.accountCaseTypeConfiguration);
            break;
        case HomeBloc::Outcome::override:
            overridePreviousStage(state);
            break;
        case HomeBloc::Outcome::refused:
            Utils::loadAudio(Sounds::errorAlert);
            screen.showSnackBar({HomeBloc::kCompletePreviousStage});
            break;
        case HomeBloc::Outcome::none:
            break;
        }
    });
}

// Asks whether to go on although the previous stage is incomplete, and opens the jar only after a
// confirmed override. The state must hold at least one jar, as first() is called without a check.
void HomeView::overridePreviousStage(const HomeLoadedState& state)
{
    const JarDetailsModel jar = state.jars->first();
    // The jar and configuration are copied now, because the bloc may move to another state while
    // the user is still answering.
    const std::optional<AccountCaseTypeConfig> config = state.accountCaseTypeConfiguration;
    Utils::loadAudio(Sounds::errorAlert);
    QPointer<HomeView> self(this);
    Utils::showPreviousStateValidation([self, jar, config](std::shared_ptr<PopupHandle> question) {
        if (!self)
            return;
        // Everything the coroutine needs comes in as parameters, which live in its frame across
        // the co_await; captures of this temporary lambda would not.
        detach(
            [](QPointer<HomeView> self, JarDetailsModel jar, std::optional<AccountCaseTypeConfig> config,
               std::shared_ptr<PopupHandle> question) -> QCoro::Task<> {
                OverrideReasonArgs args;
                args.labOrgId = QString::number(jar.labOrgId);
                args.caseId = jar.caseId;
                args.caseStatus = jar.caseStatus;
                args.materialId = jar.specimenMaterialID;
                args.materialName = jar.accessionNumber;
                args.sequenceLabel = jar.sequenceLabel;
                args.moduleName = ModuleName::grossing;
                args.recordAudit = true; // the dialog records the override itself
                const auto [overridden, reason] =
                    co_await OverridePreviousStateValidationCmtPopup::open(self, args, question);
                // Cancelling the reason dialog returns before the question is closed, so the
                // question is left as it was. Only a confirmed override closes it and goes on.
                if (!overridden)
                    co_return;
                question->close();
                // The view may have been destroyed while the dialog was awaited, hence the second
                // test.
                if (self)
                    JarPickerFlow::openFromHome(jar, config);
            }(self, jar, config, question),
            QStringLiteral("Error in the previous-state override: "));
    });
}

// Shows the signed-in user in the frame, or clears it while the bloc has no loaded state, so an
// earlier user's name does not linger.
void HomeView::render()
{
    const auto* loaded = m_homeBloc.loaded();
    if (!loaded) {
        clearUser();
        return;
    }
    const UserModel& user = loaded->userModel;
    QString name = user.formattedDisplayName;
    if (name.isEmpty())
        name = user.title + QLatin1Char(' ') + user.firstName + QLatin1Char(' ') + user.lastName;
    const QString org = user.organizationName;
    // The organisation can arrive as the literal word "null" in any letter case; that and blank
    // text are treated as no organisation, and both organisation arguments are then empty.
    const bool hasOrg =
        !org.trimmed().isEmpty() && org.trimmed().compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0;
    showUser(HomeBloc::shortened(name), user.formattedDisplayName,
             hasOrg ? HomeBloc::shortened(org) : QString(), hasOrg ? org : QString());
}

#include "moc_HomeView.cpp"
