/*
 * Lays out a searchable grid of cards over the host window and reports which item the user taps.
 * Typing, Enter and the search button go through setQuery, which updates the button's icon and has
 * rebuild replace the old cards with those that match. A tap on a card or on the close button ends
 * in finish, which closes the route once and leaves the callback to a later turn of the event
 * loop. Cards carry the item's position in the full list, so filtering and grouping do not change
 * what the callback receives.
 */
#include "view/case_assembly_module/case_assembly_area/CaseListService.h"

#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/widgets/DialogParts.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

SelectionDialog::SelectionDialog(QWidget* window, const QString& title, QList<Item> items,
                                 std::optional<QString> selectedLabel, bool grouped,
                                 std::function<void(int)> onChosen, std::function<void()> onClosed)
    : OverlayDialog(window, Theme::veil, false), m_items(std::move(items)),
      m_selectedLabel(std::move(selectedLabel)), m_grouped(grouped), m_onChosen(std::move(onChosen)),
      m_onClosed(std::move(onClosed))
{
    setObjectName(QStringLiteral("selectionDialog"));
    QWidget* host = OverlayDialog::hostWindow(window);
    // With no host window the panel is sized as if for a window of 1280 by 800.
    const QSize area = host ? host->size() : QSize(1280, 800);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("selectionPanel"));
    DialogParts::cardLook(frame, 12);
    // At most 60 % of the width wide and 75 % of the width (not the height) high, and clear of
    // the page's header band.
    frame->setFixedWidth(area.width() * 6 / 10);
    // A 1280 by 800 host gives min(960, 640) = 640 pixels, a tall 800 by 1280 host min(600, 1024)
    // = 600.
    frame->setFixedHeight(qMin(area.width() * 3 / 4, area.height() * 4 / 5));

    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* close = DialogParts::roundCloseButton(22, 2, frame);
    close->setObjectName(QStringLiteral("selectionClose"));
    connect(close, &QToolButton::clicked, this, [this] { finish(m_onClosed); });
    QWidget* header = DialogParts::titleBar(title, close, 18, 11, frame, 16, 12);
    // The label is used straight away, so titleBar must keep naming it dialogTitle.
    header->findChild<QLabel*>(QStringLiteral("dialogTitle"))
        ->setObjectName(QStringLiteral("selectionTitle"));
    outer->addWidget(header);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(16, 12, 16, 16);
    outer->addLayout(layout, 1);

    auto* searchRow = new QHBoxLayout;
    searchRow->addStretch(1);
    m_search = new QLineEdit(frame);
    m_search->setObjectName(QStringLiteral("selectionSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFixedSize(260, 36);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding-left: 8px; }")
            .arg(Theme::hintGrey.name()));
    searchRow->addWidget(m_search);
    m_searchButton = new QToolButton(frame);
    m_searchButton->setObjectName(QStringLiteral("selectionSearchButton"));
    // An icon beside the box, not a grey button with a speck in it.
    m_searchButton->setIconSize(QSize(24, 24));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    m_searchButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_searchButton->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/search.svg"), QSize(24, 24))));
    searchRow->addWidget(m_searchButton);
    layout->addLayout(searchRow);
    // Typing drops leading blanks; Enter takes the text as it is.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Only the query loses its blanks: after typing "  abc" the box still shows them while the
        // list is filtered by "abc".
        qsizetype i = 0;
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        setQuery(text.mid(i));
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { setQuery(m_search->text()); });
    connect(m_searchButton, &QToolButton::clicked, this, [this] {
        // QLineEdit emits textEdited for user edits only, not for clear(), so the query has to be
        // reset explicitly.
        m_search->clear();
        setQuery(QString());
    });

    auto* scroll = new QScrollArea(frame);
    scroll->setObjectName(QStringLiteral("selectionScroll"));
    // The list follows the width of the viewport, which the cards need to share it in thirds.
    scroll->setWidgetResizable(true);
    // The bar shows whenever the list can scroll; a bar with nothing to scroll reads as a solid
    // blue stripe.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("selectionList"));
    // The id selector keeps the white background to the list itself; a bare rule would also reach
    // the cards and labels inside it.
    m_list->setStyleSheet(QStringLiteral("#selectionList { background: white; }"));
    // rebuild fetches this layout from m_list and casts it without a check, so it has to stay a
    // QVBoxLayout.
    new QVBoxLayout(m_list);
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);
    rebuild();
}

