/*
 * Shows a searchable list of cassettes as a dialog route and turns a tap on one into a move to
 * that cassette, a request for an override reason, or a refusal. Typing, the search icon and scans
 * all lead to filterCassettes, which derives m_shown from the fixed m_cassettes and lets rebuild
 * create the tiles anew. Positions in m_shown tie the rest together: they index m_tiles, set the
 * Tab order and are what m_highlighted refers to. The moves themselves run as detached coroutines
 * after the dialog has asked to be popped, so they work on copies and not on its members.
 */
#include "view/microtomy_module/MicrotomyCassetteDetailsPopUp.h"

#include "app/CorvaLog.h"
#include "data/Constants.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyViewRules.h"
#include "view/microtomy_module/bloc/MicrotomyViewService.h"
#include "view/shell/Theme.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kDarkBlue = QStringLiteral("#003B6F");

// Runs after the picker has asked to close, so everything it needs comes by value and stays alive
// in the coroutine across each co_await. The window is a QPointer because it can be destroyed
// while the question is still waiting for an answer; in that case nothing is opened and no move
// happens.
QCoro::Task<> overrideThenMove(QPointer<QWidget> window, std::shared_ptr<PopupHandle> question,
                               MicrotomyCassetteInfoModel chosen, bool fromArea, QString from)
{
    OverrideReasonArgs args;
    args.labOrgId = QString::number(chosen.labOrgId);
    args.caseId = chosen.caseId;
    args.caseStatus = chosen.caseStatus;
    args.materialId = chosen.cassetteMaterialId;
    args.materialName = chosen.cassetteDisplayName;
    args.moduleName = ModuleName::microtomy;
    args.recordAudit = true;
    if (!window)
        co_return;
    const auto [done, reason] =
        co_await OverridePreviousStateValidationCmtPopup::open(window, args, question);
    if (!done)
        co_return;
    // Reached only with a completed reason. A cancelled one has already returned above, so this
    // coroutine then neither closes the question nor moves to the cassette.
    if (question)
        question->close();
    co_await MicrotomyViewService::pickerFinishOrNavigate(CorvaLog::current().get<MicrotomyAreaBloc>(),
                                                          chosen, fromArea, from, reason);
}

} // namespace

