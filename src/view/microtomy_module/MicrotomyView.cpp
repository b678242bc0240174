/*
 * Builds the case screen as a stack of a blank page, an error page and a main page with header,
 * notes row and one exchangeable page. State changes of six blocs end in render(), which fills the
 * main page before switching to it and then places the floating controls. Header, cards and page
 * remember what they last showed and are rebuilt only when that differs. User actions travel the
 * other way, as bloc events or calls into the view service. Scans come from the field or the
 * keyboard listener, and leaving asks first when there is unsaved work.
 */
#include "view/microtomy_module/MicrotomyView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/Clipboard.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FontsAhead.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/PixelFont.h"
#include "view/case_audit_details/CaseAuditDetailsView.h"
#include "view/case_information/CaseInformationView.h"
#include "view/case_notes/CaseNotesCommonPopup.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/CaseTagsView.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/embedding_module/embedding_jar_information/JarDetailsView.h"
#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/microtomy_module/MicrotomyAreaView.h"
#include "view/microtomy_module/MicrotomyBottomNav.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyBloc.h"
#include "view/microtomy_module/bloc/MicrotomyViewRules.h"
#include "view/microtomy_module/bloc/MicrotomyViewService.h"
#include "view/patient_information/PatientInformationView.h"
#include "view/printing/PrintingPopUp.h"
#include "view/printing/bloc/PrintEntry.h"
#include "view/qa_flags/QACommentPopup.h"
#include "view/qa_flags/QAView.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/CaseCountCard.h"
#include "view/widgets/CaseHeaderLook.h"
#include "view/widgets/CaseNotesRowLook.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace rules = MicrotomyViewRules;
namespace service = MicrotomyViewService;

namespace {

// Fetched anew at each call, so the screen follows whichever CorvaLog is current and stores no
// bloc itself.
MicrotomyAreaBloc& areaBloc()
{
    return CorvaLog::current().get<MicrotomyAreaBloc>();
}
MicrotomyBloc& pageBloc()
{
    return CorvaLog::current().get<MicrotomyBloc>();
}

// The header's texts take their look from the header's one sheet, set once: the header is built
// anew for every case and every finish state.
const QString kHeaderParts = QStringLiteral(
    "#microtomyPatientName, #microtomyCassetteName { border: none; text-align: left; font-size: 18px;"
    " font-weight: 700; color: white; }"
    "#microtomyDob { font-size: 16px; }"
    "#microtomySite { font-size: 15px; }"
    "#microtomyHeaderRule { background: white; }");

// Takes no keyboard focus, so neither Tab nor a click moves the focus to it. The text passes
// through Utils::buttonText first, because a button gives some characters, such as the ampersand,
// a meaning of their own.
QPushButton* flatButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(Utils::buttonText(text), parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The picture is asked for at the very size the icon is shown in, so the two sizes must change
// together.
QToolButton* svgButton(const QString& name, const QString& asset, int size, QWidget* parent,
                       const std::optional<QColor>& tint = std::nullopt)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(size, size), tint)));
    button->setIconSize(QSize(size, size));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

const QString kPrintPicture = QStringLiteral("assets/microtomy/print.svg");

// The leave question and its answer; the screen goes only when every save succeeded.
QCoro::Task<> askBeforeLeaving(QPointer<MicrotomyView> screen, service::UnsavedWork work)
{
    PopupRequest request;
    request.message = service::leaveQuestion(work);
    request.popupType = CommonPopupType::info;
    request.showCloseIcon = true;
    // The second text of a button is the key the answer is compared with. Only "yes" is tested
    // below; another value takes the "No" way.
    request.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                       PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(request);
    // The screen may have gone while the question stood open, which the QPointer shows. An answer
    // without a value counts as staying: nothing is saved and nothing discarded.
    if (!screen || !answer.value)
        co_return;
    CorvaLog& c = CorvaLog::current();
    if (answer.is(QStringLiteral("yes"))) {
        const bool saved = co_await service::saveBeforeLeaving(c);
        // Saving takes time, so screen and route are looked at again: if another page is on top by
        // now, a pop would close that one instead.
        if (saved && screen && Utils::navigatorKey().currentRoute() == Routes::microtomy)
            Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
        co_return;
    }
    // A "No" that keeps the user on the screen (a pending file) changes nothing.
    if (work.pendingFile)
        co_return;
    // The discard does not depend on the route; only the pop after it does.
    service::discardBeforeLeaving(c);
    if (Utils::navigatorKey().currentRoute() == Routes::microtomy)
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

QCoro::Task<OverrideReasonAnswer> openOverrideReason(QPointer<QWidget> window,
                                                     MicrotomyOverrideRequest request)
{
    // The window is held weakly and may be gone when the bloc asks; the default answer is then
    // returned without a question.
    if (!window)
        co_return OverrideReasonAnswer{};
    OverrideReasonArgs args;
    args.labOrgId = request.labOrgId;
    args.caseId = request.caseId;
    args.caseStatus = request.caseStatus;
    args.materialId = request.materialId;
    // The names differ on the two sides: the material's label fills materialName, and the jar text
    // fills sequenceLabel.
    args.materialName = request.materialLabel;
    args.sequenceLabel = request.jarText;
    args.moduleName = ModuleName::microtomy;
    args.recordAudit = request.recordAudit;
    // The two flags are opposites: a request with closeQuestionOnCancel true gives closeOnlySelf
    // false.
    args.closeOnlySelf = !request.closeQuestionOnCancel;
    const auto [done, reason] = co_await OverridePreviousStateValidationCmtPopup::open(window, args);
    co_return OverrideReasonAnswer{done, reason};
}

} // namespace

