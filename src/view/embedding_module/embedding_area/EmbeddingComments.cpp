/*
 * Keeps one comment in step across three holders: the editor, the shared EmbeddingCommentsText and
 * the state of EmbeddingAreaBloc. A keystroke goes from the editor through typed(), which limits
 * it and passes it to the shared text and, as events, to the bloc. A write from elsewhere, such as
 * the template picker, comes back through the shared text's textChanged signal and is put into the
 * editor. m_setting is raised around such programmatic writes so that they do not pass for typing.
 * The text and selection before each change are remembered, since Qt reports a change only after
 * it has replaced the old selection.
 */
#include "view/embedding_module/embedding_area/EmbeddingComments.h"

#include "app/CorvaLog.h"
#include "utils/Activity.h"
#include "utils/DisplayHelpers.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/PixelFont.h"
#include "view/embedding_module/embedding_area/EmbeddingCommnetDialogue.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingCommentsText.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shared by all instances: the comment editor that last took the focus. QPointer turns null when
// that editor is destroyed, so hasCommentFocus() can still be asked after the form is gone.
QPointer<QPlainTextEdit> g_focusField;

EmbeddingAreaBloc& areaBloc()
{
    return CorvaLog::current().get<EmbeddingAreaBloc>();
}

EmbeddingCommentsText& commentsText()
{
    return CorvaLog::current().get<EmbeddingCommentsText>();
}

// Null while the bloc is in a state other than EmbeddingAreaLoaded, so callers must test it.
const EmbeddingAreaLoaded* areaState()
{
    return std::get_if<EmbeddingAreaLoaded>(&areaBloc().state());
}

// The key is lowered before the lookup, so only lower-case entries in mandetoryKeys can match.
// Without a loaded state nothing is highlighted.
bool highlighted(const FormFieldSetting& field)
{
    const auto* area = areaState();
    return area && area->mandetoryKeys.contains(field.key.toLower());
}

} // namespace

EmbeddingComments::EmbeddingComments(FormFieldSetting field, QWidget* parent)
    : QWidget(parent), m_field(std::move(field))
{
    setObjectName(QStringLiteral("embeddingComments"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("embeddingCommentsBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(40);
    bar->setStyleSheet(QStringLiteral("#embeddingCommentsBar { background: %1; border-top-left-radius: 10px;"
                                      " border-top-right-radius: 10px; }")
                           .arg(Theme::brandBlue.name()));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 8, 0);
    m_heading = new QLabel(bar);
    m_heading->setObjectName(QStringLiteral("embeddingCommentsHeading"));
    m_heading->setTextFormat(Qt::RichText);
    m_heading->setText(Utils::headdingWithAsterisk(m_field.heading, m_field.mandatory,
                                                   {QStringLiteral("#FFFFFF"), 16, 700}));
    barRow->addWidget(m_heading, 4);
    auto* templates = new QToolButton(bar);
    templates->setObjectName(QStringLiteral("embeddingCommentsTemplateButton"));
    templates->setToolTip(EmbeddingCommnetDialogue::kTitle);
    templates->setFocusPolicy(Qt::NoFocus);
    templates->setAutoRaise(true);
    templates->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/grossing/grossDescription.svg"), QSize(26, 26))));
    templates->setIconSize(QSize(26, 26));
    connect(templates, &QToolButton::clicked, this, [this] { openTemplates(); });
    barRow->addWidget(templates, 1, Qt::AlignRight);
    column->addWidget(bar);

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("embeddingCommentsCard"));
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(8, 8, 8, 8);
    m_edit = new QPlainTextEdit(m_card);
    m_edit->setObjectName(QStringLiteral("embeddingCommentsField"));
    m_edit->setFont(Utils::pixelFont(16));
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }") +
                          DialogParts::thinScrollBarStyle(6));
    m_edit->setCursorWidth(2);
    QWidget* host = OverlayDialog::hostWindow(parent);
    const int windowHeight = host ? host->height() : 800;
    m_edit->setMinimumHeight(120);
    // Leaves 482 pixels of the window for everything else, but does not fall below the minimum
    // height: a window of 800 gives 318, while one of 560 would give 78 and is raised to 120.
    m_edit->setMaximumHeight(std::max(120, windowHeight - 482));
    cardColumn->addWidget(m_edit);
    column->addWidget(m_card);

    // The field starts from the comment the form's state holder knows.
    m_setting = true;
    // A loaded form state wins over the shared text. The result is written back to the shared text
    // before the signals are connected, so both agree and this first fill triggers no handler
    // here.
    const QString start = areaState() ? areaState()->embeddingCommnet : commentsText().text();
    commentsText().setText(start);
    m_edit->setPlainText(start);
    m_setting = false;
    m_previousText = start;

    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_setting)
            typed();
    });
    // The picker and other writers of the comment text.
    connect(&commentsText(), &EmbeddingCommentsText::textChanged, this, [this](const QString& text) {
        // typed() writes to the shared text too, and that echo ends here. Calling setPlainText()
        // for it would reset the cursor under the user's hands.
        if (text == m_edit->toPlainText())
            return;
        // With the flag up, text composed in the picker does not count as a replaced selection, so
        // typed() does not clear the template ids that the picker has just sent.
        m_setting = true;
        m_edit->setPlainText(text);
        m_edit->moveCursor(QTextCursor::End);
        m_setting = false;
        // Must be set before rememberSelection(), which does nothing while the editor and
        // m_previousText differ.
        m_previousText = text;
        rememberSelection();
    });
    connect(m_edit, &QPlainTextEdit::cursorPositionChanged, this, [this] { rememberSelection(); });
    connect(m_edit, &QPlainTextEdit::selectionChanged, this, [this] { rememberSelection(); });
    connect(&areaBloc(), &BlocBase::stateChanged, this, [this] { render(); });
    // The pointer is only set here and not cleared when the focus leaves; hasCommentFocus() asks
    // the editor itself for that.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == m_edit)
            g_focusField = m_edit;
    });
    render();
}

