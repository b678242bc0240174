/*
 * Shows the bloc's loaded case as one card per specimen, with a grid of slide tiles under each
 * cassette. Every state change runs onState, which rebuilds all the cards and then either closes
 * the screen or scrolls to the slide just verified. Clicks on a digital mark go back to the bloc
 * as events that name the slide by its specimen, cassette and slide indexes. m_slideKeys maps
 * lower-case labels to tiles and holds only until the next render, so tiles are looked up anew and
 * not kept.
 */
#include "view/case_assembly_module/case_assembly_area/CaseAssemblyAreaView.h"

#include "app/CorvaLog.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/case_assembly_module/case_assembly/CaseValidationsView.h"
#include "view/case_assembly_module/case_assembly_area/CaseAssemblyAreaService.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/shell/Theme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A label that reports clicks (the word "Digital").
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May be left empty; a click then does nothing more than on a plain label.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base class handles the event first, because the callback may lead to a rebuild that
        // takes this label out of the pane.
        QLabel::mouseReleaseEvent(event);
        if (onClick)
            onClick();
    }
};

// The pane's whole look in one sheet on its root: a sheet on each of the many children would
// restyle the subtree at every one of them while the pane is built. Rules go by object name where
// they can: Qt tests a selector's attributes (a property look-up each) before its name or id, and
// a rule on a block's or heading's descendants made every widget of the pane test each of its
// ancestors. Their children paint no background of their own, so the parent's shows through.
QString paneStyle()
{
    // The two tileColor rules compare the tile's property with the very strings
    // getSlideBackgroundColor returns. A further background colour therefore needs a rule here as
    // well, or its tiles stay white like those with an empty property. The arguments are filled in
    // by position, %1 to %7, and a number may occur several times.
    return QStringLiteral(
               "QFrame[specimenCard=\"true\"] { background: white; border: 1px solid %1; "
               "border-radius: 6px; }"
               "#specimenHeading { background: %2; }"
               "QLabel#specimenSite { font-size: 16px; font-weight: 600; color: %3; }"
               "QLabel#specimenCassetteTitle { font-size: 15px; font-weight: 700; color: %4; }"
               "QFrame[slideTile=\"true\"] { background: white; border: 1px solid %1; border-radius: 4px; }"
               "QFrame[slideTile=\"true\"][tileColor=\"%5\"] { background: %5; }"
               "QFrame[slideTile=\"true\"][tileColor=\"%6\"] { background: %6; }"
               "#slideBlock { background: %2; border-radius: 3px; }"
               "#slideBlock[verified=\"true\"] { background: %7; }"
               "#slideBlock QLabel#slideNumber { font-size: 16px; font-weight: 700; color: %3; "
               "background: transparent; }"
               "#slideBlock[verified=\"true\"] QLabel#slideNumber { color: white; }"
               "QLabel#slideName { font-size: 14px; background: transparent; }"
               "QLabel#digitalWord { background: transparent; }")
        .arg(ThemeColor::dividerGrey, ThemeColor::tileOpenBlock, ThemeColor::primaryText,
             ThemeColor::brandBlue, ThemeColor::tileFindings, ThemeColor::tileNewlyVerified,
             ThemeColor::tileVerifiedBlock);
}

// Finds the nearest scroll area above `w`, not counting `w` itself. Gives null when there is none
// or when `w` is null.
QScrollArea* enclosingScroll(QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p))
            return scroll;
    return nullptr;
}

} // namespace

namespace CaseAssemblyAreaService {

std::optional<QString> getSlideBackgroundColor(const SlideInformation& slide,
                                               const QSet<qint64>& withFindings)
{
    // Tested first, so a newly verified slide that has a finding shows the findings colour.
    if (withFindings.contains(slide.slideMaterialId))
        return ThemeColor::tileFindings;
    if (slide.isNewlyVerified)
        return ThemeColor::tileNewlyVerified;
    return std::nullopt;
}

} // namespace CaseAssemblyAreaService

namespace {

const QString kCassettePicture = QStringLiteral("assets/case_assembly/cassette.svg");
const QString kSlidePicture = QStringLiteral("assets/case_assembly/slide.svg");
const QString kPinPicture = QStringLiteral("assets/case_assembly/pin_check.svg");
const QString kPausePicture = QStringLiteral("assets/case_assembly/pause_circle.svg");

// Fixes the size in one place, as slideMarkPicture does for the marks, so drawing ahead asks for
// the same picture in the same size as the cards do later.
QPixmap specimenPicture(const QString& asset)
{
    return Utils::svgPixmap(asset, QSize(20, 20));
}

QPixmap slideMarkPicture(const QString& asset)
{
    return Utils::svgPixmap(asset, QSize(16, 16));
}

} // namespace

