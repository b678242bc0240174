/*
 * Shows the re-embedding reasons held by EmbeddingBloc and lets the user correct the first one
 * during a re-embedding. ReembeddingSection listens to two blocs and rebuilds its entries from
 * their state at each change. The pencil opens ReembeddingReasonDialog on m_text, the section's
 * draft, which is kept apart from the displayed reasons. When the dialog finishes, its text always
 * becomes the new draft, but only a confirmed value is sent on as events. The entries themselves
 * change only when a bloc reports a new state and render() runs.
 */
#include "view/embedding_module/embedding_area/ReembeddingSection.h"

#include "app/CorvaLog.h"
#include "utils/DateTimeUtils.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"
#include "view/widgets/PadWidgets.h"
#include "view/widgets/TemplateTextWidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

CorvaLog& c()
{
    return CorvaLog::current();
}

QLabel* reasonText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("reembeddingReasonText"));
    // QLabel guesses the format by default, and a reason containing tags would then be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText); // typed by a user
    label->setWordWrap(true);
    label->setFont(Utils::pixelFont(14));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Edits one reason, starting from the given text. The outcome is told by the value: "Done" closes
// with the text, the close button without one, and openEditor() reads a missing value as
// cancelled.
ReembeddingReasonDialog::ReembeddingReasonDialog(QWidget* window, const QString& text) : KeyedRoute(window)
{
    setObjectName(QStringLiteral("reembeddingReasonDialog"));
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("reembeddingReasonPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("reembeddingReasonBody"));
    const QWidget* host = hostWindow(window);
    const QSize area = host ? host->size() : QSize(1280, 800);
    // Takes 60 percent of the window's width and 40 percent of its height: 768 by 320 for the
    // fallback size of 1280 by 800.
    frame->setFixedSize(int(area.width() * 0.6), int(area.height() * 0.4));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 0, 2, 2);
    outer->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 8, 0);
    QPushButton* close = padwidgets::closeIcon(36, header);
    close->setObjectName(QStringLiteral("reembeddingReasonClose"));
    connect(close, &QPushButton::clicked, this, [this] {
        Utils::setPopupOpen(false);
        closeWith();
    });
    QLabel* title = padwidgets::title(QStringLiteral("Edit Re-embedding Reason"), 24, header);
    // An empty space as wide as the close button on the other side, so that the title's area sits
    // about in the middle of the bar.
    row->addSpacing(close->width());
    row->addWidget(title, 1);
    row->addWidget(close);
    outer->addWidget(header);

    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("reembeddingReasonBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    templatewidgets::CountedField field =
        templatewidgets::countedField(QStringLiteral("Reason"), QStringLiteral("Add Reason..."), kMaxLength,
                                      QStringLiteral("reembeddingReasonField"), body);
    m_field = field.edit;
    // Filled before textChanged is connected below, so the initial text sends no signal to the
    // handler that controls "Done".
    m_field->setPlainText(text);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(field.box, 1);
    m_done = DialogParts::actionButton(QStringLiteral("Done"), body);
    m_done->setObjectName(QStringLiteral("reembeddingReasonDone"));
    m_done->setFixedSize(120, 40);
    column->addWidget(m_done, 0, Qt::AlignHCenter);
    outer->addWidget(body, 1);

    const auto follow = [this] { m_done->setEnabled(!m_field->toPlainText().isEmpty()); };
    // Called once by hand for that reason: the button has to match the initial text, disabled for
    // an empty one, before the user types anything.
    follow();
    connect(m_field, &QPlainTextEdit::textChanged, this, follow);
    connect(m_done, &QPushButton::clicked, this, [this] {
        // Repeats the condition of the disabled button, so an empty reason cannot become the
        // dialog's value whichever way the click arrives.
        if (!m_field->toPlainText().isEmpty())
            closeWith(m_field->toPlainText());
    });
    m_field->setFocus();
}

// Gives the current content of the field whether or not it was confirmed; openEditor() relies on
// this to keep a cancelled draft.
QString ReembeddingReasonDialog::text() const
{
    return m_field->toPlainText();
}

// Returns false for every key, Esc included, unlike the comment template dialog, which handles Esc
// itself.
bool ReembeddingReasonDialog::handleKey(QKeyEvent*)
{
    return false;
}

