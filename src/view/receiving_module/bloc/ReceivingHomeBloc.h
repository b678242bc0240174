#pragma once

// The receiving home's state holder: the signed-in user and the couriers for the home, the
// receiving layout configuration fetched before a package opens, and the sign-out. Its loaded
// state also serves the receiving screen, which reads the user and the configuration from it.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/OrganizationAttributesModel.h"
#include "data/models/UserModel.h"
#include "utils/Bloc.h"
#include "view/widgets/bloc/StationHomeEvents.h"

#include <QList>
#include <optional>
#include <variant>

class LoginRepo;
class OrganizationAttributesRepo;

struct LoadHomeEventRM {
    bool operator==(const LoadHomeEventRM&) const = default;
};
struct GetConfigurations {
    QString trackingNumber; // the package to open once the configuration is in, trimmed
    QString courier;        // the courier chosen when it was scanned
    bool operator==(const GetConfigurations&) const = default;
};
using ReceivingHomeEvent = std::variant<LoadHomeEventRM, GetConfigurations, stationhome::OnLogOutEvent,
                                        stationhome::AppbarRefreshEvent>;

struct ReceivingHomeInitial {
    bool operator==(const ReceivingHomeInitial&) const = default;
};
struct ReceivingHomeLoadedState {
    UserModel userModel;
    bool goToDetailsPage = false;
    QString trackingNumber; // the package goToDetailsPage opens
    QString courier;        // and its courier
    std::optional<AccountCaseTypeConfig> accountCaseTypeConfig;
    QList<OrganizationAttributesModel> organizationAttributes; // the couriers
    std::optional<UserLocationModel> laboratory;               // of the first load

    struct Changes {
        std::optional<UserModel> userModel;
        std::optional<bool> goToDetailsPage;
        std::optional<QString> trackingNumber;
        std::optional<QString> courier;
        std::optional<AccountCaseTypeConfig> accountCaseTypeConfig;
        std::optional<QList<OrganizationAttributesModel>> organizationAttributes;
    };
    ReceivingHomeLoadedState copyWith(const Changes& c) const
    {
        ReceivingHomeLoadedState out = *this;
        if (c.userModel)
            out.userModel = *c.userModel;
        if (c.goToDetailsPage)
            out.goToDetailsPage = *c.goToDetailsPage;
        if (c.trackingNumber)
            out.trackingNumber = *c.trackingNumber;
        if (c.courier)
            out.courier = *c.courier;
        if (c.accountCaseTypeConfig)
            out.accountCaseTypeConfig = c.accountCaseTypeConfig;
        if (c.organizationAttributes)
            out.organizationAttributes = *c.organizationAttributes;
        return out;
    }
    bool operator==(const ReceivingHomeLoadedState& o) const
    {
        return userModel == o.userModel && goToDetailsPage == o.goToDetailsPage &&
               trackingNumber == o.trackingNumber && courier == o.courier &&
               accountCaseTypeConfig == o.accountCaseTypeConfig &&
               organizationAttributes == o.organizationAttributes &&
               laboratory.has_value() == o.laboratory.has_value() &&
               (!laboratory ||
                (*laboratory == *o.laboratory && laboratory->accountId == o.laboratory->accountId));
    }
};
struct ReceivingLogoutState {
    bool sessionExpired = false;
    bool operator==(const ReceivingLogoutState&) const = default;
};
struct ReceivingHomeFailedState {
    static inline const QString kMessage = QStringLiteral("Failed to get user details");
    QString message = kMessage;
    bool operator==(const ReceivingHomeFailedState&) const = default;
};
using ReceivingHomeState = std::variant<ReceivingHomeInitial, ReceivingHomeLoadedState, ReceivingLogoutState,
                                        ReceivingHomeFailedState>;

class ReceivingHomeBloc : public Bloc<ReceivingHomeBloc, ReceivingHomeState, ReceivingHomeEvent> {
    Q_OBJECT
public:
    static inline const QString kCourierType = QStringLiteral("ReceivingStation.Courier");
    static inline const QString kConfigFailed = QStringLiteral("Failed to retrieve configuration JSON.");
    static inline const QString kStation = QStringLiteral("receiving");
    // The account whose configuration serves every laboratory without its own.
    static constexpr qint64 kFallbackAccount = -1;

    ReceivingHomeBloc(LoginRepo& login, OrganizationAttributesRepo& attributes, QObject* parent = nullptr);

    const ReceivingHomeLoadedState* loaded() const { return std::get_if<ReceivingHomeLoadedState>(&state()); }

    QCoro::Task<> on(LoadHomeEventRM event);
    QCoro::Task<> on(GetConfigurations event);
    QCoro::Task<> on(stationhome::OnLogOutEvent event);
    void on(stationhome::AppbarRefreshEvent event);

    // The sign-out itself, for callers that wait until it is over (the session watch).
    QCoro::Task<> logOutEvent(bool sessionExpired);

    // The workstation's laboratory, when one is stored and reads.
    static std::optional<UserLocationModel> storedLaboratory();

private:
    QCoro::Task<std::optional<AccountCaseTypeConfig>> fetchConfiguration(const BoundReply& reply);

    LoginRepo& m_login;
    OrganizationAttributesRepo& m_attributes;
    std::optional<quint64> m_fetchingFor; // the load whose configuration fetch is on its way
};
