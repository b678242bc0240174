/*
 * Fills a five-column grid with cassette tiles, under a count and a search box, and covers it with
 * a spinner until the home bloc has a loaded state. Typing, Enter, the clear button and the
 * barcode listener lead to filter(), which works out m_shown from m_given; showList() then redraws
 * tiles, count and empty text from m_shown. A state change of the bloc flips between spinner and
 * content and leaves the grid as it is. Tiles get a click handler only when the page sits inside
 * the home.
 */
#include "view/embedding_module/embedding_home/BlockScanned.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeRules.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeService.h"
#include "view/shell/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A tile five times as wide as it is high.
class BlockTile : public QPushButton {
public:
    using QPushButton::QPushButton;
    bool hasHeightForWidth() const override { return true; }
    // A narrow tile stops shrinking at 36 pixels: width 250 gives 50, but width 150 would give 30
    // and gets 36.
    int heightForWidth(int width) const override { return qMax(36, width / 5); }
    QSize sizeHint() const override { return {200, 40}; }
};

} // namespace

// m_shown copies m_given, not the parameter, which has been moved from by then. This relies on
// m_given being declared before m_shown in the class.
BlockScanned::BlockScanned(QList<CassetteDetailsModel> cassettes, const QString& title, bool insideHome,
                           std::function<void()> backAction, QWidget* parent)
    : QWidget(parent), m_given(std::move(cassettes)), m_shown(m_given), m_insideHome(insideHome),
      m_backAction(std::move(backAction))
{
    setObjectName(QStringLiteral("blockScanned"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!insideHome) {
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("blockScannedAppBar"));
        bar->setFixedHeight(74);
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setStyleSheet(
            QStringLiteral("#blockScannedAppBar { background: %1; }").arg(Theme::brandBlue.name()));
        auto* row = new QHBoxLayout(bar);
        auto* heading = new QLabel(title, bar);
        heading->setObjectName(QStringLiteral("blockScannedTitle"));
        heading->setAlignment(Qt::AlignCenter);
        heading->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 600;"));
        row->addWidget(heading, 1);
        column->addWidget(bar);
    }

    m_body = new QStackedWidget(this);
    // While the home state holder is not loaded: a spinner.
    auto* waiting = new QWidget(m_body);
    auto* waitingColumn = new QVBoxLayout(waiting);
    auto* spinner = new QProgressBar(waiting);
    spinner->setObjectName(QStringLiteral("blockScannedLoading"));
    // Equal limits of 0 turn the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(120);
    spinner->setTextVisible(false);
    waitingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    // Added first, so the spinner is index 0 and the content index 1; renderLoaded() selects by
    // these numbers.
    m_body->addWidget(waiting);

    auto* content = new QWidget(m_body);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(24, 12, 24, 12);
    auto* top = new QHBoxLayout;
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("blockScannedCount"));
    m_count->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    // The stretches of 38 and 40 share the spare width almost evenly, so the count sits near the
    // middle of the space left of the search box.
    top->addStretch(38);
    top->addWidget(m_count);
    top->addStretch(40);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("blockScannedSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFixedWidth(260);
    m_searchButton = new QToolButton(content);
    m_searchButton->setObjectName(QStringLiteral("blockScannedSearchButton"));
    m_searchButton->setFocusPolicy(Qt::NoFocus);
    m_searchButton->setAutoRaise(true);
    top->addWidget(m_search);
    top->addWidget(m_searchButton);
    contentColumn->addLayout(top);

    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("blockScannedScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget(scroll);
    auto* innerColumn = new QVBoxLayout(inner);
    m_grid = new QWidget(inner);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setSpacing(8);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    innerColumn->addWidget(m_grid);
    m_emptyText = new QLabel(kEmpty, inner);
    m_emptyText->setObjectName(QStringLiteral("blockScannedEmpty"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setStyleSheet(QStringLiteral("font-size: 18px;"));
    innerColumn->addWidget(m_emptyText, 1);
    auto* back = new QPushButton(QStringLiteral("Back"), inner);
    back->setObjectName(QStringLiteral("blockScannedBack"));
    back->setFixedWidth(100);
    back->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 4px; padding: 8px; }")
            .arg(Theme::brandBlue.name()));
    // An empty back action is allowed; the button then does nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_backAction)
            m_backAction();
    });
    innerColumn->addWidget(back, 0, Qt::AlignCenter);
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    contentColumn->addWidget(scroll, 1);
    m_body->addWidget(content);
    column->addWidget(m_body, 1);

    // Typing filters without the leading blanks; Enter filters by the whole text.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only the filter loses the blanks, not the box: with "  ab" typed the filter is "ab", and
        // a box of blanks alone still shows the clear icon.
        filter(QString(text).remove(QRegularExpression(QStringLiteral("^\\s+"))));
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { filter(m_search->text()); });
    connect(m_searchButton, &QToolButton::clicked, this, [this] {
        // Clearing a filled box already filters through textChanged. The call after it also covers
        // a box that was empty, where no signal comes, and so picks up a list given by
        // setCassettes().
        m_search->clear();
        filter(QString());
    });

    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { onScanned(code); });

    auto& bloc = CorvaLog::current().get<EmbeddingHomeBloc>();
    connect(&bloc, &BlocBase::stateChanged, this, &BlockScanned::renderLoaded);
    // No signal has reached this page yet, so the first picture is drawn by hand.
    renderLoaded();
    showList();
}

