#include "view/grossing_module/grossing_area/fields/CassetCounterWidget.h"

#include "app/CorvaLog.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/StyleProperty.h"
#include "utils/widgets/ThemeValues.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"
#include "view/grossing_module/grossing/bloc/GrossingStation.h"
#include "view/grossing_module/grossing_area/bloc/CassetteListRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/printing/PrintingHoopersPopUp.h"
#include "view/printing/bloc/PrintEntry.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/widgets/CaseCommentDialogue.h"
#include "view/widgets/NumberPadPopup.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPointer<CassetCounterWidget>& scrollSlot()
{
    static QPointer<CassetCounterWidget> slot;
    return slot;
}

GrossingAreaBloc* form()
{
    return &CorvaLog::current().get<GrossingAreaBloc>();
}

const GrossingLoaded* openJarState()
{
    return CorvaLog::current().get<GrossingBloc>().loaded();
}

CassetteListRules::Jar jarOf(const GrossingLoaded& open)
{
    return {open.caseInformation.caseId, open.caseInformation.accessionNumber, open.specimenInfo.delimiter,
            open.specimenInfo.sequenceLabel, open.specimenInfo.isGrossingCompletedFromQuorvex};
}

const MaterialDetailModel* firstDetail(const CaseMaterialInfoModel& c)
{
    return c.materialDetails.isEmpty() ? nullptr : &c.materialDetails.first();
}

// What one card shows of its cassette: the card is built again only when this changes.
QString cardSignature(const CaseMaterialInfoModel& c)
{
    const MaterialDetailModel* d = firstDetail(c);
    return QString::number(c.sequence) + QLatin1Char('\x1e') +
           (d ? d->printStatus + QLatin1Char('\x1e') + d->comments : QString());
}

// The cassette's block on the left of its card: green with its name in white and a check mark
// once the cassette is verified. One style sheet holds both looks, chosen by the block's
// "verified" property, so a scan that verifies the cassette restyles the block without building
// the card again or parsing a sheet.
QString blockStyle()
{
    return QStringLiteral("QWidget#cassetteBlock { background: %1; border-top-left-radius: 8px;"
                          " border-bottom-left-radius: 8px; }"
                          "QWidget#cassetteBlock[verified=\"true\"] { background: %2; }"
                          "QLabel#cassetteName { font-weight: bold; font-size: 16px; color: black;"
                          " background: transparent; }"
                          "QWidget#cassetteBlock[verified=\"true\"] QLabel#cassetteName { color: white; }"
                          "QLabel#cassetteVerifiedMark { background: transparent; }")
        .arg(ThemeColor::lightBlue, Theme::progressGreen.name());
}

void showVerified(QWidget* block, bool verified)
{
    // The name's colour follows the block's property: it is matched again with the block.
    if (Utils::setStyleProperty(block, "verified", verified))
        if (auto* name = block->findChild<QWidget*>(QStringLiteral("cassetteName")))
            Utils::restyle(name);
    QLabel* mark =
        block->findChild<QLabel*>(QStringLiteral("cassetteVerifiedMark"), Qt::FindDirectChildrenOnly);
    if (verified && !mark) {
        mark = new QLabel(block);
        // A white disk with its check in green: a tinted check circle would be one white blot.
        mark->setPixmap(Utils::svgPixmap(QStringLiteral("assets/common/check_badge.svg"), QSize(32, 32)));
        mark->setObjectName(QStringLiteral("cassetteVerifiedMark"));
        mark->setAlignment(Qt::AlignCenter);
        mark->setFixedSize(54, 34);
        static_cast<QVBoxLayout*>(block->layout())->addWidget(mark, 0, Qt::AlignCenter);
    } else if (!verified && mark) {
        delete mark;
    }
}

} // namespace

CassetCounterWidget* CassetCounterWidget::onScreen()
{
    return scrollSlot().data();
}

void CassetCounterWidget::scrollToCassette(int index)
{
    auto* card = m_cards->findChild<QWidget*>(QStringLiteral("cassetteCard_%1").arg(index));
    if (!card)
        return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<QScrollArea*>(w)) {
            page->ensureWidgetVisible(card);
            return;
        }
}