// m_shown is copied from the member m_cassettes, not from the parameter, which has been moved from
// by then. This relies on m_cassettes being declared before m_shown in the header, since members
// are initialised in declaration order.
MicrotomyCassetteDetailsPopUp::MicrotomyCassetteDetailsPopUp(QList<MicrotomyCassetteInfoModel> cassettes,
                                                             bool isFromMicrotomyArea, QString from,
                                                             bool overridePreviousStateValidation,
                                                             QWidget* window)
    : OverlayDialog(window, QColor(255, 255, 255, 178), false), m_cassettes(std::move(cassettes)),
      m_isFromMicrotomyArea(isFromMicrotomyArea), m_from(std::move(from)),
      m_override(overridePreviousStateValidation), m_shown(m_cassettes)
{
    setObjectName(QStringLiteral("microtomyCassettePicker"));
    setPanelAlignment({}, QMargins(60, 40, 60, 40));
    QWidget* panel = this->panel();
    panel->setObjectName(QStringLiteral("microtomyPickerPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("#microtomyPickerPanel { background: %1; border-radius: 12px; }").arg(kDarkBlue));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 16);
    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel(panel);
    m_title->setObjectName(QStringLiteral("microtomyPickerTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-weight: 700; font-size: 20pt;"));
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    m_close = new QToolButton(panel);
    m_close->setObjectName(QStringLiteral("microtomyPickerClose"));
    m_close->setIcon(QIcon(
        Utils::svgPixmap(QStringLiteral("assets/microtomy/cross.svg"), QSize(24, 24), QColor(Qt::white))));
    m_close->setIconSize(QSize(24, 24));
    m_close->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 4px; }"
                       "QToolButton:focus { background: %1; }")
            .arg(ThemeColor::borderBlue));
    connect(m_close, &QToolButton::clicked, this, &MicrotomyCassetteDetailsPopUp::close);
    m_close->installEventFilter(this);
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    auto* searchRow = new QHBoxLayout;
    searchRow->addStretch(1);
    m_search = new QLineEdit(panel);
    m_search->setObjectName(QStringLiteral("microtomyPickerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search Cassette"));
    m_search->setFixedSize(350, 43);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border-radius: 4px; padding: 4px; }"));
    // textEdited fires for the user's edits but not for setText, so writing the filtered text back
    // does not call this handler again.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString allowed = Constants::onlyLettersNumbersAndSpecialCharacters().apply(text);
        if (allowed != text)
            m_search->setText(allowed);
        // Leading spaces are dropped for the filter alone; the field keeps them, so the user's
        // text does not jump while typing.
        QString leading = allowed;
        while (!leading.isEmpty() && leading.front().isSpace())
            leading.remove(0, 1);
        filterCassettes(leading);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { filterCassettes(m_search->text()); });
    searchRow->addWidget(m_search);
    m_searchIcon = new QToolButton(panel);
    m_searchIcon->setObjectName(QStringLiteral("microtomyPickerSearchIcon"));
    m_searchIcon->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Without focus the icon stays out of the Tab chain that rebuild sets up, from the search
    // field through the tiles to the close icon.
    m_searchIcon->setFocusPolicy(Qt::NoFocus);
    m_searchIcon->setIconSize(QSize(24, 24));
    // The click does the same whichever picture the icon shows. The field is cleared first because
    // rebuild reads it to choose the picture, and the filter is called by hand because clear()
    // does not emit textEdited.
    connect(m_searchIcon, &QToolButton::clicked, this, [this] {
        m_search->clear();
        filterCassettes(QString());
        m_search->setFocus();
    });
    searchRow->addWidget(m_searchIcon);
    column->addLayout(searchRow);
    m_message = new QLabel(panel);
    m_message->setObjectName(QStringLiteral("microtomyPickerMessage"));
    m_message->setStyleSheet(
        QStringLiteral("color: white; background: #323232; padding: 8px; border-radius: 4px;"));
    m_message->hide();

    auto* scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; border: none; }"));
    m_listHost = new QWidget(scroll);
    m_listHost->setObjectName(QStringLiteral("microtomyPickerList"));
    m_listHost->setStyleSheet(QStringLiteral("#microtomyPickerList { background: white; }"));
    m_listColumn = new QVBoxLayout(m_listHost);
    m_listColumn->setContentsMargins(16, 12, 16, 12);
    scroll->setWidget(m_listHost);
    column->addWidget(scroll, 1);
    column->addWidget(m_message);

    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });
    // Has to come after the title, search field, icon, close button and list column exist, because
    // rebuild uses them all.
    rebuild();
    // Focus is asked for once the event loop turns, as the dialog is not on screen yet during
    // construction. Until a tile gains or loses focus, m_highlighted keeps its initial 0, so the
    // first tile is drawn lit while the cursor is in the search field.
    QTimer::singleShot(0, m_search, [search = QPointer<QLineEdit>(m_search)] {
        if (search)
            search->setFocus();
    });
}

MicrotomyCassetteDetailsPopUp::~MicrotomyCassetteDetailsPopUp() = default;

// Each call starts from the full m_cassettes, not from the last result, so deleting a letter
// brings cassettes back. Positions in m_shown change here, which is why the tiles must be rebuilt
// in the same step.
void MicrotomyCassetteDetailsPopUp::filterCassettes(const QString& text)
{
    m_shown = MicrotomyViewRules::filterCassettes(m_cassettes, text);
    rebuild();
}

