/*
 * Shows one jar of a case per page, laid out from the case-type configuration, and turns between
 * jars. A turn by arrow, drag or jump ends in onPageChanged, which asks the bloc for that jar; the
 * bloc's state change then runs render, which replaces the whole content instead of updating it.
 * buildPage walks the configured fields through buildItem, and a tapped cassette card opens the
 * comments dialog. The page controller is one shared object pointing at the latest panel, so arrow
 * buttons work without holding a panel themselves.
 */
#include "view/embedding_module/embedding_jar_information/JarDetailsView.h"

#include "app/CorvaLog.h"
#include "data/SharedPref.h"
#include "utils/Console.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "view/embedding_module/embedding_jar_information/EmbeddingCassetteCommentsDialogue.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace jv = JarInformationViewService;

namespace {

// Sideways travel, in pixels, that counts as a page turn; exactly 80 is already enough.
constexpr int kDragTurnPx = 80;

// HexRgb leaves alpha out, so a translucent colour comes out opaque in the style sheet.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

QLabel* boldHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("jarHeading"));
    label->setFont(Utils::pixelFont(16, QFont::Bold));
    label->setWordWrap(true);
    return label;
}

// Text cut to a number of lines at a width, the last line ending in an ellipsis when cut.
QString elideToLines(const QString& text, const QFont& font, int width, int maxLines)
{
    // There is no width to wrap at before the label is laid out, so the text goes back whole until
    // a resize brings a real one.
    if (width <= 0)
        return text;
    QStringList lines;
    bool cut = false;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // QTextLayout does not break at a newline by itself, hence one layout per paragraph. The line
    // count runs on across paragraphs: with maxLines 3, a first paragraph of two lines leaves one
    // for the next.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The line past the limit is created just to learn that more text follows. With
            // maxLines 3 the fourth line sets `cut` and is not stored, while a text of exactly
            // three lines gets no ellipsis.
            if (lines.size() == maxLines) {
                cut = true;
                break;
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (cut)
            break;
    }
    if (cut) {
        const QFontMetrics metrics(font);
        // `cut` is set once maxLines entries are stored, so last() needs a maxLines of at least 1.
        // Characters are dropped until the text and the ellipsis fit together; at a very narrow
        // width the ellipsis alone is left.
        QString last = lines.last();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + QChar(0x2026)) > width)
            last.chop(1);
        lines.last() = last + QChar(0x2026);
    }
    return lines.join(QLatin1Char('\n'));
}

// A comment on a cassette card: at most three lines, and no more than the card has room for, cut
// with an ellipsis.
class CardComment : public QLabel {
public:
    CardComment(const QString& text, QWidget* parent) : QLabel(parent), m_text(text)
    {
        setFont(Utils::pixelFont(13));
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The Ignored policies and the two size hints below, which depend on the font and not on
        // the text, let the layout size the label from the room it has. A long comment therefore
        // cannot stretch its card, and setText in resizeEvent does not set off a chain of new
        // sizes.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setText(m_text);
    }
    QString fullText() const { return m_text; }
    QSize sizeHint() const override { return QSize(80, fontMetrics().lineSpacing() * 3); }
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().lineSpacing()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Whole lines that fit: 40 pixels at a line spacing of 16 give 2, and 70 give 4, which the
        // next line caps at 3. The floor of 1 meets what elideToLines needs. Cutting starts from
        // m_text and not from the text shown, so a card that grows gets back words cut earlier.
        const int fits = std::max(1, height() / std::max(1, fontMetrics().lineSpacing()));
        const QString shown = elideToLines(m_text, font(), width(), std::min(3, fits));
        if (shown != text())
            setText(shown);
    }

private:
    QString m_text;
};

