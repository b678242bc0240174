/*
 * Shows the jars of one case as a column of clickable cards beside a panel of fields for the
 * current jar. The constructor builds the empty frames and then calls open(), which copes with the
 * scan that led here, sends the first events to the state holder, decodes the configured layout
 * and builds the field widgets. From then on each state change runs render(), which brings cards
 * and fields into line with the loaded state. Clicks change nothing on the widgets' own account:
 * they add events to the holder, or to the printing one, and the picture follows from the state
 * that comes back. Field widgets are built once, while jar cards are reused and added or dropped
 * as the number of jars changes.
 */
#include "view/verification_module/VerificationAreaWidget.h"

#include "app/CorvaLog.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/ContactUsDialog.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ShowWithParent.h"
#include "utils/widgets/StyleProperty.h"
#include "utils/widgets/ThemeValues.h"
#include "view/printing/bloc/PrintEntry.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace VL = VerificationLayout;

namespace {

// Without a default branch, a compiler that checks enum switches can point out a colour added
// later. Until it is handled, such a colour falls through to light blue.
QString colourOf(VL::JarColour colour)
{
    switch (colour) {
    case VL::JarColour::grey:
        return Theme::grey.name();
    case VL::JarColour::green:
        return Theme::progressGreen.name();
    case VL::JarColour::lightBlue:
        break;
    }
    return Theme::lightBlue.name();
}

// These words are written to a card's jarColour property, so "grey" and "green" must stay spelled
// as in the constructor's style sheet. Light blue has no selector of its own there: it is the
// strip's basic background.
QString colourName(VL::JarColour colour)
{
    switch (colour) {
    case VL::JarColour::grey:
        return u"grey"_s;
    case VL::JarColour::green:
        return u"green"_s;
    case VL::JarColour::lightBlue:
        break;
    }
    return u"lightBlue"_s;
}

// Null while the holder is in some other state, so callers test it first. The pointer leads into
// the holder's own state: fetch it again after adding an event rather than keeping it.
const VerificationAreaLoaded* loadedOf(const VerificationAreaBloc& area)
{
    return std::get_if<VerificationAreaLoaded>(&area.state());
}

} // namespace

QPixmap VerificationAreaWidget::verifiedPicture()
{
    return Utils::svgPixmap(u"assets/common/check_badge.svg"_s, QSize(22, 22));
}

// An unprinted jar gets black at 204 of 255, which is 80 percent opacity; a printed one gets the
// progress green.
QPixmap VerificationAreaWidget::printPicture(bool printed)
{
    return Utils::svgPixmap(u"assets/common/print.svg"_s, QSize(28, 28),
                            printed ? Theme::progressGreen : QColor(0, 0, 0, 204));
}

// The pictures are thrown away here, so the calls help only as far as svgPixmap keeps what it has
// drawn. They cover the badge and both print tints, the three pictures the cards ask for; a new
// variant belongs here too.
void VerificationAreaWidget::drawIconsAhead()
{
    verifiedPicture();
    printPicture(false);
    printPicture(true);
}

