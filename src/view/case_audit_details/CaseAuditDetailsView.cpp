/*
 * Shows a case's audit trail as a column: a title, a header bar and one card per group of entries.
 * The bloc holds the data; the view listens for its state changes and rebuilds the whole column
 * from the current state on each one. Loaded entries pass through the bloc's group(), and each
 * resulting group becomes a grid with one line per action. The header and the cards are separate
 * grids that line up because they share the same column shares and side margins.
 */
#include "view/case_audit_details/CaseAuditDetailsView.h"

#include "app/CorvaLog.h"
#include "utils/DateTimeUtils.h"
#include "utils/widgets/PixelFont.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/PanelParts.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Name : action : date share the width 3 : 4 : 2.
void setColumnShares(QGridLayout* grid)
{
    // Stretch factors divide the width in proportion: 900 pixels come to roughly 300, 400 and 200.
    // Header and cards must both use them, or the columns drift apart.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 4);
    grid->setColumnStretch(2, 2);
}

QLabel* cell(const QString& text, const QString& name, QWidget* parent, int weight = QFont::Normal,
             const QColor& colour = Qt::black)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Audit texts are shown literally; without this, a QLabel could take text that looks like
    // markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Utils::pixelFont(15, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

} // namespace

CaseAuditDetailsView::CaseAuditDetailsView(QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<CaseAuditDetailsBloc>())
{
    setObjectName(QStringLiteral("caseAuditDetailsView"));
    m_layout = PanelParts::scrollingColumn(this, 8, m_content);
    connect(&m_bloc, &BlocBase::stateChanged, this, &CaseAuditDetailsView::render);
    // The connection only reports later changes, so the state the bloc already holds has to be
    // drawn once by hand.
    render();
}

void CaseAuditDetailsView::render()
{
    // The column is built from scratch below, so the earlier contents go first; otherwise titles
    // and cards would pile up with each state change.
    PanelParts::clearLater(m_layout);
    const CaseAuditDetailsState& state = m_bloc.state();
    if (const auto* error = std::get_if<CaseAuditDetailsErrorState>(&state)) {
        PanelParts::addLoadError(m_layout, error->message, QStringLiteral("auditError"), m_content);
        return;
    }
    const auto* loaded = std::get_if<CaseAuditDetailsLoadedState>(&state);
    // In a state that is neither an error nor loaded, the column stays empty.
    if (!loaded)
        return;

    auto* title = new QLabel(QStringLiteral("Audit Details"), m_content);
    title->setObjectName(QStringLiteral("auditTitle"));
    title->setFont(Utils::pixelFont(24, QFont::Bold));
    m_layout->addWidget(title);

    auto* header = new QFrame(m_content);
    header->setObjectName(QStringLiteral("auditHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name, so the background and rounded corners apply to the bar
    // and do not spread to the labels inside it.
    header->setStyleSheet(
        QStringLiteral("#auditHeader { background: %1; border-radius: 8px; }").arg(Theme::brandBlue.name()));
    auto* headerGrid = new QGridLayout(header);
    headerGrid->setContentsMargins(14, 12, 14, 12);
    setColumnShares(headerGrid);
    const QStringList columns{QStringLiteral("Name"), QStringLiteral("Action Performed"),
                              QStringLiteral("Audit Date")};
    for (int c = 0; c < columns.size(); ++c)
        headerGrid->addWidget(cell(columns[c], QStringLiteral("auditColumn"), header, QFont::Bold, Qt::white),
                              0, c);
    m_layout->addWidget(header);

    const QList<AuditGroup> groups = CaseAuditDetailsBloc::group(loaded->caseAuditDetails);
    // With no groups the title and header still stand, the notice takes the place of the cards,
    // and the loop below does not run.
    if (groups.isEmpty()) {
        auto* none = new QLabel(CaseAuditDetailsBloc::kNotFound, m_content);
        none->setObjectName(QStringLiteral("auditEmpty"));
        none->setFont(Utils::pixelFont(18));
        none->setAlignment(Qt::AlignCenter);
        none->setFixedHeight(150);
        m_layout->addWidget(none);
    }
    for (int g = 0; g < groups.size(); ++g) {
        auto* cardFrame = new QFrame(m_content);
        cardFrame->setObjectName(QStringLiteral("auditCard"));
        cardFrame->setAttribute(Qt::WA_StyledBackground);
        // Cards alternate by group, not by row: groups 0 and 2 are grey, 1 and 3 white.
        const QColor background = g % 2 == 0 ? Theme::cardGrey : QColor(Qt::white);
        cardFrame->setProperty("cardColour", background);
        cardFrame->setStyleSheet(
            QStringLiteral("#auditCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(background.name(), Theme::lightBlue.name()));
        // A faint shadow, black at alpha 40 of 255, moved down by one pixel. The card takes
        // ownership of the effect.
        auto* shadow = new QGraphicsDropShadowEffect(cardFrame);
        shadow->setBlurRadius(4);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 40));
        cardFrame->setGraphicsEffect(shadow);
        auto* grid = new QGridLayout(cardFrame);
        grid->setContentsMargins(14, 10, 14, 10);
        grid->setVerticalSpacing(8);
        setColumnShares(grid);
        const AuditGroup& group = groups[g];
        for (int r = 0; r < group.rows.size(); ++r) {
            const CaseAuditDetailsModel& row = group.rows[r];
            // The name stands only on the group's first line; a group of three rows shows it once
            // and then two blank cells, so the actions read as belonging to one person.
            grid->addWidget(cell(r == 0 ? group.performedBy : QString(), QStringLiteral("auditName"),
                                 cardFrame, QFont::Bold),
                            r, 0, Qt::AlignTop);
            // Top alignment keeps name, action and date starting on the same line when a long
            // action wraps.
            grid->addWidget(cell(row.actionPerformed, QStringLiteral("auditAction"), cardFrame), r, 1,
                            Qt::AlignTop);
            grid->addWidget(
                cell(Utils::getConvertedDateTime(row.auditDate), QStringLiteral("auditDate"), cardFrame), r,
                2, Qt::AlignTop);
        }
        m_layout->addWidget(cardFrame);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading down the
    // view.
    m_layout->addStretch(1);
}

#include "moc_CaseAuditDetailsView.cpp"
