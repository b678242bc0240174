/*
 * Shows the jars of a request as a two-column grid of tiles and carries the chosen one through to
 * opening. The constructor builds the whole picker, eventFilter keeps the highlight on the focused
 * tile, and choose asks JarPickerFlow what the click means. A jar is then opened, refused,
 * reported as already open, or put through the previous-stage override; the opening paths meet in
 * openJar, which splits by the screen the picker came from. The global popup flag is raised while
 * the picker exists and lowered as it closes. Work after closing runs on copies, not on the
 * picker.
 */
#include "view/grossing_module/home/JarPopUp.h"

#include "app/CorvaLog.h"
#include "app/services/StationHelpers.h"
#include "app/services/WorkstationConfig.h"
#include "data/models/ModuleName.h"
#include "data/repository/GrossingAreaRepo.h"
#include "utils/Async.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString tileStyle(bool highlighted)
{
    return QStringLiteral("QPushButton { background: white; border: %1; border-radius: 6px; padding: 10px; "
                          "font-size: 16px; text-align: left; }")
        .arg(highlighted ? QStringLiteral("3px solid %1").arg(ThemeColor::brandBlue)
                         : QStringLiteral("1px solid %1").arg(ThemeColor::dividerGrey));
}

// Opens the chosen jar, from wherever the picker was opened.
QCoro::Task<> openJar(JarPickerFlow::Request request, JarDetailsModel jar, std::optional<QString> reason)
{
    // The request, jar and reason are taken by value, so they stay valid in the coroutine after
    // the picker has gone. From the home the reason is not passed on, since the override dialog
    // has already recorded it there.
    if (!request.fromGrossingScreen) {
        const HomeLoadedState* home = CorvaLog::current().get<HomeBloc>().loaded();
        JarPickerFlow::openFromHome(jar, home ? home->accountCaseTypeConfiguration : std::nullopt);
        co_return;
    }
    CorvaLog& c = CorvaLog::current();
    JarPickerFlow::Outlets outlets;
    outlets.recordAudit = [](RecordAuditEvent audit) { CorvaLog::current().get<LoginBloc>().add(audit); };
    outlets.clearGrossing = [] { CorvaLog::current().get<GrossingBloc>().add(ClearGrossingBlocValues{}); };
    const GrossingLoaded* grossing = c.get<GrossingBloc>().loaded();
    // Read before the co_await, because the loaded state behind this pointer may be replaced while
    // the opening is under way. Without a loaded state the option counts as off.
    outlets.autoFinishGrossing = grossing && grossing->autoFinishGrossing;
    const auto config = c.get<WorkstationConfigSource>().loadedConfiguration();
    // An empty string stands for both a missing configuration and a module with no previous state.
    outlets.previousState =
        config ? Utils::getPreviousState(ModuleName::grossing, config->modulesJsonConfig).value_or(QString())
               : QString();
    co_await JarPickerFlow::openFromGrossingScreen(request, jar, reason, c.get<GrossingAreaRepo>(), outlets);
}

} // namespace

// Building the picker does not show it; showRoute does, once the tiles, highlight and focus are in
// place.
JarPopUp* JarPopUp::open(QWidget* anyWidget, JarPickerFlow::Request request)
{
    auto* picker = new JarPopUp(anyWidget, std::move(request));
    picker->showRoute();
    return picker;
}