// Builds the fixed frame once: header, card and scroll area. Only the contents of m_entryList are
// replaced later, by render(). redoEmbedding is fixed for the life of the widget and decides
// whether the first entry can be edited.
ReembeddingSection::ReembeddingSection(bool redoEmbedding, QWidget* parent)
    : QWidget(parent), m_redoEmbedding(redoEmbedding)
{
    setObjectName(QStringLiteral("reembeddingSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    auto* header = new QLabel(QStringLiteral("Re-embedding Reasons"), this);
    header->setObjectName(QStringLiteral("reembeddingHeader"));
    header->setFixedHeight(40);
    header->setFont(Utils::pixelFont(16, QFont::Bold));
    header->setContentsMargins(12, 0, 12, 0);
    header->setStyleSheet(QStringLiteral("#reembeddingHeader { color: %1; background: white;"
                                         " border: 1px solid %2; border-bottom: none;"
                                         " border-top-left-radius: 10px; border-top-right-radius: 10px; }")
                              .arg(Theme::brandBlue.name(), Theme::grey.name()));
    column->addWidget(header);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("reembeddingCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The height does not follow the number of reasons; longer lists scroll inside the card.
    card->setFixedHeight(200);
    card->setStyleSheet(QStringLiteral("#reembeddingCard { background: white; border: 1px solid %1;"
                                       " border-top: none; border-bottom-left-radius: 10px;"
                                       " border-bottom-right-radius: 10px; }")
                            .arg(Theme::grey.name()));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(8, 8, 4, 8);
    m_empty = new QLabel(QStringLiteral("No Re-embedded reasons found."), card);
    m_empty->setObjectName(QStringLiteral("reembeddingEmpty"));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::lightBlue.name()));
    cardColumn->addWidget(m_empty, 0, Qt::AlignCenter);
    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("reembeddingScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    m_entries = new QWidget(scroll);
    m_entries->setObjectName(QStringLiteral("reembeddingEntries"));
    DialogParts::whiteBackground(m_entries);
    m_entryList = new QVBoxLayout(m_entries);
    m_entryList->setContentsMargins(0, 0, 8, 0);
    m_entryList->setSpacing(6);
    scroll->setWidget(m_entries);
    cardColumn->addWidget(scroll, 1);
    column->addWidget(card);

    // render() reads both blocs, and either may be the last to load, so a change in each one has
    // to trigger it. The list is typed as BlocBase pointers because the two blocs have different
    // types.
    for (BlocBase* bloc :
         std::initializer_list<BlocBase*>{&c().get<EmbeddingHomeBloc>(), &c().get<EmbeddingBloc>()})
        connect(bloc, &BlocBase::stateChanged, this, [this] { render(); });
    // The blocs may already be loaded, in which case no signal would come to fill the section.
    render();
}

// Rebuilds the entries from the current state, with nothing carried over from the previous call
// except the draft in m_text.
void ReembeddingSection::render()
{
    const auto* loaded = std::get_if<EmbeddingLoaded>(&c().get<EmbeddingBloc>().state());
    const bool home = c().get<EmbeddingHomeBloc>().loaded() != nullptr;
    // A copy of the list, so the loop below works on its own data; without a loaded state it is
    // empty and the section hides.
    const QList<ReembeddingReasonModel> reasons =
        loaded ? loaded->reembeddingReason : QList<ReembeddingReasonModel>();
    // The section is visible only if the home bloc is loaded and there is at least one reason. On
    // the early return the old entries stay in place, hidden with the section, until the next full
    // pass replaces them.
    setVisible(home && !reasons.isEmpty());
    if (!home || reasons.isEmpty())
        return;
    // The draft is taken from the first reason once only. Later state changes call render() again,
    // and without this flag they would overwrite text the user left in the editor unconfirmed.
    if (!m_textFilled) {
        m_textFilled = true;
        m_text = reasons.first().reembeddingComments;
    }
    m_empty->setVisible(reasons.isEmpty());
    // Also takes out the stretch added at the end of the previous pass, whose item has no widget.
    // Deleting an item leaves its widget alive, so the two are disposed of separately.
    while (QLayoutItem* item = m_entryList->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, which matters if a widget of this entry is
            // still handling a signal. Hiding it at once keeps the old entry from showing beside
            // the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < reasons.size(); ++i) {
        const ReembeddingReasonModel& reason = reasons.at(i);
        auto* entry = new QWidget(m_entries);
        // The number makes the name unique, and the style sheets below select by it, so the border
        // or background applies to the entry and not to the labels inside it.
        entry->setObjectName(QStringLiteral("reembeddingEntry_%1").arg(i));
        entry->setAttribute(Qt::WA_StyledBackground);
        auto* entryColumn = new QVBoxLayout(entry);
        entryColumn->setContentsMargins(8, 6, 8, 6);
        // With three reasons in a re-embedding, entry 0 gets the pencil and entries 1 and 2 show
        // user and time. Otherwise all three show user and time and none can be edited.
        if (i == 0 && m_redoEmbedding) {
            // The reason of this re-embedding: no header, and the pencil to correct it.
            entry->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                                     .arg(entry->objectName(), Theme::lightGreyBorder.name()));
            auto* row = new QHBoxLayout;
            row->addWidget(reasonText(reason.reembeddingComments, entry), 1);
            auto* pencil = new QToolButton(entry);
            pencil->setObjectName(QStringLiteral("reembeddingEdit"));
            pencil->setFocusPolicy(Qt::NoFocus);
            pencil->setAutoRaise(true);
            pencil->setIcon(QIcon(
                Utils::svgPixmap(QStringLiteral("assets/common/edit.svg"), QSize(22, 22), Theme::brandBlue)));
            pencil->setIconSize(QSize(22, 22));
            connect(pencil, &QToolButton::clicked, this, &ReembeddingSection::openEditor);
            row->addWidget(pencil, 0, Qt::AlignTop);
            entryColumn->addLayout(row);
        } else {
            entry->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                                     .arg(entry->objectName(), Theme::lightGreyBorder.lighter(110).name()));
            auto* head = new QHBoxLayout;
            auto* user = new QLabel(reason.userName, entry);
            user->setObjectName(QStringLiteral("reembeddingUser"));
            user->setFont(Utils::pixelFont(14, QFont::Bold));
            auto* when = new QLabel(Utils::getConvertedDateTime(reason.auditDateTime), entry);
            when->setObjectName(QStringLiteral("reembeddingTime"));
            when->setFont(Utils::pixelFont(14));
            head->addWidget(user, 1);
            head->addWidget(when);
            entryColumn->addLayout(head);
            entryColumn->addWidget(reasonText(reason.reembeddingComments, entry));
        }
        m_entryList->addWidget(entry);
    }
    // Takes up the free height below, so a few entries stay at the top instead of spreading over
    // the card.
    m_entryList->addStretch(1);
}