// A cassette card: a light rounded border with the cassette's label standing across its top.
class CassetteCard : public QWidget {
public:
    CassetteCard(const QString& label, QWidget* parent) : QWidget(parent), m_label(label)
    {
        setObjectName(QStringLiteral("cassetteCard"));
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 14, 12, 6);
        column->setSpacing(0);
    }
    QString label() const { return m_label; }
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The border's top lies 8.5 down, the middle of the 17-high tag, so the label straddles
        // it. The half pixels put the 1-wide pen on pixel centres. The tag is filled white after
        // the border and before the text, which opens a gap in the line behind the label.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 8.5, -0.5, -0.5);
        p.setPen(QPen(Theme::lightBlue, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(frame, 8, 8);
        QFont f = Utils::pixelFont(14, QFont::Bold);
        p.setFont(f);
        const QFontMetrics metrics(f);
        const QRectF tag(12, 0, metrics.horizontalAdvance(m_label) + 8, 17);
        p.fillRect(tag, Qt::white);
        p.setPen(Theme::brandBlue);
        p.drawText(tag, Qt::AlignCenter, m_label);
    }
    // Accepting the press stops it from travelling up to the page's viewport, where eventFilter
    // would take it as the start of a drag. The release counts as a tap only inside the card, so
    // sliding off before letting go cancels it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }

private:
    QString m_label;
};

