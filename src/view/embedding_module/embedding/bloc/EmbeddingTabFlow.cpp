#include "view/embedding_module/embedding/bloc/EmbeddingTabFlow.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/qa_flags/bloc/QABloc.h"

#include <QDebug>

namespace {

const EmbeddingAreaLoaded* areaOf(CorvaLog& c)
{
    return std::get_if<EmbeddingAreaLoaded>(&c.get<EmbeddingAreaBloc>().state());
}

CassetteDetailsModel cassetteOf(CorvaLog& c)
{
    const auto* home = c.get<EmbeddingHomeBloc>().loaded();
    return home ? home->currentCassette : CassetteDetailsModel::empty();
}

qint64 number(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

EmbeddingTabFlow::EmbeddingTabFlow(CorvaLog& composition, EmbeddingScreenContext context, QObject* parent)
    : QObject(parent), m_c(composition), m_context(std::move(context))
{
}

bool EmbeddingTabFlow::hasUnsavedWork() const
{
    const auto* area = areaOf(m_c);
    return m_c.get<QABloc>().isQAEdited() || (area && area->isEmbeddingAreaEdited) ||
           PendingSupplementFile::instance().isPendingFor(cassetteOf(m_c).caseId);
}

QString EmbeddingTabFlow::question(int shown)
{
    return shown == kAttachmentsTab ? EmbeddingService::kDiscardQuestion
                                    : EmbeddingService::kLeaveQuestion + QStringLiteral(" ");
}

QCoro::Task<> EmbeddingTabFlow::runAction(int index, int shown, bool redoEmbedding,
                                          QString redoEmbeddingReason)
{
    CorvaLog& c = m_c;
    EmbeddingBloc& screen = c.get<EmbeddingBloc>();
    QABloc& qa = c.get<QABloc>();
    const CassetteDetailsModel cassette = cassetteOf(c);
    const qint64 caseId = cassette.caseId;
    const auto* loaded = std::get_if<EmbeddingLoaded>(&screen.state());
    const qint64 patientId = loaded ? loaded->caseInformation.patientId : 0;
    switch (index) {
    case 0: {
        // Reloaded as the screen was opened: a re-embedding stays one, with its current reason.
        GetEmbeddingDetails event;
        event.caseId = cassette.caseId;
        event.labOrgId = cassette.labOrgId;
        event.labAccountId = cassette.labAccountId;
        event.cassetteSequence = cassette.cassetteSequence;
        event.cassetteLableId = cassette.cassetteLableId;
        event.materialId = number(cassette.materialId);
        event.caseType = cassette.caseType;
        event.redoEmbedding = redoEmbedding;
        event.redoEmbeddingReason = redoEmbedding && loaded && !loaded->reembeddingReason.isEmpty()
                                        ? loaded->reembeddingReason.first().reembeddingComments
                                        : redoEmbeddingReason;
        screen.add(event);
        screen.add(ChangeNavBarPageEvent{0});
        break;
    }
    case 1:
        screen.add(ChangeNavBarPageEvent{1});
        break;
    case 2:
        screen.add(ChangeNavBarPageEvent{2});
        c.get<CaseInformationBloc>().add(InitCaseInformation{caseId});
        break;
    case 3:
        screen.add(ChangeNavBarPageEvent{3});
        c.get<PatientInformationBloc>().add(GetPatientInfo{patientId, caseId});
        break;
    case 4:
    case 5: {
        c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        if (shown != index)
            qa.add(ResetPageEvent{});
        screen.add(ChangeNavBarPageEvent{index});
        const QPointer<EmbeddingTabFlow> self(this);
        const QPointer<QABloc> qaGuard(&qa);
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!self || !qaGuard)
            co_return;
        if (user)
            qa.add(FetchData{caseId, index == 4 ? QStringLiteral("qa") : QStringLiteral("flags")});
        else
            qWarning().noquote() << kUserError + QStringLiteral("no signed-in user");
        qa.add(IsQAModifiedEvent{false, m_context.screen});
        break;
    }
    case 6:
        c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        screen.add(ChangeNavBarPageEvent{6});
        break;
    case 7:
        if (shown != 4)
            qa.add(ResetPageEvent{});
        c.get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{caseId});
        screen.add(ChangeNavBarPageEvent{7});
        break;
    default:
        break;
    }
}

QCoro::Task<bool> EmbeddingTabFlow::saveDirty()
{
    const QPointer<EmbeddingTabFlow> self(this);
    QABloc& qa = m_c.get<QABloc>();
    if (qa.isQAEdited()) {
        // Named: g++ 12 destroys a braced temporary in an awaited call twice.
        const std::function<void()> noCallback;
        const bool saved = co_await qa.save(noCallback);
        if (!self || !saved)
            co_return false;
        qa.add(IsQAModifiedEvent{false, m_context.screen});
    }
    const auto* area = areaOf(m_c);
    if (area && area->isEmbeddingAreaEdited) {
        // A plain save: no re-embedding wording, no return to the home.
        EmbeddingService& service = m_c.get<EmbeddingService>();
        const bool saved = co_await service.saveEmbeddingArea(m_context, cassetteOf(m_c), true, false);
        if (!self || !saved)
            co_return false;
    }
    co_return true;
}

QCoro::Task<> EmbeddingTabFlow::tap(int index, int shown, bool redoEmbedding, QString redoEmbeddingReason)
{
    if (index == shown)
        co_return;
    const QPointer<EmbeddingTabFlow> self(this);
    if (!hasUnsavedWork()) {
        co_await runAction(index, shown, redoEmbedding, redoEmbeddingReason);
        co_return;
    }
    PopupRequest ask;
    ask.message = question(shown);
    ask.popupType = CommonPopupType::info;
    ask.width = 500;
    ask.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue},
                   PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(ask);
    if (!self || !m_context.mounted())
        co_return;
    PendingSupplementFile& pending = PendingSupplementFile::instance();
    const bool yes = answer.is(QStringLiteral("yes"));
    const bool no = answer.is(QStringLiteral("no"));
    if (!yes && !no)
        co_return;
    if (shown == kAttachmentsTab) {
        // "No" keeps the tab and its file; "Yes" gives the file up.
        if (no)
            co_return;
        if (pending.isPending())
            pending.discard();
    } else if (yes) {
        // Every dirty part is saved first; a failed save stays on the tab (it has said so).
        const bool saved = co_await saveDirty();
        if (!self || !saved || !m_context.mounted())
            co_return;
    } else {
        const auto* area = areaOf(m_c);
        if (area && area->isEmbeddingAreaEdited) {
            EmbeddingAreaDataEvent discard;
            discard.isEmbeddingAreaEdited = false;
            discard.currectSessinCassettes = area->currectSessinCassettes;
            m_c.get<EmbeddingAreaBloc>().add(discard);
        }
        QABloc& qa = m_c.get<QABloc>();
        if (qa.isQAEdited()) {
            qa.add(ResetPageEvent{});
            qa.add(IsQAModifiedEvent{false, m_context.screen});
        }
    }
    co_await runAction(index, shown, redoEmbedding, redoEmbeddingReason);
}

#include "moc_EmbeddingTabFlow.cpp"
