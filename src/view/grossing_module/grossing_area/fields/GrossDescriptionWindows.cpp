/*
 * Shows one gross-description field as a stack of two areas, a plain text field and an HTML page
 * made only when first needed, and keeps the text itself in a GrossDescriptionEditor. Typing in
 * either area goes to the editor, and the editor's signals come back to switch areas, fill the
 * page or replace the plain text. When the page cannot be made or fails later, the widget falls
 * back to the plain field and reports it once. Form state changes recolour the border, and window
 * resizes reset the height limits.
 */
#include "view/grossing_module/grossing_area/fields/GrossDescriptionWindows.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/DisplayHelpers.h"
#include "utils/ScreenInterface.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing_area/GrossingTemplateDialogue.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionEditor.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/shell/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

GrossingAreaBloc& form()
{
    return CorvaLog::current().get<GrossingAreaBloc>();
}

// Passed to the editor as a function, so the open jar is looked up at each call and not held from
// construction.
const GrossingLoaded* openJar()
{
    return CorvaLog::current().get<GrossingBloc>().loaded();
}

} // namespace

GrossDescriptionWindows::GrossDescriptionWindows(FormFieldSetting setting, QWidget* parent)
    : QWidget(parent), m_setting(std::move(setting))
{
    setObjectName(QStringLiteral("grossDescriptionWindows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    auto* title = new QLabel(Utils::headdingWithAsterisk(m_setting.heading, m_setting.mandatory,
                                                         {QStringLiteral("#FFFFFF"), 16, 700}),
                             this);
    title->setObjectName(QStringLiteral("grossDescriptionHeading"));
    title->setTextFormat(Qt::RichText);
    title->setFixedHeight(40);
    title->setContentsMargins(12, 0, 0, 0);
    title->setStyleSheet(QStringLiteral("background: rgb(0, 90, 158); border-top-left-radius: 8px;"));
    header->addWidget(title, 4);
    m_templates = new QToolButton(this);
    m_templates->setObjectName(QStringLiteral("grossDescriptionTemplates"));
    m_templates->setIcon(QIcon(QStringLiteral(":/assets/grossing/grossDescription.svg")));
    m_templates->setIconSize(QSize(24, 24));
    m_templates->setToolTip(QStringLiteral("Grossing Templates"));
    m_templates->setFixedHeight(40);
    m_templates->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_templates->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgb(0, 90, 158); border: none; border-top-right-radius: 8px; }"));
    header->addWidget(m_templates, 1);
    column->addLayout(header);

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("grossDescriptionCard"));
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    m_areas = new QStackedWidget(m_card);
    m_areas->setObjectName(QStringLiteral("grossDescriptionAreas"));
    m_areas->setMinimumHeight(kMinHeight);
    cardLayout->addWidget(m_areas);
    column->addWidget(m_card);

    m_plain = new QPlainTextEdit(m_areas);
    m_plain->setObjectName(QStringLiteral("grossDescriptionPlain"));
    m_plain->setFrameShape(QFrame::NoFrame);
    m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_plain->setMinimumHeight(kMinHeight);
    m_plain->setStyleSheet(QStringLiteral("QPlainTextEdit { padding: 8px; background: white; }") +
                           Theme::scrollBarStyle(6, QStringLiteral("#BFD5E7")));
    // The filter turns focus entering and leaving the plain field into setTyping calls.
    m_plain->installEventFilter(this);
    m_areas->addWidget(m_plain);

    m_editor = new GrossDescriptionEditor(form(), &openJar, m_setting.key, this);
    // textChanged also fires for setPlainText, so m_replacing keeps text that came from the editor
    // from going back to it as if it had been typed.
    connect(m_plain, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_replacing)
            m_editor->plainEdited(m_plain->toPlainText());
    });
    connect(m_editor, &GrossDescriptionEditor::modeChanged, this, &GrossDescriptionWindows::showMode);
    // The area may not exist yet when content arrives, so it is made here first. If it cannot be,
    // the content is dropped and m_web is not touched.
    connect(m_editor, &GrossDescriptionEditor::pageContentChanged, this, [this](const QString& html) {
        if (ensureWebArea())
            m_web->setContent(html);
    });
    connect(m_editor, &GrossDescriptionEditor::plainTextReplaced, this,
            &GrossDescriptionWindows::replacePlainText);
    connect(m_editor, &GrossDescriptionEditor::focusRequested, this, [this] {
        if (!m_editor->isHtmlMode())
            m_plain->setFocus();
    });
    connect(&form(), &GrossingAreaBloc::stateChanged, this, &GrossDescriptionWindows::renderBorder);
    connect(m_templates, &QToolButton::clicked, this, &GrossDescriptionWindows::openTemplatePicker);

    // Opened only after the connections above, so that whatever the editor emits while opening
    // reaches the fields. The two calls below then set the first area and border even if no signal
    // came.
    m_editor->open();
    showMode();
    renderBorder();
}

