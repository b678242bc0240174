/*
 * Builds the page that edits one slide and turns its gestures into events for the shared bloc. The
 * slide's values live in m_state: typing, scans and the comments dialog change it first, then
 * render or refreshSave brings the widgets in line with it. The bloc supplies the open cassette,
 * which saving, scanning and replacing all look up at the moment they need it. Popups are awaited
 * in coroutines, and m_busy holds back scans, saves and a second popup until the user has
 * answered. Because the page can be destroyed during such a wait, each coroutine checks a QPointer
 * before it touches a member again.
 */
#include "view/microtomy_module/slides/AddOrEditSlidesView.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/ThemeValues.h"
#include "view/microtomy_module/MicrotomyPageParts.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/slides/SlideCommentsTextField.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/TemplateTextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Prefix given to detach for every coroutine this page starts.
const QString kSlideLog = QStringLiteral("Error on the slide page: ");

// A field with its label always above it.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent)
{
    // The field may come with another parent: adding it to the column moves it into this box, so
    // hiding or deleting the box takes the field along.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = new QLabel(label, box);
    heading->setFont(Theme::font(14, QFont::DemiBold));
    column->addWidget(heading);
    column->addWidget(field);
    return box;
}

// The Ignored horizontal policy keeps a long name from widening the page. The line takes whatever
// width the card has, and the label cuts its text to that.
microtomyparts::ElidedLabel* ellipsisLine(const QString& objectName, QWidget* parent)
{
    auto* line = new microtomyparts::ElidedLabel(parent);
    line->setObjectName(objectName);
    line->setFont(Theme::font(16, QFont::DemiBold));
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

} // namespace

// The slide travels inside a QVariant, so SlideModel has to stay a type that QVariant can hold.
void AddOrEditSlidesView::open(const SlideModel& slide)
{
    Utils::navigatorKey().navigate({Routes::microtomyAddOrEditSlide,
                                    RouteRequest::Mode::push,
                                    {{Routes::slideArg, QVariant::fromValue(slide)}}});
}

