/*
 * Lets the user build a comment by switching templates on and off. The selection and the composed
 * text live in m_composer; the tiles are only a picture of it, which renderGrid() throws away and
 * draws anew after each toggle or search. The constructor copies the templates from EmbeddingBloc
 * and starts the composer from the ids stored in EmbeddingAreaBloc. Nothing leaves the dialog
 * before save(), which sends the ids and the comment to the bloc, then calls the callback and
 * closes.
 */
#include "view/embedding_module/embedding_area/EmbeddingCommnetDialogue.h"

#include "app/CorvaLog.h"
#include "utils/Activity.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"
#include "view/widgets/PadWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Called from the initializer list, since the composer needs the ids when it is constructed.
// Without a loaded area state the dialog opens with no template selected.
QStringList selectedAtOpening()
{
    const auto* area =
        std::get_if<EmbeddingAreaLoaded>(&CorvaLog::current().get<EmbeddingAreaBloc>().state());
    return area ? area->embeddingCommentsSelectedId : QStringList();
}

} // namespace

EmbeddingCommnetDialogue::EmbeddingCommnetDialogue(QWidget* window, const QString& comment,
                                                   std::function<void(const QString&)> onSave)
    : KeyedRoute(window), m_composer(comment, selectedAtOpening()), m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("embeddingCommentsDialog"));
    // Copied once at opening, so templates that load later do not appear in an open dialog. If the
    // bloc is not loaded the list stays empty and the constructor takes the "No Records Found."
    // way out.
    if (const auto* loaded = std::get_if<EmbeddingLoaded>(&CorvaLog::current().get<EmbeddingBloc>().state()))
        m_templates = loaded->embeddingCommentTemplates;
    QWidget* host = hostWindow(window);
    const QSize windowSize = host ? host->size() : QSize(1280, 800);

    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("embeddingCommentsPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("embeddingCommentsBody"), 12, 8);
    // At least 80 pixels of the window stay free, and the frame is 1100 wide at most. The fallback
    // window of 1280 by 800 gives 1100 by 615.
    const int width = std::min(windowSize.width() - 80, 1100);
    frame->setFixedSize(width, int(windowSize.height() / 1.3));
    // The 40 are the left and right margins of the body. A frame of 1100 leaves 1060 and gets four
    // columns; a window of 1100 gives a frame of 1020, leaving 980 and three columns.
    m_columns = width - 40 >= 1010 ? 4 : 3;

    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 0, 2, 2);
    outer->setSpacing(0);
    auto* close = DialogParts::roundCloseButton(36, 0, frame);
    close->setObjectName(QStringLiteral("embeddingCommentsClose"));
    connect(close, &QToolButton::clicked, this, [this] { closeRoute(); });
    QWidget* header = DialogParts::titleBar(kTitle, close, 24, 12, frame, 12, 0);
    header->setFixedHeight(60);
    outer->addWidget(header);

    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("embeddingCommentsBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    outer->addWidget(body, 1);

    if (m_templates.isEmpty()) {
        column->addWidget(Utils::noRecordsFoundWidget(QStringLiteral("No Records Found."), 16, body), 1);
        // The search field, the grid and the Save button stay null from here on; code that uses
        // them must allow for that, as renderGrid() does by testing m_grid first.
        return;
    }

    auto* searchRow = new QHBoxLayout;
    searchRow->addStretch(1);
    auto* searchBox = new QWidget(body);
    searchBox->setObjectName(QStringLiteral("embeddingCommentsSearchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground);
    searchBox->setFixedSize(350, 43);
    searchBox->setStyleSheet(
        QStringLiteral("#embeddingCommentsSearchBox { background: white; border: 1px solid %1; }")
            .arg(Theme::cardBorder.name()));
    auto* searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(8, 0, 0, 0);
    searchLine->setSpacing(0);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("embeddingCommentsSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFrame(false);
    m_search->setFont(Utils::pixelFont(16));
    searchLine->addWidget(m_search, 1);
    m_searchButton = new QToolButton(searchBox);
    m_searchButton->setObjectName(QStringLiteral("embeddingCommentsSearchButton"));
    m_searchButton->setFixedSize(43, 43);
    m_searchButton->setIconSize(QSize(22, 22));
    m_searchButton->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; }").arg(Theme::brandBlue.name()));
    searchLine->addWidget(m_searchButton);
    searchRow->addWidget(searchBox);
    column->addLayout(searchRow);

    // textEdited reports only the user's edits, so the setText() below does not call this handler
    // again.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = EmbeddingFormRules::CommentComposer::searchText(typed);
        if (kept != typed) {
            m_search->setText(kept);
            // setText() would be the end of it for the text, but the cursor is placed explicitly
            // behind the last character kept.
            m_search->setCursorPosition(int(kept.size()));
        }
        renderGrid();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { renderGrid(); });
    // clear() does not emit textEdited, so the grid has to be drawn again by hand.
    connect(m_searchButton, &QToolButton::clicked, this, [this] {
        m_search->clear();
        renderGrid();
    });

    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("embeddingCommentsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    m_grid = new QWidget(scroll);
    m_grid->setObjectName(QStringLiteral("embeddingCommentsGrid"));
    scroll->setWidget(m_grid);
    column->addWidget(scroll, 1);

    m_save = new QPushButton(QStringLiteral("Save"), body);
    m_save->setObjectName(QStringLiteral("embeddingCommentsSave"));
    m_save->setFixedSize(110, 42);
    m_save->setFont(Utils::pixelFont(18));
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 6px; }")
                              .arg(Theme::brandBlue.name()));
    // Hidden until renderGrid() finds that the composer reports a change.
    m_save->hide();
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_save, 0, Qt::AlignRight);

    // Comes last because renderGrid() uses the search field, its button and the Save button built
    // above.
    renderGrid();
}