VerificationAreaWidget::VerificationAreaWidget(const QString& scanData, VerificationAreaBloc& area,
                                               QWidget* parent)
    : QWidget(parent), m_area(area), m_scanData(scanData)
{
    setObjectName(u"verificationArea"_s);
    // A copy, not a pointer, because open() sends events that may replace the state while it still
    // needs the jars and flags as they were on opening. If nothing is loaded yet, m_opened keeps
    // its defaults.
    if (const VerificationAreaLoaded* now = loadedOf(area))
        m_opened = *now;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(16);

    auto* left = new QVBoxLayout;
    m_jarsHeader = new QLabel(this);
    m_jarsHeader->setObjectName(u"verificationJarsHeader"_s);
    m_jarsHeader->setFont(Theme::font(16, QFont::Bold));
    left->addWidget(m_jarsHeader);
    m_jarScroll = new QScrollArea(this);
    m_jarScroll->setObjectName(u"verificationJarList"_s);
    m_jarScroll->setWidgetResizable(true);
    m_jarScroll->setFrameShape(QFrame::NoFrame);
    m_jarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The sheet below selects by the properties that buildJarsList() sets: jarCard, jarLeft,
    // jarLabel, jarColour, current and verified. Renaming one means changing both places, as a
    // selector that matches nothing fails silently.
    m_jarHost = new QWidget(m_jarScroll);
    // The cards' look in one sheet, their state in properties.
    m_jarHost->setStyleSheet(
        u"QFrame[jarCard=\"true\"] { border: 1px solid %1; border-radius: 6px; margin: 3px; }"
        "QFrame[jarCard=\"true\"][current=\"true\"] { border: 1.5px solid %2; }"
        "QWidget[jarLeft=\"true\"] { background: %3; border-top-left-radius: 6px;"
        " border-bottom-left-radius: 6px; }"
        "QFrame[jarColour=\"grey\"] QWidget[jarLeft=\"true\"] { background: %4; }"
        "QFrame[jarColour=\"green\"] QWidget[jarLeft=\"true\"] { background: %5; }"
        "QPushButton[jarLabel=\"true\"] { color: black; font-size: 22px; font-weight: bold; border: none; }"
        "QPushButton[jarLabel=\"true\"][verified=\"true\"] { color: white; }"_s.arg(
            Theme::lightGreyBorder.name(), Theme::brandBlue.name(), colourOf(VL::JarColour::lightBlue),
            colourOf(VL::JarColour::grey), colourOf(VL::JarColour::green)));
    m_jarColumn = new QVBoxLayout(m_jarHost);
    m_jarColumn->setContentsMargins(2, 2, 6, 2);
    m_jarColumn->setSpacing(0);
    // This stretch stays last and takes the spare height, so a short list sits at the top.
    // buildJarsList() inserts its cards before it.
    m_jarColumn->addStretch(1);
    m_jarScroll->setWidget(m_jarHost);
    left->addWidget(m_jarScroll, 1);
    row->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* detailsHeader = new QLabel(u"Jar Details"_s, this);
    detailsHeader->setFont(Theme::font(16, QFont::Bold));
    right->addWidget(detailsHeader);
    m_detailScroll = new QScrollArea(this);
    m_detailScroll->setObjectName(u"verificationJarDetails"_s);
    m_detailScroll->setWidgetResizable(true);
    m_detailScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_detailCard = new QFrame(m_detailScroll);
    m_detailCard->setObjectName(u"verificationDetailCard"_s);
    // The fields' look in one sheet here: a sheet on each field was parsed field by field.
    const QString box = u"border: 2px solid black; background: white;"_s;
    // The grey is filled in here because the finished text goes into the sheet below as one piece,
    // at %3.
    const QString marginsBox = u"border: 2px solid %1; background: white;"_s.arg(Theme::marginsGrey.name());
    m_detailCard->setStyleSheet(
        u"#verificationDetailCard { border: 1px solid %1; border-radius: 6px; background: white; }"
        "QLabel[blueText=\"true\"] { color: %1; }"
        "QPushButton[checkHeading=\"true\"] { color: black; font-size: 16px; border: none; text-align: left; "
        "}"
        "QCheckBox[tick=\"plain\"]::indicator { width: 18px; height: 18px; %2 }"
        "QCheckBox[tick=\"plain\"]::indicator:checked { background: %1;"
        " image: url(:/assets/common/check_badge.svg); }"
        "QCheckBox[tick=\"margins\"]::indicator { width: 18px; height: 18px; %3 }"
        "QCheckBox[tick=\"margins\"]::indicator:checked { background: %4;"
        " image: url(:/assets/common/check_badge.svg); }"_s.arg(Theme::brandBlue.name(), box, marginsBox,
                                                                Theme::marginsGrey.name()));
    m_detailRows = new QVBoxLayout(m_detailCard);
    m_detailRows->setContentsMargins(16, 12, 16, 12);
    m_detailRows->setSpacing(16);
    m_detailScroll->setWidget(m_detailCard);
    right->addWidget(m_detailScroll, 1);
    // The columns share the width 1 to 5. A widget 1240 wide loses 24 to margins and 16 to
    // spacing, and the remaining 1200 gives 200 to the jars and 1000 to the details, minimum
    // widths permitting.
    row->addLayout(right, 5);

    // Comes last because it fills m_detailRows and draws the cards, so both columns must exist by
    // now.
    open();
}