// Cassette cards three to a line, 8 apart, each `ratio` times as wide as it is high.
class CassetteGrid : public QWidget {
public:
    CassetteGrid(double ratio, QWidget* parent) : QWidget(parent), m_ratio(ratio)
    {
        setObjectName(QStringLiteral("cassetteGrid"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void addCard(QWidget* card) { m_cards.append(card); }
    QSize sizeHint() const override { return QSize(600, heightFor(width())); }

protected:
    // Places the cards by hand, without a layout. At a width of 616 and a ratio of 2 each card is
    // 200 by 100, so index 4 lands in column 1 of row 1, at x 208 and y 108.
    void resizeEvent(QResizeEvent*) override
    {
        const double w = cardWidth(width());
        const double h = cardHeight(width());
        for (int i = 0; i < m_cards.size(); ++i)
            m_cards.at(i)->setGeometry(int((i % 3) * (w + 8)), int((i / 3) * (h + 8)), int(w),
                                       int(std::round(h)));
        // The grid is as tall as its lines of cards at this width.
        const int height = heightFor(width());
        // setFixedHeight resizes the grid and so leads back into this handler. The comparison ends
        // that, because the height depends on nothing but the width, the ratio and the number of
        // cards.
        if (minimumHeight() != height)
            setFixedHeight(height);
    }

private:
    // Two gaps of 8 come off before the width is split in three; the floor of 0 covers grids
    // narrower than 16.
    static double cardWidth(int width) { return std::max(0.0, (width - 16) / 3.0); }
    double cardHeight(int width) const { return cardWidth(width) / m_ratio; }
    int heightFor(int width) const
    {
        // Adding 2 rounds up to whole rows: 3 cards give 1 and 4 give 2. Four cards at width 616
        // and ratio 2 need 2 * 100 + 8 = 208. No cards give 0, where the gap term alone would be
        // negative.
        const int rows = int((m_cards.size() + 2) / 3);
        return rows == 0 ? 0 : int(std::ceil(rows * cardHeight(width) + (rows - 1) * 8));
    }

    double m_ratio;
    QList<QWidget*> m_cards;
};

} // namespace

// ---- page controller --------------------------------------------------------------------------

int JarPageController::page() const
{
    return m_view ? m_view->currentPage() : 0;
}

// The range is checked here because onPageChanged takes any page it is given. At the last jar, or
// with no panel registered, the call does nothing.
void JarPageController::nextPage()
{
    if (m_view && m_view->currentPage() + 1 < m_view->jarCount())
        m_view->onPageChanged(m_view->currentPage() + 1);
}

void JarPageController::previousPage()
{
    if (m_view && m_view->currentPage() > 0)
        m_view->onPageChanged(m_view->currentPage() - 1);
}

// Page 0 passes even while the jar count is still 0; other pages must lie below the count. The
// current page is turned away, so it is not requested again.
void JarPageController::jumpToPage(int page)
{
    if (m_view && page >= 0 && page != m_view->currentPage() && (page < m_view->jarCount() || page == 0))
        m_view->onPageChanged(page);
}

// ---- panel ------------------------------------------------------------------------------------

JarPageController& JarDetailsView::pageController()
{
    // Created on first use and shared by all callers for the rest of the program, so it outlives
    // the panels it points at.
    static JarPageController controller;
    return controller;
}

JarDetailsView::JarDetailsView(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_bloc(CorvaLog::current().get<JarInformationBloc>())
{
    setObjectName(QStringLiteral("jarDetailsView"));
    // The newest panel takes the controller over, even while an older one still exists.
    pageController().m_view = this;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(34, 0, 42, 0);
    outer->setSpacing(0);

    connect(&m_bloc, &BlocBase::stateChanged, this, &JarDetailsView::render);
    // The jar to load is worked out again from the page number, the same way onPageChanged does
    // it, so m_page has to be set before the event is built.
    m_page = JarPaging::pageForJar(m_options.jarSequence);
    m_bloc.add(GetJarDetailsEvent{m_page, m_options.caseId, m_options.labAccountId, m_options.labOrgId,
                                  JarPaging::jarForPage(m_page)});
    m_layout = jv::jsonWidgetsCreation(m_options.config);
    // Reading the station name waits until the constructor has returned. The page is then drawn
    // again, because the name decides the card proportions in cassetteBlock. If the read throws,
    // the name stays empty and the page is still drawn. With `this` as context the call is dropped
    // when the panel is destroyed first.
    QTimer::singleShot(0, this, [this] {
        try {
            m_stationName = SharedPref::instance().getModuleName().value_or(QString());
        } catch (...) {
            Console::line(QStringLiteral("Error reading the station for the jar details: "),
                          Console::describe(std::current_exception()));
        }
        render();
    });
    // Draws the state the bloc already holds, for which the new connection gets no signal.
    render();
}

JarDetailsView::~JarDetailsView()
{
    // If a successor was built before this panel goes, the pointer already names the successor and
    // must be left alone.
    if (pageController().m_view == this)
        pageController().m_view = nullptr;
}

void JarDetailsView::onPageChanged(int page)
{
    // The direction has to be taken before m_page is overwritten: from 2 to 3 it is 1, from 3 to 1
    // it is -1. It then waits for the loaded state, where render uses it once.
    m_turnDirection = page > m_page ? 1 : -1;
    m_page = page;
    m_bloc.add(GetJarDetailsEvent{page, m_options.caseId, m_options.labAccountId, m_options.labOrgId,
                                  JarPaging::jarForPage(page)});
}

void JarDetailsView::setContent(QWidget* content)
{
    // Deletion is put off to the event loop because a turn can start in an event of the old page's
    // own viewport, which must survive until its handler returns. Passing null just clears the
    // panel.
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void JarDetailsView::render()
{
    const JarInformationState& state = m_bloc.state();
    if (const auto* loaded = std::get_if<JarInformationLoadedState>(&state)) {
        // A count of 0 is not kept as final; the next loaded state is asked again.
        if (m_jarCount == 0)
            m_jarCount = int(loaded->jarCount); // taken once per panel
        setContent(buildPage(*loaded));
        if (m_turnDirection != 0) {
            // The new page slides in from the side it was turned to, decelerating.
            const int direction = std::exchange(m_turnDirection, 0);
            // The slide is set up one event-loop turn later, when the layout has given the page
            // its position and width. Going forward, a page 800 wide starts 800 to the right of
            // its place; going back, 800 to the left. The page is the timer's context and the
            // animation's parent, so both end with it if it is replaced meanwhile.
            QTimer::singleShot(0, m_content, [content = m_content, direction] {
                if (!content)
                    return;
                auto* slide = new QPropertyAnimation(content, "pos", content);
                slide->setDuration(JarPageController::kTurnMs);
                slide->setEasingCurve(QEasingCurve::OutCubic);
                slide->setStartValue(content->pos() + QPoint(direction * content->width(), 0));
                slide->setEndValue(content->pos());
                slide->start(QAbstractAnimation::DeleteWhenStopped);
            });
        }
    } else if (std::holds_alternative<JarInformationErrorState>(state)) {
        // The failed load ends the turn; a direction left standing could make a later page slide
        // in for no turn.
        m_turnDirection = 0;
        auto* error = new QLabel(jv::kUnableToLoad, this);
        error->setObjectName(QStringLiteral("jarDetailsError"));
        error->setAlignment(Qt::AlignCenter);
        error->setFont(Utils::pixelFont(24));
        error->setStyleSheet(QStringLiteral("color: red;"));
        setContent(error);
    } else {
        // The turn direction is left standing here on purpose of the wait: the slide is still due
        // when the load finishes.
        setContent(nullptr); // the loading overlay covers the screen meanwhile
    }
}

QWidget* JarDetailsView::buildPage(const JarInformationLoadedState& jar)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("jarPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    // The scroll area's mouse events arrive at its viewport, so that is where eventFilter has to
    // listen for drags.
    scroll->viewport()->installEventFilter(this);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("jarPageContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    for (const FormFieldSetting& field : m_layout.fields) {
        // A field that yields no widget is passed over together with its spacing, so it leaves no
        // gap.
        if (QWidget* item = buildItem(field, jar, page)) {
            column->addWidget(item);
            column->addSpacing(16);
        }
    }
    // The notice is added below whatever fields there are and does not replace them.
    if (m_layout.failed) {
        auto* placeholder = new QLabel(jv::kConfigFailed, page);
        placeholder->setObjectName(QStringLiteral("jarConfigFailed"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setFixedHeight(300);
        column->addWidget(placeholder);
    }
    column->addStretch(1);
    // Everything on the page is the back end's or the configuration's text, never markup.
    for (QLabel* label : page->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    scroll->setWidget(page);
    // Just the newest viewport is remembered, so eventFilter ignores one whose page has been
    // replaced and awaits deletion.
    m_pageViewport = scroll->viewport();
    return scroll;
}

// Turns one configured field into a widget, calling itself for the children of a row. A null
// result means the field has nothing to show, and both callers test for it.
QWidget* JarDetailsView::buildItem(const FormFieldSetting& field, const JarInformationLoadedState& jar,
                                   QWidget* parent)
{
    const SpecimenInfoModel& specimen = jar.specimenInfo;
    switch (field.formFieldType) {
    case FormFieldType::row: {
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        for (const FormFieldSetting& child : field.children) {
            // A share of 0 leaves the child out. Other shares become stretch factors, so 1 and 3
            // divide the row at roughly a quarter and three quarters.
            const int share = jv::rowShare(child);
            if (share == 0)
                continue;
            if (QWidget* item = buildItem(child, jar, row))
                line->addWidget(item, share, Qt::AlignTop);
        }
        return row;
    }
    case FormFieldType::keyValue:
        return headingAndValue(field, specimen, parent);
    case FormFieldType::checkBox:
        // What a check box field becomes depends on its heading and the specimen: a heading with a
        // value, a ticked box, or an empty widget.
        switch (jv::checkBoxValue(field.heading, specimen)) {
        case jv::CheckBoxItem::marginsValue:
            return headingAndValue(field, specimen, parent);
        case jv::CheckBoxItem::siteNotSubmitted: {
            auto* item = new QWidget(parent);
            item->setObjectName(QStringLiteral("siteNotSubmitted"));
            auto* line = new QHBoxLayout(item);
            line->setContentsMargins(0, 0, 0, 0);
            auto* box = new QCheckBox(item);
            // The box is built only when the statement holds, so it is ticked from the start and
            // disabled, as it reports and takes no input.
            box->setChecked(true);
            box->setEnabled(false);
            line->addWidget(box, 1);
            line->addWidget(new QLabel(field.heading, item), 4);
            return item;
        }
        case jv::CheckBoxItem::nothing:
            return new QWidget(parent); // keeps the field's share of its row
        }
        return nullptr;
    case FormFieldType::fragmentCounter:
        return fragmentsBlock(field, specimen, parent);
    case FormFieldType::text: {
        auto* title = new QLabel(specimen.siteName, parent);
        title->setObjectName(QStringLiteral("jarSiteName"));
        title->setFont(Utils::pixelFont(19, QFont::Bold));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(hex(Theme::brandBlue)));
        title->setWordWrap(true);
        return title;
    }
    case FormFieldType::card:
        return cassetteBlock(field, jar, parent);
    default:
        return nullptr;
    }
}

QWidget* JarDetailsView::headingAndValue(const FormFieldSetting& field, const SpecimenInfoModel& specimen,
                                         QWidget* parent)
{
    auto* item = new QWidget(parent);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(boldHeading(field.heading, item));
    // The value is looked up by the heading text, so a heading changed in the configuration also
    // changes what is looked up here. The lower-cased heading goes into the object name as well.
    auto* value = new QLabel(jv::getSpecimenValue(field.heading, specimen), item);
    value->setObjectName(QStringLiteral("jarValue:") + field.heading.toLower());
    value->setFont(Utils::pixelFont(16));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(value);
    return item;
}

QWidget* JarDetailsView::fragmentsBlock(const FormFieldSetting& field, const SpecimenInfoModel& specimen,
                                        QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("fragmentsBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(boldHeading(field.heading, block));
    column->addSpacing(4);
    const jv::FragmentRows fragments =
        jv::calculateFragments(specimen, m_options.caseType, m_options.shorttoLongDimensionsFormat);
    for (const jv::FragmentRow& row : fragments.rows) {
        // A row of 5, 3 and 2 reads "5  to  3" in the short-to-long form, which leaves the height
        // out, and "5 × 3 × 2" otherwise. Passing the values to one arg call fills all places at
        // once, so a % inside a value is not taken for a place marker.
        const QString text =
            fragments.shortToLong
                ? QStringLiteral("%1  to  %2").arg(row.length, row.breadth)
                : QStringLiteral("%1 \u00D7 %2 \u00D7 %3").arg(row.length, row.breadth, row.height);
        auto* line = new QLabel(text, block);
        line->setObjectName(QStringLiteral("fragmentRow"));
        line->setFont(Utils::pixelFont(16));
        column->addWidget(line);
        column->addSpacing(8);
    }
    return block;
}

QWidget* JarDetailsView::cassetteBlock(const FormFieldSetting& field, const JarInformationLoadedState& jar,
                                       QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("cassetteBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(boldHeading(field.heading, block));
    column->addSpacing(12);
    // The proportions come from the station name, which is still empty on the first drawing; the
    // constructor's queued render corrects them.
    auto* grid = new CassetteGrid(jv::cardAspectRatio(m_stationName), block);
    column->addWidget(grid);

    // Each part of a card appears only if the configuration has a child with its key. The lookups
    // are done once, outside the loop, as they are the same for all cassettes.
    const auto pieces = jv::childByKey(field, QStringLiteral("pieces"));
    const auto grossing = jv::childByKey(field, QStringLiteral("grossingcomments"));
    const auto embedding = jv::childByKey(field, QStringLiteral("embeddingcomments"));
    for (const CaseMaterialInfoModel& cassette : jar.materialInfo) {
        auto* card = new CassetteCard(jv::cassetteName(jar.specimenInfo, cassette), grid);
        grid->addCard(card);
        const MaterialDetailModel detail = jv::firstDetail(cassette);
        // The cast relies on CassetteCard's constructor installing a QVBoxLayout; another layout
        // there would break it.
        auto* lines = static_cast<QVBoxLayout*>(card->layout());
        if (pieces) {
            auto* line = new QLabel(pieces->heading + QStringLiteral(" : ") + detail.pieces, card);
            line->setObjectName(QStringLiteral("cardPieces"));
            line->setFont(Utils::pixelFont(13));
            lines->addWidget(line);
            lines->addSpacing(6);
        }
        // Stretch 1 gives the comment the height its headings leave over, shared evenly when a
        // card has both comments. CardComment then cuts the text to that height.
        auto addComment = [&](const FormFieldSetting& child, const QString& comment, const QString& name) {
            auto* heading = new QLabel(child.heading + QStringLiteral(" : "), card);
            heading->setFont(Utils::pixelFont(13, QFont::DemiBold));
            lines->addWidget(heading);
            auto* text = new CardComment(jv::cardComment(comment), card);
            text->setObjectName(name);
            lines->addWidget(text, 1);
        };
        if (grossing)
            addComment(*grossing, detail.comments, QStringLiteral("cardGrossingComments"));
        if (grossing || embedding)
            lines->addSpacing(6);
        if (embedding)
            addComment(*embedding, detail.embeddingComments, QStringLiteral("cardEmbeddingComments"));
        // With no comment to take up the spare height, the stretch keeps the pieces line at the
        // top.
        if (!grossing && !embedding)
            lines->addStretch(1);
        // The tap handler runs long after this method, when the bloc's state may have been
        // replaced, so it holds copies and no references into `jar`.
        const SpecimenInfoModel specimen = jar.specimenInfo;
        const FormFieldSetting cardField = field;
        card->onTap = [this, cardField, specimen, cassette] { openCassette(cardField, specimen, cassette); };
    }
    return block;
}

// Uses the same first detail and the same three keys as the card, so the dialog shows in full what
// the card cuts short.
void JarDetailsView::openCassette(const FormFieldSetting& cardField, const SpecimenInfoModel& specimen,
                                  const CaseMaterialInfoModel& cassette)
{
    const MaterialDetailModel detail = jv::firstDetail(cassette);
    EmbeddingCassetteCommentsDialogue::Options options;
    options.grossingComments = detail.comments;
    options.embeddingComments = detail.embeddingComments;
    options.cassetteName = jv::cassetteName(specimen, cassette);
    options.pieces = detail.pieces;
    options.piecesField = jv::childByKey(cardField, QStringLiteral("pieces"));
    options.embeddingCommentsField = jv::childByKey(cardField, QStringLiteral("embeddingcomments"));
    options.grossingCommentsField = jv::childByKey(cardField, QStringLiteral("grossingcomments"));
    (new EmbeddingCassetteCommentsDialogue(window(), options))->showRoute();
}

// The height is set on show, when the panel normally sits in its real window; without a parent,
// window() returns the panel itself, which the test excludes. A window 800 high gives a minimum of
// 600, and one under 200 gives 0.
void JarDetailsView::showEvent(QShowEvent* event)
{
    // At least the window's height less 200, taller when its page is.
    if (QWidget* w = window(); w && w != this)
        setMinimumHeight(std::max(0, w->height() - 200));
    QWidget::showEvent(event);
}

bool JarDetailsView::eventFilter(QObject* watched, QEvent* event)
{
    // A horizontal drag across the page turns it, as the stations' arrows do.
    if (m_pageViewport && watched == m_pageViewport) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Remembers where the press began; -1 stands for no drag under way, so a release
            // without a press seen here is ignored.
            m_dragStartX = int(static_cast<QMouseEvent*>(event)->position().x());
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragStartX >= 0) {
            const int delta = int(static_cast<QMouseEvent*>(event)->position().x()) - m_dragStartX;
            // Cleared before the turn, so one press can turn at most one page. Pressing at 500 and
            // releasing at 410 gives -90 and the next page; the same distance to the right gives
            // the previous one, and 60 either way nothing.
            m_dragStartX = -1;
            if (delta <= -kDragTurnPx)
                pageController().nextPage();
            else if (delta >= kDragTurnPx)
                pageController().previousPage();
        }
    }
    // The event is passed on in either case, so the scroll area still handles it as usual.
    return QWidget::eventFilter(watched, event);
}

namespace {

QPixmap jarArrowPicture(bool next)
{
    return Utils::svgPixmap(next ? QStringLiteral("assets/embedding/chevron_right.svg")
                                 : QStringLiteral("assets/embedding/chevron_left.svg"),
                            QSize(26, 26), QColor(Qt::white));
}

} // namespace

// Asks for both pictures exactly as jarArrow does and discards the results. Path, size and colour
// are kept in jarArrowPicture so that the two stay alike.
void JarDetailsView::drawArrowsAhead()
{
    jarArrowPicture(false);
    jarArrowPicture(true);
}

QToolButton* JarDetailsView::jarArrow(QWidget* parent, const QString& objectName, bool next)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(44, 44);
    button->setIcon(QIcon(jarArrowPicture(next)));
    button->setIconSize(QSize(26, 26));
    // A radius of 22 is half the fixed side of 44, which makes the button a circle; change them
    // together.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 22px; }")
                              .arg(Theme::brandBlue.name()));
    // The button is handed out hidden, so the caller has to show it when there is a page to turn
    // to.
    button->hide();
    // Only `next` is captured and the controller is looked up at the click, so the button follows
    // whichever panel is registered then and does nothing when there is none.
    QObject::connect(button, &QToolButton::clicked, button, [next] {
        if (next)
            pageController().nextPage();
        else
            pageController().previousPage();
    });
    return button;
}

#include "moc_JarDetailsView.cpp"
