#include "app/CorvaLog.h"

#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/NavbarRepo.h"
#include "data/repository/PrintConfigurationRepo.h"
#include "data/repository/ProfileInformationRepo.h"
#include "data/repository/VerificationAreaRepo.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/widgets/bloc/LoginWorkstationConfig.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"

#include <stdexcept>
#include <string>

namespace {
CorvaLog* g_current = nullptr;
}

CorvaLog::CorvaLog()
{
    registerAll();
}

CorvaLog::~CorvaLog()
{
    while (!m_owned.empty())
        m_owned.pop_back();
    if (g_current == this)
        g_current = nullptr;
}

CorvaLog& CorvaLog::current()
{
    if (!g_current)
        throw std::logic_error("no root composition is set");
    return *g_current;
}

void CorvaLog::setCurrent(CorvaLog* composition)
{
    g_current = composition;
}

void CorvaLog::unregistered(const char* type)
{
    throw std::logic_error(std::string("type not registered in the root composition: ") + type);
}

void CorvaLog::registerAll()
{
    // Repositories, then state holders, in the order the application composes them.
    registerDefault<MasterDataRepo>();
    registerDefault<LoginRepo>();
    registerDefault<EmbeddingAreaRepo>();
    registerDefault<PrintConfigurationRepo>();
    registerDefault<NavbarRepo>();
    registerDefault<ProfileInformationRepo>();
    registerDefault<VerificationAreaRepo>();

    registerFactory<LoginBloc>([](CorvaLog& c) {
        return std::make_unique<LoginBloc>(c.get<EmbeddingAreaRepo>(), c.get<LoginRepo>(),
                                           c.get<PrintConfigurationRepo>());
    });
    // What station selection and the device settings read of the sign-in state.
    registerFactory<WorkstationConfigSource>(
        [](CorvaLog& c) { return std::make_unique<LoginWorkstationConfig>(c.get<LoginBloc>()); });
    registerFactory<NavbarBloc>(
        [](CorvaLog& c) { return std::make_unique<NavbarBloc>(c.get<NavbarRepo>()); });
    registerFactory<ProfileInformationBloc>([](CorvaLog& c) {
        return std::make_unique<ProfileInformationBloc>(c.get<ProfileInformationRepo>());
    });
    registerFactory<VerificationAreaBloc>([](CorvaLog& c) {
        return std::make_unique<VerificationAreaBloc>(c.get<LoginRepo>(), c.get<MasterDataRepo>(),
                                                      c.get<VerificationAreaRepo>());
    });
    registerFactory<VerificationHomeBloc>(
        [](CorvaLog& c) { return std::make_unique<VerificationHomeBloc>(c.get<LoginRepo>()); });
}