// Gives the bloc a function that opens the reason popup, so the bloc needs no widget of its own.
// The function may be kept longer than the window lives, hence the QPointer.
void installMicrotomyOverrideDialog(QWidget* window)
{
    MicrotomyAreaBloc::setOverrideReasonDialog(
        [window = QPointer<QWidget>(window)](MicrotomyOverrideRequest request) {
            // This lambda is not a coroutine itself. Window and request go into the coroutine's
            // own parameters, which live in its frame until it ends, so nothing in it refers back
            // to the lambda's captures after a suspension.
            return openOverrideReason(window, std::move(request));
        });
}

// Runs through the pictures the screen's parts use, its own and those of the cards, the notes row,
// the bottom bar and the work area, before a screen needs them. A picture added to the header
// belongs in this list as well.
void MicrotomyView::drawIconsAhead()
{
    // The header's buttons.
    for (const QString& picture : {CaseHeaderLook::kHomePicture, kPrintPicture})
        CaseHeaderLook::iconPicture(picture);
    CaseCountCard::addPicture();
    CaseNotesRowLook::suffixIcon(false);
    MicrotomyBottomNav::drawIconsAhead();
    MicrotomyAreaView::drawIconsAhead();
}

void MicrotomyView::loadFontsAhead()
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Copied after setBold(), so this font is bold too; only the size differs, in points and not
    // in pixels as with the fonts below.
    QFont sequence = bold;
    sequence.setPointSize(18);
    // The sizes of the header's sheet are among these: 18 bold for the two names, 16 for
    // microtomyDob, 15 for microtomySite. A size changed there needs its entry here, or that font
    // is loaded only when first drawn.
    Utils::loadFontsAhead({QApplication::font(), bold, sequence, Utils::pixelFont(12, QFont::Bold),
                           Utils::pixelFont(14), Utils::pixelFont(15), Utils::pixelFont(15, QFont::Bold),
                           Utils::pixelFont(16), Utils::pixelFont(16, QFont::DemiBold),
                           Utils::pixelFont(18, QFont::Bold)});
}

