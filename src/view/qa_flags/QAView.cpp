/*
 * Shows the quality attributes of one case as blocks of tiles or text fields and turns taps and
 * typing into QABloc events. Each state passes through render(), which compares a key of the
 * layout with the last one: a new key rebuilds the widgets, while the same key only refreshes
 * their contents. That keeps focus and typing alive when just a tick or a comment changes. One
 * search box lives as long as the view and is moved between rebuilt headers, so it must leave the
 * old content before that is deleted.
 */
#include "view/qa_flags/QAView.h"

#include "app/CorvaLog.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/PixelFont.h"
#include "view/qa_flags/QAActionBar.h"
#include "view/qa_flags/QACommentPopup.h"
#include "view/qa_flags/QAWidgets.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/qa_flags/bloc/QAChecklist.h"
#include "view/qa_flags/bloc/QAViewRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QWidget* QAViewState::buildActionButtons(QWidget* parent)
{
    // A new bar on each call, owned by the parent; it works on the same bloc as the view.
    return new QAActionBar(CorvaLog::current().get<QABloc>(), parent);
}

QAView::QAView(qint64 caseId, QString panelType, QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<QABloc>()), m_caseId(caseId),
      m_panelType(std::move(panelType)), m_layout(new QVBoxLayout(this)),
      m_search(new QASearchContainer(this))
{
    setObjectName(QStringLiteral("qaView"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Kept out of sight until categoryBlock() puts it into the first header.
    m_search->hide();
    connect(m_search, &QASearchContainer::searchRequested, this,
            [this](const QString& text) { m_bloc.add(SearchEvent{text}); });
    connect(&m_bloc, &BlocBase::stateChanged, this, &QAView::render);
    // Draws the state the bloc is already in, as stateChanged reports only what comes later.
    render();
}

QAView::~QAView()
{
    // The popup can still be open when the page goes, so it is closed along with it.
    if (m_popup)
        m_popup->closeRoute();
}

// Names what is laid out, not what it contains. A list with category "Stain" and the ids 4 and 7
// gives "list|Stain:4,7,". Ticks, comments and the free text are left out on purpose: with them in
// the key, every tap or typed letter would rebuild the page.
QString QAView::structureOf(const QAState& state)
{
    if (const auto* error = std::get_if<QAErrorState>(&state))
        return QStringLiteral("error:") + error->message;
    const auto* loaded = std::get_if<QALoadedState>(&state);
    if (!loaded)
        return QStringLiteral("none");
    if (loaded->fillterValue == QAFilterEnum::search && loaded->fillteredQualityAttribute.isEmpty())
        return QStringLiteral("no match");
    // The selected-only page has no search box, so its key must differ from a list with the same
    // items, or switching would leave the header as it was.
    QString key = loaded->fillterValue == QAFilterEnum::selectedOnly ? QStringLiteral("selected")
                                                                     : QStringLiteral("list");
    for (const QualityAttributeCategory& category : loaded->fillteredQualityAttribute) {
        key += u'|' + category.category + u':';
        for (const QualityAttributeItem& item : category.items)
            key += QString::number(item.attributeId) + u',';
    }
    return key;
}

void QAView::render()
{
    const QAState& state = m_bloc.state();
    const auto* loaded = std::get_if<QALoadedState>(&state);
    // A state that is no search starts the search box afresh.
    if (loaded && !loaded->isSearch)
        m_search->field()->clear();
    const QString structure = structureOf(state);
    // No content yet forces the first build.
    if (structure != m_structure || !m_content) {
        m_structure = structure;
        // The search box moves into the new first header; typing there goes on.
        const bool searching = m_search->field()->hasFocus();
        rebuild(state);
        if (searching && m_search->isVisible())
            m_search->field()->setFocus(Qt::OtherFocusReason);
    }
    if (loaded)
        refresh(*loaded);
}

void QAView::rebuild(const QAState& state)
{
    // The search box is a child of the old first block and would be deleted with it, so it is
    // taken back to the view before the content goes.
    m_search->hide();
    m_search->setParent(this);
    // The tiles and fields belong to the old content; their pointers are dropped here so that
    // refresh() never reaches a widget that is being deleted.
    m_tiles.clear();
    m_others.clear();
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        // Deleted later, not at once, because the rebuild may have been set off by a signal of a
        // widget inside this content, which must survive until its handler returns.
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_layout->addWidget(m_content);

    if (const auto* error = std::get_if<QAErrorState>(&state)) {
        auto* message = new QLabel(error->message, m_content);
        message->setObjectName(QStringLiteral("qaErrorMessage"));
        message->setFont(Utils::pixelFont(18));
        column->addWidget(message, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_content->show();
        return;
    }
    const auto* loaded = std::get_if<QALoadedState>(&state);
    if (!loaded) {
        column->addStretch(1);
        return;
    }
    if (loaded->fillterValue == QAFilterEnum::search && loaded->fillteredQualityAttribute.isEmpty()) {
        const QWidget* host = window();
        // Puts the message about a third of the way down: 280 pixels in a window 800 high.
        column->addSpacing(int((host ? host->height() : 800) * 0.35));
        auto* message = new QLabel(qaview::kNoAttributes, m_content);
        message->setObjectName(QStringLiteral("qaNoAttributes"));
        message->setFont(Utils::pixelFont(18, QFont::DemiBold));
        column->addWidget(message, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_content->show();
        return;
    }
    // The index passed on counts in the filtered list, as do the item indexes in the block. A
    // changed order of categories or ids changes the key and rebuilds the page, so the indexes
    // held by the handlers stay in step with what is shown.
    for (int i = 0; i < loaded->fillteredQualityAttribute.size(); ++i)
        column->addWidget(categoryBlock(loaded->fillteredQualityAttribute.at(i), i, i == 0, *loaded));
    column->addStretch(1);
    // Shown now rather than when the layout gets to it, so the search box can take the focus back.
    m_content->show();
    for (QWidget* block :
         m_content->findChildren<QWidget*>(QStringLiteral("qaCategory"), Qt::FindDirectChildrenOnly))
        block->show();
}

QWidget* QAView::categoryBlock(const QualityAttributeCategory& category, int categoryIndex, bool first,
                               const QALoadedState& state)
{
    auto* block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("qaCategory"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* name = new QLabel(category.category.isEmpty() ? QStringLiteral("NA") : category.category, block);
    name->setObjectName(QStringLiteral("qaCategoryName"));
    name->setTextFormat(Qt::PlainText); // the back end's text, never markup
    name->setFont(Utils::pixelFont(22, QFont::Bold));
    header->addWidget(name);
    header->addStretch(1);
    if (first && state.fillterValue != QAFilterEnum::selectedOnly) {
        // Changing the parent hides a widget in Qt, hence the show() after it has joined the
        // header.
        m_search->setParent(block);
        header->addWidget(m_search);
        m_search->show();
    }
    column->addLayout(header);

    // A free text is a QA entry: the flags save sends flag records only, so on the flags page an
    // "Others" entry is a tile to tick.
    const bool others = m_panelType == qa::kQaPanel && qa::isOthersCategory(category.category);
    auto* grid = new QWidget(block);
    grid->setObjectName(QStringLiteral("qaGrid"));
    auto* cells = new QAGridLayout(others, grid);
    for (int i = 0; i < category.items.size(); ++i) {
        const QualityAttributeItem& item = category.items.at(i);
        if (others) {
            auto* field = new QAOthersField(grid);
            // The id is copied into the handler because item refers to the state's list, which a
            // later state replaces.
            connect(field, &QAOthersField::edited, this,
                    [this, categoryIndex, i, id = item.attributeId](const QString& text) {
                        m_bloc.add(AddOtherEvent{categoryIndex, i, text, id, m_caseId});
                        m_bloc.add(IsQAModifiedEvent{true, this});
                    });
            cells->addWidget(field);
            m_others.append(field);
        } else {
            auto* tile = new QATile(grid);
            tile->setItem(item);
            connect(tile, &QATile::tapped, this, [this, categoryIndex, i, id = item.attributeId] {
                // The selection goes to the bloc before the mark for unsaved changes, the same
                // order as for typed text and comments.
                m_bloc.add(MultiSelection{categoryIndex, i, id, m_caseId, m_panelType});
                m_bloc.add(IsQAModifiedEvent{true, this});
            });
            connect(tile, &QATile::commentRequested, this,
                    [this, categoryIndex, i, tile] { openCommentPopup(categoryIndex, i, tile->item()); });
            // The comment handler above asks the tile for its item when tapped, so it gets the one
            // refresh() set last, not the one from the build.
            cells->addWidget(tile);
            m_tiles.append(tile);
        }
    }
    column->addWidget(grid);
    return block;
}

void QAView::refresh(const QALoadedState& state)
{
    // Tiles are matched by attribute id, not by position; a tile whose id is not in the state
    // keeps what it shows.
    for (QATile* tile : std::as_const(m_tiles))
        if (const QualityAttributeItem* item =
                qa::findItem(state.fillteredQualityAttribute, tile->item().attributeId))
            tile->setItem(*item);
    // The state holds one free text, so each "Others" field shows the same one.
    for (QAOthersField* field : std::as_const(m_others))
        field->showText(state.othersText);
}

void QAView::openCommentPopup(int categoryIndex, int itemIndex, const QualityAttributeItem& item)
{
    // One popup at a time; further requests are ignored until the open one has finished.
    if (m_popup)
        return;
    // Taken by value at opening: the callback runs much later, when the item behind the reference
    // may have been replaced, and it reports the selection as it was when the popup opened.
    const bool wasSelected = item.isSelected;
    const qint64 id = item.attributeId;
    QPointer<QAView> self(this);
    m_popup = new QACommentPopup(this, item.attrComments,
                                 [self, categoryIndex, itemIndex, wasSelected, id](const QString& text) {
                                     // The popup may call back after the view is gone; the
                                     // QPointer is then null and the comment is dropped.
                                     if (!self)
                                         return;
                                     self->m_bloc.add(AddCommentEvent{categoryIndex, itemIndex, text,
                                                                      wasSelected, id, self->m_caseId});
                                     self->m_bloc.add(IsQAModifiedEvent{true, self.data()});
                                 });
    // A closed popup is gone for the view at once, though it is deleted a little later.
    connect(m_popup, &QDialog::finished, this, [this] { m_popup = nullptr; });
    m_popup->showRoute();
}

#include "moc_QAView.cpp"
