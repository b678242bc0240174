#pragma once

#include "app/services/WorkstationConfig.h"

class LoginBloc;

// The workstation configuration as the sign-in state holder carries it in its loaded state.
class LoginWorkstationConfig final : public WorkstationConfigSource {
public:
    explicit LoginWorkstationConfig(LoginBloc& bloc) : m_bloc(bloc) {}

    std::optional<WorkstationConfiguration> loadedConfiguration() const override;
    void reloadPrintingServices() override;
    QCoro::Task<> reloadConfiguration() override;

private:
    LoginBloc& m_bloc;
};