CassetCounterWidget::CassetCounterWidget(FormFieldSetting setting, QWidget* parent)
    : QWidget(parent), m_setting(std::move(setting))
{
    setObjectName(QStringLiteral("cassetteCounter_") + m_setting.key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("cassetteTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: black;"));
    column->addWidget(m_title);
    auto* counter = new QHBoxLayout;
    counter->setSpacing(0);
    auto button = [this, counter](const QString& name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setFixedHeight(40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        counter->addWidget(b, 1);
        return b;
    };
    m_minus = button(QStringLiteral("cassetteMinus"), QStringLiteral("−"));
    m_countButton = button(QStringLiteral("cassetteCount"), QString());
    m_plus = button(QStringLiteral("cassettePlus"), QStringLiteral("+"));
    column->addLayout(counter);
    m_cards = new QWidget(this);
    m_cards->setObjectName(QStringLiteral("cassetteList"));
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);
    column->addWidget(m_cards);
    connect(m_plus, &QToolButton::clicked, this, &CassetCounterWidget::plus);
    connect(m_minus, &QToolButton::clicked, this, &CassetCounterWidget::minus);
    connect(m_countButton, &QToolButton::clicked, this, &CassetCounterWidget::onClickOfAddBulkCassette);

    // This counter's list is the one the screen scrolls and the prints refresh, until it goes.
    scrollSlot() = this;
    GrossingAreaBloc* f = form();
    if (f) {
        f->cassetteCounterRefresh = [self = QPointer<CassetCounterWidget>(this)] {
            if (self) {
                self->m_shownCards.clear();
                self->render();
            }
        };
    }
    const GrossingLoaded* open = openJarState();
    if (f && f->loadedState() && open) {
        m_sequenceLabel = open->specimenInfo.sequenceLabel;
        m_count = int(open->specimenInfo.cassetteCount);
        GrossAreaDataEvent start;
        start.cassetCount = QString::number(m_count);
        start.materialInfo = open->materialInfo;
        f->grossAreaData(start);
        // A submitted jar never has fewer than one cassette; the first one is no edit.
        if (!open->specimenInfo.isNotUsed && m_count == 0) {
            f->grossAreaData(GrossAreaDataEvent{.materialInfo = QList<CaseMaterialInfoModel>()});
            m_count = 1;
            updateCassetCountToState(QStringLiteral("add"), 0, 0, false);
        }
    }
    m_printConfiguration = PrintEntry::storedPrintConfiguration();
    if (f)
        connect(f, &GrossingAreaBloc::stateChanged, this, &CassetCounterWidget::render);
    connect(&CorvaLog::current().get<GrossingBloc>(), &BlocBase::stateChanged, this,
            &CassetCounterWidget::render);
    render();
}

CassetCounterWidget::~CassetCounterWidget()
{
    // The slots belong to the counter on screen: a later counter may have taken them already.
    if (scrollSlot() == this)
        scrollSlot() = nullptr;
    if (GrossingAreaBloc* f = form(); f && scrollSlot().isNull())
        f->cassetteCounterRefresh = nullptr;
}

void CassetCounterWidget::updateCassetCountToState(const QString& action, int newCount, int oldCount,
                                                   bool isGrossingAreaEdited)
{
    GrossingAreaBloc* f = form();
    const GrossingLoaded* open = openJarState();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (state && open) {
        QList<CaseMaterialInfoModel> list = state->materialInfo;
        const CassetteListRules::Jar jar = jarOf(*open);
        bool edited = false;
        if (action == QStringLiteral("add")) {
            CassetteListRules::add(list, jar);
            edited = isGrossingAreaEdited;
        } else if (action == QStringLiteral("minus")) {
            CassetteListRules::minus(list, jar);
            edited = true;
        } else if (action == QStringLiteral("numpad")) {
            edited = CassetteListRules::numpad(list, jar, newCount, oldCount);
        }
        GrossAreaDataEvent report;
        if (edited)
            report.isGrossingAreaEdited = true;
        report.cassetCount = QString::number(m_count);
        report.materialInfo = list;
        f->grossAreaData(report);
        QList<CaseMaterialInfoModel> live;
        for (const CaseMaterialInfoModel& c : list)
            if (CassetteListRules::isLive(c))
                live << c;
        CorvaLog::current().get<PrintingBloc>().add(EmitJarsOrCassettes{.cassettes = sharedList(live)});
    }
    CorvaLog::current().get<GrossingBloc>().add(RefreshVerifiedCassettesCount{});
}

