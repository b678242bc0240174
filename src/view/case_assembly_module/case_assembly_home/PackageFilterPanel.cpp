/*
 * Lets the user narrow the package list by six criteria, with the row titles on the left and one
 * editor for the chosen row on the right. Edits are written straight into m_filters, held by
 * reference, and announced by a signal; "Done" then asks for the refresh, while the time presets
 * ask at once. render() copies m_filters and the bloc's state into the widgets and is to be called
 * after either changes. The lists of pathologists, reading locations and creators are fetched from
 * the bloc when their row is first drawn on screen, then searched locally.
 */
#include "view/case_assembly_module/case_assembly_home/PackageFilterPanel.h"

#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/HeightUnfold.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"
#include "view/case_assembly_module/case_assembly_home/PackageFilterWidgets.h"
#include "view/case_assembly_module/case_assembly_home/PackageTabHelpers.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using packagefilters::PanelRow;
using packagetab::argbName;
using packagetab::choiceStyle;
using packagetab::tileStyle;

namespace {

// This order is shared by three places: the row buttons, the pages of m_editors and the index
// lookup in render(). A new row needs its editor added at the same position in the constructor.
const QList<PanelRow> kRows{PanelRow::status,      PanelRow::createdDate, PanelRow::packageNumber,
                            PanelRow::pathologist, PanelRow::shipTo,      PanelRow::createdBy};

} // namespace

// Builds every editor up front and starts hidden; setUnfolded() brings the panel into view. The
// status buttons have no text and no row is marked until render() has run.
PackageFilterPanel::PackageFilterPanel(PackageFilterViewState& filters, CaseAssemblyPackageBloc& bloc,
                                       QWidget* parent)
    : QFrame(parent), m_filters(filters), m_bloc(bloc)
{
    setObjectName(QStringLiteral("packageFilterPanel"));
    setStyleSheet(QStringLiteral("QFrame#packageFilterPanel { background: white; border: 1px solid %1; }")
                      .arg(ThemeColor::dividerGrey));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* rows = new QVBoxLayout;
    for (PanelRow row : kRows) {
        auto* b = new QPushButton(packagefilters::rowTitle(row), this);
        // The name uses the enum's value, not the position in kRows.
        b->setObjectName(QStringLiteral("filterRow_") + QString::number(int(row)));
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, [this, row] { selectRow(row); });
        rows->addWidget(b);
        m_rowButtons.append(b);
    }
    rows->addStretch(1);
    h->addLayout(rows, 1);
    // Must exist before the build methods run, as they use it as the parent of their page.
    m_editors = new QStackedWidget(this);
    // Pages are added in the order of kRows, since render() selects them by position there.
    m_editors->addWidget(buildStatusEditor());
    m_editors->addWidget(buildDateEditor());
    m_editors->addWidget(buildPackageEditor());
    // The last three arguments are filled in by the call, so each list row ends up with its own
    // search field, error box and entry host.
    m_editors->addWidget(buildListEditor(PanelRow::pathologist, m_pathSearchField, m_pathError, m_pathHost));
    m_editors->addWidget(buildListEditor(PanelRow::shipTo, m_shipSearchField, m_shipError, m_shipHost));
    m_editors->addWidget(
        buildListEditor(PanelRow::createdBy, m_creatorSearchField, m_creatorError, m_creatorHost));
    h->addWidget(m_editors, 3);
    v->addLayout(h, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("packageFilterCancel"));
    // Only folds the panel: no refresh is asked for, and m_filters is not touched here.
    connect(m_cancel, &QPushButton::clicked, this,
            [this] { m_bloc.add(CaseAssemblyToggleFilterExpanded{false}); });
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("packageFilterDone"));
    connect(m_done, &QPushButton::clicked, this, [this] {
        // The refresh is asked for first, then the panel folds. It folds even when
        // onFilterAction() returns early for want of a lab account.
        onFilterAction();
        m_bloc.add(CaseAssemblyToggleFilterExpanded{false});
    });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_done);
    v->addLayout(buttons);
    setMinimumHeight(360);
    hide();
}

