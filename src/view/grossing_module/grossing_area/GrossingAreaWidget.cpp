#include "view/grossing_module/grossing_area/GrossingAreaWidget.h"

#include "app/CorvaLog.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaStandIn.h"
#include "view/shell/Theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

GrossingAreaWidget::GrossingAreaWidget(AccountCaseTypeConfig caseTypeConfig, QScrollArea*, QWidget* parent)
    : QWidget(parent), m_caseTypeConfig(std::move(caseTypeConfig))
{
    setObjectName(QStringLiteral("grossingAreaWidget"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* heading = new QLabel(QStringLiteral("Gross Description"), this);
    heading->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 600; color: %1;").arg(Theme::brandBlue.name()));
    column->addWidget(heading);
    m_template = new QLabel(this);
    m_template->setObjectName(QStringLiteral("grossingAreaTemplate"));
    column->addWidget(m_template);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("grossingAreaDescription"));
    m_description->setMinimumHeight(160);
    column->addWidget(m_description);
    m_cassettes = new QLabel(this);
    m_cassettes->setObjectName(QStringLiteral("grossingAreaCassettes"));
    m_cassettes->setWordWrap(true);
    column->addWidget(m_cassettes);
    column->addStretch(1);

    auto* form = dynamic_cast<GrossingAreaStandIn*>(&CorvaLog::current().get<GrossingAreaBlocSeam>());
    if (form) {
        connect(form, &GrossingAreaStandIn::stateChanged, this, &GrossingAreaWidget::render);
        connect(m_description, &QPlainTextEdit::textChanged, this, [this, form] {
            if (m_rendering)
                return;
            GrossAreaDataEvent edit;
            edit.selectedGrossingTemplate = m_description->toPlainText();
            edit.isGrossingAreaEdited = true;
            form->grossAreaData(edit);
        });
    }
    connect(&CorvaLog::current().get<GrossingBloc>(), &BlocBase::stateChanged, this,
            &GrossingAreaWidget::render);
    render();
}

void GrossingAreaWidget::render()
{
    const auto state = CorvaLog::current().get<GrossingAreaBlocSeam>().loadedState();
    m_rendering = true;
    if (state) {
        m_template->setText(QStringLiteral("Template: ") + state->selectedGrossingTemplateId);
        if (m_description->toPlainText() != state->selectedGrossingTemplate && !m_description->hasFocus())
            m_description->setPlainText(state->selectedGrossingTemplate);
    }
    m_rendering = false;
    QStringList lines;
    if (const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded()) {
        for (const CaseMaterialInfoModel& c : GrossingViewRules::liveCassettes(open->materialInfo)) {
            const QString printed =
                !c.materialDetails.isEmpty() && !c.materialDetails.first().printStatus.isEmpty()
                    ? QStringLiteral(" (printed)")
                    : QString();
            lines << c.labelId + printed;
        }
    }
    m_cassettes->setText(QStringLiteral("Cassettes: ") +
                         (lines.isEmpty() ? QStringLiteral("none") : lines.join(", ")));
}