void MicrotomyCassetteDetailsPopUp::rebuild()
{
    m_title->setText(QStringLiteral("Select a Cassette (%1)").arg(m_shown.size()));
    // The picture depends on the field's text, not on the filter's argument, so callers that
    // change the field in code must do it before calling filterCassettes.
    const bool empty = m_search->text().isEmpty();
    m_searchIcon->setIcon(QIcon(Utils::svgPixmap(empty ? QStringLiteral("assets/common/search.svg")
                                                       : QStringLiteral("assets/common/cancel.svg"),
                                                 QSize(24, 24), QColor(Qt::white))));
    // Old widgets are hidden at once but deleted later. Hiding a focused tile can send focus
    // events through eventFilter to paintTiles, which still walks the old m_tiles at that moment,
    // so those tiles must stay alive until the list is cleared below.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        if (item->layout())
            delete item->layout();
        delete item;
    }
    m_tiles.clear();
    if (m_shown.isEmpty()) {
        auto* none = new QLabel(kNoCassette, m_listHost);
        none->setObjectName(QStringLiteral("microtomyPickerEmpty"));
        none->setAlignment(Qt::AlignCenter);
        // A fifth of the window's height, but at least 80: a window 1000 high gives 200, one 300
        // high would give 60 and gets 80.
        none->setMinimumHeight(std::max(80, window()->height() / 5));
        m_listColumn->addWidget(none);
        return;
    }
    // Tiles are created group by group but stored by their position in m_shown. Every position has
    // to turn up in one of the groups, because a slot left null would be dereferenced in
    // paintTiles.
    QVector<QPushButton*> byPosition(m_shown.size(), nullptr);
    for (const auto& [label, positions] : MicrotomyViewRules::groupBySequence(m_shown)) {
        Q_UNUSED(label);
        // The heading is the site name of the group's first cassette, so each group must hold at
        // least one position; the group's own label is not shown.
        auto* heading = new QLabel(m_shown.at(positions.first()).siteDisplayName, m_listHost);
        heading->setObjectName(QStringLiteral("microtomyPickerGroup"));
        heading->setStyleSheet(QStringLiteral("font-size: 20pt; color: #424242;"));
        m_listColumn->addWidget(heading);
        auto* tilesHost = new QWidget(m_listHost);
        auto* flow = new FlowLayout(tilesHost, 20, 20);
        for (int position : positions) {
            const MicrotomyCassetteInfoModel& cassette = m_shown.at(position);
            auto* tile = new QPushButton(Utils::buttonText(cassette.cassetteDisplayName), tilesHost);
            tile->setObjectName(QStringLiteral("microtomyPickerCassette"));
            tile->setProperty("position", position);
            // A name of 20 characters still gets the 250 wide tile, one of 21 gets 300.
            tile->setFixedSize(cassette.cassetteDisplayName.size() > 20 ? 300 : 250, 55);
            if (cassette.microtomyStatus) {
                auto* done = new QLabel(tile);
                done->setObjectName(QStringLiteral("microtomyPickerDone"));
                done->setFixedSize(55, 55);
                // Puts the mark flush with the right edge: x is 195 on a 250 wide tile and 245 on
                // a 300 wide one. The tile's fixed size must be set before this, since the mark is
                // placed by hand and not by a layout.
                done->move(tile->width() - 55, 0);
                done->setAlignment(Qt::AlignCenter);
                done->setStyleSheet(QStringLiteral("background: rgb(105, 159, 76);"));
                done->setPixmap(
                    Utils::svgPixmap(QStringLiteral("assets/microtomy/check_pin.svg"), QSize(30, 30)));
            }
            // The cassette is captured by value; the reference points into m_shown, which the next
            // filter replaces.
            connect(tile, &QPushButton::clicked, this, [this, cassette] { onTapOfCassette(cassette); });
            // Lets eventFilter see the tile's focus changes, which drive the highlight.
            tile->installEventFilter(this);
            flow->addWidget(tile);
            byPosition[position] = tile;
        }
        m_listColumn->addWidget(tilesHost);
    }
    m_listColumn->addStretch(1);
    // Keyboard order follows the reply, not the grouped display; the close icon comes last.
    QWidget* previous = m_search;
    // With groups [0, 2] and [1] the screen shows tiles 0, 2, 1, while Tab visits 0, 1, 2. As
    // m_tiles is filled in the same order, an index in it equals the position in m_shown.
    for (QPushButton* tile : byPosition) {
        m_tiles.append(tile);
        setTabOrder(previous, tile);
        previous = tile;
    }
    setTabOrder(previous, m_close);
    paintTiles();
}

// Restyles all tiles from m_highlighted alone, so the previously lit one needs no separate reset.
// A value of -1, or one past the end of a shortened list, lights none.
void MicrotomyCassetteDetailsPopUp::paintTiles()
{
    for (int i = 0; i < m_tiles.size(); ++i) {
        QPushButton* tile = m_tiles.at(i);
        const bool lit = i == m_highlighted;
        tile->setProperty("highlighted", lit);
        tile->setStyleSheet(
            QStringLiteral("QPushButton { background: white; color: %1; font-size: 20pt; text-align: left;"
                           " padding-left: 12px; border: %2px solid %1; border-radius: 8px; }")
                .arg(ThemeColor::brandBlue)
                .arg(lit ? 3 : 1));
        if (lit) {
            auto* glow = new QGraphicsDropShadowEffect(tile);
            glow->setColor(QColor(143, 188, 225, 204));
            glow->setBlurRadius(7);
            glow->setOffset(0, 3);
            // The tile takes ownership of the effect and deletes the one it had, so repeated
            // painting does not pile up effects; passing null below removes the glow.
            tile->setGraphicsEffect(glow);
        } else {
            tile->setGraphicsEffect(nullptr);
        }
    }
}