// Creates the two status buttons without text or style; render() supplies both, because they
// depend on the selected status and the count.
QWidget* PackageFilterPanel::buildStatusEditor()
{
    auto* w = new QWidget(m_editors);
    auto* v = new QVBoxLayout(w);
    auto* heading = new QLabel(QStringLiteral("Select"), w);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(heading);
    auto* h = new QHBoxLayout;
    m_panelNew = new QPushButton(w);
    m_panelNew->setObjectName(QStringLiteral("panelStatusNew"));
    m_panelSent = new QPushButton(w);
    m_panelSent->setObjectName(QStringLiteral("panelStatusSent"));
    for (QPushButton* b : {m_panelNew, m_panelSent}) {
        // Held by value in the click handler, so each button keeps its own status after the loop.
        const QString status = b == m_panelNew ? packagefilters::kNew : packagefilters::kSent;
        connect(b, &QPushButton::clicked, this, [this, status] {
            // The list follows at "Done"; the pill and the rows' icons at once.
            packagefilters::updateStatusSelection(m_filters.choices, status);
            // A separate signal from changed(), which the other editors emit.
            emit statusPicked();
        });
        h->addWidget(b);
    }
    h->addStretch(1);
    v->addLayout(h);
    v->addStretch(1);
    return w;
}

// Wires the panel's own DateChoiceBlock. It writes the same fields as the bar's time dropdown but
// differs in timing: a preset refreshes at once, while a picked or typed range is only stored.
QWidget* PackageFilterPanel::buildDateEditor()
{
    auto* dates = new QWidget(m_editors);
    auto* dv = new QVBoxLayout(dates);
    auto* heading = new QLabel(QStringLiteral("Select"), dates);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    dv->addWidget(heading);
    m_panelDates = new DateChoiceBlock(QStringLiteral("panel"), dates);
    dv->addWidget(m_panelDates);
    dv->addStretch(1);
    connect(m_panelDates, &DateChoiceBlock::timeRangePicked, this, [this](const QString& range) {
        m_filters.choices.selectedTimeRange = range;
        // Picking "select range" only opens the way to the dates, so there is nothing to ask for
        // yet.
        if (range == packagefilters::kSelectRange) {
            emit changed();
            return;
        }
        // "Last 24 hrs" and "Last 48 hrs" ask at once, without waiting for "Done".
        m_filters.choices.startDateText.clear();
        // Both texts are emptied before the refresh is emitted, so a preset does not go out with
        // the dates of an earlier range.
        m_filters.choices.lastDateText.clear();
        emit refreshRequested(true);
        emit changed();
    });
    connect(m_panelDates, &DateChoiceBlock::rangeChanged, this, [this](const QList<QDate>& dates) {
        // A range picked here waits for "Done".
        m_filters.calendarValues = dates;
        const auto [first, second] = packagefilters::valueText(dates);
        // An emptied calendar leaves the earlier texts as they were; only calendarValues follows
        // it.
        if (!dates.isEmpty()) {
            m_filters.choices.startDateText = first;
            m_filters.choices.lastDateText = second;
        }
        emit changed();
    });
    connect(m_panelDates, &DateChoiceBlock::startTyped, this, [this](const QString& text) {
        // Stored as typed, without a check here, and calendarValues stays as it was.
        m_filters.choices.startDateText = text;
        emit changed();
    });
    return dates;
}

QWidget* PackageFilterPanel::buildPackageEditor()
{
    auto* w = new QWidget(m_editors);
    auto* v = new QVBoxLayout(w);
    auto* heading = new QLabel(QStringLiteral("Package#"), w);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(heading);
    m_numberField = new QLineEdit(w);
    m_numberField->setObjectName(QStringLiteral("packageNumberField"));
    m_numberField->setPlaceholderText(QStringLiteral("Enter #Package"));
    m_numberField->setStyleSheet(Theme::textFieldStyle(6));
    // textEdited fires for the user's typing but not for setText(), so render() can write into
    // this field without setting off another change.
    connect(m_numberField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_filters.choices.packageNumberText = text;
        emit changed();
    });
    v->addWidget(m_numberField);
    v->addStretch(1);
    return w;
}