// Works in a fixed order: settle the scanned jar, choose the current one, decode the layout, build
// the rows, and only then listen and draw. Listening sooner would let the events sent here call
// render() before there are any fields.
void VerificationAreaWidget::open()
{
    const QList<VerificationJarInformation> jars =
        m_opened.jars.value_or(QList<VerificationJarInformation>{});
    int index = 0;
    std::optional<int> scanned;
    // Without case information the scan can't be matched, so scanned stays empty and the first jar
    // is used.
    if (m_opened.caseInfo)
        scanned = VL::scannedJarIndex(m_scanData, *m_opened.caseInfo, jars);
    if (scanned) {
        index = *scanned;
        const VerificationJarInformation& jar = jars.at(index);
        // Opening from the home view counts as a scan of the jar itself, so it verifies the jar. A
        // jar marked as not submitted by the site is left as it is, though it can still become the
        // current one.
        if (!jar.siteNotSubmitted && m_opened.isFromHomeView) {
            // The word and the tone follow once the screen is up, as a scan's do.
            if (jar.isJarVerified) {
                QTimer::singleShot(0, this,
                                   [] { Utils::showSnackBar(VerificationAreaBloc::kAlreadyVerified); });
            } else {
                QList<VerificationJarInformation> next = jars;
                next[index] = jar.copyWith({.isJarVerified = true});
                // Only the list matters at this point, so no current jar is given and the index is
                // 0. The event further down names the jar and its real index.
                m_area.add(VerificationAreaDataEvent{next, std::nullopt, true, 0, true});
                QTimer::singleShot(0, this, [] {
                    Utils::loadAudio(Sounds::success);
                    Utils::showSnackBar(VerificationAreaBloc::kJarVerified);
                });
            }
        }
    }
    // Opened from elsewhere, the area starts at the first jar whatever the scan matched. With a
    // match at index 3, the home view gives 3 and other openings give 0.
    if (!m_opened.isFromHomeView)
        index = 0;
    // The current jar as it stands now, so a verification just sent shows on it.
    const VerificationAreaLoaded* now = loadedOf(m_area);
    const QList<VerificationJarInformation> current = now && now->jars ? *now->jars : jars;
    // With no jars, index 0 is not below size 0, so no event goes out and the current jar stays as
    // the state has it.
    if (index < current.size())
        m_area.add(VerificationAreaDataEvent{std::nullopt, current.at(index), std::nullopt, index, true});
    m_layout = VL::jsondecode(m_opened.accountCaseTypeConfig);
    buildRows();
    // Read once on opening; printJar() tests this copy at each click, so a configuration stored
    // later is not noticed by this widget.
    m_printConfiguration = PrintEntry::storedPrintConfiguration();
    // Drawn once, from the state the opening left; later changes come through the holder.
    connect(&m_area, &BlocBase::stateChanged, this, &VerificationAreaWidget::render);
    render();
}

// Clears the list of fields but not the widgets already in m_detailRows, so it is meant to run
// once per widget. Rows that come along with an error outcome are still added, below the error
// widget.
void VerificationAreaWidget::buildRows()
{
    m_fields.clear();
    if (m_layout.outcome == VL::Layout::Outcome::error) {
        QWidget* error = Utils::buildErrorWidget(m_detailCard);
        error->setObjectName(u"verificationLayoutError"_s);
        m_detailRows->addWidget(error);
    }
    for (const VL::Row& row : m_layout.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(24);
        for (const VL::Item& item : row.items)
            line->addWidget(fieldWidget(item, m_detailCard), 1);
        m_detailRows->addLayout(line);
    }
    m_detailRows->addStretch(1);
}