void CassetCounterWidget::plus()
{
    if (const GrossingLoaded* open = openJarState();
        open && open->specimenInfo.jarStatus.toLower() == QStringLiteral("grossing completed")) {
        // The jar counts as not completed again; the jar status is the one field changed in place.
        const_cast<GrossingLoaded*>(open)->specimenInfo.jarStatus.clear();
    }
    if (m_count >= CassetteListRules::kMaxCassettes) {
        Utils::showSnackBar(CassetteListRules::kPlusLimit);
        return;
    }
    ++m_count;
    updateCassetCountToState(QStringLiteral("add"));
    render();
}

void CassetCounterWidget::minus()
{
    if (m_count != 1)
        --m_count;
    updateCassetCountToState(QStringLiteral("minus"));
    render();
}

void CassetCounterWidget::onClickOfAddBulkCassette()
{
    NumberPadArgs args;
    args.valueType = SingleNumPadType::cassetteNumPad;
    args.title = QStringLiteral("Cassettes");
    args.value = QString::number(m_count);
    args.onValueSubmit = [self = QPointer<CassetCounterWidget>(this)](const QString& value) {
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!self || !ok)
            return;
        const int old = self->m_count;
        if (v <= CassetteListRules::kMaxCassettes)
            self->m_count = v;
        self->updateCassetCountToState(QStringLiteral("numpad"), self->m_count, old);
        if (v > CassetteListRules::kMaxCassettes) {
            Utils::showSnackBar(CassetteListRules::kPadLimit);
        }
        self->render();
    };
    NumberPadPopup::showInDialog(window(), args);
}

void CassetCounterWidget::render()
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    const bool site = state && state->siteNotSubmitted;
    m_title->setText(state ? m_setting.heading + QLatin1Char(' ') +
                                 QString::number(CassetteListRules::verifiedCount(state->materialInfo)) +
                                 QLatin1Char('/') + QString::number(m_count)
                           : QString());
    m_countButton->setText(QString::number(m_count));
    m_minus->setEnabled(m_count != 1 && !site);
    m_plus->setEnabled(m_count != CassetteListRules::kMaxCassettes && !site);
    m_countButton->setEnabled(!site);
    // Styled again only when the site switch changes: every scan renders the counter.
    if (m_styledSite != site) {
        m_styledSite = site;
        const QString outer = site ? ThemeColor::fieldDisabled : QStringLiteral("white");
        const QString rule =
            QStringLiteral("QToolButton { background: %1; border: 1px solid %2; font-size: 18px; "
                           "color: black; } QToolButton:disabled { color: %2; }");
        m_minus->setStyleSheet(rule.arg(outer, ThemeColor::grey));
        m_plus->setStyleSheet(rule.arg(outer, ThemeColor::grey));
        m_countButton->setStyleSheet(
            rule.arg(site ? ThemeColor::fieldDisabled : ThemeColor::lightBlue, ThemeColor::grey) +
            QStringLiteral(" QToolButton { font-weight: bold; font-size: 16px; }"));
    }
    renderList();
}

void CassetCounterWidget::renderList()
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    const bool shown = state && !state->siteNotSubmitted;
    m_cards->setVisible(shown);
    if (!shown)
        return;
    QList<ShownCard> next;
    for (int i = 0; i < state->materialInfo.size(); ++i) {
        const CaseMaterialInfoModel& c = state->materialInfo.at(i);
        // A removed cassette stays in the list for the save but takes no space.
        if (CassetteListRules::isLive(c))
            next.append({i, cardSignature(c), GrossingScreenRules::isVerified(c), nullptr});
    }
    // The same cassettes in the same places: only the cards whose cassette changed are built
    // again, so a scan in a long list redraws one card, not all of them.
    bool samePlaces = next.size() == m_shownCards.size();
    for (qsizetype k = 0; samePlaces && k < next.size(); ++k)
        samePlaces = next.at(k).index == m_shownCards.at(k).index && m_shownCards.at(k).card;
    if (!samePlaces) {
        while (QLayoutItem* item = m_cardsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_shownCards.clear();
    }
    for (qsizetype k = 0; k < next.size(); ++k) {
        ShownCard& card = next[k];
        if (samePlaces && m_shownCards.at(k).signature == card.signature) {
            card.card = m_shownCards.at(k).card;
            if (m_shownCards.at(k).verified != card.verified)
                if (auto* block = card.card->findChild<QWidget*>(QStringLiteral("cassetteBlock")))
                    showVerified(block, card.verified);
            continue;
        }
        card.card = cassetWidget(card.index, state->materialInfo.at(card.index), m_cards);
        if (samePlaces) {
            QWidget* old = m_shownCards.at(k).card;
            delete m_cardsLayout->replaceWidget(old, card.card);
            delete old;
        } else {
            m_cardsLayout->addWidget(card.card);
        }
    }
    m_shownCards = next;
}