// Builds the page shared by the three list rows: search field, error box and a scrolling host for
// the entries. The widgets are handed back through the reference parameters, which are the panel's
// members. The host stays empty until renderListEditor() fills it.
QWidget* PackageFilterPanel::buildListEditor(PanelRow row, QLineEdit*& search, QWidget*& error,
                                             QWidget*& host)
{
    const QString prefix = row == PanelRow::pathologist ? QStringLiteral("pathologist")
                           : row == PanelRow::shipTo    ? QStringLiteral("shipTo")
                                                        : QStringLiteral("createdBy");
    auto* w = new QWidget(m_editors);
    auto* v = new QVBoxLayout(w);
    search = new QLineEdit(w);
    search->setObjectName(prefix + QStringLiteral("Search"));
    search->setPlaceholderText(QStringLiteral("Search"));
    search->addAction(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/search.svg"), QSize(16, 16), Theme::darkGrey)),
        QLineEdit::LeadingPosition);
    search->setStyleSheet(Theme::textFieldStyle(6));
    // Searching works on the list already in the bloc's state, so only this editor is redrawn: no
    // request is sent and changed() is not emitted. The text is kept in m_filters, one field for
    // each row.
    connect(search, &QLineEdit::textEdited, this, [this, row](const QString& text) {
        (row == PanelRow::pathologist ? m_filters.pathologistSearch
         : row == PanelRow::shipTo    ? m_filters.shipToSearch
                                      : m_filters.createdBySearch) = text;
        renderListEditor(row);
    });
    v->addWidget(search);
    const QString failure =
        row == PanelRow::pathologist ? QStringLiteral("Failed to load pathologists. Please try again.")
        : row == PanelRow::shipTo    ? QStringLiteral("Failed to load reading locations. Please try again.")
                                     : QStringLiteral("Failed to load created by list. Please try again.");
    // Created with its text now; renderListEditor() decides whether it shows.
    error = packagetab::errorBox(failure, prefix + QStringLiteral("Error"), w);
    v->addWidget(error);
    auto* scroll = new QScrollArea(w);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    host = new QWidget(scroll);
    host->setObjectName(prefix + QStringLiteral("Entries"));
    // The layout attaches itself to the host. renderListEditor() casts it back to QVBoxLayout, so
    // the type must not change here alone.
    new QVBoxLayout(host);
    scroll->setWidget(host);
    v->addWidget(scroll, 1);
    return w;
}

// Switches the editor. Through render() it also starts the fetch of a list row opened for the
// first time.
void PackageFilterPanel::selectRow(PanelRow row)
{
    m_filters.row = row;
    render();
}

// Sends the fetch for one list row a single time, however often the panel is drawn. The flag is a
// reference into m_filters rather than a member of the panel, so it lasts as long as that state
// does.
void PackageFilterPanel::askForListOnce(PanelRow row)
{
    bool& asked = row == PanelRow::pathologist ? m_filters.pathologistsRequested
                  : row == PanelRow::shipTo    ? m_filters.locationsRequested
                                               : m_filters.createdByRequested;
    if (asked)
        return;
    // Set before the timer is queued, so another render() ahead of the fetch does not queue a
    // second one.
    asked = true;
    // After the editor's first frame is drawn.
    QTimer::singleShot(0, this, [this, row] {
        // The timer is tied to this panel, so nothing runs if the panel is destroyed first.
        if (row == PanelRow::pathologist)
            m_bloc.add(CaseAssemblyFetchPathologists{});
        else if (row == PanelRow::shipTo)
            m_bloc.add(CaseAssemblyFetchReadingLocations{});
        else
            m_bloc.add(CaseAssemblyFetchCreatedByList{});
    });
}

// The work behind "Done". Without a lab account id nothing is updated or requested.
void PackageFilterPanel::onFilterAction()
{
    if (!packagetab::labAccountId())
        return;
    packagefilters::updateStatusSelection(m_filters.choices, m_filters.choices.selectedStatus);
    // Comes after the status update, so that the request is made with the final choices.
    emit refreshRequested(true);
}

