#include "view/grossing_module/grossing_area/bloc/GrossingAreaStandIn.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/GrossingAreaRepo.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/GrossingBlocStates.h"

#include <QPointer>

GrossingAreaStandIn::GrossingAreaStandIn(GrossingAreaRepo& repo, QObject* parent)
    : QObject(parent), m_repo(repo)
{
}

GrossingAreaLoadedState& GrossingAreaStandIn::ensure()
{
    if (!m_state)
        m_state = GrossingAreaLoadedState{};
    return *m_state;
}

void GrossingAreaStandIn::getGrossingTempleteData(QList<GrossTemplatesModel> templates)
{
    ensure().grossTemplates = std::move(templates);
    emit stateChanged();
}

void GrossingAreaStandIn::grossAreaData(GrossAreaDataEvent event)
{
    GrossingAreaLoadedState& s = ensure();
    if (event.selectedGrossingTemplateId)
        s.selectedGrossingTemplateId = *event.selectedGrossingTemplateId;
    if (event.selectedGrossingTemplate)
        s.selectedGrossingTemplate = *event.selectedGrossingTemplate;
    if (event.materialInfo)
        s.materialInfo = *event.materialInfo;
    if (event.isGrossingAreaEdited)
        s.isGrossingAreaEdited = *event.isGrossingAreaEdited;
    if (event.cassetCount)
        s.cassetCount = *event.cassetCount;
    emit stateChanged();
}

void GrossingAreaStandIn::resetEditedVariables()
{
    if (m_state)
        m_state->isGrossingAreaEdited = false;
    emit stateChanged();
}

void GrossingAreaStandIn::markEdited()
{
    ensure().isGrossingAreaEdited = true;
    emit stateChanged();
}

void GrossingAreaStandIn::clear()
{
    m_state.reset();
    emit stateChanged();
}

QCoro::Task<bool> GrossingAreaStandIn::saveGrossingDetails(SaveGrossingDetailsEvent event)
{
    const QPointer<GrossingAreaStandIn> self(this);
    const QString answer = co_await m_repo.saveGrossingAreaDetails(event.isFinish, event.request);
    const bool saved = answer != GrossingAreaRepo::kFailed;
    Utils::showSnackBar(saved ? (event.isAutoSave ? kDataAutoSaved : kDataSaved) : kSaveFailed);
    if (saved && self && m_state) {
        m_state->isGrossingAreaEdited = false;
        emit stateChanged();
    }
    co_return saved;
}

QCoro::Task<std::optional<GrossingDetailsSaveModel>>
GrossingAreaStandIn::saveGrossingDataPayload(const GrossingLoaded& grossing, bool)
{
    const GrossingLoaded jar = grossing; // the caller's state may change while the user is read
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    GrossingDetailsSaveModel request;
    request.accessionNumber = jar.caseInformation.accessionNumber;
    request.modifiedBy = user ? QString::number(user->userId) : QString();
    request.caseType = jar.caseInformation.caseType;
    request.caseId = QString::number(jar.caseInformation.caseId);
    request.sequence = QString::number(jar.specimenInfo.sequence);
    request.info = jar.specimenInfo;
    const QList<CaseMaterialInfoModel> cassettes =
        m_state && !m_state->materialInfo.isEmpty() ? m_state->materialInfo : jar.materialInfo;
    for (const CaseMaterialInfoModel& c : cassettes)
        request.cassetteInfo.append(CassetteInfoModel::fromMaterial(c));
    request.workStationId = SharedPref::instance().getWorkStationId().value_or(QString());
    co_return request;
}

QString GrossingAreaStandIn::grossDescriptionPlaceHolderToHTMLWindowsInitial(
    const GrossingLoaded&, const QList<CaseMaterialInfoModel>&, const SpecimenInfoModel&,
    const QString& templateText)
{
    return templateText == QStringLiteral("null") ? QString() : templateText;
}