void BlockScanned::renderLoaded()
{
    const bool loaded = CorvaLog::current().get<EmbeddingHomeBloc>().loaded() != nullptr;
    m_body->setCurrentIndex(loaded ? 1 : 0);
}

void BlockScanned::filter(const QString& text)
{
    // Starts from the full list, not from m_shown, so deleting a character brings tiles back.
    m_shown = EmbeddingHomeRules::filterCassettes(m_given, text);
    showList();
}

void BlockScanned::showList()
{
    // Reads the box, not the filter, so a caller must set the box text before it filters.
    const bool filtered = !m_search->text().isEmpty();
    m_searchButton->setIcon(QIcon(Utils::svgPixmap(filtered ? QStringLiteral("assets/common/cancel.svg")
                                                            : QStringLiteral("assets/common/search.svg"),
                                                   QSize(20, 20))));
    m_searchButton->setToolTip(filtered ? QStringLiteral("Clear") : QStringLiteral("Search"));
    m_count->setText(QStringLiteral("Total Count: %1").arg(m_shown.size()));
    // takeAt() gives up the item but does not delete its widget, so both are deleted here. The
    // tiles go at once, so this must not run inside a tile's own click.
    while (QLayoutItem* item = m_gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        const CassetteDetailsModel cassette = m_shown.at(i);
        auto* tile = new BlockTile(EmbeddingHomeRules::tileLabel(cassette), m_grid);
        tile->setObjectName(QStringLiteral("blockTile"));
        // The tile fills its column, and the column's width then sets the height through
        // heightForWidth().
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        tile->setStyleSheet(
            QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: "
                           "6px; font-size: 16px; }")
                .arg(Theme::borderBlue.name()));
        // The handler keeps its own copy of the cassette, so it does not depend on m_shown, which
        // the next filter replaces.
        if (m_insideHome)
            connect(tile, &QPushButton::clicked, this, [this, cassette] {
                detach(EmbeddingHomeService::navigateToEmbedding(CorvaLog::current().get<EmbeddingHomeBloc>(),
                                                                 cassette, true, m_backAction),
                       QStringLiteral("Error opening a cassette of the day: "));
            });
        // Fills row by row: index 7 lands in row 1, column 2.
        m_gridLayout->addWidget(tile, int(i / 5), int(i % 5));
    }
    // Empty columns get their share too, so two tiles alone keep a fifth of the width each instead
    // of spreading over the row.
    for (int c = 0; c < 5; ++c)
        m_gridLayout->setColumnStretch(c, 1);
    m_grid->setVisible(!m_shown.isEmpty());
    m_emptyText->setVisible(m_shown.isEmpty());
}

void BlockScanned::onScanned(const QString& code)
{
    // A scan counts only while this page is visible and neither a loader nor a popup is up.
    if (!isVisible() || Utils::isLoaderVisible() || Utils::isPopupOpen() || code.trimmed().isEmpty())
        return;
    const QString normalized = EmbeddingHomeRules::normalizeScannedCode(code);
    // A code with nothing left after normalizing keeps the current search instead of clearing it.
    if (normalized.isEmpty())
        return;
    // The scanner's keys may have reached a focused search box already: the code replaces them.
    m_search->setText(normalized);
    // setText() emits textChanged only when the text differs. Scanning the same code twice sends
    // no signal, so the filter is applied here in any case.
    filter(normalized);
}

#include "moc_BlockScanned.cpp"