// The icon depends on the text in the box, not on the query: a box holding only typed blanks shows
// the clear icon although the query is empty and everything is listed.
void SelectionDialog::setQuery(const QString& query)
{
    m_query = query;
    m_searchButton->setIcon(
        QIcon(Utils::svgPixmap(m_search->text().isEmpty() ? QStringLiteral("assets/common/search.svg")
                                                          : QStringLiteral("assets/common/close_circle.svg"),
                               QSize(24, 24))));
    rebuild();
}

// Only the first call counts, so a second tap before the dialog is gone cannot run another
// callback. The callback is taken by value because it runs after the route has closed and must not
// depend on the dialog's members.
void SelectionDialog::finish(std::function<void()> then)
{
    if (m_done)
        return;
    m_done = true;
    closeRoute();
    // The next view opens once this route is gone.
    if (then)
        QTimer::singleShot(0, std::move(then));
}

void SelectionDialog::rebuild()
{
    auto* column = static_cast<QVBoxLayout*>(m_list->layout());
    // takeAt hands over the layout item, which is deleted here, while its widget goes later
    // through the event loop. The stretch at the end has no widget, hence the check.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Matching ignores case and looks at the label only, not at the group. An empty query is
    // contained in every label and so lists all items.
    QList<int> listed;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).label.toLower().contains(m_query.toLower()))
            listed.append(i);
    if (listed.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("No Records Found"), m_list);
        empty->setObjectName(QStringLiteral("selectionEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
        return;
    }
    // Without grouping there is a single entry under an empty key, so the loop below serves both
    // forms. Within a group the items keep their order from the full list.
    QMap<QString, QList<int>> groups; // sorted by heading
    if (m_grouped)
        for (int i : listed)
            groups[m_items.at(i).group].append(i);
    else
        groups.insert(QString(), listed);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        auto* block = new QWidget(m_list);
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        if (m_grouped) {
            auto* heading = new QLabel(it.key(), block);
            heading->setObjectName(QStringLiteral("selectionGroup"));
            blockLayout->addWidget(heading);
        }
        auto* grid = new QGridLayout;
        for (int c = 0; c < 3; ++c)
            grid->setColumnStretch(c, 1);
        const QList<int>& members = it.value();
        for (int n = 0; n < members.size(); ++n) {
            // The card's place n and the item's index differ once a filter is on: if items 1 and 4
            // remain, the second card has n = 1 but reports 4.
            const int index = members.at(n);
            const QString& label = m_items.at(index).label;
            auto* card = new QPushButton(block);
            card->setObjectName(QStringLiteral("selectionItem"));
            // A third of the list, whatever the label: a long one would widen its column and
            // push the next out of sight.
            card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // The text is fitted to a third of the panel less 30 pixels: a 1280 wide host gives a
            // 768 wide panel and 768 / 3 - 30 = 226 pixels. The tooltip carries the whole label.
            card->setText(
                Utils::buttonText(Utils::twoLines(card->fontMetrics(), label, panel()->width() / 3 - 30)));
            card->setToolTip(Utils::plainToolTip(label));
            // The comparison is by label, so items that share the selected label are all marked.
            const bool selected = m_selectedLabel && *m_selectedLabel == label;
            card->setProperty("selected", selected);
            card->setStyleSheet(
                selected ? QStringLiteral("QPushButton { border: 2px solid %1; background: %2; }")
                               .arg(Theme::brandBlue.name(), Theme::hoverBlue.name())
                         : QStringLiteral("QPushButton { border: 1px solid %1; background: white; }")
                               .arg(Theme::grey.name()));
            card->setMinimumHeight(44);
            // The callback is copied out of the member first, so the deferred function holds only
            // its own copies and not the dialog.
            connect(card, &QPushButton::clicked, this, [this, index] {
                auto chosen = m_onChosen;
                finish([chosen, index] {
                    if (chosen)
                        chosen(index);
                });
            });
            // Cards fill row by row: n = 4 lands in row 1, column 1.
            grid->addWidget(card, n / 3, n % 3, Qt::AlignVCenter);
        }
        blockLayout->addLayout(grid);
        column->addWidget(block);
    }
    // Takes up the spare height so that a few cards stay at the top; the next rebuild removes it
    // with the other items.
    column->addStretch(1);
}

#include "moc_CaseListService.cpp"