// Makes one cell of a row and records it in m_fields for renderFields(). Only the pointers that
// belong to the item's kind are filled in, so later code must branch on the kind before using
// them.
QWidget* VerificationAreaWidget::fieldWidget(const VL::Item& item, QWidget* parent)
{
    Field field{item};
    auto* box = new QWidget(parent);
    field.box = box;
    const QString key = item.field.key;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    switch (item.kind) {
    case VL::ItemKind::heading: {
        box->setObjectName(u"verificationHeading_"_s + key);
        field.text = new QLabel(box);
        field.text->setObjectName(u"verificationHeadingText_"_s + key);
        field.text->setFont(Theme::font(20, QFont::Bold));
        field.text->setProperty("blueText", true);
        column->addWidget(field.text);
        break;
    }
    case VL::ItemKind::keyValue: {
        box->setObjectName(u"verificationKeyValue_"_s + key);
        auto* heading = new QLabel(item.field.heading, box);
        heading->setFont(Theme::font(20, QFont::DemiBold));
        if (VL::isStainsKey(key))
            heading->setProperty("blueText", true);
        field.text = new QLabel(box);
        field.text->setObjectName(u"verificationValue_"_s + key);
        field.text->setTextFormat(Qt::PlainText); // the order's own words
        field.text->setFont(Theme::font(16));
        field.text->setWordWrap(true);
        column->addWidget(heading);
        column->addWidget(field.text);
        break;
    }
    case VL::ItemKind::checkBox: {
        box->setObjectName(u"verificationCheckField_"_s + key);
        auto* line = new QHBoxLayout;
        field.check = new QCheckBox(box);
        field.check->setObjectName(u"verificationCheck_"_s + key);
        field.check->setFocusPolicy(Qt::NoFocus);
        field.checkHeading = new QPushButton(Utils::buttonText(item.field.heading), box);
        field.checkHeading->setObjectName(u"verificationCheckHeading_"_s + key);
        field.checkHeading->setFlat(true);
        field.checkHeading->setFocusPolicy(Qt::NoFocus);
        field.checkHeading->setProperty("checkHeading", true);
        // Margins: dark grey, filled only when ticked (a filled empty box reads as ticked); the
        // others: black border, blue when ticked.
        field.check->setProperty("tick", VL::isMarginsKey(key) ? u"margins"_s : u"plain"_s);
        line->addWidget(field.check);
        line->addWidget(field.checkHeading, 1);
        column->addLayout(line);
        if (VL::isSiteNotSubmittedKey(key)) {
            // clicked comes from the user's own presses and not from setChecked(), so
            // renderFields() can set the box without sending the event again. A toggled signal
            // here would feed each redraw back to the holder.
            connect(field.check, &QCheckBox::clicked, this,
                    [this](bool checked) { m_area.add(OnSiteNotSubmittedEvent{checked}); });
            // The heading acts as part of the box. It negates the value held in the state, not the
            // tick on show, and does nothing without a current jar.
            connect(field.checkHeading, &QPushButton::clicked, this, [this] {
                const VerificationAreaLoaded* now = loadedOf(m_area);
                if (now && now->currentJar)
                    m_area.add(OnSiteNotSubmittedEvent{!now->currentJar->siteNotSubmitted});
            });
        } else {
            // Read-only: a click gives the shown value back.
            field.check->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        break;
    }
    case VL::ItemKind::empty:
        box->setObjectName(u"verificationEmptyField_"_s + key);
        break;
    }
    // Keeps the content at the top of its cell when a neighbour in the same row is taller.
    column->addStretch(1);
    // The list takes a copy of the record, so every pointer has to be set before this line.
    m_fields.append(field);
    return box;
}

void VerificationAreaWidget::render()
{
    const VerificationAreaLoaded* loaded = loadedOf(m_area);
    // A layout that failed to decode still counts as shown, so the jar cards stay usable beside
    // the error widget. Only an outcome of nothing, or a state that isn't loaded, hides the whole
    // area.
    const bool shown = loaded && m_layout.outcome != VL::Layout::Outcome::nothing;
    Utils::setShown(this, shown);
    if (!shown)
        return;
    buildJarsList(*loaded);
    renderFields(*loaded);
}

void VerificationAreaWidget::renderFields(const VerificationAreaLoaded& loaded)
{
    // With no current jar the fields are filled from a default one, which clears out the previous
    // jar's values. Headings are hidden as well in that case.
    const VerificationJarInformation jar = loaded.currentJar.value_or(VerificationJarInformation{});
    const bool hasJar = loaded.currentJar.has_value();
    for (Field& field : m_fields) {
        const QString key = field.item.field.key;
        switch (field.item.kind) {
        case VL::ItemKind::heading:
            Utils::setShown(field.text, hasJar);
            field.text->setText(VL::headingText(key, jar));
            break;
        case VL::ItemKind::keyValue:
            field.text->setText(VL::keyValueText(key, jar));
            break;
        case VL::ItemKind::checkBox: {
            // Only the tick and its heading are hidden. The surrounding box stays in the row, so
            // the other cells keep their widths.
            const bool hidden = VL::checkBoxHidden(key, loaded.hideSiteNotSubmitted);
            Utils::setShown(field.check, !hidden);
            Utils::setShown(field.checkHeading, !hidden);
            // The value is looked up by the heading's text, while hiding goes by key. Rewording a
            // heading in the configuration can therefore change what is ticked.
            field.check->setChecked(VL::checkBoxValue(field.item.field.heading, jar));
            break;
        }
        case VL::ItemKind::empty:
            break;
        }
    }
}

void VerificationAreaWidget::buildJarsList(const VerificationAreaLoaded& loaded)
{
    const QList<VerificationJarInformation> jars = loaded.jars.value_or(QList<VerificationJarInformation>{});
    m_jarsHeader->setText(VL::jarsHeader(jars));
    // Cards go and come at the end only, so a card's index stays its position for life. Going from
    // 5 jars to 3 drops cards 4 and 3; going on to 4 makes a new card 3.
    while (m_cards.size() > jars.size()) {
        JarCard card = m_cards.takeLast();
        // Deletion waits for the event loop, so the card is hidden now to leave the list at once.
        card.card->hide();
        card.card->deleteLater(); // never under its own click handler
    }
    while (m_cards.size() < jars.size()) {
        const int i = int(m_cards.size());
        JarCard card;
        card.card = new QFrame(m_jarHost);
        card.card->setObjectName(u"verificationJarCard_%1"_s.arg(i));
        // jarListScrollToIndex() multiplies by this height, so cards must not size themselves.
        card.card->setFixedHeight(kJarCardHeight);
        card.card->setProperty("jarCard", true);
        auto* line = new QHBoxLayout(card.card);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto* left = new QWidget(card.card);
        left->setObjectName(u"verificationJarLeft_%1"_s.arg(i));
        left->setProperty("jarLeft", true);
        card.left = left;
        auto* leftColumn = new QVBoxLayout(left);
        leftColumn->setAlignment(Qt::AlignCenter);
        card.label = new QPushButton(left);
        card.label->setObjectName(u"verificationJarLabel_%1"_s.arg(i));
        card.label->setFlat(true);
        card.label->setFocusPolicy(Qt::NoFocus);
        card.label->setProperty("jarLabel", true);
        card.badge = new QLabel(left);
        card.badge->setObjectName(u"verificationJarCheck_%1"_s.arg(i));
        card.badge->setPixmap(verifiedPicture());
        card.badge->setAlignment(Qt::AlignCenter);
        leftColumn->addWidget(card.label, 0, Qt::AlignCenter);
        leftColumn->addWidget(card.badge, 0, Qt::AlignCenter);
        line->addWidget(left, 1);
        card.print = new QToolButton(card.card);
        card.print->setObjectName(u"verificationJarPrint_%1"_s.arg(i));
        card.print->setFocusPolicy(Qt::NoFocus);
        card.print->setAutoRaise(true);
        card.print->setIconSize(QSize(28, 28));
        line->addWidget(card.print);
        // The handler keeps the index and not the jar, since the card may show a different jar by
        // the time it is clicked. The bounds check covers a list that has become shorter.
        connect(card.label, &QPushButton::clicked, this, [this, i] {
            const VerificationAreaLoaded* now = loadedOf(m_area);
            if (now && now->jars && i < now->jars->size())
                m_area.add(VerificationAreaDataEvent{std::nullopt, now->jars->at(i), std::nullopt, i, false});
        });
        connect(card.print, &QToolButton::clicked, this, [this, i] {
            const VerificationAreaLoaded* now = loadedOf(m_area);
            if (now && now->jars && i < now->jars->size())
                printJar(now->jars->at(i));
        });
        // With i cards before it, position i lies ahead of the closing stretch.
        m_jarColumn->insertWidget(i, card.card);
        m_cards.append(card);
    }
    const QString currentLabel = loaded.currentJar ? loaded.currentJar->sequenceLabel : QString();
    for (int i = 0; i < jars.size(); ++i) {
        const VerificationJarInformation& jar = jars.at(i);
        JarCard& card = m_cards[i];
        const QString colour = colourName(VL::jarColour(jar));
        // The current jar is recognised by its label and not by index, so jars sharing a label
        // would all be outlined.
        const bool current = loaded.currentJar && jar.sequenceLabel == currentLabel;
        // Qt reads property selectors when a widget is polished, so a changed property shows only
        // after a restyle. The card remembers its last values so that unchanged cards skip that
        // work.
        if (card.colour != colour || card.current != current || card.verified != jar.isJarVerified) {
            card.colour = colour;
            card.current = current;
            card.verified = jar.isJarVerified;
            card.card->setProperty("jarColour", colour);
            card.card->setProperty("current", current);
            card.label->setProperty("verified", jar.isJarVerified);
            // The side strip follows the card's properties too.
            for (QWidget* part :
                 {static_cast<QWidget*>(card.card), card.left, static_cast<QWidget*>(card.label)})
                Utils::restyle(part);
        }
        card.label->setText(Utils::buttonText(jar.sequenceLabel));
        Utils::setShown(card.badge, jar.isJarVerified);
        if (card.printed != jar.isJarPrinted) {
            card.printed = jar.isJarPrinted;
            card.print->setProperty("printed", jar.isJarPrinted);
            card.print->setIcon(QIcon(printPicture(jar.isJarPrinted)));
        }
    }
    // Scrolls unless the state says not to. The zero timer lets the layout take in new cards
    // first, as the scroll bar's maximum would otherwise still be the old one; it is dropped if
    // the widget goes away.
    if (loaded.scrollJarList.value_or(true)) {
        const int index = loaded.currentJarIndex.value_or(0);
        QTimer::singleShot(0, this, [this, index] { jarListScrollToIndex(index); });
    }
}

void VerificationAreaWidget::jarListScrollToIndex(int index)
{
    // Two animations on one scroll bar would pull against each other, so the running one is
    // stopped. Stopping also deletes it, which means m_scroll has to be a pointer that clears
    // itself.
    if (m_scroll)
        m_scroll->stop();
    QScrollBar* bar = m_jarScroll->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(2000);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    // Cards have equal heights and no spacing, so index 3 aims at three card heights, leaving the
    // 2 pixel top margin above the card. Near the end the bar's maximum caps this; when all the
    // cards fit it is 0 and nothing moves.
    animation->setEndValue(std::min(index * kJarCardHeight, bar->maximum()));
    m_scroll = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A missing print configuration is reported to the user, whereas missing case information ends the
// request silently. Otherwise the case's id goes out with a list holding just this jar. The
// printed icon is not touched here: it changes when a state arrives with isJarPrinted set.
void VerificationAreaWidget::printJar(const VerificationJarInformation& jar)
{
    if (m_printConfiguration.isEmpty()) {
        Utils::printNotConfigPopup();
        return;
    }
    const VerificationAreaLoaded* now = loadedOf(m_area);
    if (!now || !now->caseInfo)
        return;
    CorvaLog::current().get<PrintingBloc>().add(PrintCassetteOrJarEvent{now->caseInfo->caseId, false, {jar}});
}

#include "moc_VerificationAreaWidget.cpp"
