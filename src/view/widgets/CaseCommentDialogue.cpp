/*
 * Edits one cassette's comment, template choice and pieces count in a dialog, with m_editor
 * holding the state and the widgets mirroring it. Typing, caret moves, chip taps and the pieces
 * pad go into the editor first; setFieldText and render then copy the outcome back to the screen.
 * The private constructor builds the widgets with no cassette, so load has to run before the
 * dialog is shown, and both open overloads rely on that. The button and the close paths pack three
 * strings into a QStringList, which showAndWait turns into a Result once the dialog has finished.
 */
#include "view/widgets/CaseCommentDialogue.h"

#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/PixelFont.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaForm.h"
#include "view/shell/Theme.h"
#include "view/widgets/NumberPadPopup.h"
#include "view/widgets/PadWidgets.h"
#include "view/widgets/RouteAwait.h"
#include "view/widgets/TemplateTextWidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kChangesDiscarded = QStringLiteral("Changes Discarded");

// The read-only pieces box: a click opens the pieces pad.
class PiecesField : public QLineEdit {
public:
    PiecesField(std::function<void()> onTap, QWidget* parent) : QLineEdit(parent), m_onTap(std::move(onTap))
    {
        setReadOnly(true);
    }

protected:
    // The base class finishes its own mouse handling before the callback opens the pad. The
    // callback is called unchecked, so it must not be empty: an empty std::function throws.
    void mousePressEvent(QMouseEvent* event) override
    {
        QLineEdit::mousePressEvent(event);
        m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Gathers what the editor starts from. With a null form only the comment is filled and the other
// members keep their defaults; where the form has no detail for the index, a default
// MaterialDetailModel stands in.
CassetteCommentEditor::Opening CaseCommentDialogue::openingOf(const QString& comments, int cassetteIndex,
                                                              GrossingAreaForm* form)
{
    CassetteCommentEditor::Opening opening;
    opening.comments = comments;
    if (form) {
        opening.detail = form->cassetteDetail(cassetteIndex).value_or(MaterialDetailModel());
        opening.templates = form->caseCommentsTemplates();
        opening.jarPieces = form->jarPieces();
    }
    return opening;
}

// Builds the bare dialog first and fills it afterwards, so a dialog made here and one made by
// prepare go through the same load.
CaseCommentDialogue::CaseCommentDialogue(QWidget* window, QString comments, QString cassetteName,
                                         int cassetteIndex, GrossingAreaForm* form)
    : CaseCommentDialogue(window, form)
{
    load(comments, cassetteName, cassetteIndex);
}

// The editor gets a blank opening here because the button further down already asks it for a
// label; load replaces it with the cassette's own. Until then m_cassetteIndex is -1.
CaseCommentDialogue::CaseCommentDialogue(QWidget* window, GrossingAreaForm* form)
    : KeyedRoute(window), m_form(form), m_cassetteIndex(-1), m_editor(openingOf(QString(), -1, form)),
      m_window(hostWindow(window))
{
    setObjectName(QStringLiteral("caseCommentDialogue"));

    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("caseCommentPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("caseCommentBody"));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 0, 2, 2);
    outer->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 8, 0);
    QPushButton* close = padwidgets::closeIcon(32, header);
    close->setObjectName(QStringLiteral("caseCommentClose"));
    connect(close, &QPushButton::clicked, this, [this] { closeUnchanged(); });
    m_heading = padwidgets::title(QString(), 22, header);
    m_heading->setObjectName(QStringLiteral("caseCommentTitle"));
    // A blank as wide as the close icon balances it on the other side, so the heading's space sits
    // near the middle of the header.
    row->addSpacing(close->width());
    row->addWidget(m_heading, 1);
    row->addWidget(close);
    outer->addWidget(header);

    // The callback tests m_field because the body has to exist before the field that is created
    // inside it.
    auto* body = new templatewidgets::ClickBody(
        [this] {
            if (m_field)
                m_field->setFocus(Qt::MouseFocusReason);
        },
        frame);
    body->setObjectName(QStringLiteral("caseCommentBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    outer->addWidget(body, 1);

    auto* piecesLabel = new QLabel(QStringLiteral("Pieces"), body);
    piecesLabel->setObjectName(QStringLiteral("caseCommentPiecesLabel"));
    piecesLabel->setFont(Utils::pixelFont(14, QFont::DemiBold));
    piecesLabel->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::darkGrey.name()));
    m_pieces = new PiecesField([this] { onTapOfPieces(); }, body);
    m_pieces->setObjectName(QStringLiteral("caseCommentPieces"));
    m_pieces->setFixedSize(140, 48);
    m_pieces->setFont(Utils::pixelFont(16));
    m_pieces->setCursor(Qt::PointingHandCursor);
    m_pieces->setStyleSheet(Theme::textFieldStyle(8));
    // The count is shown as the field's hint, but it is a value, not a prompt: drawn in black.
    QPalette piecesPalette = m_pieces->palette();
    piecesPalette.setColor(QPalette::PlaceholderText, Qt::black);
    m_pieces->setPalette(piecesPalette);
    column->addWidget(piecesLabel);
    column->addWidget(m_pieces);

    templatewidgets::CountedField field = templatewidgets::countedField(
        QStringLiteral("Comments"), QStringLiteral("Add Comments..."), CassetteCommentEditor::kMaxLength,
        QStringLiteral("caseCommentField"), body);
    m_field = field.edit;
    column->addWidget(field.box, 3);
    connect(m_field, &QPlainTextEdit::textChanged, this, &CaseCommentDialogue::fieldEdited);
    connect(m_field, &QPlainTextEdit::selectionChanged, this, &CaseCommentDialogue::fieldSelectionChanged);
    connect(m_field, &QPlainTextEdit::cursorPositionChanged, this,
            &CaseCommentDialogue::fieldSelectionChanged);

    m_chips = new templatewidgets::ChipArea([this](int index) { onTapOfCommentTemplates(index); }, body);
    column->addWidget(m_chips, 2);

    m_button = new padwidgets::GlowButton(m_editor.buttonLabel(), body);
    m_button->setObjectName(QStringLiteral("caseCommentButton"));
    m_button->setFixedSize(120, 40);
    connect(m_button, &QPushButton::clicked, this, [this] {
        detach(onTapOfDoneOrUpdate(), QStringLiteral("Error closing the cassette details: "));
    });
    column->addWidget(m_button, 0, Qt::AlignHCenter);
}

// Makes a new editor for the cassette instead of adjusting the old one, so nothing from the blank
// state carries over. The index is set first because render looks the cassette's count up by it.
void CaseCommentDialogue::load(const QString& comments, const QString& cassetteName, int cassetteIndex)
{
    m_cassetteIndex = cassetteIndex;
    m_editor = CassetteCommentEditor(openingOf(comments, cassetteIndex, m_form));
    m_openingPieces =
        m_form ? m_form->cassetteDetail(cassetteIndex).value_or(MaterialDetailModel()).pieces : QString();
    m_heading->setText(QStringLiteral("Cassette Details for ") + cassetteName);
    QWidget* frame = panel();
    // Measured at load, not when the dialog was built, so a prepared dialog fits the window as it
    // is now. The fallback of 1280 x 800 gives a panel of 1088 x 640.
    const QSize area = m_window ? m_window->size() : QSize(1280, 800);
    frame->setFixedSize(int(area.width() * 0.85), int(area.height() * 0.8));
    m_chips->setVisible(m_editor.hasTemplates());
    m_button->setText(m_editor.buttonLabel());
    // Without the grossing case and form loaded the dialog shows nothing; Escape still closes it.
    frame->setVisible(m_form && m_form->isLoaded());
    // The field's signals are ignored while setFieldText runs, so render has to be called
    // explicitly after it.
    setFieldText(m_editor.comment());
    render();
}

CaseCommentDialogue* CaseCommentDialogue::prepare(QWidget* window, GrossingAreaForm* form)
{
    auto* dialog = new CaseCommentDialogue(window, form);
    dialog->hide();
    // Styled now, while the screen waits, and each of its fonts given its font engine (a font
    // met for the first time loads one; the first open met about forty): its first show then
    // only lays it out and draws it.
    dialog->ensurePolished();
    // The height is asked for its side effect alone and the value is dropped. findChildren walks
    // the whole tree, so nested labels and buttons are covered too.
    for (const QWidget* widget : dialog->findChildren<QWidget*>())
        widget->fontMetrics().height();
    return dialog;
}

QCoro::Task<CassetteCommentEditor::Result> CaseCommentDialogue::open(QWidget* window, QString comments,
                                                                     QString cassetteName, int cassetteIndex,
                                                                     GrossingAreaForm* form)
{
    auto* dialog = new CaseCommentDialogue(window, comments, cassetteName, cassetteIndex, form);
    return showAndWait(dialog);
}

// The window and the form stay the ones given to prepare; only the cassette is new here. The
// prepared dialog must not be null, since it is used unchecked.
QCoro::Task<CassetteCommentEditor::Result> CaseCommentDialogue::open(CaseCommentDialogue* prepared,
                                                                     QString comments, QString cassetteName,
                                                                     int cassetteIndex)
{
    prepared->load(comments, cassetteName, cassetteIndex);
    return showAndWait(prepared);
}

// Copies the dialog's value into shared storage when finished fires, so the code after the wait
// needs nothing from the dialog, whatever has become of it by then. The connection is made before
// showRoute so that an early close is caught as well.
QCoro::Task<CassetteCommentEditor::Result> CaseCommentDialogue::showAndWait(CaseCommentDialogue* dialog)
{
    auto value = std::make_shared<QVariant>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, value] { *value = dialog->value(); });
    dialog->showRoute();
    co_await routeFinished(dialog);
    co_return resultOf(*value);
}