// Opens or folds the panel to match the state. The helper that changes the height is made on the
// first call and reused afterwards.
void PackageFilterPanel::setUnfolded(bool open, bool animated)
{
    if (!m_unfold) {
        // The first draw shows the panel as the state has it, at once.
        m_unfold = new HeightUnfold(this, unfoldMs);
        // Overrides the caller on the first call, so a panel that starts out open or closed does
        // not play an animation.
        animated = false;
    }
    m_unfold->setDuration(unfoldMs);
    m_unfold->setOpen(open, animated);
}

// False until setUnfolded() has run once, since there is no helper to ask before that.
bool PackageFilterPanel::isUnfolding() const
{
    return m_unfold && m_unfold->isRunning();
}

// Brings all the editors in line with m_filters and the bloc's state. It emits nothing itself, but
// it can start a list fetch when one of the three list rows is chosen and the panel is on screen.
void PackageFilterPanel::render()
{
    const auto& s = m_bloc.state();
    const int untracked =
        packagefilters::statusCount(s.packageList, s.totalCount, m_filters.choices.selectedStatus);
    for (int i = 0; i < m_rowButtons.size(); ++i) {
        // Button i belongs to kRows entry i because the constructor added them in that order.
        const bool chosen = kRows.at(i) == m_filters.row;
        m_rowButtons.at(i)->setStyleSheet(
            chosen ? QStringLiteral("QPushButton { text-align: left; padding: 8px; background: %1; color: %2;"
                                    " font-weight: 600; border: none; }")
                         .arg(Theme::hoverBlue.name(), ThemeColor::brandBlue)
                   : QStringLiteral("QPushButton { text-align: left; padding: 8px; border: none; }"));
    }
    // The position in kRows is the page number: pathologist is at index 3, which is the fourth
    // editor added.
    m_editors->setCurrentIndex(int(kRows.indexOf(m_filters.row)));
    const PackageFilterChoices& c = m_filters.choices;
    m_panelNew->setText(packagefilters::panelStatusText(packagefilters::kNew, c.selectedStatus, untracked));
    m_panelSent->setText(packagefilters::panelStatusText(packagefilters::kSent, c.selectedStatus, untracked));
    m_panelNew->setStyleSheet(choiceStyle(c.selectedStatus == packagefilters::kNew));
    m_panelSent->setStyleSheet(choiceStyle(c.selectedStatus == packagefilters::kSent));
    m_panelDates->showChoices(c.selectedTimeRange, c.startDateText, c.lastDateText, m_filters.calendarValues);
    // While the user types, field and choice already agree and the field is left alone; setText()
    // would throw the cursor to the end. It is written only when the number changed elsewhere,
    // such as by a removed filter.
    if (m_numberField->text() != c.packageNumberText)
        m_numberField->setText(c.packageNumberText);
    // Depends on the open row as well as the choices, so switching rows can change whether "Done"
    // is enabled.
    const bool done = packagefilters::doneEnabled(m_filters.row, c);
    m_done->setEnabled(done);
    m_done->setStyleSheet(
        done ? Theme::primaryButtonStyle(QStringLiteral("padding: 6px 20px;"), false)
             : QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px;"
                              " padding: 6px 20px; }")
                   .arg(ThemeColor::grey));
    const PanelRow row = m_filters.row;
    if (row == PanelRow::pathologist || row == PanelRow::shipTo || row == PanelRow::createdBy) {
        // A panel that is drawn while hidden fetches nothing; the request waits for the first
        // render() with the panel on screen. The entries below are drawn either way, from what the
        // state holds.
        if (isVisible())
            askForListOnce(row);
        renderListEditor(row);
    }
}

