#include "view/case_information/CaseInformationView.h"

#include "app/CorvaLog.h"
#include "utils/DisplayHelpers.h"
#include "utils/widgets/PanelIcons.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/SafeRichTextView.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/case_information/bloc/CaseInformationLayout.h"
#include "view/shell/Theme.h"
#include "view/widgets/PanelParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* title(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("caseInformationSectionTitle"));
    label->setFont(Utils::pixelFont(22, QFont::DemiBold));
    return label;
}

QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("caseInformationCard"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#caseInformationCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(Theme::cardGrey.name(), Theme::lightBlue.name()));
    return frame;
}

QLabel* fieldHeading(const QString& text, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(QStringLiteral("fieldHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Utils::pixelFont(15, QFont::Medium));
    heading->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(Theme::mutedText.name()));
    return heading;
}

} // namespace

CaseInformationView::CaseInformationView(QString caseType, QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<CaseInformationBloc>()), m_caseType(std::move(caseType))
{
    setObjectName(QStringLiteral("caseInformationView"));
    m_layout = PanelParts::scrollingColumn(this, 12, m_content);
    connect(&m_bloc, &BlocBase::stateChanged, this, &CaseInformationView::render);
    render();
}

QWidget* CaseInformationView::buildHeadingAndValue(const QString& heading, const QString& value,
                                                   const QString& colourName, QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("field:") + heading);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(fieldHeading(heading, block));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* shown = new QLabel(CaseInformationLayout::shown(value), block);
    shown->setObjectName(QStringLiteral("fieldValue"));
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    shown->setFont(Utils::pixelFont(16, QFont::Bold));
    shown->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(shown);
    if (CaseInformationLayout::showsCircle(colourName)) {
        const auto colour = Utils::getColorFromName(colourName.toLower());
        auto* circle = new QLabel(block);
        circle->setObjectName(QStringLiteral("priorityCircle"));
        const QColor fill = colour ? QColor::fromRgba(*colour) : block->palette().color(QPalette::WindowText);
        circle->setProperty("circleColour", fill);
        circle->setPixmap(PanelIcons::circle(22, fill));
        row->addWidget(circle);
    }
    row->addStretch(1);
    layout->addLayout(row);
    return block;
}

void CaseInformationView::render()
{
    PanelParts::clearLater(m_layout);
    const CaseInformationState& state = m_bloc.state();
    if (const auto* error = std::get_if<CaseInformationError>(&state)) {
        auto* label = new QLabel(error->message, m_content);
        label->setObjectName(QStringLiteral("caseInformationError"));
        label->setFont(Utils::pixelFont(20, QFont::Bold));
        label->setAlignment(Qt::AlignCenter);
        m_layout->addWidget(label);
        m_layout->addStretch(1);
        return;
    }
    const auto* loaded = std::get_if<CaseInformationLoaded>(&state);
    if (!loaded)
        return;
    const OrderInfoModel& order = loaded->orderInfo;

    m_layout->addWidget(title(QStringLiteral("Case Information"), m_content));
    QFrame* first = card(m_content);
    auto* grid = new QGridLayout(first);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    const auto rows = CaseInformationLayout::firstCard(order, m_caseType);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (const auto& f = rows[r][c])
                grid->addWidget(buildHeadingAndValue(f->heading, f->value, f->colourName, first), r, c,
                                Qt::AlignTop);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    m_layout->addWidget(first);

    m_layout->addWidget(title(QStringLiteral("Additional Information"), m_content));
    QFrame* second = card(m_content);
    auto* column = new QVBoxLayout(second);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto* clinicalHeading = fieldHeading(CaseInformationLayout::clinicalHeading(m_caseType), second);
    clinicalHeading->setObjectName(QStringLiteral("clinicalHeading"));
    column->addWidget(clinicalHeading);
    auto* clinical = new SafeRichTextView(false, second);
    clinical->setObjectName(QStringLiteral("clinicalInfo"));
    clinical->setTextStyle(Utils::pixelFont(16), Qt::black);
    clinical->setHtmlText(CaseInformationLayout::clinicalInfoHtml(order.clinicalInfo));
    column->addWidget(clinical);
    for (const auto& f : CaseInformationLayout::secondCardFields(order, m_caseType)) {
        column->addSpacing(10);
        column->addWidget(buildHeadingAndValue(f.heading, f.value, f.colourName, second));
    }
    m_layout->addWidget(second);
    m_layout->addStretch(1);
}

#include "moc_CaseInformationView.cpp"
