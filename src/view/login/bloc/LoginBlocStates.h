#pragma once

#include "data/models/DeviceAndModuleSettingField.h"
#include "data/models/OrganizationCommentsModel.h"
#include "data/models/PrintingServices.h"

#include <QList>
#include <QString>
#include <variant>

struct LoginInitialState {
    bool operator==(const LoginInitialState&) const = default;
};

struct LoginLoadingState {
    bool operator==(const LoginLoadingState&) const = default;
};

struct LoginFailedState {
    QString message;
    bool operator==(const LoginFailedState&) const = default;
};

// The workstation's configuration for the whole run.
struct LoginLoadedState {
    QString deviceSettingJsonConfig;
    QString modulesJsonConfig;
    // Empty, or the one "modules" → "row" field whose children are the configured stations.
    QList<DeviceAndModuleSettingField> numOfModulesConfigured;
    QList<OrganizationCommentsModel> previousStateValidationCmts;
    QList<PrintingServices> printingServices; // agents first, then print services
    QList<OrganizationCommentsModel> redoEmbeddingCmts;

    bool operator==(const LoginLoadedState&) const = default;
};

using LoginState = std::variant<LoginInitialState, LoginLoadingState, LoginFailedState, LoginLoadedState>;