// Runs the same helpers as buildSpecimen and drops the pixmaps they return, so it helps only as
// far as Utils::svgPixmap keeps what it has drawn. A changed size or asset belongs in the helpers
// and constants above, or the two would drift apart.
void CaseAssemblyAreaView::drawIconsAhead()
{
    specimenPicture(kCassettePicture);
    specimenPicture(kSlidePicture);
    slideMarkPicture(kPinPicture);
    slideMarkPicture(kPausePicture);
}

CaseAssemblyAreaView::CaseAssemblyAreaView(QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<CaseAssemblyAreaBloc>())
{
    setObjectName(QStringLiteral("caseAssemblyAreaView"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 12);
    m_column->setSpacing(14);
    setStyleSheet(paneStyle());
    connect(&m_bloc, &BlocBase::stateChanged, this, &CaseAssemblyAreaView::onState);
    // The signal reports only later changes, so a case that is already loaded has to be drawn by
    // hand here.
    onState();
}

// Ignores the label's case and gives null for a label that has no tile at present.
QWidget* CaseAssemblyAreaView::tileOf(const QString& label) const
{
    return m_slideKeys.value(label.toLower());
}

// Renders first, because the scroll below needs the tiles of the new state. Without a loaded state
// the pane is left empty and nothing else happens.
void CaseAssemblyAreaView::onState()
{
    render();
    const CaseAssemblyAreaLoaded* loaded = m_bloc.loaded();
    if (!loaded)
        return;
    // A request to close comes before any scrolling: the return skips the rest even when the
    // screen is not closed here.
    if (loaded->popCaseAssemblyArea) {
        // Only the case screen this pane is on is closed.
        if (Utils::navigatorKey().currentRoute() == Routes::caseAssembly && isVisible())
            Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
        return;
    }
    if (loaded->verifiedSlideLabelId.isEmpty())
        return;
    // Copied because `loaded` points into the bloc's state, which may have been replaced by the
    // time the timers fire.
    const QString label = loaded->verifiedSlideLabelId;
    QPointer<CaseAssemblyAreaView> self(this);
    // The zero delay returns to the event loop first, giving the tiles just built a chance to be
    // laid out and shown.
    QTimer::singleShot(0, this, [this, label] { scrollToSlide(label, 0); });
    // As long as the state carries the label, each further state change scrolls to that slide
    // again, for example after a digital mark is ticked. Clearing it through the bloc ends that. A
    // pane that is hidden when the timer fires leaves the label in place.
    QTimer::singleShot(kClearAfterMs, this, [self] {
        if (self && self->isVisible())
            self->m_bloc.add(ClearVerifiedSlideLabelIdEvent{});
    });
}

// Scrolls once the tile is visible inside a scroll area, otherwise tries again 16 ms later.
// Attempts count from 0 and the last one has the number kScrollAttempts, so a limit of 5 would
// mean six tries in all. After the last one, or once the pane is hidden, it stops without emitting
// scrolledTo.
void CaseAssemblyAreaView::scrollToSlide(const QString& label, int attempt)
{
    // How many tries the current scroll has taken, 1 after the first.
    m_scrollTries = attempt + 1;
    // Looked up again on each try, since a render in between replaces the tiles.
    QWidget* tile = tileOf(label);
    QScrollArea* scroll = enclosingScroll(this);
    if (tile && tile->isVisible() && scroll) {
        // The tile ends about a tenth of the way down the visible area.
        const int margin = scroll->viewport()->height() / 10;
        scroll->ensureWidgetVisible(tile, 0, margin);
        emit scrolledTo(label);
        return;
    }
    if (attempt < kScrollAttempts)
        QTimer::singleShot(16, this, [this, label, attempt] {
            if (isVisible())
                scrollToSlide(label, attempt + 1);
        });
}

// Throws away the pane's content and builds it anew from the current state. No widget is updated
// in place, so the values and indexes a tile captured match the state it was built from.
void CaseAssemblyAreaView::render()
{
    // The map points at tiles that are about to go, so it is emptied before them.
    m_slideKeys.clear();
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so look-ups by name find only the new content.
            w->hide();
            w->setParent(nullptr);
            // Deleted later, not at once: the render may have been set off by a click on one of
            // these very widgets, whose handler is still running.
            w->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting it does not delete its widget.
        // The stretch at the end is an item without a widget.
        delete item;
    }
    const CaseAssemblyAreaLoaded* loaded = m_bloc.loaded();
    if (!loaded)
        return;
    for (int i = 0; i < loaded->caseModel.specimens.size(); ++i)
        m_column->addWidget(buildSpecimen(i));
    // Takes up the spare height so that the cards stay at the top with their natural height.
    m_column->addStretch(1);
}