// Rebuilds the entries of one list row from scratch, after a search keystroke, a section click or
// a full render(). What is open, searched and chosen is kept in m_filters, so nothing is lost with
// the old widgets.
void PackageFilterPanel::renderListEditor(PanelRow row)
{
    const auto& s = m_bloc.state();
    QWidget* host = row == PanelRow::pathologist ? m_pathHost
                    : row == PanelRow::shipTo    ? m_shipHost
                                                 : m_creatorHost;
    QWidget* error = row == PanelRow::pathologist ? m_pathError
                     : row == PanelRow::shipTo    ? m_shipError
                                                  : m_creatorError;
    const bool empty = row == PanelRow::pathologist ? s.pathologistList.isEmpty()
                       : row == PanelRow::shipTo    ? s.readingLocationList.isEmpty()
                                                    : s.createdByList.isEmpty();
    // The bloc has a single error message for all lists, so it is shown only where the list is
    // also empty. A failure while loading locations does not cover pathologists that are already
    // there.
    error->setVisible(s.errorMsg.has_value() && empty);
    packagetab::clearHost(host);
    auto* v = static_cast<QVBoxLayout*>(host->layout());
    // Takes out whatever items remain, such as the stretch added at the end of each pass, which
    // would otherwise pile up with every redraw.
    while (v->count() > 0)
        delete v->takeAt(0);

    // Lays out tiles three to a line, so tile 4 lands in row 1, column 1. The tiles arrive without
    // a parent and get one here. An empty list gives a label with the text passed in, which also
    // covers a search that matches nothing.
    const auto grid = [host](QList<QPushButton*> tiles, const QString& none) -> QWidget* {
        auto* w = new QWidget(host);
        if (tiles.isEmpty()) {
            auto* l = new QVBoxLayout(w);
            auto* label = new QLabel(none, w);
            label->setObjectName(QStringLiteral("noEntries"));
            label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::disabledText));
            l->addWidget(label);
            return w;
        }
        auto* g = new QGridLayout(w);
        for (int i = 0; i < tiles.size(); ++i) {
            tiles.at(i)->setParent(w);
            g->addWidget(tiles.at(i), i / 3, i % 3);
        }
        // Equal stretch keeps the columns the same width, even when a single tile leaves two of
        // them empty.
        for (int c = 0; c < 3; ++c)
            g->setColumnStretch(c, 1);
        return w;
    };

    if (row == PanelRow::pathologist) {
        for (const bool active : {true, false}) {
            // A reference to the flag in m_filters, so flipping it in the click handler is
            // remembered across redraws.
            bool& open = active ? m_filters.activeExpanded : m_filters.inactiveExpanded;
            auto* header = packagetab::sectionHeader(
                active ? QStringLiteral("Active") : QStringLiteral("Inactive"),
                active ? QStringLiteral("pathSectionActive") : QStringLiteral("pathSectionInactive"), open,
                host);
            // Capturing open by reference binds to the flag in m_filters, not to the loop's local
            // name, so it is still valid when the click comes.
            connect(header, &QPushButton::clicked, this, [this, &open] {
                open = !open;
                renderListEditor(PanelRow::pathologist);
            });
            v->addWidget(header);
            // A folded section keeps its header, but its tiles are not created at all.
            if (!open)
                continue;
            QList<QPushButton*> tiles;
            for (const CaseAssemblyPathModel& p : packagefilters::pathologistsMatching(
                     s.pathologistList, m_filters.pathologistSearch, active)) {
                auto* tile = new QPushButton(Utils::buttonText(packagefilters::pathologistText(p)));
                tile->setObjectName(QStringLiteral("pathEntry_%1").arg(p.pathUserId.value_or(0)));
                const bool chosen = m_filters.choices.selectedPathologist &&
                                    m_filters.choices.selectedPathologist->pathUserId == p.pathUserId;
                // The end iterator stands for "no colours set" and also covers a pathologist
                // without an id, so the id is read only when there is one.
                const auto colours = p.pathUserId ? s.pathologistSettings.constFind(*p.pathUserId)
                                                  : s.pathologistSettings.constEnd();
                // The chosen look wins over the pathologist's own colours. Those come next, with
                // white background or black text for a missing key, and plain white with grey text
                // is used when there are none.
                if (chosen)
                    tile->setStyleSheet(tileStyle(ThemeColor::accentBlue, QStringLiteral("white"), true));
                else if (colours != s.pathologistSettings.constEnd())
                    tile->setStyleSheet(tileStyle(
                        argbName(CaseAssemblyViewService::hexToColor(
                            colours->value(QStringLiteral("backgroundColor"), QStringLiteral("#FFFFFF")))),
                        argbName(CaseAssemblyViewService::hexToColor(
                            colours->value(QStringLiteral("fontColor"), QStringLiteral("#000000")))),
                        false));
                else
                    tile->setStyleSheet(tileStyle(QStringLiteral("white"), Theme::darkGrey.name(), false));
                // p is captured by value because the matching list is a temporary that ends with
                // the loop. The tile is not restyled here; that happens at the next render().
                connect(tile, &QPushButton::clicked, this, [this, p] {
                    m_filters.choices.selectedPathologist = p;
                    emit changed();
                });
                tiles.append(tile);
            }
            v->addWidget(grid(tiles, QStringLiteral("No pathologists found")));
        }
    } else if (row == PanelRow::shipTo) {
        // Reading locations have one section, whose open state is kept in m_filters like those of
        // the pathologists.
        auto* header = packagetab::sectionHeader(QStringLiteral("Reading Locations"),
                                                 QStringLiteral("shipSectionLocations"),
                                                 m_filters.locationsExpanded, host);
        connect(header, &QPushButton::clicked, this, [this] {
            m_filters.locationsExpanded = !m_filters.locationsExpanded;
            renderListEditor(PanelRow::shipTo);
        });
        v->addWidget(header);
        if (m_filters.locationsExpanded) {
            QList<QPushButton*> tiles;
            for (const ReadingLocationModel& l :
                 packagefilters::locationsMatching(s.readingLocationList, m_filters.shipToSearch)) {
                auto* tile = new QPushButton(Utils::buttonText(packagetab::shown(l.accountName)));
                tile->setObjectName(QStringLiteral("shipEntry_%1").arg(l.accountId));
                // Compared by account id, so the mark stays on the right tile even when two
                // locations share a name.
                const bool chosen = m_filters.choices.selectedShipTo &&
                                    m_filters.choices.selectedShipTo->accountId == l.accountId;
                tile->setStyleSheet(chosen
                                        ? tileStyle(ThemeColor::accentBlue, QStringLiteral("white"), true)
                                        : tileStyle(QStringLiteral("white"), Theme::darkGrey.name(), false));
                connect(tile, &QPushButton::clicked, this, [this, l] {
                    // The whole model is stored, not just its id.
                    m_filters.choices.selectedShipTo = l;
                    emit changed();
                });
                tiles.append(tile);
            }
            v->addWidget(grid(tiles, QStringLiteral("No reading locations found")));
        }
    } else {
        // The loading text shows only while there is nothing to list. A reload with creators
        // already present keeps the tiles, and a finished load that brought none falls through to
        // "No items found".
        if (s.filterDialogLoader && s.createdByList.isEmpty()) {
            auto* spinner = new QLabel(QStringLiteral("Loading..."), host);
            spinner->setObjectName(QStringLiteral("createdBySpinner"));
            spinner->setAlignment(Qt::AlignCenter);
            v->addWidget(spinner);
        } else {
            QList<QPushButton*> tiles;
            for (const CreatorEntry& e : packagefilters::creatorEntries(
                     s.createdByList, m_filters.createdBySearch, m_filters.myCommonKey, m_filters.myName)) {
                auto* tile = new QPushButton(Utils::buttonText(e.text));
                tile->setObjectName(QStringLiteral("creatorEntry_%1").arg(e.creator.userId));
                const bool chosen = m_filters.choices.selectedCreatedBy &&
                                    m_filters.choices.selectedCreatedBy->userId == e.creator.userId;
                tile->setStyleSheet(chosen
                                        ? tileStyle(ThemeColor::accentBlue, QStringLiteral("white"), true)
                                        : tileStyle(QStringLiteral("white"), Theme::darkGrey.name(), false));
                // Only the creator is kept for the click, as the choice stores the model and not
                // the text shown on the tile.
                const CaseAssemblyCreatedByModel creator = e.creator;
                connect(tile, &QPushButton::clicked, this, [this, creator] {
                    m_filters.choices.selectedCreatedBy = creator;
                    emit changed();
                });
                tiles.append(tile);
            }
            v->addWidget(grid(tiles, QStringLiteral("No items found")));
        }
    }
    // Pushes the entries to the top of the scroll area; the next pass takes this stretch out again
    // before adding its own.
    v->addStretch(1);
}

#include "moc_PackageFilterPanel.cpp"