// m_bloc is a reference to the shared bloc and is not owned here, while the slide is moved into
// m_state. After this line the fields are filled from m_state, since the parameter has been
// emptied.
AddOrEditSlidesView::AddOrEditSlidesView(SlideModel slide, QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<MicrotomyAreaBloc>()), m_state(std::move(slide))
{
    setObjectName(QStringLiteral("addOrEditSlidesView"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    const microtomyparts::PageBar bar =
        microtomyparts::pageBar(QStringLiteral("Edit Slide"), QStringLiteral("slidePage"), this);
    m_save = bar.save;
    page->addWidget(bar.bar);
    // Typed edits are kept nowhere else: a stray back gesture must not drop them unasked.
    auto leave = [this] {
        // edited() is read when the user leaves, not when the page is built, so the question
        // depends on the edits present at that moment. The bar's back button and the back action
        // share this lambda and so behave alike.
        detach(microtomyparts::leaveAsking(
                   this, Routes::microtomyAddOrEditSlide, m_state.edited(),
                   [] {
                       Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
                   }),
               kSlideLog);
    };
    connect(bar.back, &QToolButton::clicked, this, leave);
    installBackAction(this, leave);
    connect(m_save, &QPushButton::clicked, this, [this] { detach(saveSlide(), kSlideLog); });

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("slidePageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A tap beside the fields takes the focus away from them.
    m_body = new templatewidgets::ClickBody(
        [this] {
            if (QWidget* focused = focusWidget())
                focused->clearFocus();
        },
        nullptr);
    m_body->setObjectName(QStringLiteral("slidePageBody"));
    scroll->setWidget(m_body);
    page->addWidget(scroll, 1);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(18);

    auto* card = new QWidget(m_body);
    card->setObjectName(QStringLiteral("slidePageCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#slidePageCard { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(Theme::lightGreyBorder.name()));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 12, 16, 16);
    cardColumn->setSpacing(10);
    m_panel = ellipsisLine(QStringLiteral("slidePagePanel"), card);
    m_test = ellipsisLine(QStringLiteral("slidePageTest"), card);
    cardColumn->addWidget(m_panel);
    cardColumn->addWidget(m_test);

    const QString fieldStyle = microtomyparts::editableFieldStyle(QStringLiteral("QLineEdit"));
    m_levelInfo = new QLineEdit(m_state.levelInfo(), card);
    m_levelInfo->setObjectName(QStringLiteral("slidePageLevelInfo"));
    m_levelInfo->setPlaceholderText(QStringLiteral("Enter Level Info"));
    m_levelInfo->setMaxLength(AddOrEditSlidesViewState::kLevelInfoMax);
    m_levelInfo->setStyleSheet(fieldStyle);
    m_location = new QLineEdit(m_state.slideLocation(), card);
    m_location->setObjectName(QStringLiteral("slidePageLocation"));
    m_location->setPlaceholderText(QStringLiteral("Enter Storage Location"));
    m_location->setMaxLength(AddOrEditSlidesViewState::kLocationMax);
    m_location->setStyleSheet(fieldStyle);
    // Makes the slot for either line edit; the flag picks which value of the state receives the
    // text. The state returns the text it keeps, and when that differs from what was typed the
    // field is put back to it. The slots hang on textEdited, which setText does not emit, so this
    // correction cannot call itself.
    auto typedInto = [this](QLineEdit* field, bool level) {
        return [this, field, level](const QString& text) {
            const QString kept = level ? m_state.typedLevelInfo(text) : m_state.typedLocation(text);
            if (kept != text) {
                field->setText(kept);
                // setText leaves the cursor behind the last character, so the start has to be set
                // explicitly.
                field->setCursorPosition(0);
            }
            refreshSave();
        };
    };
    connect(m_levelInfo, &QLineEdit::textEdited, this, typedInto(m_levelInfo, true));
    connect(m_location, &QLineEdit::textEdited, this, typedInto(m_location, false));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    fields->addWidget(labelled(QStringLiteral("Level Info"), m_levelInfo, card), 1);
    fields->addWidget(labelled(QStringLiteral("Storage Location"), m_location, card), 1);
    cardColumn->addLayout(fields);

    m_reconciledRow = new QWidget(card);
    m_reconciledRow->setObjectName(QStringLiteral("slidePageReconciledRow"));
    auto* reconciledLine = new QHBoxLayout(m_reconciledRow);
    reconciledLine->setContentsMargins(0, 0, 0, 0);
    reconciledLine->setSpacing(10);
    m_reconciled = new QLineEdit(m_state.reconciled(), m_reconciledRow);
    m_reconciled->setObjectName(QStringLiteral("slidePageReconciled"));
    m_reconciled->setPlaceholderText(QStringLiteral("Scan an Unstained Slide"));
    // Read only, because this value changes through m_state alone: a scan fills it, the edit
    // button clears it, and render copies the result here.
    m_reconciled->setReadOnly(true);
    m_reconciled->setMaxLength(AddOrEditSlidesViewState::kReconciledMax);
    m_reconciled->setFixedWidth(320);
    m_reconciled->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: black; border: 1px solid %1;"
                       " border-radius: 4px; padding: 6px; }")
            .arg(Theme::brandBlue.name()));
    m_editReconciled = new QToolButton(m_reconciledRow);
    m_editReconciled->setObjectName(QStringLiteral("slidePageReconciledEdit"));
    m_editReconciled->setToolTip(QStringLiteral("Clear"));
    m_editReconciled->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/edit.svg"), QSize(24, 24), Theme::brandBlue)));
    m_editReconciled->setIconSize(QSize(24, 24));
    m_editReconciled->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // render, rather than refreshSave, is needed here: it empties the field and also disables this
    // button, as there is nothing left to clear.
    connect(m_editReconciled, &QToolButton::clicked, this, [this] {
        m_state.clearReconciled();
        render();
    });
    auto* replace = new QToolButton(m_reconciledRow);
    replace->setObjectName(QStringLiteral("slidePageReplace"));
    replace->setToolTip(QStringLiteral("Replace slide"));
    replace->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/microtomy/add_slide.svg"), QSize(50, 50))));
    replace->setIconSize(QSize(50, 50));
    replace->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(replace, &QToolButton::clicked, this, &AddOrEditSlidesView::askReplace);
    reconciledLine->addWidget(labelled(QStringLiteral("Reconciled"), m_reconciled, m_reconciledRow));
    reconciledLine->addWidget(m_editReconciled, 0, Qt::AlignBottom);
    reconciledLine->addWidget(replace, 0, Qt::AlignBottom);
    reconciledLine->addStretch(1);
    cardColumn->addWidget(m_reconciledRow);
    column->addWidget(card);

    m_comments = new templatewidgets::LimitedTextEdit(slidecomments::kMaxLength, this);
    // Filled before the signals are connected. The handler below uses m_commentsField, which does
    // not exist yet, and the opening text must not count as a change by the user.
    m_comments->setPlainText(m_state.comments());
    m_commentsField = new SlideCommentsTextField(
        m_comments,
        [this](const QString& ids) {
            // By the time the ids arrive, the comments field has already put the dialog's text
            // into the editor, so toPlainText returns the new text and both reach the state
            // together.
            m_state.commentsFromDialog(m_comments->toPlainText(), ids);
            render();
        },
        m_state.templateIds(), m_body);
    // Tells the state the text along with the selection's bounds, then passes the template ids it
    // now holds to the comments field, so that the next dialog opens with them. Without a
    // selection both bounds equal the cursor position.
    auto commentsChanged = [this] {
        if (m_settingComments)
            return;
        const QTextCursor cursor = m_comments->textCursor();
        m_state.commentsChanged(m_comments->toPlainText(), cursor.selectionStart(), cursor.selectionEnd());
        m_commentsField->setTemplateIds(m_state.templateIds());
        refreshSave();
    };
    connect(m_comments, &QPlainTextEdit::textChanged, this, commentsChanged);
    // Selecting text changes no character, so textChanged alone would leave the state with old
    // bounds.
    connect(m_comments, &QPlainTextEdit::selectionChanged, this, commentsChanged);
    column->addWidget(m_commentsField);
    column->addStretch(1);

    // The listener forwards every code it reports; handleBarcodeScan decides whether the page
    // takes it.
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });
    // The bloc can load or close a cassette while the page is open, and render then shows or hides
    // the body.
    connect(&m_bloc, &BlocBase::stateChanged, this, &AddOrEditSlidesView::render);
    render();
}

AddOrEditSlidesView::~AddOrEditSlidesView() = default;

void AddOrEditSlidesView::refreshSave()
{
    // Called after every edit, so Save disappears again once edited() turns false.
    m_save->setVisible(m_state.edited());
}

// Brings the widgets in line with m_state and can run at any time. Level info, storage location
// and comments are left alone, because rewriting them on a bloc change would disturb the cursor of
// someone typing.
void AddOrEditSlidesView::render()
{
    // The body shows only while a cassette is open; the view state is kept either way.
    m_body->setVisible(m_bloc.loaded() != nullptr);
    m_panel->setFullText(QStringLiteral("Panel: ") + m_state.slide().testName);
    m_test->setFullText(QStringLiteral("Test/Stain: ") + m_state.slide().procedureDisplayName);
    m_reconciledRow->setVisible(m_state.showsReconciledRow());
    // Written only when it differs, so repeated renders leave the field's cursor and selection as
    // they are.
    if (m_reconciled->text() != m_state.reconciled())
        m_reconciled->setText(m_state.reconciled());
    m_editReconciled->setEnabled(!m_state.reconciled().isEmpty());
    m_commentsField->setTemplateIds(m_state.templateIds());
    refreshSave();
}

// Every condition must hold: the page is visible and is the current route, the reconciled row is
// shown, and no loader, overlay dialog or unanswered popup stands in front. The const_cast only
// satisfies topRoute's parameter; nothing is changed through it.
bool AddOrEditSlidesView::acceptsScans() const
{
    // A code typed into a field the user writes in is that field's text.
    if (BarcodeKeyboardListener::takesTypedText(window() ? window()->focusWidget() : nullptr))
        return false;
    // Scans fill the reconciled field only while that field is shown.
    return isVisible() && m_state.showsReconciledRow() && !Utils::isLoaderVisible() &&
           Utils::navigatorKey().currentRoute() == Routes::microtomyAddOrEditSlide &&
           OverlayDialog::topRoute(const_cast<AddOrEditSlidesView*>(this)) == nullptr && !m_busy;
}

void AddOrEditSlidesView::handleBarcodeScan(const QString& code)
{
    if (code.isEmpty() || !acceptsScans())
        return;
    // Spaces and line ends around a code are dropped, so " A12\r" is looked up as "A12", and a
    // code made of nothing else is ignored.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return;
    // No on-screen keyboard to hide: the code is handled once the event loop turns.
    QTimer::singleShot(0, this, [this, trimmed] {
        const MicrotomyAreaLoaded* open = m_bloc.loaded();
        if (!open)
            return;
        // Only notFound is reported to the user, by sound and snack bar. render follows for every
        // outcome, as the scan may have changed the reconciled value.
        if (m_state.scan(trimmed, open->slides) == AddOrEditSlidesViewState::ScanOutcome::notFound) {
            Utils::loadAudio(Sounds::failedAir);
            Utils::showSnackBar(AddOrEditSlidesViewState::kNoMaterial);
        }
        render();
    });
}

void AddOrEditSlidesView::askReplace()
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    if (!open || m_busy)
        return;
    // Copied, because the loaded state may be replaced while the popup is open. The event then
    // names the cassette the user was asked about.
    const MicrotomyCassetteInfoModel cassette = open->currentJar;
    PopupRequest popup;
    popup.message = m_state.replaceMessage();
    popup.popupType = CommonPopupType::confirm;
    popup.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                     PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    // Set before the coroutine starts, so a second tap or a scan during the popup finds the page
    // busy.
    m_busy = true;
    // The lambda captures nothing and takes everything as parameters. Those are copied into the
    // coroutine and survive its suspension, whereas captures would vanish with the temporary
    // lambda at the end of this statement.
    detach(
        [](QPointer<AddOrEditSlidesView> self, PopupRequest popup,
           MicrotomyCassetteInfoModel cassette) -> QCoro::Task<> {
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(popup);
            if (!self)
                co_return;
            // Released before the answer is looked at, so that "No" also leaves the page usable.
            self->m_busy = false;
            if (!answer.is(QStringLiteral("yes")))
                co_return;
            // The event and the bloc reference are taken out first, because popping the route may
            // destroy the page. After navigate nothing goes through self any more.
            const ReplaceSlidesEvent event = self->m_state.replaceEvent(cassette);
            MicrotomyAreaBloc& bloc = self->m_bloc;
            Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
            bloc.add(event);
        }(QPointer<AddOrEditSlidesView>(this), popup, cassette),
        kSlideLog);
}

// Sends the edits as an event, asking first when the comments still contain a placeholder. It does
// nothing without an open cassette or while another popup waits. A page that is not visible skips
// the question.
QCoro::Task<> AddOrEditSlidesView::saveSlide()
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    if (!open || m_busy)
        co_return;
    const QPointer<AddOrEditSlidesView> self(this);
    if (Utils::isTextContainsPlaceHolder(m_comments->toPlainText()) && isVisible()) {
        m_busy = true;
        const bool proceed = co_await Utils::overrideMissingPlaceholderPopUp();
        if (!self)
            co_return;
        m_busy = false;
        // Declining, or a page hidden in the meantime, ends the save with the edits still in
        // m_state.
        if (!proceed || !isVisible())
            co_return;
        // The pointer from before the wait may be stale, so it is fetched again before currentJar
        // is read.
        open = m_bloc.loaded();
        if (!open)
            co_return;
    }
    // The state holder closes the page once the back end has answered.
    std::visit([this](auto event) { m_bloc.add(std::move(event)); }, m_state.saveEvent(open->currentJar));
}

#include "moc_AddOrEditSlidesView.cpp"
