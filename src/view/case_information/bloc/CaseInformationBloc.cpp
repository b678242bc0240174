#include "view/case_information/bloc/CaseInformationBloc.h"

#include "data/repository/PatientInformationRepo.h"
#include "utils/Utils.h"

#include <QPointer>

CaseInformationBloc::CaseInformationBloc(PatientInformationRepo& repo, QObject* parent)
    : Bloc(CaseInformationInitial{}, parent), m_repo(repo)
{
}

QCoro::Task<> CaseInformationBloc::on(InitCaseInformation event)
{
    const quint64 request = ++m_latestRequest;
    Utils::showCommonLoadingIndicator();
    emitState(CaseInformationInitial{});
    const QPointer<CaseInformationBloc> self(this);
    const std::optional<OrderInfoModel> order = co_await m_repo.fetchCaseInformation(event.caseId);
    if (self && request == m_latestRequest) {
        if (order)
            emitState(CaseInformationLoaded{*order});
        else
            emitState(CaseInformationError{kFailed});
    }
    Utils::closeCommonLoadingIndicator();
}

#include "moc_CaseInformationBloc.cpp"