// The web area is a child of m_areas and is destroyed by the base class after this body, so the
// editor has to let go of its page first.
GrossDescriptionWindows::~GrossDescriptionWindows()
{
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_editor->setPage(nullptr);
}

// Makes the web area on first use and returns the same one afterwards; null means the plain field
// must serve. A failed creation goes through pageFailed, which calls showMode and may come back
// here, where the unavailable check ends the loop.
QWidget* GrossDescriptionWindows::ensureWebArea()
{
    if (m_editor->isPageUnavailable())
        return nullptr;
    if (m_webWidget)
        return m_webWidget;
    m_web = descriptionweb::create(m_areas);
    if (!m_web) {
        pageFailed(QStringLiteral("library"), descriptionweb::loadError());
        return nullptr;
    }
    m_webWidget = m_web->widget();
    m_webWidget->setMinimumHeight(kMinHeight);
    m_areas->addWidget(m_webWidget);
    m_editor->setPage(m_web);
    // The callbacks are stored in the area, whose lifetime is separate from the editor's, so they
    // hold guarded pointers and do nothing once their target is gone.
    QPointer<GrossDescriptionEditor> editor(m_editor);
    m_web->onInput = [editor](const QString& html, const QString& text) {
        if (editor)
            editor->pageInput(html, text);
    };
    m_web->onLabelsApplied = [editor](const QString& html, const QString& text) {
        if (editor)
            editor->labelsApplied(html, text);
    };
    m_web->onLoaded = [editor](const QString& html, const QString& text) {
        if (editor)
            editor->pageLoaded(html, text);
    };
    QPointer<GrossDescriptionWindows> self(this);
    m_web->onFailed = [self](const QString& code, const QString& message) {
        if (self)
            self->pageFailed(code, message);
    };
    return m_webWidget;
}

void GrossDescriptionWindows::showMode()
{
    // Without its web area the description stays in the plain field (pageFailed moved it there).
    QWidget* web = m_editor->isHtmlMode() ? ensureWebArea() : nullptr;
    // The mode is read again because ensureWebArea can run editor code, through setPage or
    // pageFailed, after the first reading.
    m_areas->setCurrentWidget(web && m_editor->isHtmlMode() ? web : m_plain);
    applyHeightLimits();
}

// In a window shorter than kWindowReserve the difference is negative, and the result is
// kMinHeight. It is therefore never below kMinHeight, which the std::clamp in applyHeightLimits
// needs for valid bounds.
int GrossDescriptionWindows::maximumAreaHeight() const
{
    return std::max(kMinHeight, window()->height() - kWindowReserve);
}

void GrossDescriptionWindows::applyHeightLimits()
{
    const int most = maximumAreaHeight();
    m_areas->setMaximumHeight(most);
    // The page has no height of its own to offer: it takes its usual height within the limits.
    m_areas->setMinimumHeight(m_areas->currentWidget() == m_plain ? kMinHeight
                                                                  : std::clamp(kWebHeight, kMinHeight, most));
}

// Reached both when the library gives no area, with m_webWidget still null, and when a page
// already made reports a failure. The editor is told before showMode, which picks the area by the
// editor's mode.
void GrossDescriptionWindows::pageFailed(const QString& code, const QString& message)
{
    if (m_webWidget)
        m_webWidget->hide();
    m_editor->pageUnavailable();
    showMode();
    // A repeated failure still switches the area above; only the popup is held back.
    if (m_failureShown)
        return;
    m_failureShown = true;
    // Said once, after the frame: the failure may come in the middle of building the form.
    QTimer::singleShot(0, this, [code, message] {
        PopupRequest error;
        error.title = QStringLiteral("Error");
        error.popupType = CommonPopupType::error;
        error.message = QStringLiteral("Code: ") + code + QStringLiteral("\nMessage: ") + message;
        error.actions = {PopupButton{QStringLiteral("Close"), QStringLiteral("close")}};
        detach(Utils::navigatorKey().showPopup(error), QStringLiteral("Gross description editor: "));
    });
}

