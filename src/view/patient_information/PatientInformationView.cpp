#include "view/patient_information/PatientInformationView.h"

#include "app/CorvaLog.h"
#include "utils/widgets/PanelIcons.h"
#include "utils/widgets/PixelFont.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/patient_information/bloc/PatientInformationLayout.h"
#include "view/shell/Theme.h"
#include "view/widgets/PanelParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace PatientInformationLayout;

namespace {

std::optional<PanelIcons::Kind> iconKind(Icon icon)
{
    switch (icon) {
    case Icon::home:
        return PanelIcons::Kind::home;
    case Icon::email:
        return PanelIcons::Kind::email;
    case Icon::address:
        return PanelIcons::Kind::pin;
    case Icon::work:
        return PanelIcons::Kind::work;
    case Icon::cellPhone:
        return PanelIcons::Kind::mobile;
    case Icon::none:
        break;
    }
    return std::nullopt;
}

QWidget* fieldWidget(const Field& field, QWidget* parent)
{
    auto* block = new QWidget(parent);
    if (field.spacer)
        return block;
    block->setObjectName(QStringLiteral("patientField"));
    block->setProperty("heading", field.heading);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* heading = new QLabel(field.heading, block);
    heading->setObjectName(QStringLiteral("fieldHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Utils::pixelFont(16));
    heading->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(Theme::mutedText.name()));
    layout->addWidget(heading);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    if (const auto kind = iconKind(field.icon)) {
        auto* icon = new QLabel(block);
        icon->setObjectName(QStringLiteral("fieldIcon"));
        icon->setPixmap(PanelIcons::icon(*kind, 18, Theme::brandBlueIcon));
        row->addWidget(icon);
        // A gap only where the heading names a contact field, or where there is no heading.
        const QString h = field.heading.toLower();
        if (field.heading.isEmpty() || h == QLatin1String("phone") || h == QLatin1String("email") ||
            h == QLatin1String("address"))
            row->addSpacing(8);
    }
    auto* value = new QLabel(field.value, block);
    value->setObjectName(QStringLiteral("fieldValue"));
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    value->setFont(Utils::pixelFont(16, QFont::Bold));
    value->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(value, 1);
    layout->addLayout(row);
    return block;
}

QWidget* rowsWidget(const QList<Row>& rows, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const Row& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        for (const Field& f : row)
            line->addWidget(fieldWidget(f, box), f.share, Qt::AlignTop);
        layout->addLayout(line);
    }
    layout->addStretch(1);
    return box;
}

QFrame* card(const QString& title, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("patientCard"));
    frame->setAttribute(Qt::WA_StyledBackground);
    QColor shade = Theme::grey;
    shade.setAlphaF(0.3);
    frame->setStyleSheet(QStringLiteral("#patientCard { background: %1; border-radius: 12px; }")
                             .arg(shade.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, frame);
    heading->setObjectName(QStringLiteral("patientCardTitle"));
    heading->setFont(Utils::pixelFont(22, QFont::DemiBold));
    heading->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(heading);
    return frame;
}

} // namespace

PatientInformationView::PatientInformationView(QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<PatientInformationBloc>())
{
    setObjectName(QStringLiteral("patientInformationView"));
    m_layout = PanelParts::scrollingColumn(this, 24, m_content);
    connect(&m_bloc, &BlocBase::stateChanged, this, &PatientInformationView::render);
    render();
}

void PatientInformationView::render()
{
    PanelParts::clearLater(m_layout);
    m_tabs = nullptr;
    m_pages = nullptr;
    m_primaryContent = nullptr;
    const PatientInformationState& state = m_bloc.state();
    if (const auto* error = std::get_if<PatientInformationErrorState>(&state)) {
        PanelParts::addLoadError(m_layout, error->message, QStringLiteral("patientInformationError"),
                                 m_content);
        return;
    }
    const auto* loaded = std::get_if<PatientInformationLoadedState>(&state);
    if (!loaded)
        return;
    const PatientInformationModel& patient = loaded->patientInformation;

    QFrame* demographicsCard = card(QStringLiteral("Patient Demographics"), m_content);
    demographicsCard->layout()->addWidget(rowsWidget(demographics(patient), demographicsCard));
    m_layout->addWidget(demographicsCard);

    QFrame* insuranceCard = card(QStringLiteral("Insurance"), m_content);
    m_tabs = new QTabBar(insuranceCard);
    m_tabs->setObjectName(QStringLiteral("patientTabs"));
    m_tabs->setFont(Utils::pixelFont(18));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar { border-bottom: 2px solid %1; }"
                       "QTabBar::tab { color: %1; background: transparent; padding: 8px 16px; }"
                       "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; }")
            .arg(Theme::grey.name(), Theme::brandBlue.name()));
    for (const QString& tab : kTabs)
        m_tabs->addTab(tab);
    insuranceCard->layout()->addWidget(m_tabs);
    m_pages = new QStackedWidget(insuranceCard);
    m_pages->setObjectName(QStringLiteral("patientTabPages"));
    const Insurance& ins = patient.insurance;
    const QList<QList<Row>> pages{insurance(ins.primaryInsurance, false),
                                  insurance(ins.secondaryInsurance, true),
                                  insurance(ins.tertiaryInsurance, true), guarantor(patient)};
    for (int i = 0; i < pages.size(); ++i) {
        auto* page = new QScrollArea(m_pages);
        page->setObjectName(QStringLiteral("patientTabPage_") + kTabs[i]);
        page->setWidgetResizable(true);
        page->setFrameShape(QFrame::NoFrame);
        page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page->viewport()->setAutoFillBackground(false);
        QWidget* content = rowsWidget(pages[i], page);
        content->setAutoFillBackground(false);
        content->layout()->setContentsMargins(8, 8, 8, 8);
        page->setWidget(content);
        m_pages->addWidget(page);
        if (i == 0)
            m_primaryContent = content;
    }
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    // The box starts at 0 high until the Primary page has been measured (once per panel).
    m_pages->setFixedHeight(m_measured ? m_tabHeight : 0);
    insuranceCard->layout()->addWidget(m_pages);
    m_layout->addWidget(insuranceCard);
    m_layout->addStretch(1);
    if (!m_measured)
        QTimer::singleShot(0, this, &PatientInformationView::measureTabHeight);
}

void PatientInformationView::measureTabHeight()
{
    if (m_measured || !m_primaryContent)
        return;
    m_measured = true;
    m_tabHeight = m_primaryContent->sizeHint().height() + kTabExtraHeight;
    m_pages->setFixedHeight(m_tabHeight);
}

#include "moc_PatientInformationView.cpp"