EmbeddingComments::~EmbeddingComments()
{
    // The base destructor deletes the child widgets, which can move the focus. The handler reads
    // m_edit and must not run on a half-destroyed object.
    disconnect(qApp, nullptr, this, nullptr);
}

bool EmbeddingComments::hasCommentFocus()
{
    return g_focusField && g_focusField->hasFocus();
}

// Runs when the editor already holds the new text, while m_previousText and the remembered
// selection still describe the moment before the edit. Whatever needs the old values has to read
// them before they are overwritten below.
void EmbeddingComments::typed()
{
    QString text = m_edit->toPlainText();
    // Typing stops at 1000 characters, of a paste only what fits stays; a longer comment composed
    // from the templates is never cut by a keystroke, and an edit that does not lengthen it
    // (Backspace, Delete) is taken.
    const Utils::EditedText kept =
        Utils::limitedEdit(m_previousText, text, m_edit->textCursor().position(), kMaxTyped);
    // Part of the input was refused: the editor is rewritten under m_setting so that this
    // correction does not enter typed() again.
    if (kept.text != text) {
        m_setting = true;
        Utils::showEditedText(m_edit, kept);
        m_setting = false;
        text = kept.text;
    }
    // A selection of the whole text replaced: the templates it held are gone.
    const bool replacedAll = !m_previousText.isEmpty() && std::min(m_previousAnchor, m_previousExtent) == 0 &&
                             std::max(m_previousAnchor, m_previousExtent) == m_previousText.size();
    const QString before = m_previousText;
    m_previousText = text;
    // Works only after m_previousText has the new text; the other way round the early return would
    // keep the old selection.
    rememberSelection();
    commentsText().setText(text);
    EmbeddingAreaBloc& area = areaBloc();
    if (highlighted(m_field))
        Utils::removeMandetKey(&area, m_field.key);
    Utils::updateLastUpdatedTime();
    const auto* state = areaState();
    // Sent only until the state carries the flag, which spares an event for each further
    // keystroke.
    if (state && !state->isEmbeddingAreaEdited) {
        EmbeddingAreaDataEvent edited;
        edited.isEmbeddingAreaEdited = true;
        area.add(edited);
    }
    // Clears the selected template ids. With "abc" selected backwards, anchor 3 and extent 0 give
    // a minimum of 0 and a maximum of 3, the full length, so typing "x" over it counts as
    // replacing all. Pasting "abc" over itself changes nothing and keeps the ids.
    if (text.isEmpty() || (replacedAll && text != before)) {
        EmbeddingAreaDataEvent cleared;
        cleared.embeddingCommentsSelectedId = QStringList();
        area.add(cleared);
    }
}

void EmbeddingComments::rememberSelection()
{
    // An edit moves the cursor before its text change is handled: until typed() has taken that
    // change, the selection it replaced is what stays remembered.
    if (m_edit->toPlainText() != m_previousText)
        return;
    const QTextCursor cursor = m_edit->textCursor();
    m_previousAnchor = cursor.anchor();
    m_previousExtent = cursor.position();
}

// Touches only the border and the property, not the text, so a state change during typing leaves
// the cursor alone.
void EmbeddingComments::render()
{
    const QColor border = highlighted(m_field) ? Theme::mandatoryRed : Theme::grey;
    m_card->setStyleSheet(
        QStringLiteral("#embeddingCommentsCard { background: white; border: 1px solid %1;"
                       " border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }")
            .arg(border.name()));
    m_card->setProperty("highlighted", highlighted(m_field));
}

void EmbeddingComments::openTemplates()
{
    EmbeddingAreaService::showEmbeddingPopUp(this, m_edit->toPlainText(), m_field);
}

namespace EmbeddingAreaService {

// The callback holds its own copy of the field and does not use the context, so it does not depend
// on the widget that opened the picker. It reaches the editor only through the shared text's
// signal.
void showEmbeddingPopUp(QWidget* context, const QString& comment, const FormFieldSetting& field)
{
    auto* dialog = new EmbeddingCommnetDialogue(context->window(), comment, [field](const QString& text) {
        EmbeddingAreaBloc& area = areaBloc();
        if (highlighted(field))
            Utils::removeMandetKey(&area, field.key);
        commentsText().setText(text);
    });
    dialog->showRoute();
}

} // namespace EmbeddingAreaService

#include "moc_EmbeddingComments.cpp"