bool GrossDescriptionWindows::hasTypingFocus() const
{
    const QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return false;
    if (focused == m_plain || m_plain->isAncestorOf(focused))
        return true;
    // The page's keys go to the web view's focus proxy, a child of the area.
    return m_webWidget && (focused == m_webWidget || m_webWidget->isAncestorOf(focused));
}

// Looks at descendants at any depth, but not at the scope widget itself. A null scope counts as no
// typing.
bool GrossDescriptionWindows::typingFocusWithin(const QWidget* scope)
{
    if (!scope)
        return false;
    const auto editors = scope->findChildren<GrossDescriptionWindows*>();
    return std::any_of(editors.begin(), editors.end(),
                       [](const GrossDescriptionWindows* e) { return e->hasTypingFocus(); });
}

void GrossDescriptionWindows::renderBorder()
{
    const auto state = form().loadedState();
    const QStringList keys = state ? state->mandetKeys : QStringList();
    const QColor border = QColor::fromRgba(Utils::mandatBorderColour(keys, m_setting.key));
    // Set before the early return below, so the property follows the state even when the colour
    // stays the same.
    m_card->setProperty("missing", state && state->mandetKeys.contains(m_setting.key.toLower()));
    // Every change of the form lands here (each verified cassette): a new style sheet would
    // re-polish the whole card, the editor's view included, so only a new colour sets one.
    if (border == m_border)
        return;
    m_border = border;
    // The id selector keeps the border and background on the card; a bare rule would pass them on
    // to the widgets inside.
    m_card->setStyleSheet(
        QStringLiteral("#grossDescriptionCard { background: white; border: 1px solid %1; "
                       "border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }")
            .arg(border.name()));
}

void GrossDescriptionWindows::replacePlainText(const QString& text, bool keepCaret)
{
    // Setting the same text again would reset the caret and clear the undo history.
    if (m_plain->toPlainText() == text)
        return;
    const int caret = m_plain->textCursor().selectionStart();
    m_replacing = true;
    m_plain->setPlainText(text);
    m_replacing = false;
    if (keepCaret) {
        QTextCursor cursor = m_plain->textCursor();
        // The new text may be shorter: a caret at 120 in a text now 80 long goes to 80, since a
        // position past the end is refused. A selection shrinks to its start.
        cursor.setPosition(qMin(caret, int(text.size())));
        m_plain->setTextCursor(cursor);
    }
}

void GrossDescriptionWindows::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The top-level window can differ from the one at construction, once the form is placed in its
    // parent. The filter moves to the current window, and the limits are worked out again from its
    // height.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    applyHeightLimits();
}

bool GrossDescriptionWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        applyHeightLimits();
    if (watched == m_plain && (event->type() == QEvent::FocusOut))
        m_editor->setTyping(false);
    else if (watched == m_plain && event->type() == QEvent::FocusIn)
        m_editor->setTyping(true);
    // The events are only observed: the base class returns false, so the window and the plain
    // field still handle them.
    return QWidget::eventFilter(watched, event);
}

void GrossDescriptionWindows::openTemplatePicker()
{
    const auto state = form().loadedState();
    if (!state)
        return;
    // The picker belongs to the window, not to this widget, so a template may be chosen after the
    // widget is gone; the guarded pointer then ignores it.
    QPointer<GrossDescriptionWindows> self(this);
    auto* picker = new GrossingTemplateDialogue(
        window(), state->grossTemplates, m_editor->selectedTemplateId(),
        m_editor->differsFromChosenTemplate(), [self](const GrossTemplatesModel& chosen) {
            if (self)
                self->m_editor->templateChosen(chosen);
        });
    picker->showRoute();
}

#include "moc_GrossDescriptionWindows.cpp"
