#include "app/CorvaLog.h"

#include "app/Stations.h"
#include "app/services/SessionHooks.h"
#include "app/services/StationHelpers.h"
#include "data/repository/CaseAuditDetailsRepo.h"
#include "data/repository/CaseImagesRepo.h"
#include "data/repository/CasenotesRepo.h"
#include "data/repository/CasetagsRepo.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/InternalDocOrAttachmentsRepo.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/NavbarRepo.h"
#include "data/repository/OrganizationAttributesRepo.h"
#include "data/repository/PatientInformationRepo.h"
#include "data/repository/PrintConfigurationRepo.h"
#include "data/repository/ProfileInformationRepo.h"
#include "data/repository/QARepo.h"
#include "utils/FileUtils.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_images/bloc/CaseImagesBloc.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/internal_doc_and_attach/bloc/InternalDocAndAttachmentsBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/printing/bloc/PrintStations.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/widgets/bloc/LoginWorkstationConfig.h"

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
} // namespace

CorvaLog::CorvaLog()
{
    registerAll();
    registerPanelResets();
}

CorvaLog::~CorvaLog()
{
    *m_alive = false;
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
    // What every station shares (sign-in, profile, the case panels, printing), then each station
    // from its own folder.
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
    // The badge counts keep a repository of their own, shared with nothing that looks one up.
    registerFactory<NavbarBloc>(
        [](CorvaLog&) { return std::make_unique<NavbarBloc>(std::make_unique<NavbarRepo>()); });
    registerFactory<ProfileInformationBloc>([](CorvaLog& c) {
        return std::make_unique<ProfileInformationBloc>(c.get<ProfileInformationRepo>());
    });

    // The case panels: one patient repository serves the patient and the case information panels.
    registerDefault<CasenotesRepo>();
    registerDefault<CasetagsRepo>();
    registerDefault<PatientInformationRepo>();
    registerDefault<CaseAuditDetailsRepo>();
    registerFactory<CasenotesBloc>(
        [](CorvaLog& c) { return std::make_unique<CasenotesBloc>(c.get<CasenotesRepo>()); });
    registerFactory<CasetagsBloc>(
        [](CorvaLog& c) { return std::make_unique<CasetagsBloc>(c.get<CasetagsRepo>()); });
    registerFactory<PatientInformationBloc>([](CorvaLog& c) {
        return std::make_unique<PatientInformationBloc>(c.get<PatientInformationRepo>());
    });
    registerFactory<CaseInformationBloc>(
        [](CorvaLog& c) { return std::make_unique<CaseInformationBloc>(c.get<PatientInformationRepo>()); });
    registerFactory<CaseAuditDetailsBloc>(
        [](CorvaLog& c) { return std::make_unique<CaseAuditDetailsBloc>(c.get<CaseAuditDetailsRepo>()); });
    registerDefault<QARepo>();
    registerFactory<QABloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<QABloc>(c.get<QARepo>(), c.get<NavbarBloc>());
        // A session that ends saves the panel's unsaved edits first; with no panel, nothing.
        SessionHooks::setPanelSave(
            [panel = QPointer<QABloc>(bloc.get())](SessionHooks::SaveReason) { return savePanel(panel); });
        // Edits that save could not take keep the user signed in.
        SessionHooks::setPanelUnsaved(
            [panel = QPointer<QABloc>(bloc.get())] { return panel && panel->isQAEdited(); });
        return bloc;
    });
    // Label printing: the stations register their print paths with PrintStations when built.
    registerDefault<JarOrSlidesPrintRepo>();
    registerDefault<PrintStations>();
    registerFactory<PrintingBloc>([](CorvaLog& c) {
        return std::make_unique<PrintingBloc>(c.get<JarOrSlidesPrintRepo>(), c.get<PrintStations>());
    });
    registerDefault<InternalDocOrAttachmentsRepo>();
    registerFactory<InternalDocAndAttachmentsBloc>([](CorvaLog& c) {
        return std::make_unique<InternalDocAndAttachmentsBloc>(c.get<InternalDocOrAttachmentsRepo>(),
                                                               c.get<NavbarBloc>());
    });
    registerDefault<CaseImagesRepo>();
    registerFactory<CaseImagesBloc>([](CorvaLog& c) {
        return std::make_unique<CaseImagesBloc>(c.get<CaseImagesRepo>(), c.get<NavbarBloc>());
    });
    // Repositories more than one station reads.
    registerDefault<OrganizationAttributesRepo>();
    registerDefault<GrossingAreaRepo>();

    registerStations(*this);
}

void CorvaLog::setStationReset(ModuleName station, std::function<void(CorvaLog&)> reset)
{
    // What a station keeps of its work, emptied at every sign-out once the session's save has run.
    // Holders never made stay unmade; replies still out for the last session find nothing to
    // write into.
    SessionHooks::setStationReset(station, [this, alive = m_alive, reset = std::move(reset)] {
        if (*alive)
            reset(*this);
    });
}

void CorvaLog::registerPanelResets()
{
    // The shared panels keep the open case's notes, tags, patient, audit, QA, counts, images,
    // attachments and labels, and the labels whose print went unconfirmed; the profile page keeps
    // the last user's edits; the sign-in state holder keeps the session's configuration, and a
    // loaded state left there would route the next sign-in screen on its own.
    SessionHooks::setPanelReset([this, alive = m_alive] {
        if (!*alive)
            return;
        const auto reset = [](auto* holder) {
            if (holder)
                holder->resetToInitial();
        };
        reset(find<CasenotesBloc>());
        reset(find<CasetagsBloc>());
        reset(find<PatientInformationBloc>());
        reset(find<CaseInformationBloc>());
        reset(find<CaseAuditDetailsBloc>());
        reset(find<QABloc>());
        reset(find<CaseImagesBloc>());
        reset(find<InternalDocAndAttachmentsBloc>());
        reset(find<PrintingBloc>());
        if (auto* prints = find<PrintStations>())
            prints->unconfirmed.clear();
        reset(find<ProfileInformationBloc>());
        if (auto* login = find<LoginBloc>())
            login->endSession();
        if (auto* repo = find<InternalDocOrAttachmentsRepo>())
            repo->forgetUnconfirmed();
        if (auto* repo = find<CaseImagesRepo>())
            repo->forgetUnconfirmed();
        if (auto* navbar = find<NavbarBloc>())
            navbar->add(ResetBloc{});
        PendingSupplementFile::instance().discard();
        // Documents opened during the session stay with it.
        Utils::deleteDownloads();
    });
}