// The order is comment, template ids, pieces, as updateStateAndPop and closeUnchanged write it;
// change all three together. Any other length, such as the empty list from a dialog closed without
// a value, gives a default Result.
CassetteCommentEditor::Result CaseCommentDialogue::resultOf(const QVariant& value)
{
    const QStringList values = value.toStringList();
    if (values.size() != 3)
        return {};
    return {values.at(0), values.at(1), values.at(2)};
}

// Sets the focus on the first show only. The zero timer lets the show finish before the window is
// activated, and the caret goes to the end so that typing continues the existing comment.
void CaseCommentDialogue::showEvent(QShowEvent* event)
{
    KeyedRoute::showEvent(event);
    if (m_focused)
        return;
    m_focused = true;
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->moveCursor(QTextCursor::End);
    });
}

// Asks the form at each call while there is one, so the result follows a count that changed in the
// form after the dialog was opened.
QString CaseCommentDialogue::detailPieces() const
{
    if (!m_form)
        return m_openingPieces;
    return m_form->cassetteDetail(m_cassetteIndex).value_or(MaterialDetailModel()).pieces;
}

// Redraws everything that depends on the editor except the comment text, which belongs to
// setFieldText. The editor decides whether the button shows, given the count the form holds at
// this moment.
void CaseCommentDialogue::render()
{
    m_pieces->setPlaceholderText(m_editor.cassettePieces());
    m_chips->show(m_editor.templates(), [this](int i) { return m_editor.isSelected(i); });
    m_button->setVisible(m_editor.showsButton(detailPieces()));
}

