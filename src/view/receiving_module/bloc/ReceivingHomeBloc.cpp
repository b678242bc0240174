#include "view/receiving_module/bloc/ReceivingHomeBloc.h"

#include "app/services/SessionHooks.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/OrganizationAttributesRepo.h"
#include "utils/Console.h"
#include "utils/DisplayHelpers.h"
#include "utils/Utils.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ReceivingHomeBloc::ReceivingHomeBloc(LoginRepo& login, OrganizationAttributesRepo& attributes,
                                     QObject* parent)
    : Bloc(ReceivingHomeInitial{}, parent), m_login(login), m_attributes(attributes)
{
}

std::optional<UserLocationModel> ReceivingHomeBloc::storedLaboratory()
{
    const std::optional<QString> text = Utils::isValidString(SharedPref::instance().getLaboratory());
    if (!text)
        return std::nullopt;
    try {
        return UserLocationModel::fromJson(*text);
    } catch (...) {
        Console::line(u"Error reading the workstation's laboratory: "_s,
                      Console::describe(std::current_exception()));
    }
    return std::nullopt;
}

QCoro::Task<> ReceivingHomeBloc::on(LoadHomeEventRM)
{
    // Every entry loads afresh, however the home was reached: the user, the couriers and the
    // laboratory of now, and nothing left of an earlier visit (a configuration, an open request).
    beginLoad();
    const BoundReply reply = bindReply();
    emitState(ReceivingHomeInitial{});
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!reply.holds())
        co_return;
    const std::optional<UserLocationModel> laboratory = storedLaboratory();
    QList<OrganizationAttributesModel> couriers;
    // Without a laboratory there is no organisation to ask: no couriers, so no package starts.
    if (laboratory) {
        couriers = co_await m_attributes.getOrganiZationAttributesData(laboratory->organizationId, QString(),
                                                                       kCourierType);
        if (!reply.holds())
            co_return;
    }
    if (!user) {
        emitState(ReceivingHomeFailedState{});
        co_return;
    }
    emitState(
        ReceivingHomeLoadedState{*user, false, QString(), QString(), std::nullopt, couriers, laboratory});
}

QCoro::Task<std::optional<AccountCaseTypeConfig>>
ReceivingHomeBloc::fetchConfiguration(const BoundReply& reply)
{
    std::optional<AccountCaseTypeConfig> config;
    try {
        if (const std::optional<UserLocationModel> laboratory = storedLaboratory())
            config = co_await m_login.getCaseTypeConfig(kStation, kStation, laboratory->accountId);
        if (!reply.holds())
            co_return std::nullopt;
        if (!config)
            config = co_await m_login.getCaseTypeConfig(kStation, kStation, kFallbackAccount);
    } catch (...) {
        Console::line(u"Error getting the receiving configuration: "_s,
                      Console::describe(std::current_exception()));
        config.reset();
    }
    co_return config;
}

QCoro::Task<> ReceivingHomeBloc::on(GetConfigurations event)
{
    if (!loaded())
        co_return;
    const BoundReply reply = bindReply();
    // A scanner typing into the tracking field is heard by the field's Enter and by the listener
    // alike: while one fetch for this entry of the home is on its way, it serves both.
    if (m_fetchingFor == reply.generation())
        co_return;
    m_fetchingFor = reply.generation();
    const std::optional<AccountCaseTypeConfig> config = co_await fetchConfiguration(reply);
    if (reply.alive() && m_fetchingFor == reply.generation())
        m_fetchingFor.reset();
    // A sign-out or another entry of the home meanwhile: nothing opens.
    if (!reply.holds())
        co_return;
    const ReceivingHomeLoadedState* current = loaded();
    if (!current)
        co_return;
    if (!config) {
        Utils::showSnackBar(kConfigFailed);
        co_return;
    }
    // The request to open the receiving screen is announced once: no later change of the home's
    // state (a saved profile, a reload) opens it again. It names the number this fetch was asked
    // for and the courier chosen then, not what the tracking field or the courier buttons hold by now.
    emitState(current->copyWith({.goToDetailsPage = true,
                                 .trackingNumber = event.trackingNumber,
                                 .courier = event.courier,
                                 .accountCaseTypeConfig = *config}));
    if (const ReceivingHomeLoadedState* opened = loaded())
        emitState(
            opened->copyWith({.goToDetailsPage = false, .trackingNumber = QString(), .courier = QString()}));
}

void ReceivingHomeBloc::on(stationhome::AppbarRefreshEvent event)
{
    if (const auto* current = loaded())
        emitState(current->copyWith({.userModel = event.userModel}));
}

QCoro::Task<> ReceivingHomeBloc::on(stationhome::OnLogOutEvent event)
{
    co_await logOutEvent(event.sessionExpired);
}

QCoro::Task<> ReceivingHomeBloc::logOutEvent(bool sessionExpired)
{
    const QPointer<ReceivingHomeBloc> self(this);
    beginLoad(); // a load or configuration still on its way does not bring the home back
    co_await Utils::signOut();
    if (self)
        emitState(ReceivingLogoutState{sessionExpired});
}

#include "moc_ReceivingHomeBloc.cpp"
