#include "view/case_assembly_module/case_assembly/CaseValidationsView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/DisplayHelpers.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/Clipboard.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/case_assembly_module/case_assembly/CaseAssemblyView.h"
#include "view/case_assembly_module/case_assembly/IsolateSlidesDialog.h"
#include "view/case_assembly_module/case_assembly/ValidationCard.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/shell/Theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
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

// An icon and a one-line text with the same text as its tooltip.
QWidget* iconText(const QString& asset, const QString& name, const QString& text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(line);
    icon->setPixmap(Utils::svgPixmap(asset, QSize(18, 18)));
    row->addWidget(icon);
    auto* value = new QLabel(text, line);
    value->setObjectName(name);
    value->setToolTip(Utils::plainToolTip(text));
    value->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(ThemeColor::primaryText));
    row->addWidget(value, 1);
    return line;
}

QWidget* twoLines(QWidget* first, QWidget* second, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    first->setParent(box);
    second->setParent(box);
    column->addWidget(first);
    column->addWidget(second);
    return box;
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

    QWidget* host = OverlayDialog::hostWindow(window);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("caseValidationsPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#caseValidationsPanel { background: white; }"));
    if (host)
        frame->setFixedSize(host->size());
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);

    m_header = new QWidget(frame);
    m_header->setObjectName(QStringLiteral("caseValidationsHeader"));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(18, 10, 18, 10);
    headerRow->setSpacing(24);
    layout->addWidget(m_header);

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
    connect(&CorvaLog::current().get<CaseAssemblyBloc>(), &BlocBase::stateChanged, this,
            &CaseValidationsView::rebuildHeader);
    rebuild();
    QTimer::singleShot(0, this, [this] { scrollToHighlighted(0); });
}

CaseValidationsView::~CaseValidationsView()
{
    m_bloc.setCloseValidationsView({});
}

void CaseValidationsView::rebuildHeader()
{
    auto* row = static_cast<QHBoxLayout*>(m_header->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once (a tap may still run inside it).
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Drawn only while both the case screen and its pane are loaded.
    const CaseAssemblyAreaLoaded* loaded = m_bloc.loaded();
    if (!loaded ||
        !std::holds_alternative<CaseAssemblyLoaded>(CorvaLog::current().get<CaseAssemblyBloc>().state()))
        return;
    const CaseModel& c = loaded->caseModel;
    row->addWidget(Utils::priorityColor(c.priority, QMargins(0, 0, 0, 0), m_header));

    auto* accession = new QPushButton(Utils::buttonText(c.accessionNumber));
    accession->setObjectName(QStringLiteral("caseValidationsAccession"));
    accession->setFlat(true);
    accession->setFocusPolicy(Qt::NoFocus);
    accession->setToolTip(Utils::plainToolTip(c.accessionNumber));
    accession->setStyleSheet(
        QStringLiteral("QPushButton { font-size: 18px; font-weight: 700; color: %1; border: none;"
                       " text-align: left; }")
            .arg(ThemeColor::brandBlue));
    const QString accessionText = c.accessionNumber;
    connect(accession, &QPushButton::clicked, this, [accessionText] {
        Utils::copyText(accessionText);
        Utils::showSnackBar(CaseAssemblyView::kCopied);
    });
    row->addWidget(twoLines(accession,
                            iconText(QStringLiteral("assets/case_assembly/patient.svg"),
                                     QStringLiteral("caseValidationsPatient"), c.patientName, nullptr),
                            m_header),
                   2);
    const QString location = QStringLiteral("assets/case_assembly/location.svg");
    row->addWidget(
        twoLines(iconText(QStringLiteral("assets/case_assembly/pathologist.svg"),
                          QStringLiteral("caseValidationsPathologist"), orNa(c.pathologistName), nullptr),
                 iconText(location, QStringLiteral("caseValidationsPathologistLocation"),
                          orNa(c.pathologistLocation), nullptr),
                 m_header),
        2);
    row->addWidget(
        twoLines(iconText(QStringLiteral("assets/case_assembly/physician.svg"),
                          QStringLiteral("caseValidationsPhysician"), orNa(c.physicianName), nullptr),
                 iconText(location, QStringLiteral("caseValidationsPhysicianLocation"),
                          orNa(c.physicianLocation), nullptr),
                 m_header),
        2);
    row->addWidget(iconText(QStringLiteral("assets/case_assembly/slide.svg"),
                            QStringLiteral("caseValidationsSlides"), c.getVerifiedSlidesCountString(),
                            m_header),
                   1);
}

void CaseValidationsView::rebuild()
{
    rebuildHeader();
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
            auto* scroll = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
            scroll->setDuration(1400);
            scroll->setEasingCurve(QEasingCurve::InOutQuart);
            scroll->setEndValue(std::clamp(y, 0, m_scroll->verticalScrollBar()->maximum()));
            scroll->start(QAbstractAnimation::DeleteWhenStopped);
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
            // From the pane as it is now: a Remove in this view takes its slide off the list.
            const isolation::SlideGroups groups = isolation::slideGroups(loaded->caseModel);
            if (isolateOpener()) {
                isolateOpener()(groups, loaded->caseModel, self);
                co_return;
            }
            IsolateSlidesConfig config;
            config.slideGroups = groups;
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
    // The pane's case: an assignment made from this view changed it since the view opened.
    const CaseAssemblyAreaLoaded* loaded = m_bloc.loaded();
    const CaseModel& open = loaded ? loaded->caseModel : m_openedCase;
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

#include "moc_CaseValidationsView.cpp"