QWidget* CassetCounterWidget::cassetWidget(int index, const CaseMaterialInfoModel& cassette, QWidget* parent)
{
    const MaterialDetailModel* d = firstDetail(cassette);
    const QString comment = d ? d->comments : QString();
    const bool printed = d && d->printStatus.toLower() == QStringLiteral("printed");
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("cassetteCard_%1").arg(index));
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 8px; }")
            .arg(card->objectName(), ThemeColor::grey));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget(card);
    left->setObjectName(QStringLiteral("cassetteBlock"));
    left->setFixedHeight(80);
    left->setAttribute(Qt::WA_StyledBackground);
    left->setStyleSheet(blockStyle());
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(m_sequenceLabel + QString::number(cassette.sequence), left);
    name->setObjectName(QStringLiteral("cassetteName"));
    name->setAlignment(Qt::AlignCenter);
    leftColumn->addWidget(name);
    showVerified(left, GrossingScreenRules::isVerified(cassette));
    row->addWidget(left, 1);

    auto* right = new QWidget(card);
    right->setFixedHeight(comment.isEmpty() ? 60 : 80);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(8, 4, 8, 4);
    rightColumn->setSpacing(2);
    if (!comment.isEmpty()) {
        auto* text = new QLabel(right);
        text->setObjectName(QStringLiteral("cassetteComment"));
        text->setTextFormat(Qt::PlainText); // typed by a user
        text->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600;"));
        text->setText(text->fontMetrics().elidedText(comment, Qt::ElideRight, 360));
        text->setToolTip(Utils::plainToolTip(comment));
        rightColumn->addWidget(text);
    }
    auto* buttons = new QHBoxLayout;
    auto* commentButton = new QToolButton(right);
    commentButton->setObjectName(QStringLiteral("cassetteCommentButton"));
    commentButton->setIcon(
        QIcon(Utils::svgPixmap(comment.isEmpty() ? QStringLiteral("assets/common/comment.svg")
                                                 : QStringLiteral("assets/common/comment_text.svg"),
                               QSize(24, 24), Theme::brandBlue)));
    commentButton->setIconSize(QSize(24, 24));
    commentButton->setToolTip(QStringLiteral("Comment"));
    commentButton->setFixedHeight(38);
    commentButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    commentButton->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: white; border: 1px solid %2; "
                       "border-radius: 6px; font-size: 20px; }")
            .arg(Theme::brandBlue.name(), ThemeColor::grey));
    auto* printButton = new QToolButton(right);
    printButton->setObjectName(QStringLiteral("cassettePrintButton"));
    printButton->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/print.svg"), QSize(24, 24),
                                                printed ? QColor(Qt::white) : Theme::brandBlue)));
    printButton->setIconSize(QSize(24, 24));
    printButton->setToolTip(QStringLiteral("Print"));
    printButton->setProperty("printed", printed);
    printButton->setFixedHeight(38);
    printButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    printButton->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; "
                       "border-radius: 6px; font-size: 20px; }")
            .arg(printed ? QStringLiteral("white") : Theme::brandBlue.name(),
                 printed ? Theme::progressGreen.name() : QStringLiteral("white"), ThemeColor::grey));
    buttons->addWidget(commentButton);
    buttons->addWidget(printButton);
    rightColumn->addLayout(buttons);
    row->addWidget(right, 6);

    connect(commentButton, &QToolButton::clicked, this, [this, index] {
        detach(onTapOfCommentIcon(index), QStringLiteral("Error in the cassette comment: "));
    });
    connect(printButton, &QToolButton::clicked, this, [this, index] {
        detach(onTapOfPrintIcon(index), QStringLiteral("Error printing the cassette: "));
    });
    return card;
}