// Writes the text without letting it come back as a user's edit: Qt emits the change signals
// during these calls, and m_settingText makes both slots return at once. An equal text is not set
// again, because setPlainText would throw away the undo history and the caret position.
void CaseCommentDialogue::setFieldText(const QString& text)
{
    m_settingText = true;
    if (m_field->toPlainText() != text) {
        m_field->setPlainText(text);
        m_field->moveCursor(QTextCursor::End);
    }
    // Read after the caret has moved, so the editor records where it stands now. Without a
    // selection, start and end are equal.
    const QTextCursor cursor = m_field->textCursor();
    m_editor.recordField(text, cursor.selectionStart(), cursor.selectionEnd());
    m_settingText = false;
}

// The editor may turn an edit into a different comment, and the field is then rewritten from it.
// The call at the end is needed because the slots were silent during that rewrite, and it is also
// what leads to render.
void CaseCommentDialogue::fieldEdited()
{
    if (m_settingText)
        return;
    const QString text = m_field->toPlainText();
    m_editor.edit(text);
    if (m_editor.comment() != text)
        setFieldText(m_editor.comment());
    fieldSelectionChanged();
}

// Runs for caret moves as well as for edits. Start and end are in order whichever way the user
// dragged: with "bc" marked in "abcd" the editor gets 1 and 3.
void CaseCommentDialogue::fieldSelectionChanged()
{
    if (m_settingText)
        return;
    const QTextCursor cursor = m_field->textCursor();
    m_editor.fieldChanged(m_field->toPlainText(), cursor.selectionStart(), cursor.selectionEnd());
    render();
}

// A refused tap shows the message, but the field is written from the editor either way, so the two
// agree in both cases.
void CaseCommentDialogue::onTapOfCommentTemplates(int index)
{
    if (!m_editor.onTapOfCommentTemplates(index))
        Utils::showSnackBar(CassetteCommentEditor::kLimitExceeded);
    setFieldText(m_editor.comment());
    render();
}

