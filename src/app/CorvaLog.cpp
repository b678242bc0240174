#include "app/CorvaLog.h"

#include "data/repository/MasterDataRepo.h"
#include "data/repository/NavbarRepo.h"
#include "data/repository/ProfileInformationRepo.h"
#include "utils/WorkstationConfig.h"
#include "view/navbar/NavbarBloc.h"
#include "view/profile_information/ProfileInformationBloc.h"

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
    registerDefault<NavbarRepo>();
    registerDefault<ProfileInformationRepo>();
    // Sign-in provides the loaded configuration; until then nothing is loaded.
    registerFactory<WorkstationConfigSource>(
        [](CorvaLog&) { return std::make_unique<NoWorkstationConfig>(); });
    registerFactory<NavbarBloc>(
        [](CorvaLog& c) { return std::make_unique<NavbarBloc>(c.get<NavbarRepo>()); });
    registerFactory<ProfileInformationBloc>([](CorvaLog& c) {
        return std::make_unique<ProfileInformationBloc>(c.get<ProfileInformationRepo>());
    });
}