// Opens the editor on the draft in m_text, not on the text in the label; the two differ after a
// cancelled edit.
void ReembeddingSection::openEditor()
{
    auto* dialog = new ReembeddingReasonDialog(window(), m_text);
    QPointer<ReembeddingSection> self(this);
    // Connected before the dialog is shown, so no way of finishing it is missed. Text and value
    // are both read inside the handler, while the dialog that emits the signal still exists.
    connect(dialog, &QDialog::finished, this, [self, dialog] {
        if (!self)
            return;
        // The dialog's text stays for the next opening, confirmed or not.
        self->m_text = dialog->text();
        const QVariant value = dialog->value();
        // No value means that the dialog was left without "Done": the draft above is kept, but
        // neither bloc hears of it.
        if (!value.isValid())
            return;
        // Two blocs are told: EmbeddingAreaBloc that the reason was edited, and EmbeddingBloc the
        // new text. The label is not changed here; it follows when EmbeddingBloc reports a new
        // state.
        EmbeddingAreaDataEvent edited;
        edited.isReembeddingReasonEdited = true;
        c().get<EmbeddingAreaBloc>().add(edited);
        c().get<EmbeddingBloc>().add(UpdateReembeddingReasonEvent{value.toString()});
    });
    dialog->showRoute();
}

#include "moc_ReembeddingSection.cpp"