JarPopUp::JarPopUp(QWidget* window, JarPickerFlow::Request request)
    : OverlayDialog(window, QColor(0, 0, 0, 0), false), m_request(std::move(request))
{
    setObjectName(QStringLiteral("jarPopUp"));
    // HomeView's scan gate tests this flag, so a scanner code cannot start another lookup behind
    // the picker.
    Utils::setPopupOpen(true);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("jarPopUpPanel"));
    // A plain QWidget does not paint a style sheet background without this attribute. The selector
    // uses the object name so that the labels and tiles inside do not take on the panel's look.
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#jarPopUpPanel { background: %1; border-radius: 10px; }")
                             .arg(ThemeColor::pageBackground));
    frame->setMinimumWidth(600);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 16);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Select a Jar (%1)").arg(m_request.jars.size()), frame);
    title->setObjectName(QStringLiteral("jarPopUpTitle"));
    title->setStyleSheet(
        QStringLiteral("font-size: 20px; font-weight: 600; color: %1;").arg(ThemeColor::brandBlue));
    header->addWidget(title, 1, Qt::AlignCenter);
    auto* close = new QPushButton(QStringLiteral("\u2715"), frame);
    close->setObjectName(QStringLiteral("jarPopUpClose"));
    close->setFixedSize(36, 36);
    connect(close, &QPushButton::clicked, this, &JarPopUp::closePicker);
    header->addWidget(close);
    column->addLayout(header);

    auto* scroll = new QScrollArea(frame);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* area = new QWidget(scroll);
    auto* grid = new QGridLayout(area);
    // Tiles are appended in the order of m_request.jars, so one index serves both lists; choose,
    // highlight and eventFilter depend on that.
    for (int i = 0; i < m_request.jars.size(); ++i) {
        const JarDetailsModel& jar = m_request.jars.at(i);
        auto* tile = new QPushButton(Utils::buttonText(JarPickerFlow::tileText(jar)), area);
        if (JarPickerFlow::isCompleted(jar)) {
            // The tile's own text is left-aligned, so a layout inside the button pushes the tick
            // to the right edge. A plain label lets mouse presses through to its parent, so
            // clicking the tick still clicks the tile.
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(0, 0, 12, 0);
            row->addStretch(1);
            auto* tick = new QLabel(QStringLiteral("\u2714"), tile);
            tick->setObjectName(QStringLiteral("jarPopUpTick"));
            tick->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(ThemeColor::successGreen));
            row->addWidget(tick);
        }
        tile->setObjectName(QStringLiteral("jarPopUpTile"));
        tile->setFixedWidth(JarPickerFlow::tileWidth(jar));
        tile->setFocusPolicy(Qt::StrongFocus);
        // Lets eventFilter see the tile gain focus, which is what moves the highlight.
        tile->installEventFilter(this);
        connect(tile, &QPushButton::clicked, this, [this, i] { choose(i); });
        // Fills row by row in two columns: index 3 goes to row 1, column 1.
        grid->addWidget(tile, i / 2, i % 2);
        m_tiles.append(tile);
    }
    scroll->setWidget(area);
    // Allows 90 pixels per row plus 20, with the row count rounded up and the result capped at
    // 400. Five jars make 3 rows and 290 pixels; nine make 5 rows, whose 470 is cut to 400, and
    // the rest is reached by scrolling.
    scroll->setMinimumHeight(std::min<int>(90 * ((m_request.jars.size() + 1) / 2) + 20, 400));
    column->addWidget(scroll);
    if (JarPickerFlow::showsNotInGrossingNote(m_request.jars)) {
        auto* note = new QLabel(JarPickerFlow::kNotInGrossingNote, frame);
        note->setObjectName(QStringLiteral("jarPopUpNote"));
        note->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::mandatoryRed));
        column->addWidget(note);
    }
    // Tab order follows the tiles; the close button comes last.
    for (int i = 1; i < m_tiles.size(); ++i)
        setTabOrder(m_tiles.at(i - 1), m_tiles.at(i));
    if (!m_tiles.isEmpty())
        setTabOrder(m_tiles.last(), close);
    // Set directly as well as through the focus below, so the border is right even if no focus
    // event has arrived yet. The index may match no tile; then none is highlighted and the range
    // check skips the focus.
    highlight(JarPickerFlow::initialHighlight(m_request.jars));
    if (m_highlighted >= 0 && m_highlighted < m_tiles.size())
        m_tiles.at(m_highlighted)->setFocus();
}

// Lowers the flag again here, so that it does not stay raised when the picker is destroyed without
// going through closePicker.
JarPopUp::~JarPopUp()
{
    Utils::setPopupOpen(false);
}

// Restyles every tile, not just the new one, so the previous highlight is removed and at most one
// tile has the thick border.
void JarPopUp::highlight(int index)
{
    m_highlighted = index;
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setStyleSheet(tileStyle(i == index));
}

