#include "view/verification_module/bloc/VerificationPanelsLink.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationBloc.h"

void VerificationPanelsLink::changePage(int index)
{
    m_c.get<VerificationBloc>().add(verification::ChangeNavBarPageEvent{index});
}

void VerificationPanelsLink::reloadCase(const QString& accessionNumber)
{
    m_c.get<VerificationAreaBloc>().add(GetJarDetailsEventVM{accessionNumber, false, true, false});
}

void VerificationPanelsLink::getCaseAttributeCount(qint64 caseId)
{
    m_c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
}

void VerificationPanelsLink::initCaseInformation(qint64 caseId)
{
    m_c.get<CaseInformationBloc>().add(InitCaseInformation{caseId});
}

void VerificationPanelsLink::getPatientInfo(qint64 patientId, qint64 caseId)
{
    m_c.get<PatientInformationBloc>().add(GetPatientInfo{patientId, caseId});
}

void VerificationPanelsLink::getCaseAuditDetails(qint64 caseId)
{
    m_c.get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{caseId});
}

void VerificationPanelsLink::qaReset()
{
    m_c.get<QABloc>().add(ResetPageEvent{});
}

void VerificationPanelsLink::qaFetch(qint64 caseId, const QString& panelType)
{
    m_c.get<QABloc>().add(FetchData{caseId, panelType});
}

void VerificationPanelsLink::qaModified()
{
    m_c.get<QABloc>().add(IsQAModifiedEvent{false, m_screen});
}

QCoro::Task<bool> VerificationPanelsLink::hasSignedInUser()
{
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    co_return user.has_value();
}

bool VerificationPanelsLink::isAreaEdited() const
{
    const auto* loaded = std::get_if<VerificationAreaLoaded>(&m_c.get<VerificationAreaBloc>().state());
    return loaded && loaded->isVerificationAreaEdited;
}

bool VerificationPanelsLink::isQAEdited() const
{
    const auto* loaded = std::get_if<QALoadedState>(&m_c.get<QABloc>().state());
    return loaded && loaded->isQAEdited;
}

bool VerificationPanelsLink::hasPendingFile() const
{
    return PendingSupplementFile::instance().isPending();
}

QCoro::Task<bool> VerificationPanelsLink::saveArea()
{
    auto completer = std::make_shared<SaveCompleter>();
    m_c.get<VerificationAreaBloc>().add(SaveVerificationAreaEvent{EventContext::of(m_screen), false,
                                                                  SaveVerificationAreaEvent::kSave, false,
                                                                  QString(), completer, false});
    co_return co_await completer->wait();
}

QCoro::Task<bool> VerificationPanelsLink::saveQA()
{
    co_return co_await m_c.get<QABloc>().save({});
}

void VerificationPanelsLink::clearAreaEdits()
{
    VerificationAreaBloc& area = m_c.get<VerificationAreaBloc>();
    // From any other state the event would make up a case.
    if (std::holds_alternative<VerificationAreaLoaded>(area.state()))
        area.add(VerificationAreaDataEvent{std::nullopt, std::nullopt, false, 0, true});
}

void VerificationPanelsLink::discardPendingFile()
{
    PendingSupplementFile::instance().discard();
}