// Redraws the tiles for the current search. Since the selection is kept in m_composer, a selected
// template that the search hides stays selected and is still part of what save() sends.
void EmbeddingCommnetDialogue::renderGrid()
{
    if (!m_grid)
        return;
    // Qt refuses a second layout on a widget that has one, so the old one goes first. Deleting a
    // layout does not delete the widgets in it, which is why the loop follows. It takes direct
    // children only, because deeper ones die with their parents and their pointers would dangle.
    delete m_grid->layout();
    for (QWidget* child : m_grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    const QString search = m_search ? m_search->text() : QString();
    m_searchButton->setIcon(
        QIcon(Utils::svgPixmap(search.isEmpty() ? QStringLiteral("assets/common/search.svg")
                                                : QStringLiteral("assets/common/cancel.svg"),
                               QSize(22, 22), QColor(Qt::white))));
    const QList<OrganizationCommentsModel> shown =
        EmbeddingFormRules::CommentComposer::filter(m_templates, search);
    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 10, 0);
    grid->setHorizontalSpacing(15);
    grid->setVerticalSpacing(30);
    grid->setAlignment(Qt::AlignTop);
    if (shown.isEmpty()) {
        QWidget* none = Utils::noRecordsFoundWidget(QStringLiteral("No Records Found."), 16, m_grid);
        none->setObjectName(QStringLiteral("embeddingCommentsNoMatch"));
        QWidget* host = hostWindow(this);
        none->setFixedHeight((host ? host->height() : 800) / 2);
        grid->addWidget(none, 0, 0, 1, m_columns);
    }
    for (int i = 0; i < shown.size(); ++i) {
        // A copy, as the click handler below captures it and outlives the local list.
        const OrganizationCommentsModel entry = shown.at(i);
        const bool on = m_composer.isSelected(entry.id);
        auto* tile = new QPushButton(Utils::buttonText(entry.templateName), m_grid);
        tile->setObjectName(QStringLiteral("embeddingCommentTemplate_%1").arg(entry.id));
        tile->setProperty("selected", on);
        tile->setFont(Utils::pixelFont(16));
        tile->setMinimumHeight(44);
        tile->setToolTip(Utils::plainToolTip(entry.templateName));
        tile->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; color: white; border: 1.3px solid"
                                " #5792C0; border-radius: 10px; padding: 0 8px; }")
                     .arg(Theme::brandBlue.name())
               : QStringLiteral("QPushButton { background: white; color: rgba(87, 146, 192, 204);"
                                " border: 1.3px solid #5792C0; border-radius: 10px;"
                                " padding: 0 8px; }"));
        connect(tile, &QPushButton::clicked, this, [this, entry] {
            m_composer.toggle(entry);
            // Redrawing deletes the very tile whose clicked signal is still being delivered.
            // Queuing puts that off until control is back in the event loop, and the call is
            // dropped if the dialog is destroyed before then.
            QMetaObject::invokeMethod(
                this, [this] { renderGrid(); }, Qt::QueuedConnection);
        });
        // Fills row by row: with four columns, index 5 lands in row 1, column 1.
        grid->addWidget(tile, i / m_columns, i % m_columns);
    }
    // Equal stretch for every column, used or not, so a search with one match does not spread its
    // tile over the whole width.
    for (int c = 0; c < m_columns; ++c)
        grid->setColumnStretch(c, 1);
    if (m_save)
        m_save->setVisible(m_composer.changed());
}

// The event carries the comment as composed, the callback a trimmed copy. The event goes first, so
// the bloc has been given the new ids before the callback writes the shared comment text and the
// editor follows.
void EmbeddingCommnetDialogue::save()
{
    EmbeddingAreaDataEvent event;
    event.embeddingCommentsSelectedId = m_composer.selectedIds();
    event.embeddingCommnet = m_composer.comment();
    event.isEmbeddingAreaEdited = true;
    CorvaLog::current().get<EmbeddingAreaBloc>().add(event);
    // An empty std::function would throw when called, hence the test.
    if (m_onSave)
        m_onSave(m_composer.comment().trimmed());
    closeRoute(QDialog::Accepted);
}

// Only Esc is dealt with here; other keys return false. Leaving this way does not call m_onSave,
// so the toggles made in the dialog are dropped with the composer.
bool EmbeddingCommnetDialogue::handleKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    // Esc while Enter is held (a scanner finishing a code) is not a request to leave.
    if (enterHeld())
        return true;
    Utils::updateLastUpdatedTime();
    closeRoute();
    return true;
}

#include "moc_EmbeddingCommnetDialogue.cpp"
