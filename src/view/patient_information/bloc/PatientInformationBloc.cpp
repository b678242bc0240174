#include "view/patient_information/bloc/PatientInformationBloc.h"

#include "data/repository/PatientInformationRepo.h"
#include "utils/Utils.h"

#include <QPointer>

PatientInformationBloc::PatientInformationBloc(PatientInformationRepo& repo, QObject* parent)
    : Bloc(PatientInformationInitial{}, parent), m_repo(repo)
{
}

QCoro::Task<> PatientInformationBloc::on(GetPatientInfo event)
{
    const quint64 request = ++m_latestRequest;
    emitState(PatientInformationLoadingState{});
    Utils::showCommonLoadingIndicator();
    const QPointer<PatientInformationBloc> self(this);
    const std::optional<PatientInformationModel> patient =
        co_await m_repo.fetchPatientInformation(event.caseId, event.patientId);
    if (self && request == m_latestRequest) {
        if (patient)
            emitState(PatientInformationLoadedState{*patient});
        else
            emitState(PatientInformationErrorState{kNotFound});
    }
    Utils::closeCommonLoadingIndicator();
}

#include "moc_PatientInformationBloc.cpp"
