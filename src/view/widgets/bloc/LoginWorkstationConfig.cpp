/*
 * Adapts the sign-in state holder to the WorkstationConfigSource interface, reading from its
 * loaded state and passing reloads on to it.
 */
#include "view/widgets/bloc/LoginWorkstationConfig.h"

#include "view/login/bloc/LoginBloc.h"

// Any state but the loaded one gives nullopt.
std::optional<WorkstationConfiguration> LoginWorkstationConfig::loadedConfiguration() const
{
    const auto* loaded = std::get_if<LoginLoadedState>(&m_bloc.state());
    if (!loaded)
        return std::nullopt;
    return WorkstationConfiguration{loaded->deviceSettingJsonConfig, loaded->modulesJsonConfig,
                                    loaded->numOfModulesConfigured, loaded->printingServices};
}

// Nothing is awaited, so callers cannot count on a new list on return.
void LoginWorkstationConfig::reloadPrintingServices()
{
    m_bloc.add(GetPrintingServicesEvent{});
}

QCoro::Task<> LoginWorkstationConfig::reloadConfiguration()
{
    // Awaited here rather than added: the caller waits for the fetch to end.
    QCoro::Task<> load = m_bloc.on(DeviceAndModuleSettingConfiguration{});
    co_await std::move(load);
}