// Builds the lasting frame once. The header, the cards and the page area stay empty here and are
// filled by the render methods as soon as a case is there to show.
MicrotomyView::MicrotomyView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("microtomyView"));
    // A plain child widget paints no background of its own; with this it fills itself with the
    // palette's window colour.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = new QStackedWidget(this);
    m_blank = new QWidget(m_body);
    m_blank->setObjectName(QStringLiteral("microtomyBlank"));
    // The first widget added to the stack becomes its current one, so the screen stays blank until
    // render() switches.
    m_body->addWidget(m_blank);

    m_main = new QWidget(m_body);
    auto* mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    m_header = new QWidget(m_main);
    m_header->setObjectName(QStringLiteral("microtomyHeader"));
    CaseHeaderLook::apply(m_header);
    // Appended, not set alone: setStyleSheet() replaces the whole sheet, and the look applied just
    // before would be lost.
    m_header->setStyleSheet(m_header->styleSheet() + kHeaderParts);
    // Left empty for renderHeader(), which casts the layout back to QHBoxLayout; the type must
    // stay the same in both places.
    new QHBoxLayout(m_header);
    mainColumn->addWidget(m_header);
    auto* divider = new QFrame(m_main);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeColor::dividerGrey));
    mainColumn->addWidget(divider);
    m_scroll = new QScrollArea(m_main);
    m_scroll->setObjectName(QStringLiteral("microtomyScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(m_scroll->viewport()); // where setWidget puts it: no second styling
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);

    m_notesRow = new QWidget(content);
    m_notesRow->setObjectName(QStringLiteral("microtomyNotesRow"));
    auto* notesLayout = new QHBoxLayout(m_notesRow);
    CaseNotesRowLook::applyRow(notesLayout);
    m_notesCards = new QWidget(m_notesRow);
    // Empty as well; renderNotesRow() fills it and relies on its being a QHBoxLayout.
    new QHBoxLayout(m_notesCards);
    m_notesCards->layout()->setContentsMargins(0, 0, 0, 0);
    m_notesCards->layout()->setSpacing(CaseCountCard::kGap);
    notesLayout->addWidget(m_notesCards);
    notesLayout->addStretch(1);
    m_scanField = new QLineEdit(m_notesRow);
    m_scanField->setObjectName(QStringLiteral("microtomyCaseScanField"));
    m_scanField->setPlaceholderText(QStringLiteral("Start Scanning"));
    // Typing counts as activity. The row is rendered for the sake of the field and its icon, which
    // depend on whether there is text; the cards stay as long as their counts do.
    connect(m_scanField, &QLineEdit::textChanged, this, [this] {
        Utils::updateLastUpdatedTime();
        renderNotesRow();
    });
    connect(m_scanField, &QLineEdit::returnPressed, this, [this] { submitField(true); });
    notesLayout->addWidget(m_scanField);
    m_scanIcon = new QToolButton(m_notesRow);
    m_scanIcon->setObjectName(QStringLiteral("microtomyCaseScanIcon"));
    CaseNotesRowLook::setUpField(m_scanField, m_scanIcon);
    connect(m_scanIcon, &QToolButton::clicked, this, [this] { submitField(false); });
    contentColumn->addWidget(m_notesRow);
    contentColumn->addWidget(CaseNotesRowLook::rule(content));
    // Holds the one page shown below the notes row. A nested layout finds its parentWidget()
    // through the layout it was added to, so it must be in contentColumn before a page is built
    // with that parent.
    m_pageHolder = new QVBoxLayout;
    contentColumn->addLayout(m_pageHolder, 1);
    m_scroll->setWidget(content);
    mainColumn->addWidget(m_scroll, 1);
    m_body->addWidget(m_main);
    column->addWidget(m_body, 1);

    // Lies outside the stack, so switching the body does not move it; render() alone decides
    // whether it shows.
    m_bottomNav = new MicrotomyBottomNav([] {}, this);
    column->addWidget(m_bottomNav);

    // Opening: the watch, the reload of the open cassette, page 0, then the print configuration.
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    m_listener =
        new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScanMicrotomy(code); });
    // Back gestures take the same way as the header's Home button, so both ask about unsaved work.
    installBackAction(this, [this] { onPopBackAction(); });
    CorvaLog& c = CorvaLog::current();
    // One slot serves all six, connected before the events below are added so that their changes
    // are drawn. Several changes in a row mean several renders; the comparisons in renderHeader(),
    // renderNotesRow() and ensurePage() keep the repeated ones cheap.
    for (BlocBase* bloc :
         std::initializer_list<BlocBase*>{&areaBloc(), &pageBloc(), &c.get<JarInformationBloc>(),
                                          &c.get<QABloc>(), &c.get<CasenotesBloc>(), &c.get<CasetagsBloc>()})
        connect(bloc, &BlocBase::stateChanged, this, &MicrotomyView::render);
    if (const MicrotomyAreaLoaded* open = areaBloc().loaded())
        areaBloc().add(GetMicrotomyDetailsEvent{open->currentJar, true});
    pageBloc().add(microtomy::ChangeNavBarPageEvent{0});
    // On the application and not on this widget, because presses on child widgets go to the
    // children. The destructor takes it off again.
    qApp->installEventFilter(this);
    render();
    // Left until the event loop runs again: inside the constructor the screen may not be in its
    // final window yet, and window() would name the wrong one. With this as context the call is
    // dropped if the screen has gone before.
    QTimer::singleShot(0, this, [this] {
        m_printConfiguration = PrintEntry::storedPrintConfiguration();
        installMicrotomyOverrideDialog(window());
        prepareAreaPage();
    });
}

// Makes the work area in advance, hidden, so that ensurePage() can take it over for index 0. Does
// nothing if a page exists, one is already prepared, or the main page is on show.
void MicrotomyView::prepareAreaPage()
{
    // While the case's details are on their way: the work area then only takes its data.
    if (m_page || m_preparedArea || m_body->currentWidget() == m_main)
        return;
    m_preparedArea = new MicrotomyAreaView(m_pageHolder->parentWidget(), true);
    m_preparedArea->hide();
    // A hidden widget is otherwise polished only when first shown; doing it now moves that style
    // work into the waiting time.
    m_preparedArea->ensurePolished();
}