// Does nothing while another route lies on top, so a repeated click or key press cannot stack a
// second pad.
void CaseCommentDialogue::onTapOfPieces()
{
    if (!isTopRoute())
        return;
    NumberPadArgs args;
    args.valueType = SingleNumPadType::piecesNumPad;
    args.title = QStringLiteral("Add Pieces");
    args.value = m_editor.cassettePieces();
    // The QPointer turns a submit that arrives after this dialog is gone into a no-op. A new count
    // can also change the comment through its pieces placeholders, so the field is refreshed along
    // with the rest.
    args.onValueSubmit = [self = QPointer<CaseCommentDialogue>(this)](const QString& value) {
        if (!self)
            return;
        self->m_editor.setCassettePieces(value);
        self->setFieldText(self->m_editor.comment());
        self->render();
        // Away from the comment, onto the button that now takes the change.
        QTimer::singleShot(100, self, [self] {
            // The button may be hidden after render, and the focus then stays where it is.
            if (self && self->m_button->isVisible())
                self->m_button->setFocus(Qt::OtherFocusReason);
        });
    };
    PadDialog* pad = NumberPadPopup::showInDialog(m_window ? m_window : parentWidget(), std::move(args));
    // Without a window manager nothing hands the keyboard back to this dialog when the pad closes.
    connect(pad, &QDialog::finished, this, [this] {
        // Waits one turn of the event loop so that the pad's other finished handlers have run, and
        // takes the keyboard back only if this dialog is then on top.
        QTimer::singleShot(0, this, [this] {
            if (isTopRoute())
                activateWindow();
        });
    });
}

// Closes straight away unless the comment still holds a placeholder, in which case the user is
// asked first. m_asking stops a second press from opening a second question. The dialog can be
// destroyed or closed during the wait, so self is tested before any member is touched and
// visibility before the close.
QCoro::Task<> CaseCommentDialogue::onTapOfDoneOrUpdate()
{
    if (m_asking)
        co_return;
    const QPointer<CaseCommentDialogue> self(this);
    if (Utils::isTextContainsPlaceHolder(m_editor.comment()) && isVisible()) {
        m_asking = true;
        // The question lies over this dialog: the scan-blocking flag stays set when it closes.
        const bool proceed = co_await Utils::overrideMissingPlaceholderPopUp(false);
        if (!self)
            co_return;
        m_asking = false;
        if (!proceed || !isVisible())
            co_return;
    }
    updateStateAndPop();
}

// Reads the form's count before replacing it, because afterwards the form would answer with the
// new one; that reading is the fallback when the replacement returns nothing. With 2 in the form
// and 5 in the editor, the form ends up with 5 and the result is built from 2.
void CaseCommentDialogue::updateStateAndPop()
{
    QString previous = detailPieces();
    if (m_form)
        previous =
            m_form->replaceCassettePieces(m_cassetteIndex, m_editor.cassettePieces()).value_or(previous);
    const CassetteCommentEditor::Result result = m_editor.done(previous);
    closeWith(QStringList{result.comment, result.templateIds, result.pieces});
}

// Leaves the form untouched, unlike updateStateAndPop. Whether changes are lost is asked before
// closing and kept in a local, so the message after closeWith needs no member of the dialog.
void CaseCommentDialogue::closeUnchanged()
{
    const bool discarded = m_editor.discardsChanges();
    const CassetteCommentEditor::Result result = m_editor.closed(detailPieces());
    closeWith(QStringList{result.comment, result.templateIds, result.pieces});
    if (discarded)
        Utils::showSnackBar(kChangesDiscarded);
}

// Returns true for a key it has dealt with. Escape is swallowed without closing while enterHeld()
// is true. Return, Enter and Space open the pad only when the pieces box has the focus; elsewhere
// they are reported as not handled, so the comment field does not lose them here.
bool CaseCommentDialogue::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (enterHeld())
            return true;
        Utils::updateLastUpdatedTime();
        closeUnchanged();
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        QApplication::focusWidget() == m_pieces) {
        onTapOfPieces();
        return true;
    }
    return false;
}

void CaseCommentDialogue::focusMovedToNothing()
{
    // Not into a field that is not shown (no form loaded): the route keeps the keys then.
    if (m_field->isVisible())
        m_field->setFocus(Qt::OtherFocusReason);
}

#include "moc_CaseCommentDialogue.cpp"