bool MicrotomyCassetteDetailsPopUp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // For a watched object that is no button the cast gives null, which is not in m_tiles, so
        // the position is -1.
        const int position = m_tiles.indexOf(qobject_cast<QPushButton*>(watched));
        // When focus moves from tile 1 to tile 2, the FocusOut sets -1 and the FocusIn that
        // follows sets 2. The event itself is still passed on to the base class.
        if (position >= 0)
            m_highlighted = event->type() == QEvent::FocusIn ? position : -1;
        else if (watched == m_close)
            m_highlighted = -1;
        paintTiles();
    }
    return OverlayDialog::eventFilter(watched, event);
}

void MicrotomyCassetteDetailsPopUp::dismissRequested()
{
    close(); // Esc
}

// Pops the route only while the picker is the current one, so a second call, or one made with
// another route on top, does not pop a different screen. It is not an override: a call through a
// QWidget pointer would reach QWidget::close() instead.
void MicrotomyCassetteDetailsPopUp::close()
{
    if (Utils::navigatorKey().currentRoute() == Routes::microtomyCassettePicker)
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

void MicrotomyCassetteDetailsPopUp::handleBarcodeScan(const QString& code)
{
    // A code is ignored while the picker is hidden, a loader or popup is up, or another overlay
    // lies above this one, so that the list does not change behind something else.
    if (!isVisible() || Utils::isLoaderVisible() || Utils::isPopupOpen() ||
        OverlayDialog::topRoute(this) != this)
        return;
    QString text = code.trimmed();
    if (text.isEmpty())
        return;
    // Scanned separators are brought to one form: " AB_12:3 " is trimmed and becomes "AB-12;3".
    text.replace(QLatin1Char(':'), QLatin1Char(';')).replace(QLatin1Char('_'), QLatin1Char('-'));
    // A scan narrows the list; it never chooses.
    m_search->setText(text);
    // Needed because setText does not emit textEdited.
    filterCassettes(text);
}

// Decides in a fixed order. The cassette already open on the case screen only closes the picker
// with a notice; one that fails the previous-state check leads to the override question if
// m_override is set; a validated one is opened; whatever is left is refused and the picker stays
// up.
void MicrotomyCassetteDetailsPopUp::onTapOfCassette(const MicrotomyCassetteInfoModel& cassette)
{
    auto& area = CorvaLog::current().get<MicrotomyAreaBloc>();
    const MicrotomyAreaLoaded* open = area.loaded();
    // The loaded state is null when no case is open, so it is tested before the jar is read.
    if (m_isFromMicrotomyArea && open && open->currentJar.cassetteLableId == cassette.cassetteLableId) {
        close();
        Utils::showSnackBar(MicrotomyAreaBloc::kAlreadyOpened);
        return;
    }
    if (!cassette.isPreviousStateValidated && m_override) {
        Utils::loadAudio(Sounds::errorAlert);
        // The host window and the members are fetched before close(), because the callback runs
        // later and must not reach back into a dialog that is being popped.
        const QPointer<QWidget> host = OverlayDialog::hostWindow(this);
        const QString from = m_from;
        const bool fromArea = m_isFromMicrotomyArea;
        close();
        Utils::showPreviousStateValidation(
            [host, cassette, from, fromArea](std::shared_ptr<PopupHandle> question) {
                detach(overrideThenMove(host, question, cassette, fromArea, from),
                       QStringLiteral("Error in the override reason: "));
            });
        return;
    }
    if (cassette.isPreviousStateValidated) {
        const bool fromArea = m_isFromMicrotomyArea;
        const QString from = m_from;
        close();
        // A validated cassette needs no override, so no reason is passed.
        detach(MicrotomyViewService::pickerFinishOrNavigate(area, cassette, fromArea, from, std::nullopt),
               QStringLiteral("Error opening the chosen cassette: "));
        return;
    }
    // Only a cassette that is not validated, with overriding switched off, gets here. The dialog
    // is left open so that another one can be chosen.
    Utils::loadAudio(Sounds::errorAlert);
    m_message->setText(MicrotomyAreaBloc::kPreviousStage);
    m_message->show();
    QTimer::singleShot(4000, m_message, [message = QPointer<QLabel>(m_message)] {
        if (message)
            message->hide();
    });
}

#include "moc_MicrotomyCassetteDetailsPopUp.cpp"
