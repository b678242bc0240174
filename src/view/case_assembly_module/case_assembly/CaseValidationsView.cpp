#include "view/case_assembly_module/case_assembly/CaseValidationsView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/DisplayHelpers.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly/IsolateSlidesDialog.h"
#include "view/case_assembly_module/case_assembly/ValidationCard.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyStandIns.h"
#include "view/shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

CaseValidationsView::IsolateOpener& isolateOpener()
{
    static CaseValidationsView::IsolateOpener opener;
    return opener;
}

QString orNa(const QString& text)
{
    return Utils::isValidString(text).value_or(QStringLiteral("N/A"));
}

} // namespace

void CaseValidationsView::setIsolateOpener(IsolateOpener opener)
{
    isolateOpener() = std::move(opener);
}

CaseValidationsView* CaseValidationsView::openValidationScreen(const CaseAssemblyAreaLoaded& state,
                                                               const QString& slideLabelId, QWidget* anchor)
{
    auto* view =
        new CaseValidationsView(OverlayDialog::hostWindow(anchor),
                                CorvaLog::current().get<CaseAssemblyAreaBloc>(), state, slideLabelId);
    view->showRoute();
    return view;
}

CaseValidationsView::CaseValidationsView(QWidget* window, CaseAssemblyAreaBloc& bloc,
                                         const CaseAssemblyAreaLoaded& state, const QString& slideLabelId)
    : OverlayDialog(window, Theme::veil, false), m_bloc(bloc), m_openedCase(state.caseModel),
      m_openedFindings(state.validationResults), m_highlighted(slideLabelId)
{
    setObjectName(QStringLiteral("caseValidationsView"));
    // A later specimen of the same site replaces an earlier one, as a map would.
    for (const Specimen& specimen : state.caseModel.specimens) {
        auto same = std::find_if(m_slideGroups.begin(), m_slideGroups.end(),
                                 [&](const auto& g) { return g.first == specimen.siteDisplayName; });
        if (same != m_slideGroups.end())
            same->second = specimen.cassetteInformation;
        else
            m_slideGroups.append({specimen.siteDisplayName, specimen.cassetteInformation});
    }

    QWidget* host = OverlayDialog::hostWindow(window);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("caseValidationsPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#caseValidationsPanel { background: white; }"));
    if (host)
        frame->setFixedSize(host->size());
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);

    const CaseModel& c = state.caseModel;
    m_headerText = new QLabel(frame);
    m_headerText->setObjectName(QStringLiteral("caseValidationsHeader"));
    m_headerText->setContentsMargins(18, 10, 18, 10);
    m_headerText->setText(QStringList{c.accessionNumber, c.patientName, orNa(c.pathologistName),
                                      orNa(c.pathologistLocation), orNa(c.physicianName),
                                      orNa(c.physicianLocation), c.getVerifiedSlidesCountString()}
                              .join(QStringLiteral("   |   ")));
    layout->addWidget(m_headerText);

    m_count = new QLabel(frame);
    m_count->setObjectName(QStringLiteral("caseValidationsCount"));
    m_count->setContentsMargins(18, 6, 18, 6);
    m_count->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    layout->addWidget(m_count);

    m_scroll = new QScrollArea(frame);
    m_scroll->setObjectName(QStringLiteral("caseValidationsList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(18, 10, 18, 10);
    bottom->addStretch();
    auto* back = new QPushButton(QStringLiteral("Back"), frame);
    back->setObjectName(QStringLiteral("caseValidationsBack"));
    connect(back, &QPushButton::clicked, this, [this] { closeRoute(); });
    bottom->addWidget(back);
    layout->addLayout(bottom);

    // The pane closes this view itself after an isolation (never another route).
    QPointer<CaseValidationsView> self(this);
    m_bloc.setCloseValidationsView([self] {
        if (self)
            self->closeRoute();
    });
    connect(&m_bloc, &BlocBase::stateChanged, this, &CaseValidationsView::rebuild);
    rebuild();
    QTimer::singleShot(0, this, [this] { scrollToHighlighted(0); });
}

CaseValidationsView::~CaseValidationsView()
{
    m_bloc.setCloseValidationsView({});
}

void CaseValidationsView::rebuild()
{
    const CaseAssemblyAreaLoaded* loaded = m_bloc.loaded();
    const QList<ValidationResultModal> findings = loaded ? loaded->validationResults : m_openedFindings;
    const QString accession = loaded ? loaded->caseModel.accessionNumber : m_openedCase.accessionNumber;
    m_count->setText(QStringLiteral("Validations (%1)").arg(findings.size()));

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("caseValidationsCards"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(18, 8, 18, 8);
    m_listLayout->setSpacing(12);
    if (findings.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No validations found."), m_list);
        none->setObjectName(QStringLiteral("caseValidationsEmpty"));
        none->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(none);
    }
    for (const ValidationResultModal& finding : findings) {
        const QString label = finding.slideLabelId;
        ValidationCardActions actions;
        CaseAssemblyAreaBloc* bloc = &m_bloc;
        actions.override = [bloc, label] { bloc->add(OverrideValidationEvent{label}); };
        actions.ignore = [bloc, label] { bloc->add(IgnoreValidationEvent{label}); };
        actions.remove = [bloc, label] { bloc->add(RemoveValidationEvent{label}); };
        actions.isolate = [this] { onIsolate(); };
        actions.assign = [this] { onAssign(); };
        const bool selected =
            !m_highlighted.isEmpty() && label.compare(m_highlighted, Qt::CaseInsensitive) == 0;
        m_listLayout->addWidget(new ValidationCard(finding, actions, selected, label, accession, m_list));
    }
    m_listLayout->addStretch();
    // The old list goes once the handler that may be running inside it has returned.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(m_list);
}

void CaseValidationsView::scrollToHighlighted(int attempt)
{
    if (m_highlighted.isEmpty())
        return;
    for (ValidationCard* card : m_list->findChildren<ValidationCard*>()) {
        if (card->isSelected()) {
            m_list->adjustSize();
            // The card ends a fifth of the way down the visible area.
            const int y = card->y() - m_scroll->viewport()->height() / 5;
            m_scroll->verticalScrollBar()->setValue(std::max(0, y));
            return;
        }
    }
    if (attempt < 3)
        QTimer::singleShot(0, this, [this, attempt] { scrollToHighlighted(attempt + 1); });
}

void CaseValidationsView::onIsolate()
{
    // Ask for the templates first (fetchCommentData), then open only while the pane is loaded.
    QPointer<CaseValidationsView> self(this);
    detach(
        [](QPointer<CaseValidationsView> self) -> QCoro::Task<> {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self)
                co_return;
            if (user)
                CorvaLog::current().get<IsolationReasonsTemplateBloc>().add(
                    GetIsolationReasonsTemplateEvent{QString::number(user->organizationId)});
            const CaseAssemblyAreaLoaded* loaded = self->m_bloc.loaded();
            if (!loaded)
                co_return;
            if (isolateOpener()) {
                isolateOpener()(self->m_slideGroups, loaded->caseModel, self);
                co_return;
            }
            IsolateSlidesConfig config;
            config.slideGroups = self->m_slideGroups;
            config.pathAccountId = loaded->caseModel.pathAccountId;
            config.pathologistId = loaded->caseModel.pathologistId;
            config.pathologistName = loaded->caseModel.pathologistName;
            config.caseStatus = loaded->caseModel.caseStatus;
            IsolateSlidesDialog::open(self, config);
        }(self),
        QStringLiteral("Error opening the isolate dialog: "));
}

void CaseValidationsView::onAssign()
{
    const CaseModel& open = m_openedCase;
    ShowPathAssignmentDialogEvent event;
    event.caseId = QString::number(open.caseId);
    event.caseType = open.caseType;
    const bool reassign = open.pathologistId != 0;
    event.action = reassign ? QStringLiteral("Reassign") : QStringLiteral("Assign");
    if (reassign) {
        event.pathAccountId = QString::number(open.pathAccountId);
        event.pathUserId = QString::number(open.pathologistId);
        event.oldPathUserId = event.pathUserId;
    }
    event.services = open.services;
    event.ofAccountId = open.ofAccountId;
    event.facilityState = open.facilityState;
    event.caseStatus = open.caseStatus;
    CorvaLog::current().get<PathAssignmentOpener>().show(event, this);
}