MicrotomyView::~MicrotomyView()
{
    // Taken off before the members go, so no event of the application reaches eventFilter() while
    // the screen is being torn down.
    qApp->removeEventFilter(this);
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

bool MicrotomyView::isConnectivityWatchActive() const
{
    return m_connectivityWatch && m_connectivityWatch->isActive();
}

// Sees the events of the whole application, acts on mouse presses only and swallows none: the base
// call returns false.
bool MicrotomyView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf() is false for the widget itself, so the screen is tested separately.
        // Presses in another window fail both tests and do not count as activity here.
        if (widget && (widget == this || isAncestorOf(widget)))
            Utils::updateLastUpdatedTime(true);
        // A tap outside the scan field takes the focus from it.
        if (widget && widget != m_scanField && m_scanField->hasFocus() && isAncestorOf(widget))
            m_scanField->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void MicrotomyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tab and the arrows lie outside the layout and are placed from the screen's width and
    // height, so a new size means new positions.
    renderOverlays();
}

// Made once and used again for later failures, so nothing about a particular cassette may be fixed
// while building it.
QWidget* MicrotomyView::buildError()
{
    auto* error = new QWidget(m_body);
    error->setObjectName(QStringLiteral("microtomyErrorView"));
    auto* column = new QVBoxLayout(error);
    column->setAlignment(Qt::AlignCenter);
    auto* message = new QLabel(MicrotomyError::kMessage, error);
    message->setObjectName(QStringLiteral("microtomyErrorMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("font-size: 18px;"));
    column->addWidget(message);
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Close"), error);
    close->setObjectName(QStringLiteral("microtomyErrorClose"));
    // The route is tested first, as in the other places that leave: a pop closes whatever is on
    // top.
    connect(close, &QPushButton::clicked, this, [] {
        if (Utils::navigatorKey().currentRoute() == Routes::microtomy)
            Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    auto* retry = new QPushButton(QStringLiteral("Retry"), error);
    retry->setObjectName(QStringLiteral("microtomyErrorRetry"));
    // The cassette is read from the error state at the time of the click, so it is the one that
    // failed last. If the state has moved on by then, the click does nothing.
    connect(retry, &QPushButton::clicked, this, [] {
        if (const auto* failed = std::get_if<MicrotomyError>(&areaBloc().state()))
            areaBloc().add(GetMicrotomyDetailsEvent{failed->cassette, false});
    });
    for (QPushButton* b : {close, retry}) {
        b->setFixedSize(110, 40);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 5px; }")
                .arg(ThemeColor::brandBlue));
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    return error;
}

void MicrotomyView::render()
{
    const MicrotomyAreaLoaded* open = areaBloc().loaded();
    const MicrotomyLoaded* page = pageBloc().loaded();
    const bool failed = std::holds_alternative<MicrotomyError>(areaBloc().state());
    // The case shows only with both blocs loaded, the case info present and no reset of the area
    // pending. renderHeader() and buildPage() use open and its case info without a test of their
    // own and rely on this condition.
    const bool showing = !failed && open && page && open->microtomyCaseInfo && !open->isResetAreaView;
    if (showing) {
        // Filled before it is switched to: the page is then styled and laid out once, with what
        // it shows, not first with what it showed last.
        renderHeader();
        renderNotesRow();
        ensurePage();
    }
    if (failed) {
        if (!m_error) { // made on the first failed load only
            m_error = buildError();
            m_body->addWidget(m_error);
        }
        m_body->setCurrentWidget(m_error);
    } else {
        // Everything that is neither a failure nor a complete case gives the blank page, the time
        // of loading included.
        m_body->setCurrentWidget(showing ? m_main : m_blank);
    }
    // The page pointer is read only when showing is true, which already means it is not null.
    m_bottomNav->setVisible(showing && page->isBottomNavBarVisible);
    if (!showing && m_page) {
        // The blank page disposes the shown page; it comes back anew.
        dropPage();
    }
    // Comes last, because it asks the stack which page is current.
    renderOverlays();
}

void MicrotomyView::renderHeader()
{
    const MicrotomyAreaLoaded* open = areaBloc().loaded();
    const MicrotomyCaseInfo& info = *open->microtomyCaseInfo;
    const MicrotomyLoaded* page = pageBloc().loaded();
    // Gathers all that the header's content depends on: case info, cassette name, whether Print
    // shows (work area only) and the finish text, absent while no slide is newly verified. A
    // further value shown in the header must be added here, or its change alone would not be
    // drawn.
    HeaderShown shown{info, open->currentJar.cassetteDisplayName, page && page->navBarIndex == 0,
                      open->newlyVerifiedSlides.isEmpty()
                          ? std::nullopt
                          : std::optional<QString>(service::saveActionType(*open))};
    if (m_headerShown == shown)
        return;
    // Stored before the rebuild, since the Print and Finish parts further down read it.
    m_headerShown = std::move(shown);
    auto* row = static_cast<QHBoxLayout*>(m_header->layout());
    // takeAt() hands over the item, so it is deleted here; spacings are items without a widget.
    // The widgets go later, as the change may have started with a click on one of them, and are
    // hidden at once so that old and new parts never show together.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    row->setContentsMargins(12, 4, 12, 4);
    row->addWidget(Utils::priorityColor(info.priority, QMargins(0, 0, 8, 0), m_header));

    auto* patient = new QWidget(m_header);
    patient->setMaximumWidth(rules::patientBlockWidth(info.siteDisplayName, info.patientName));
    auto* lines = new QVBoxLayout(patient);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(0);
    QPushButton* name = flatButton(QStringLiteral("microtomyPatientName"),
                                   rules::shownPatientName(info.patientName), patient);
    // The button shows what the rules make of the name; the tooltip and the copy keep it whole.
    name->setToolTip(Utils::plainToolTip(info.patientName));
    // The name is captured by value: info refers into the bloc's state, which may have been
    // replaced by the time of the click.
    connect(name, &QPushButton::clicked, this, [full = info.patientName] {
        Utils::copyText(full);
        Utils::showSnackBar(kNameCopied);
    });
    nameLine->addWidget(name);
    auto* dob = new QLabel(QStringLiteral(" - ") + info.dob, patient);
    dob->setObjectName(QStringLiteral("microtomyDob"));
    dob->setTextFormat(Qt::PlainText); // the back end's texts, never markup
    nameLine->addWidget(dob);
    nameLine->addStretch(1);
    lines->addLayout(nameLine);
    auto* site = new QLabel(rules::shownSite(info.siteDisplayName), patient);
    site->setObjectName(QStringLiteral("microtomySite"));
    site->setTextFormat(Qt::PlainText);
    site->setToolTip(Utils::plainToolTip(info.siteDisplayName));
    lines->addWidget(site);
    row->addWidget(patient);

    auto* vertical = new QFrame(m_header);
    vertical->setFixedWidth(1);
    vertical->setObjectName(QStringLiteral("microtomyHeaderRule"));
    row->addSpacing(10);
    row->addWidget(vertical);
    row->addSpacing(10);

    auto* cassette = new QWidget(m_header);
    auto* cassetteLines = new QVBoxLayout(cassette);
    cassetteLines->setContentsMargins(0, 0, 0, 0);
    cassetteLines->setSpacing(2);
    auto* cassetteLine = new QHBoxLayout;
    cassetteLine->setSpacing(0);
    QPushButton* cassetteName = flatButton(QStringLiteral("microtomyCassetteName"),
                                           open->currentJar.cassetteDisplayName.toUpper(), cassette);
    // The click copies the accession number, not the cassette name on the button.
    connect(cassetteName, &QPushButton::clicked, this, [accession = info.accessionNumber] {
        Utils::copyText(accession);
        Utils::showSnackBar(kAccessionCopied);
    });
    cassetteLine->addWidget(cassetteName);
    auto* caseType = new QLabel(QStringLiteral(" (") + info.caseTypeDisplayName + QLatin1Char(')'), cassette);
    caseType->setObjectName(QStringLiteral("microtomyCaseType"));
    caseType->setWordWrap(true);
    cassetteLine->addWidget(caseType, 1);
    cassetteLines->addLayout(cassetteLine);
    // Both counts are texts already and are joined as they come: 2 and 5 give "Blocks  Jar: 2
    // Case: 5".
    auto* blocks = new QLabel(QStringLiteral("Blocks  Jar: ") + info.jarCassetteCount +
                                  QStringLiteral("  Case: ") + info.totalCassetteCount,
                              cassette);
    blocks->setObjectName(QStringLiteral("microtomyBlocks"));
    cassetteLines->addWidget(blocks);
    // The cassette block takes the spare width and so pushes the buttons to the right edge.
    row->addWidget(cassette, 1);

    QToolButton* home = CaseHeaderLook::iconButton(
        QStringLiteral("microtomyHomeIcon"), CaseHeaderLook::kHomePicture, QStringLiteral("Home"), m_header);
    connect(home, &QToolButton::clicked, this, &MicrotomyView::onPopBackAction);
    row->addWidget(home);
    if (m_headerShown->print) {
        row->addSpacing(28);
        QToolButton* print = CaseHeaderLook::iconButton(QStringLiteral("microtomyPrintIcon"), kPrintPicture,
                                                        QStringLiteral("Print"), m_header);
        connect(print, &QToolButton::clicked, this, &MicrotomyView::onTapOfPrint);
        row->addWidget(print);
        row->addSpacing(8);
    }
    // The button's text is the action type worked out above. onFinish() works it out again from
    // the state at the click instead of using this text.
    if (m_headerShown->finish) {
        QWidget* finish = Utils::buildFinishButton(
            *m_headerShown->finish, [this] { onFinish(); }, m_header);
        finish->setObjectName(QStringLiteral("microtomyFinish"));
        row->addWidget(finish);
    }
}

void MicrotomyView::renderNotesRow()
{
    CorvaLog& c = CorvaLog::current();
    const MicrotomyLoaded* page = pageBloc().loaded();
    const auto* notes = std::get_if<CaseNotesLoaded>(&c.get<CasenotesBloc>().state());
    const auto* tags = std::get_if<CaseTagsLoaded>(&c.get<CasetagsBloc>().state());
    // The row belongs to the work area, index 0, and waits for both notes and tags; with only one
    // of them loaded it stays hidden.
    const bool shown = page && page->navBarIndex == 0 && notes && tags;
    m_notesRow->setVisible(shown);
    // Field and icon are brought up to date before the two early returns, because a keystroke
    // changes them without changing a count.
    CaseNotesRowLook::paint(m_scanField, m_scanIcon, !m_scanField->text().trimmed().isEmpty());
    m_scanField->setFixedWidth(CaseNotesRowLook::fieldWidth(this));
    if (!shown)
        return;
    const MicrotomyAreaLoaded* open = areaBloc().loaded();
    // This method also runs from the field's textChanged, when no case may be open; the id is then
    // 0.
    const qint64 caseId = open && open->microtomyCaseInfo ? open->microtomyCaseInfo->caseId : 0;
    // The case id is compared too, because the cards' clicks carry it. Two cases with 2 notes and
    // 1 tag each have equal counts, and without the id the second would keep cards that open the
    // first one's notes.
    const NotesShown counts{caseId, notes->caseNotes.size(), tags->caseTags.size()};
    if (m_notesShown == counts)
        return;
    m_notesShown = counts;
    auto* cardsRow = static_cast<QHBoxLayout*>(m_notesCards->layout());
    while (QLayoutItem* item = cardsRow->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // Makes one card and names its parts from the key: "microtomyNotes" gives microtomyNotesCard,
    // microtomyNotesAdd, microtomyNotesTitle and microtomyNotesCount. The connections have the
    // card as context and end with it.
    auto card = [&](const QString& key, const QString& title, qsizetype count, std::function<void()> add,
                    std::function<void()> list) {
        const CaseCountCard::Parts card =
            CaseCountCard::make({key + QStringLiteral("Card"), key + QStringLiteral("Add"),
                                 key + QStringLiteral("Title"), key + QStringLiteral("Count")},
                                title, m_notesCards);
        card.setCount(rules::counterText(count));
        connect(card.add, &QPushButton::clicked, card.card, add);
        connect(card.title, &QPushButton::clicked, card.card, list);
        cardsRow->addWidget(card.card);
    };
    // Add and title open the same popup and differ only in the last argument: false from Add, true
    // from the title.
    card(
        QStringLiteral("microtomyNotes"), QStringLiteral("Case Notes"), notes->caseNotes.size(),
        [this, caseId] { CaseNotesCommonPopup::open(this, caseId, false); },
        [this, caseId] { CaseNotesCommonPopup::open(this, caseId, true); });
    // For the tags both controls open the same view in the same way.
    card(
        QStringLiteral("microtomyTags"), QStringLiteral("Case Tags"), tags->caseTags.size(),
        [this, caseId] { CaseTagsView::open(this, caseId); },
        [this, caseId] { CaseTagsView::open(this, caseId); });
}

void MicrotomyView::ensurePage()
{
    const MicrotomyLoaded* page = pageBloc().loaded();
    const int index = page ? page->navBarIndex : 0;
    // A state change that leaves the index alone keeps the page, and with it whatever the user has
    // typed or scrolled there.
    if (m_page && index == m_pageIndex)
        return;
    dropPage();
    // Set after dropPage(), which puts it back to -1. If another page than the work area comes
    // first, a prepared area stays waiting for index 0.
    m_pageIndex = index;
    // Built in its place: a page added from outside has all its style sheets worked out again.
    if (index == 0 && m_preparedArea) {
        m_preparedArea->start();
        // From here on it is the current page like one built now, and dropPage() disposes of it in
        // the same way.
        m_page = m_preparedArea;
        m_preparedArea = nullptr;
        // On a screen already shown: with the header's new parts, after this turn, as a page
        // built now would be. Otherwise with the page it is on.
        if (m_main->isVisible())
            QMetaObject::invokeMethod(m_page, "show", Qt::QueuedConnection);
        else
            m_page->show();
    } else {
        m_page = buildPage(index, m_pageHolder->parentWidget());
    }
    m_pageHolder->addWidget(m_page, 1);
    // The two QA pages have their action buttons below the scroll area, as part of the main page,
    // so they do not scroll with the content. They are dropped together with the page.
    if (index == 4 || index == 5) {
        m_qaActions = QAViewState::buildActionButtons(m_main);
        static_cast<QVBoxLayout*>(m_main->layout())->addWidget(m_qaActions);
    }
}

void MicrotomyView::dropPage()
{
    // Later, not now: a state change may come from a control on the page being dropped.
    for (QWidget* gone : {m_page.data(), m_qaActions.data()})
        if (gone) {
            // Hidden at once, since deletion waits for the event loop and the old page would
            // otherwise be seen next to its successor.
            gone->hide();
            gone->deleteLater();
        }
    m_page = nullptr;
    m_qaActions = nullptr;
    // No page has this index, so the next ensurePage() builds one even for the index shown before.
    m_pageIndex = -1;
}

QWidget* MicrotomyView::buildPage(int index, QWidget* parent)
{
    // Runs only by way of ensurePage(), which render() calls when the case info is there; hence no
    // test before it is used.
    const MicrotomyAreaLoaded* open = areaBloc().loaded();
    const MicrotomyCaseInfo& info = *open->microtomyCaseInfo;
    // The numbers are the navBarIndex values of MicrotomyBloc. Index 0 and any number without a
    // case of its own give the work area.
    switch (index) {
    case 1: {
        JarDetailsView::Options options;
        options.config = open->accountCaseTypeConfig;
        options.caseId = open->currentJar.caseId;
        options.labAccountId = open->currentJar.labAccountId;
        options.labOrgId = open->currentJar.labOrgId;
        options.jarSequence = info.jarSequence;
        options.shorttoLongDimensionsFormat = open->shorttoLongDimensionsFormat;
        options.caseType = info.caseType;
        return new JarDetailsView(options, parent);
    }
    case 2:
        return new CaseInformationView(info.caseType, parent);
    case 3:
        return new PatientInformationView(parent);
    case 4:
        // The same view serves indexes 4 and 5; the text tells it which of the two it is.
        return new QAView(info.caseId, QStringLiteral("qa"), parent);
    case 5:
        return new QAView(info.caseId, QStringLiteral("flags"), parent);
    case 6:
        return new InternalDocAndAttachmentsView(info.caseId, QStringLiteral("Processing"), parent);
    case 7:
        return new CaseAuditDetailsView(parent);
    default:
        return new MicrotomyAreaView(parent);
    }
}

void MicrotomyView::renderOverlays()
{
    // The tab and the jar arrows are made the first time they show: most cases need neither.
    const MicrotomyLoaded* page = pageBloc().loaded();
    const bool showing = m_body->currentWidget() == m_main;
    // The tab shows exactly when the main page is up and the bottom bar is hidden, as the means to
    // bring the bar back.
    const bool toggle = showing && page && !page->isBottomNavBarVisible;
    if (toggle && !m_toggleTab) {
        m_toggleTab = new QToolButton(this);
        m_toggleTab->setObjectName(QStringLiteral("microtomyNavToggle"));
        m_toggleTab->setFocusPolicy(Qt::NoFocus);
        m_toggleTab->setIcon(
            QIcon(Utils::svgPixmap(QStringLiteral("assets/microtomy/chevron_up.svg"), QSize(22, 22))));
        m_toggleTab->setIconSize(QSize(22, 22));
        m_toggleTab->setFixedSize(44, 26);
        m_toggleTab->setStyleSheet(
            QStringLiteral("QToolButton { background: #003B6F; border: none; border-top-left-radius: 8px;"
                           " border-top-right-radius: 8px; }"));
        connect(m_toggleTab, &QToolButton::clicked, this, [this] {
            // Put off until the click has been handled, because the new state hides the very tab
            // that was clicked. The state is read only then, so the toggle starts from the latest
            // value.
            QTimer::singleShot(0, this, [] {
                if (const MicrotomyLoaded* loaded = pageBloc().loaded())
                    pageBloc().add(microtomy::BottomNavBarToggleEvent{!loaded->isBottomNavBarVisible});
            });
        });
    }
    if (m_toggleTab) {
        m_toggleTab->setVisible(toggle);
        // Sits on the bottom edge, 30 pixels from the right. On a screen of 1000 by 600 the tab of
        // 44 by 26 goes to 926, 574.
        m_toggleTab->move(width() - 30 - m_toggleTab->width(), height() - m_toggleTab->height());
        m_toggleTab->raise();
    }
    const JarInformationState& jar = CorvaLog::current().get<JarInformationBloc>().state();
    const bool jarPage = showing && page && page->navBarIndex == 1;
    const bool previous = jarPage && JarPaging::showPrevious(jar);
    const bool next = jarPage && JarPaging::showNext(jar);
    // Both arrows are made together even if only one is needed, so a test of m_jarPrevious stands
    // for the pair below.
    if ((previous || next) && !m_jarPrevious) {
        m_jarPrevious = svgButton(QStringLiteral("microtomyJarPrevious"),
                                  QStringLiteral("assets/microtomy/arrow_left.svg"), 36, this);
        connect(m_jarPrevious, &QToolButton::clicked, this,
                [] { JarDetailsView::pageController().previousPage(); });
        m_jarNext = svgButton(QStringLiteral("microtomyJarNext"),
                              QStringLiteral("assets/microtomy/arrow_right.svg"), 36, this);
        connect(m_jarNext, &QToolButton::clicked, this, [] { JarDetailsView::pageController().nextPage(); });
    }
    if (m_jarPrevious) {
        m_jarPrevious->setVisible(previous);
        m_jarNext->setVisible(next);
        // Half the height is the arrow's top edge, not its middle: on a screen 600 high it begins
        // at 300.
        m_jarPrevious->move(4, height() / 2);
        m_jarNext->move(width() - m_jarNext->width() - 20, height() / 2);
        // Raised again on each pass, so the arrows stay above the body they float over.
        m_jarPrevious->raise();
        m_jarNext->raise();
    }
}

// Two things can lie over this screen: another route of the navigator, or an overlay dialog.
// Either one makes this false.
bool MicrotomyView::isTopRoute() const
{
    return Utils::navigatorKey().currentRoute() == Routes::microtomy &&
           !OverlayDialog::topRoute(const_cast<MicrotomyView*>(this));
}

void MicrotomyView::submitField(bool checkRoute)
{
    const QString text = m_scanField->text().trimmed();
    if (text.isEmpty())
        return;
    // Enter asks for the check, the icon's click does not. When the check fails the text stays in
    // the field.
    if (checkRoute && !isTopRoute())
        return;
    service::onScan(areaBloc(), text);
    // Cleared only after the text is handed on. This fires textChanged, which also repaints the
    // icon for an empty field.
    m_scanField->clear();
}

void MicrotomyView::handleBarcodeScanMicrotomy(const QString& code)
{
    // A scan into the focused field arrives as typed text and is sent by Enter.
    if (m_scanField->hasFocus())
        return;
    // A hidden notes row also stands for a page other than the work area, or for notes and tags
    // not loaded yet; scans are then ignored.
    if (!m_notesRow->isVisible() || m_body->currentWidget() != m_main)
        return;
    // With something on top, a loader running or a popup open, the scan is dropped and not kept
    // for later.
    if (!isTopRoute() || Utils::isLoaderVisible() || Utils::isPopupOpen())
        return;
    QString text = code.trimmed();
    if (text.isEmpty())
        return;
    // A colon becomes a semicolon and an underscore a hyphen: "A1:2_B" is passed on as "A1;2-B".
    text.replace(QLatin1Char(':'), QLatin1Char(';')).replace(QLatin1Char('_'), QLatin1Char('-'));
    Utils::updateLastUpdatedTime();
    // Handled after the listener's call has returned. The text is captured by value, and the call
    // is dropped if the screen goes first.
    QTimer::singleShot(0, this, [text] { service::onScan(areaBloc(), text); });
}

void MicrotomyView::onTapOfPrint()
{
    if (m_printConfiguration.isEmpty()) {
        Utils::printNotConfigPopup();
        return;
    }
    const MicrotomyAreaLoaded* open = areaBloc().loaded();
    if (!open)
        return;
    // A single slide leaves nothing to choose and is printed straight away. Any other number, none
    // included, opens the popup.
    if (open->slides.size() == 1) {
        areaBloc().add(PrintSlidesEvent{{open->slides.first()}, true});
        return;
    }
    PrintingPopUp::open(this, QStringLiteral("microtomy"));
}

void MicrotomyView::onFinish()
{
    const MicrotomyAreaLoaded* open = areaBloc().loaded();
    if (!open)
        return;
    // The action type comes from the state at the time of the click, by the same rule that gave
    // the button its text.
    areaBloc().add(service::saveEvent(*open, service::saveActionType(*open), true, true));
}

void MicrotomyView::onPopBackAction()
{
    // What is unsaved is worked out once and passed to the question by value, so the answer is
    // handled by what the user was asked about.
    const service::UnsavedWork work = service::unsavedWork(CorvaLog::current());
    if (!work.any()) {
        leave();
        return;
    }
    detach(askBeforeLeaving(this, work), QStringLiteral("Error in the leave question: "));
}

void MicrotomyView::leave()
{
    if (Utils::navigatorKey().currentRoute() != Routes::microtomy)
        return;
    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    // Sent after the pop. areaBloc() does not go through this widget, so the event does not need
    // the screen to be still there.
    areaBloc().add(CleareVerifiedSlides{});
}

#include "moc_MicrotomyView.cpp"
