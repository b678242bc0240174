#include "app/CorvaLog.h"

#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/NavbarRepo.h"
#include "data/repository/PrintConfigurationRepo.h"
#include "data/repository/ProfileInformationRepo.h"
#include "data/repository/QARepo.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/widgets/bloc/LoginWorkstationConfig.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "data/repository/MicrotomyAreaRepo.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyHomeBloc.h"

#include "utils/SessionHooks.h"

#include <QPointer>
#include <stdexcept>
#include <string>

namespace {
CorvaLog* g_current = nullptr;

QCoro::Task<> savePanel(QPointer<QABloc> panel)
{
    if (panel)
        co_await panel->saveBeforeSessionEnd();
}
QCoro::Task<> saveMicrotomy(QPointer<MicrotomyAreaBloc> bloc, bool reconnect)
{
    if (bloc)
        co_await bloc->saveBeforeSessionEnd(reconnect);
}
QCoro::Task<> logOutMicrotomy(QPointer<MicrotomyHomeBloc> bloc, bool expired)
{
    if (bloc)
        co_await bloc->logOut(expired);
    else
        co_await Utils::signOut();
}
} // namespace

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
    registerDefault<QARepo>();
    registerFactory<QABloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<QABloc>(c.get<QARepo>(), c.get<NavbarBloc>());
        // A session that ends saves the panel's unsaved edits first; with no panel, nothing.
        SessionHooks::setPanelSave(
            [panel = QPointer<QABloc>(bloc.get())](SessionHooks::SaveReason) { return savePanel(panel); });
        return bloc;
    });
    // Label printing: the stations register their print paths with PrintStations when built.
    registerDefault<JarOrSlidesPrintRepo>();
    registerDefault<PrintStations>();
    registerFactory<PrintingBloc>([](CorvaLog& c) {
        return std::make_unique<PrintingBloc>(c.get<JarOrSlidesPrintRepo>(), c.get<PrintStations>());
    });
    // The microtomy station: its work state is the microtomy print path and saves on session end.
    registerDefault<MicrotomyAreaRepo>();
    registerFactory<MicrotomyAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<MicrotomyAreaBloc>(c.get<MicrotomyAreaRepo>(), c.get<MasterDataRepo>(),
                                                        c.get<LoginRepo>(), c.get<EmbeddingAreaRepo>(),
                                                        c.get<JarOrSlidesPrintRepo>());
        MicrotomyOutlets outlets;
        outlets.recordAudit = [&c](RecordAuditEvent event) { c.get<LoginBloc>().add(event); };
        outlets.printableSlides = [&c](QList<SlideModel> slides) {
            c.get<PrintingBloc>().add(EmitJarsOrCassettes{.slides = sharedList(slides)});
        };
        bloc->setOutlets(outlets);
        c.get<PrintStations>().microtomy = bloc.get();
        SessionHooks::setStationSave(ModuleName::microtomy,
                                     [bloc = QPointer<MicrotomyAreaBloc>(bloc.get())](SessionHooks::SaveReason reason) {
                                         return saveMicrotomy(bloc, reason == SessionHooks::SaveReason::reconnect);
                                     });
        return bloc;
    });
    registerFactory<MicrotomyHomeBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<MicrotomyHomeBloc>(c.get<LoginRepo>());
        SessionHooks::setStationLogOut(ModuleName::microtomy,
                                       [bloc = QPointer<MicrotomyHomeBloc>(bloc.get())](bool expired) {
                                           return logOutMicrotomy(bloc, expired);
                                       });
        // A saved profile shows its new name in the home's app bar at once.
        QObject::connect(&c.get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, bloc.get(),
                         [home = bloc.get()](ProfileInformationBloc::HomeTarget target, const UserModel& user) {
                             if (target == ProfileInformationBloc::HomeTarget::microtomyHomeBloc)
                                 home->add(AppbarRefreshEventMM{user});
                         });
        return bloc;
    });
}