QCoro::Task<> CassetCounterWidget::onTapOfCommentIcon(int index)
{
    GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (!state || index >= state->materialInfo.size())
        co_return;
    const CaseMaterialInfoModel cassette = state->materialInfo.at(index);
    const MaterialDetailModel* d = firstDetail(cassette);
    const QPointer<CassetCounterWidget> self(this);
    // A named local: g++ 12 destroys a `?:` temporary inside an awaited call twice, which freed
    // the comment's text while the form still held it.
    const QString comments = d ? d->comments : QString();
    const CassetteCommentEditor::Result result = co_await CaseCommentDialogue::open(
        window(), comments, m_sequenceLabel + QString::number(cassette.sequence), index, f);
    if (!self)
        co_return;
    const auto after = f->loadedState();
    if (!after || index >= after->materialInfo.size() ||
        after->materialInfo.at(index).materialDetails.isEmpty())
        co_return;
    const MaterialDetailModel& now = after->materialInfo.at(index).materialDetails.first();
    // A comment corrected in its letter case, or the same text from other templates, is a change.
    const auto ids = [](const QString& v) { return v.isEmpty() ? QStringLiteral("0") : v; };
    if (result.comment == comments && ids(result.templateIds) == ids(d ? d->cassetteCommentId : QString()) &&
        result.pieces.toLower() == now.pieces.toLower())
        co_return;
    QTimer::singleShot(0, this, [this, index, result] {
        GrossingAreaBloc* f = form();
        const auto s = f ? f->loadedState() : std::nullopt;
        if (!s || index >= s->materialInfo.size())
            return;
        // Every record and detail a new copy: the change never reaches a list held elsewhere.
        QList<CaseMaterialInfoModel> copy;
        for (const CaseMaterialInfoModel& c : s->materialInfo) {
            QList<MaterialDetailModel> details;
            for (const MaterialDetailModel& detail : c.materialDetails)
                details << detail.copyWith();
            copy << c.copyWith({.materialDetails = details});
        }
        if (copy[index].materialDetails.isEmpty())
            return;
        MaterialDetailModel::Changes edit;
        edit.cassetteCommentId = result.templateIds;
        edit.comments = result.comment;
        copy[index].materialDetails[0] = copy[index].materialDetails.first().copyWith(edit);
        GrossAreaDataEvent event;
        event.cassetCount = QString::number(m_count);
        event.materialInfo = copy;
        event.isGrossingAreaEdited = true;
        event.loadGrossDescription = false;
        f->grossAreaData(event);
        render();
    });
}

QCoro::Task<> CassetCounterWidget::onTapOfPrintIcon(int index)
{
    const bool magazines = PrintEntry::usesMagazines();
    if (m_printConfiguration.value_or(QString()).isEmpty()) {
        Utils::printNotConfigPopup();
        co_return;
    }
    GrossingAreaBloc* f = form();
    const GrossingLoaded* open = openJarState();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (!state || !open || index >= state->materialInfo.size())
        co_return;
    const CaseMaterialInfoModel cassette = state->materialInfo.at(index);
    if (magazines) {
        PrintingHoopersPopUp::Config config;
        config.from = QStringLiteral("grossing");
        config.cassette = cassette;
        config.isSingleCassette = true;
        config.cassetteIndex = index;
        PrintingHoopersPopUp::open(this, config);
        co_return;
    }
    const QPointer<CassetCounterWidget> self(this);
    const GrossingLoaded grossingState = *open;
    const std::optional<GrossingDetailsSaveModel> payload =
        co_await f->saveGrossingDataPayload(grossingState);
    if (!self || !payload)
        co_return;
    const auto now = f->loadedState();
    CassettePrintRequest request;
    request.labelId = cassette.labelId;
    request.payload = *payload;
    request.cassetteIndex = index;
    request.cassetteList = now ? now->materialInfo : state->materialInfo;
    request.cassettesToPrint = {cassette};
    request.sequenceLabel = m_sequenceLabel;
    request.cassetteSequence = QString::number(cassette.sequence);
    request.isfromPrintPopup = false;
    CorvaLog::current().get<GrossingPrintPathImpl>().sendPrintDataForCassette(request);
    Utils::updateLastUpdatedTime();
}

#include "moc_CassetCounterWidget.cpp"