// Needs a loaded state and a valid index, both of which render makes sure of. The card is returned
// without a parent; adding it to the pane's layout gives it one.
QWidget* CaseAssemblyAreaView::buildSpecimen(int specimenIndex)
{
    const CaseAssemblyAreaLoaded& state = *m_bloc.loaded();
    const Specimen& specimen = state.caseModel.specimens.at(specimenIndex);
    QSet<qint64> withFindings;
    for (const ValidationResultModal& finding : state.validationResults)
        withFindings.insert(finding.slideMaterialId);

    // Built apart and put in the pane at the end: each widget looks up its style once as it is
    // made, and up a short tree of ancestors, not through the whole screen. The real look comes
    // when the pane shows it.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("specimenCard_") + specimen.sequenceLabel);
    card->setProperty("specimenCard", true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(8);

    // Counts slides verified now or earlier, isolated ones included, although an isolated slide's
    // tile does not show the verified mark. The total beside it is the specimen's own slideCount,
    // not a count made here.
    int verified = 0;
    for (const CassetteInformation& cassette : specimen.cassetteInformation)
        for (const SlideInformation& slide : cassette.slidesInformation)
            if (slide.isNewlyVerified || slide.isSlideVerified)
                ++verified;
    auto* heading = new QWidget(card);
    heading->setObjectName(QStringLiteral("specimenHeading"));
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(12, 6, 12, 6);
    auto* site = new QLabel(specimen.siteDisplayName, heading);
    site->setObjectName(QStringLiteral("specimenSite"));
    headingRow->addWidget(site, 1);
    auto* cassettes = new QLabel(heading);
    cassettes->setPixmap(specimenPicture(kCassettePicture));
    headingRow->addWidget(cassettes);
    headingRow->addWidget(new QLabel(QString::number(specimen.cassetteCount), heading));
    headingRow->addSpacing(12);
    auto* slides = new QLabel(heading);
    slides->setPixmap(specimenPicture(kSlidePicture));
    headingRow->addWidget(slides);
    auto* count = new QLabel(
        QString::number(verified) + QLatin1Char('/') + QString::number(specimen.slideCount), heading);
    count->setObjectName(QStringLiteral("specimenSlideCount_") + specimen.sequenceLabel);
    headingRow->addWidget(count);
    column->addWidget(heading);

    for (int ci = 0; ci < specimen.cassetteInformation.size(); ++ci) {
        const CassetteInformation& cassette = specimen.cassetteInformation.at(ci);
        // The specimen's label followed by the cassette's number: "A" and 2 give "A2".
        auto* title = new QLabel(specimen.sequenceLabel + QString::number(cassette.sequence), card);
        title->setContentsMargins(12, 4, 12, 0);
        title->setObjectName(QStringLiteral("specimenCassetteTitle"));
        column->addWidget(title);
        auto* gridBox = new QWidget(card);
        auto* grid = new QGridLayout(gridBox);
        grid->setContentsMargins(12, 0, 12, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(10);
        // All four columns get an equal share even when they are empty, so the tile of a cassette
        // with one slide takes a quarter of the width and not all of it.
        for (int c = 0; c < 4; ++c)
            grid->setColumnStretch(c, 1);
        for (int si = 0; si < cassette.slidesInformation.size(); ++si) {
            const SlideInformation& slide = cassette.slidesInformation.at(si);
            const bool isVerified = slide.isNewlyVerified || slide.isSlideVerified;
            const bool findings = withFindings.contains(slide.slideMaterialId);
            auto* tile = new QFrame(gridBox);
            const QString key = slide.slideLabelId.toLower();
            tile->setObjectName(QStringLiteral("slideTile_") + key);
            tile->setProperty("slideTile", true);
            // Two slides may share a label: the first one built is the scroll target.
            if (!m_slideKeys.contains(key))
                m_slideKeys.insert(key, tile);
            const std::optional<QString> background =
                CaseAssemblyAreaService::getSlideBackgroundColor(slide, withFindings);
            // The sheet picks its rules by these properties. They are set before the tile is first
            // shown, because Qt does not restyle a widget by itself when a property changes later.
            tile->setProperty("tileColor", background.value_or(QString()));
            tile->setProperty("blockColor", isVerified && !slide.isIsolated ? ThemeColor::tileVerifiedBlock
                                                                            : ThemeColor::tileOpenBlock);
            tile->setMinimumHeight(64);
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(0, 0, 6, 0);
            row->setSpacing(8);

            auto* block = new QWidget(tile);
            block->setObjectName(QStringLiteral("slideBlock"));
            block->setAttribute(Qt::WA_StyledBackground);
            // Isolation outweighs verification: a slide that is both keeps the open block colour
            // and gets the pause mark below. A verified slide that is not isolated gets the pin,
            // and one that is neither gets no mark.
            block->setProperty("verified", isVerified && !slide.isIsolated);
            auto* blockColumn = new QVBoxLayout(block);
            blockColumn->setAlignment(Qt::AlignCenter);
            auto* number = new QLabel(QString::number(slide.sequence), block);
            number->setObjectName(QStringLiteral("slideNumber"));
            number->setAlignment(Qt::AlignCenter);
            blockColumn->addWidget(number);
            if (isVerified && !slide.isIsolated) {
                auto* pin = new QLabel(block);
                pin->setObjectName(QStringLiteral("slidePinCheck"));
                pin->setPixmap(slideMarkPicture(kPinPicture));
                blockColumn->addWidget(pin, 0, Qt::AlignCenter);
            } else if (slide.isIsolated) {
                auto* pause = new QLabel(block);
                pause->setObjectName(QStringLiteral("slidePause"));
                pause->setPixmap(slideMarkPicture(kPausePicture));
                blockColumn->addWidget(pause, 0, Qt::AlignCenter);
            }
            row->addWidget(block, 1);

            // The name and the digital mark sit in layouts of the tile, not in widgets of their
            // own: fewer widgets to style, lay out and paint.
            auto* middleColumn = new QVBoxLayout;
            middleColumn->setContentsMargins(0, 4, 0, 4);
            middleColumn->setSpacing(2);
            auto* name = new QLabel(tile);
            name->setObjectName(QStringLiteral("slideName"));
            name->setText(slide.procedureDisplayName);
            name->setToolTip(Utils::plainToolTip(slide.procedureDisplayName));
            // Without an explicit minimum, a label asks for the width of its text, and a long name
            // would widen the whole grid column. The name is cut off instead, and the tooltip
            // gives it in full.
            name->setMinimumWidth(10);
            middleColumn->addWidget(name);
            if (state.caseModel.isDigitalPathEnabled) {
                auto* chipRow = new QHBoxLayout;
                chipRow->setContentsMargins(0, 0, 0, 0);
                chipRow->setSpacing(4);
                auto* check = new QCheckBox(tile);
                check->setObjectName(QStringLiteral("digitalCheck"));
                // Set before the signal is connected. The other way round, each render would send
                // an event for every slide already marked digital.
                check->setChecked(slide.isDigitalSlide);
                check->setFocusPolicy(Qt::NoFocus);
                // Captures indexes and not the slide, since references into the state do not
                // outlast the next one.
                connect(check, &QCheckBox::toggled, this, [this, specimenIndex, ci, si](bool on) {
                    m_bloc.add(IsDigitalSlide{specimenIndex, ci, si, on});
                });
                auto* word = new ClickLabel(QStringLiteral("Digital"), tile);
                word->setObjectName(QStringLiteral("digitalWord"));
                // Clicking the word asks for the opposite of the mark the tile was built with. It
                // does not touch the check box; the new mark appears when the bloc's next state
                // rebuilds the tile.
                const bool current = slide.isDigitalSlide;
                word->onClick = [this, specimenIndex, ci, si, current] {
                    m_bloc.add(IsDigitalSlide{specimenIndex, ci, si, !current});
                };
                chipRow->addWidget(check);
                chipRow->addWidget(word);
                chipRow->addStretch(1);
                middleColumn->addLayout(chipRow);
            } else {
                // Without the digital row the name stands alone, so it is centred in height.
                middleColumn->setAlignment(Qt::AlignVCenter);
            }
            row->addLayout(middleColumn, 3);
            if (findings) {
                auto* icon = new QToolButton(tile);
                icon->setObjectName(QStringLiteral("slideFindings"));
                icon->setFocusPolicy(Qt::NoFocus);
                icon->setAutoRaise(true);
                icon->setIcon(QIcon(
                    Utils::svgPixmap(QStringLiteral("assets/case_assembly/validation_error_with_boarder.svg"),
                                     QSize(22, 22))));
                // The click may come long after this state is gone, so the label is copied and the
                // handler reads the state anew. If no case is loaded by then, nothing opens.
                const QString label = slide.slideLabelId;
                connect(icon, &QToolButton::clicked, this, [this, label] {
                    if (const CaseAssemblyAreaLoaded* now = m_bloc.loaded())
                        CaseValidationsView::openValidationScreen(*now, label, this);
                });
                row->addWidget(icon);
            }
            // Fills rows of four from the left: index 5 goes to row 1, column 1, counted from 0.
            // The divisor has to match the number of stretched columns above.
            grid->addWidget(tile, si / 4, si % 4);
        }
        column->addWidget(gridBox);
    }
    return card;
}

#include "moc_CaseAssemblyAreaView.cpp"