bool JarPopUp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // An object that is not a button casts to null, is not found in the list and gives -1, so
        // its focus events are ignored.
        if (const int i = m_tiles.indexOf(qobject_cast<QPushButton*>(watched)); i >= 0) {
            highlight(i);
            // The focused tile is the one Enter opens: in view, also when focused as the picker
            // opens (the area follows only a Tab by itself).
            QTimer::singleShot(0, this, [this, tile = QPointer<QPushButton>(m_tiles.at(i))] {
                // Focus may have moved on or the tile may be gone by now. Scrolling then would
                // pull the view back to a tile that is no longer current.
                if (tile && tile->hasFocus())
                    m_scroll->ensureWidgetVisible(tile);
            });
        }
    }
    // The event is only observed: it goes on to the base class, so the tile still handles its own
    // focus.
    return OverlayDialog::eventFilter(watched, event);
}

// Sends the base class's request to dismiss the same way as the close button, so the popup flag is
// lowered too.
void JarPopUp::dismissRequested()
{
    closePicker();
}

void JarPopUp::closePicker()
{
    // Lowered before the route closes, without waiting for the destructor.
    Utils::setPopupOpen(false);
    closeRoute();
}

void JarPopUp::choose(int index)
{
    if (index < 0 || index >= m_request.jars.size())
        return;
    // The jar, and the request below, are copied because most choices close the picker first and
    // then go on in coroutines that may outlive it.
    const JarDetailsModel jar = m_request.jars.at(index);
    const HomeLoadedState* home = CorvaLog::current().get<HomeBloc>().loaded();
    // With no loaded home state, or with the setting absent, an override counts as not allowed.
    const bool overrideAllowed = home && home->overridePreviousStateValidation.value_or(false);
    const JarPickerFlow::Request request = m_request;
    switch (JarPickerFlow::choose(request, jar, overrideAllowed)) {
    case JarPickerFlow::Choice::alreadyOpened:
        Utils::showSnackBar(JarPickerFlow::kAlreadyOpened);
        closePicker();
        break;
    case JarPickerFlow::Choice::refused:
        // The picker stays open for another choice.
        Utils::loadAudio(Sounds::errorAlert);
        Utils::showSnackBar(HomeBloc::kCompletePreviousStage);
        break;
    case JarPickerFlow::Choice::open:
        closePicker();
        detach(openJar(request, jar, std::nullopt), QStringLiteral("Error opening the jar: "));
        break;
    case JarPickerFlow::Choice::override: {
        // Looked up while the picker is still open, since the reason dialog needs a window to open
        // over once the picker has closed. The QPointer turns null if that window goes away
        // meanwhile.
        QPointer<QWidget> window = hostWindow(this);
        closePicker();
        Utils::loadAudio(Sounds::errorAlert);
        Utils::showPreviousStateValidation([window, jar, request](std::shared_ptr<PopupHandle> question) {
            // The values are passed as parameters so that they live in the coroutine's frame;
            // captures of this temporary lambda would be gone after the first suspension.
            detach(
                [](QPointer<QWidget> window, JarDetailsModel jar, JarPickerFlow::Request request,
                   std::shared_ptr<PopupHandle> question) -> QCoro::Task<> {
                    OverrideReasonArgs args;
                    args.labOrgId = QString::number(jar.labOrgId);
                    args.caseId = jar.caseId;
                    args.caseStatus = jar.caseStatus;
                    args.materialId = jar.specimenMaterialID;
                    args.materialName = jar.accessionNumber;
                    args.sequenceLabel = jar.sequenceLabel;
                    args.moduleName = ModuleName::grossing;
                    // From the grossing screen the override is audited only after the save.
                    args.recordAudit = !request.fromGrossingScreen;
                    const auto [overridden, reason] =
                        co_await OverridePreviousStateValidationCmtPopup::open(window, args, question);
                    // Without a confirmed override nothing is opened, and the question is not
                    // closed from here.
                    if (!overridden)
                        co_return;
                    question->close();
                    // The typed reason goes along for the grossing-screen path, where the dialog
                    // has not recorded the override.
                    co_await openJar(request, jar, reason);
                }(window, jar, request, question),
                QStringLiteral("Error in the previous-state override: "));
        });
        break;
    }
    }
}

#include "moc_JarPopUp.cpp"
