#include "view/grossing_module/grossing_area/GrossingAreaWidget.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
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

    auto* form = dynamic_cast<GrossingAreaBloc*>(&CorvaLog::current().get<GrossingAreaBlocSeam>());
    if (form) {
        connect(form, &GrossingAreaBloc::stateChanged, this, &GrossingAreaWidget::render);
        connect(m_description, &QPlainTextEdit::textChanged, this, [this, form] {
            if (m_rendering)
                return;
            // The stand-in editor is plain text: its HTML is its text.
            GrossAreaDataEvent edit;
            edit.isGrossingAreaEdited = true;
            edit.loadGrossDescription = false;
            edit.grossDescriptionHTML = m_description->toPlainText();
            edit.grossDescriptionText = m_description->toPlainText();
            form->grossAreaData(edit);
        });
        sendStartValues(*form);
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
        if (m_description->toPlainText() != state->grossDescriptionText && !m_description->hasFocus())
            m_description->setPlainText(state->grossDescriptionText);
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

void GrossingAreaWidget::sendStartValues(GrossingAreaBloc& form)
{
    const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded();
    if (!open || !form.loadedState())
        return;
    // The jar's saved values, as the configurable form sends them when it starts.
    const SpecimenInfoModel& jar = open->specimenInfo;
    const QString caseType = open->caseInformation.caseType.toLower();
    const bool cytology = caseType == QStringLiteral("general cytology");
    const bool pieces = caseType == QStringLiteral("dermatology") || caseType == QStringLiteral("surgical podiatry");
    GrossAreaDataEvent start;
    start.fixative = jar.fixative;
    start.color = jar.grossAttr(4);
    start.siteNotSubmitted = jar.isNotUsed;
    start.clarity = cytology ? jar.grossAttr(3) : QString();
    start.volume = cytology ? jar.grossAttr(5) : QString();
    start.margin = jar.siteMargins;
    start.pieces = pieces && jar.pieces.compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0 ? jar.pieces : QString();
    start.materialInfo = open->materialInfo;
    int live = 0;
    for (const CaseMaterialInfoModel& c : open->materialInfo)
        live += c.status.compare(QStringLiteral("deleted"), Qt::CaseInsensitive) != 0;
    start.cassetCount = QString::number(live);
    form.grossAreaData(start);
    if (!open->caseInformation.caseType.isEmpty())
        detach(form.getCassetteCommentData(open->caseInformation.caseType,
                                           QString::number(open->caseInformation.labOrgId)),
               QStringLiteral("Error loading the cassette comment templates: "));
}
