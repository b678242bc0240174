#include "app/CorvaLog.h"

#include "app/services/SessionHooks.h"
#include "app/services/StationHelpers.h"
#include "data/repository/CaseAuditDetailsRepo.h"
#include "data/repository/CaseImagesRepo.h"
#include "data/repository/CaseassemblyAreaRepo.h"
#include "data/repository/CaseassemblyHomeRepo.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "data/repository/CasenotesRepo.h"
#include "data/repository/CasetagsRepo.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/EmbeddingHomeRepo.h"
#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/GrossingDetailsRepo.h"
#include "data/repository/GrossingTemplateRepo.h"
#include "data/repository/ImagePopUpRepository.h"
#include "data/repository/InternalDocOrAttachmentsRepo.h"
#include "data/repository/JarDetailsRepo.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/MicrotomyAreaRepo.h"
#include "data/repository/NavbarRepo.h"
#include "data/repository/OrganizationAttributesRepo.h"
#include "data/repository/PatientInformationRepo.h"
#include "data/repository/PrintConfigurationRepo.h"
#include "data/repository/ProfileInformationRepo.h"
#include "data/repository/QARepo.h"
#include "data/repository/ReceivingAreaRepository.h"
#include "data/repository/VerificationAreaRepo.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"
#include "data/services/local_box/bulk_scan/BulkScanRepository.h"
#include "utils/FileUtils.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentBloc.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHomeBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSelectionLink.h"
#include "view/case_assembly_module/case_assembly_settings/bloc/CaseAssemblySettingsBloc.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_images/bloc/CaseImagesBloc.h"
#include "view/case_images/bloc/EmbeddingStationInterface.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingService.h"
#include "view/embedding_module/embedding/bloc/EmbeddingStationState.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingCommentsText.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingStation.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/image_popup/bloc/ReceivingStationInterface.h"
#include "view/internal_doc_and_attach/bloc/InternalDocAndAttachmentsBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyBloc.h"
#include "view/microtomy_module/bloc/MicrotomyHomeBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/receiving_module/bloc/ReceivingStation.h"
#include "view/settings/bloc/GrossingTemplateBloc.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"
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
QCoro::Task<> logOutGrossing(QPointer<HomeBloc> bloc, bool expired)
{
    if (bloc)
        co_await bloc->logOut(expired);
    else
        co_await Utils::signOut();
}
QCoro::Task<> saveReceiving(QPointer<ReceivingAreaBloc> area)
{
    if (area)
        co_await area->saveBeforeSessionEnd();
}
QCoro::Task<> saveBulkRun(QPointer<CaseAssemblyBulkBloc> bulk, SessionHooks::SaveReason reason)
{
    // Only a session's end saves the run; the network coming back saves nothing at this station.
    if (bulk && reason == SessionHooks::SaveReason::signOut)
        co_await bulk->saveBeforeSessionEnd();
}
QCoro::Task<> logOutReceiving(QPointer<ReceivingHomeBloc> home, bool expired)
{
    if (home)
        co_await home->logOutEvent(expired);
    else
        co_await Utils::signOut();
}
} // namespace

CorvaLog::CorvaLog()
{
    registerAll();
    registerSignOutResets();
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
        return bloc;
    });
    // Label printing: the stations register their print paths with PrintStations when built.
    registerDefault<JarOrSlidesPrintRepo>();
    registerDefault<PrintStations>();
    registerFactory<PrintingBloc>([](CorvaLog& c) {
        return std::make_unique<PrintingBloc>(c.get<JarOrSlidesPrintRepo>(), c.get<PrintStations>());
    });
    registerDefault<JarDetailsRepo>();
    registerFactory<JarInformationBloc>(
        [](CorvaLog& c) { return std::make_unique<JarInformationBloc>(c.get<JarDetailsRepo>()); });

    // The embedding station.
    registerDefault<EmbeddingHomeRepo>();
    registerFactory<EmbeddingHomeBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<EmbeddingHomeBloc>(c.get<EmbeddingHomeRepo>(), c.get<LoginRepo>(),
                                                        c.get<MasterDataRepo>());
        QPointer<EmbeddingHomeBloc> home(bloc.get());
        // The session watch signs the embedding station out through its home state holder.
        SessionHooks::setStationLogOut(ModuleName::embedding, [home](bool expired) -> QCoro::Task<> {
            if (home)
                co_await home->logOut(expired);
        });
        // A saved profile shows its new name in the embedding home's app bar.
        QObject::connect(&c.get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, bloc.get(),
                         [home](ProfileInformationBloc::HomeTarget target, const UserModel& user) {
                             if (home && target == ProfileInformationBloc::HomeTarget::embeddingHomeBloc)
                                 home->add(EmbeddingAppbarRefreshEvent{user});
                         });
        return bloc;
    });
    registerDefault<EmbeddingCommentsText>();
    registerFactory<EmbeddingAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<EmbeddingAreaBloc>(c.get<EmbeddingAreaRepo>());
        bloc->setAuditSink([&c](const RecordAuditEvent& audit) { c.get<LoginBloc>().add(audit); });
        // The save sends the comment as the field holds it.
        bloc->setCommentsText([&c] { return c.get<EmbeddingCommentsText>().text(); });
        // The form holds the home's current cassette.
        bloc->setOpenCassette([&c] {
            const auto* home = c.get<EmbeddingHomeBloc>().loaded();
            return home ? EmbeddingAreaBloc::CassetteKey{home->currentCassette.caseId,
                                                         home->currentCassette.cassetteLableId}
                        : EmbeddingAreaBloc::CassetteKey{};
        });
        return bloc;
    });
    registerFactory<EmbeddingBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<EmbeddingBloc>(c.get<EmbeddingAreaRepo>(), c.get<MasterDataRepo>());
        bloc->setHandoffs(
            {[&c](qint64 caseId, const QList<CaseNoteModel>& notes) {
                 c.get<CasenotesBloc>().add(EmitCaseNoteEvent{caseId, notes});
             },
             [&c](qint64 caseId, const QList<CaseTagModel>& tags, const QJsonArray& orgTags) {
                 c.get<CasetagsBloc>().add(EmitCasetagsEvent{caseId, tags, orgTags});
             },
             [&c](qint64, qint64 imageCount) { c.get<CaseImagesBloc>().add(ImageCountEvent{imageCount}); }});
        return bloc;
    });
    registerFactory<EmbeddingService>([](CorvaLog& c) {
        auto service = std::make_unique<EmbeddingService>(
            c.get<EmbeddingHomeBloc>(), c.get<EmbeddingBloc>(), c.get<EmbeddingAreaBloc>(),
            c.get<EmbeddingHomeRepo>(), c.get<LoginRepo>(), c.get<EmbeddingCommentsText>(), c.get<QABloc>());
        // Session end and reconnection save the open cassette's edits first.
        SessionHooks::setStationSave(ModuleName::embedding,
                                     [svc = QPointer<EmbeddingService>(service.get())](
                                         SessionHooks::SaveReason reason) -> QCoro::Task<> {
                                         if (svc)
                                             co_await svc->saveForSession(reason);
                                     });
        return service;
    });
    registerDefault<InternalDocOrAttachmentsRepo>();
    registerFactory<InternalDocAndAttachmentsBloc>([](CorvaLog& c) {
        return std::make_unique<InternalDocAndAttachmentsBloc>(c.get<InternalDocOrAttachmentsRepo>(),
                                                               c.get<NavbarBloc>());
    });
    registerFactory<VerificationAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<VerificationAreaBloc>(c.get<LoginRepo>(), c.get<MasterDataRepo>(),
                                                           c.get<VerificationAreaRepo>());
        // Each loaded case goes to the notes, tags and printing state holders; jar prints come back.
        bloc->setCaseHandoff([&c](const VerificationAreaBloc::CaseHandoff& handoff) {
            c.get<CasenotesBloc>().add(EmitCaseNoteEvent{handoff.caseId, handoff.notes});
            c.get<CasetagsBloc>().add(
                EmitCasetagsEvent{handoff.caseId, handoff.tags, handoff.organizationTags});
            c.get<PrintingBloc>().add(EmitJarsOrCassettes{.jars = sharedList(handoff.printableJars)});
        });
        c.get<PrintStations>().verification = bloc.get();
        return bloc;
    });
    registerDefault<VerificationBloc>();
    registerFactory<VerificationHomeBloc>(
        [](CorvaLog& c) { return std::make_unique<VerificationHomeBloc>(c.get<LoginRepo>()); });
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
        outlets.caseNotes = [&c](qint64 caseId, QList<CaseNoteModel> notes) {
            c.get<CasenotesBloc>().add(EmitCaseNoteEvent{caseId, notes});
        };
        outlets.caseTags = [&c](qint64 caseId, QList<CaseTagModel> tags, QJsonArray orgTags) {
            c.get<CasetagsBloc>().add(EmitCasetagsEvent{caseId, tags, orgTags});
        };
        bloc->setOutlets(outlets);
        c.get<PrintStations>().microtomy = bloc.get();
        SessionHooks::setStationSave(ModuleName::microtomy, [bloc = QPointer<MicrotomyAreaBloc>(bloc.get())](
                                                                SessionHooks::SaveReason reason) {
            return saveMicrotomy(bloc, reason == SessionHooks::SaveReason::reconnect);
        });
        return bloc;
    });
    registerFactory<MicrotomyBloc>([](CorvaLog&) { return std::make_unique<MicrotomyBloc>(); });
    registerFactory<MicrotomyHomeBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<MicrotomyHomeBloc>(c.get<LoginRepo>());
        SessionHooks::setStationLogOut(ModuleName::microtomy,
                                       [bloc = QPointer<MicrotomyHomeBloc>(bloc.get())](bool expired) {
                                           return logOutMicrotomy(bloc, expired);
                                       });
        // A saved profile shows its new name in the home's app bar at once.
        QObject::connect(
            &c.get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, bloc.get(),
            [home = bloc.get()](ProfileInformationBloc::HomeTarget target, const UserModel& user) {
                if (target == ProfileInformationBloc::HomeTarget::microtomyHomeBloc)
                    home->add(AppbarRefreshEventMM{user});
            });
        return bloc;
    });
    registerFactory<EmbeddingStationInterface>([](CorvaLog& c) -> std::unique_ptr<EmbeddingStationInterface> {
        return std::make_unique<EmbeddingStationState>(c.get<EmbeddingBloc>(), c.get<EmbeddingHomeBloc>());
    });
    registerFactory<ReceivingStationInterface>([](CorvaLog& c) -> std::unique_ptr<ReceivingStationInterface> {
        return std::make_unique<ReceivingStation>(c.get<ReceivingAreaBloc>(), c.get<ReceivingHomeBloc>());
    });
    registerDefault<CaseImagesRepo>();
    registerFactory<CaseImagesBloc>([](CorvaLog& c) {
        return std::make_unique<CaseImagesBloc>(c.get<CaseImagesRepo>(), c.get<NavbarBloc>());
    });
    // The case-assembly station. On expiry the QA panel saves by its own hook; the pane's work is
    // not saved on that path; a bulk run is (the bulk state holder's hooks below).
    registerDefault<CaseassemblyAreaRepo>();
    registerFactory<CaseAssemblyAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<CaseAssemblyAreaBloc>(c.get<CaseassemblyAreaRepo>(), c.get<LoginRepo>(),
                                                           c.get<MasterDataRepo>());
        CaseAssemblyAreaOutlets outlets;
        outlets.recordAudit = [&c](RecordAuditEvent event) { c.get<LoginBloc>().add(event); };
        outlets.caseNotes = [&c](qint64 caseId, QList<CaseNoteModel> notes) {
            c.get<CasenotesBloc>().add(EmitCaseNoteEvent{caseId, notes});
        };
        outlets.caseTags = [&c](qint64 caseId, QList<CaseTagModel> tags, QJsonArray orgTags) {
            c.get<CasetagsBloc>().add(EmitCasetagsEvent{caseId, tags, orgTags});
        };
        // Bulk "Unassign and Isolate": isolate with the typed reason, then re-read unassigned.
        outlets.bulkUnassignedIsolate = [&c](BulkEntry item, QString reason) -> QCoro::Task<> {
            auto& bulk = c.get<CaseAssemblyBulkBloc>();
            if (!item.item.isIsolated)
                bulk.add(ValidationActionSubmitted{item, ValidationActionEnum::isolate, reason});
            bulk.add(BulkItemAssignSubmitted{item, false});
            co_return;
        };
        bloc->setOutlets(outlets);
        bloc->setHomeRepo(&c.get<CaseassemblyHomeRepo>());
        return bloc;
    });
    registerDefault<CaseAssemblyBloc>();
    registerFactory<IsolationReasonsTemplateBloc>([](CorvaLog& c) {
        return std::make_unique<IsolationReasonsTemplateBloc>(c.get<GrossingAreaRepo>());
    });
    // Bulk scanning: the box's source, the back-end calls, their repository and the state holder.
    registerDefault<BulkScanRemoteApi>();
    registerDefault<BulkScanLocalSource>();
    registerFactory<BulkScanRepository>([](CorvaLog& c) {
        return std::make_unique<BulkScanRepository>(c.get<BulkScanRemoteApi>(), c.get<BulkScanLocalSource>());
    });
    registerFactory<CaseAssemblyBulkBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<CaseAssemblyBulkBloc>(c.get<BulkScanRepository>());
        // The run reads the laboratory's override permission from the home's loaded state.
        bloc->setOverrideAllowed([&c](qint64 organizationId) -> QCoro::Task<bool> {
            if (const auto* home =
                    std::get_if<CaseAssemblyHomeLoadedState>(&c.get<CaseAssemblyHomeBloc>().state()))
                co_return home->overridePreviousStateValidation;
            // The home has not loaded (yet): the run asks the back end itself rather than wait.
            co_return co_await c.get<MasterDataRepo>().getPreviousStateValidationFlag(
                organizationId, ModuleName::caseassembly);
        });
        // A session's end saves the verified run before signing out; a run it could not save keeps
        // the user signed in with it.
        QPointer<CaseAssemblyBulkBloc> bulk(bloc.get());
        SessionHooks::setStationSave(ModuleName::caseassembly, [bulk](SessionHooks::SaveReason reason) {
            return saveBulkRun(bulk, reason);
        });
        SessionHooks::setStationUnsaved(ModuleName::caseassembly,
                                        [bulk] { return bulk && bulk->holdsUnsavedRun(); });
        return bloc;
    });
    registerFactory<CaseAssemblyBulkReload>([](CorvaLog& c) -> std::unique_ptr<CaseAssemblyBulkReload> {
        return std::make_unique<BulkReloadThroughBloc>(
            [&c](bool showLoader) { c.get<CaseAssemblyBulkBloc>().add(FetchBulkListRequested{showLoader}); });
    });
    // Packages and pathologist assignment. The carriers are the organisation's couriers, read
    // through the receiving station's cached look-up; the bulk follow-ups wait for the bulk events.
    registerDefault<CaseassemblyHomeRepo>();
    registerDefault<CaseassemblyPachagesRepo>();
    registerFactory<PackageDetailsBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<PackageDetailsBloc>(c.get<CaseassemblyPachagesRepo>());
        bloc->setCarrierSource([&c](qint64 organizationId) {
            return c.get<OrganizationAttributesRepo>().getOrganiZationAttributesData(
                organizationId, QString(), ReceivingHomeBloc::kCourierType);
        });
        return bloc;
    });
    registerFactory<EditPackageBloc>([](CorvaLog& c) {
        return std::make_unique<EditPackageBloc>(c.get<PackageDetailsBloc>(), c.get<CaseassemblyHomeRepo>(),
                                                 c.get<CaseassemblyPachagesRepo>());
    });
    registerFactory<CaseAssemblySettingsBloc>([](CorvaLog& c) {
        return std::make_unique<CaseAssemblySettingsBloc>(c.get<CaseassemblyHomeRepo>(),
                                                          c.get<CaseassemblyPachagesRepo>());
    });
    registerFactory<PathAssignmentBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<PathAssignmentBloc>(c.get<CaseassemblyHomeRepo>(),
                                                         c.get<CaseassemblyPachagesRepo>());
        PathAssignmentOutlets followUps;
        followUps.updateAssignee = [&c](UpdateAssigneeEvent e) { c.get<CaseAssemblyAreaBloc>().add(e); };
        followUps.editPackage = [&c](EditPackageActionEvent e) { c.get<EditPackageBloc>().add(e); };
        followUps.bulkAssignToPackage = [&c](QString pathologist, qint64 pathUserId, qint64 pathAccountId) {
            c.get<CaseAssemblyBulkBloc>().add(
                BulkAssignToPackageRequested{pathologist, QString(), QString(), pathUserId, pathAccountId});
        };
        // A bulk card's assignment: the slide is re-read with its new pathologist.
        followUps.bulkItemAssigned = [&c](BulkScanItem item) {
            auto& bulk = c.get<CaseAssemblyBulkBloc>();
            BulkEntry entry{QString(), item};
            for (const BulkEntry& e : bulk.state().verifiedList)
                if (e.item.slideSequenceLabel == item.slideSequenceLabel) {
                    entry = e;
                    break;
                }
            bulk.add(BulkItemAssignSubmitted{entry, true});
        };
        bloc->setOutlets(followUps);
        return bloc;
    });
    registerFactory<CaseAssemblyPackageBloc>([](CorvaLog& c) {
        return std::make_unique<CaseAssemblyPackageBloc>(c.get<CaseassemblyPachagesRepo>());
    });
    registerFactory<CaseAssemblySelectionLink>([](CorvaLog& c) -> std::unique_ptr<CaseAssemblySelectionLink> {
        return std::make_unique<PackageSelectionLink>(
            [&c]() -> PathAssignmentOpener& { return c.get<PathAssignmentOpener>(); },
            c.get<PackageDetailsBloc>(), c.get<EditPackageBloc>());
    });
    // Headless: the request reaches the holder, which has no screen to open the dialog on. The
    // application registers PathAssignmentDialogs in its place.
    registerFactory<PathAssignmentOpener>([](CorvaLog& c) -> std::unique_ptr<PathAssignmentOpener> {
        return std::make_unique<PathAssignmentThroughBloc>(
            [&c](ShowPathAssignmentDialogEvent e) { c.get<PathAssignmentBloc>().add(std::move(e)); });
    });
    registerFactory<CaseAssemblyHomeBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<CaseAssemblyHomeBloc>(c.get<LoginRepo>(), c.get<MasterDataRepo>());
        // Every sign-out, by the power button or on expiry, empties the bulk box.
        bloc->setOnSignedOut([&c] { c.get<CaseAssemblyBulkBloc>().add(ClearBulkListCacheRequested{}); });
        QPointer<CaseAssemblyHomeBloc> home(bloc.get());
        SessionHooks::setStationLogOut(ModuleName::caseassembly, [home](bool expired) -> QCoro::Task<> {
            if (home)
                co_await home->logOut(expired);
            else
                co_await Utils::signOut();
        });
        QObject::connect(&c.get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, bloc.get(),
                         [home](ProfileInformationBloc::HomeTarget target, const UserModel& user) {
                             if (home && target == ProfileInformationBloc::HomeTarget::caseAssemblyHomeBloc)
                                 home->add(AppbarRefreshEventCAM{user});
                         });
        return bloc;
    });
    registerDefault<ImagePopUpRepository>();
    registerFactory<ImagePopUpBloc>([](CorvaLog& c) {
        return std::make_unique<ImagePopUpBloc>(c.get<ImagePopUpRepository>(),
                                                c.get<ReceivingStationInterface>());
    });

    // The grossing station. The grossing form's own state holder takes the stand-in's place.
    registerDefault<GrossingDetailsRepo>();
    registerDefault<GrossingAreaRepo>();
    registerFactory<GrossingAreaBlocSeam>([](CorvaLog& c) -> std::unique_ptr<GrossingAreaBlocSeam> {
        auto form = std::make_unique<GrossingAreaBloc>(c.get<LoginRepo>(), c.get<GrossingAreaRepo>());
        GrossingAreaBloc::Outlets outlets;
        outlets.grossing = [&c] { return c.get<GrossingBloc>().loaded(); };
        outlets.addToGrossing = [&c](GetGrossingDetails e) { c.get<GrossingBloc>().add(e); };
        outlets.clearGrossing = [&c] { c.get<GrossingBloc>().add(ClearGrossingBlocValues{}); };
        outlets.recordAudit = [&c](RecordAuditEvent audit) { c.get<LoginBloc>().add(audit); };
        outlets.overridePreviousStateValidation = [&c] {
            const HomeLoadedState* home = c.get<HomeBloc>().loaded();
            return home && home->overridePreviousStateValidation.value_or(false);
        };
        outlets.previousState = [&c] {
            const auto config = c.get<WorkstationConfigSource>().loadedConfiguration();
            return config ? Utils::getPreviousState(ModuleName::grossing, config->modulesJsonConfig)
                                .value_or(QString())
                          : QString();
        };
        form->setOutlets(outlets);
        return form;
    });
    registerFactory<GrossingBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<GrossingBloc>(c.get<GrossingDetailsRepo>(), c.get<MasterDataRepo>(),
                                                   c.get<GrossingAreaRepo>(), c.get<GrossingAreaBlocSeam>());
        GrossingBloc::Handoffs handoffs;
        handoffs.notes = [&c](qint64 caseId, const QList<CaseNoteModel>& notes) {
            c.get<CasenotesBloc>().add(EmitCaseNoteEvent{caseId, notes});
        };
        handoffs.tags = [&c](qint64 caseId, const QList<CaseTagModel>& tags, const QJsonArray& orgTags) {
            c.get<CasetagsBloc>().add(EmitCasetagsEvent{caseId, tags, orgTags});
        };
        handoffs.printableCassettes = [&c](const QList<CaseMaterialInfoModel>& cassettes) {
            QList<CaseMaterialInfoModel> live;
            for (const CaseMaterialInfoModel& m : cassettes)
                if (m.status.compare(QStringLiteral("deleted"), Qt::CaseInsensitive) != 0)
                    live.append(m);
            c.get<PrintingBloc>().add(EmitJarsOrCassettes{.cassettes = sharedList(live)});
        };
        handoffs.printCassettes = [&c](qint64 caseId, QStringList labels,
                                       std::optional<QStringList> magazines, bool printAll,
                                       QString siteLabel) {
            return c.get<PrintConfigurationRepo>().printCassettesRepo(caseId, labels, magazines, printAll,
                                                                      siteLabel);
        };
        handoffs.openFile = [](const QByteArray& bytes, const QString& name, const QString& fileId) {
            Utils::saveAndOpenFile(bytes, name, fileId);
        };
        bloc->setHandoffs(handoffs);
        QPointer<GrossingBloc> grossing(bloc.get());
        GrossingAreaBlocSeam& form = c.get<GrossingAreaBlocSeam>();
        SessionHooks::setStationSave(ModuleName::grossing,
                                     [grossing, &form](SessionHooks::SaveReason reason) {
                                         return GrossingStation::saveEditedForm(
                                             grossing, form, reason == SessionHooks::SaveReason::reconnect);
                                     });
        SessionHooks::setRecordingOverlayCheck([] { return AudioRecorder::isOverlayShown(); });
        return bloc;
    });
    registerFactory<GrossingPrintPathImpl>([](CorvaLog& c) {
        auto path = std::make_unique<GrossingPrintPathImpl>(
            c.get<GrossingBloc>(), c.get<GrossingAreaBlocSeam>(), c.get<GrossingAreaRepo>());
        c.get<PrintStations>().grossing = path.get();
        return path;
    });
    registerFactory<HomeBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<HomeBloc>(c.get<LoginRepo>(), c.get<MasterDataRepo>());
        SessionHooks::setStationLogOut(
            ModuleName::grossing,
            [bloc = QPointer<HomeBloc>(bloc.get())](bool expired) { return logOutGrossing(bloc, expired); });
        QObject::connect(
            &c.get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, bloc.get(),
            [home = bloc.get()](ProfileInformationBloc::HomeTarget target, const UserModel& user) {
                if (target == ProfileInformationBloc::HomeTarget::homeBloc)
                    home->add(grossing::AppbarRefreshEvent{user});
            });
        return bloc;
    });

    // The receiving station: its package goes to the images state holder, and the session's end
    // saves an edited package and signs out through the home.
    registerDefault<OrganizationAttributesRepo>();
    registerDefault<ReceivingAreaRepository>();
    registerFactory<ReceivingHomeBloc>([](CorvaLog& c) {
        auto bloc =
            std::make_unique<ReceivingHomeBloc>(c.get<LoginRepo>(), c.get<OrganizationAttributesRepo>());
        SessionHooks::setStationLogOut(ModuleName::receiving,
                                       [home = QPointer<ReceivingHomeBloc>(bloc.get())](bool expired) {
                                           return logOutReceiving(home, expired);
                                       });
        return bloc;
    });
    registerDefault<ReceivingBloc>();
    registerFactory<ReceivingAreaBloc>([](CorvaLog& c) {
        auto bloc = std::make_unique<ReceivingAreaBloc>(c.get<ReceivingAreaRepository>(),
                                                        c.get<OrganizationAttributesRepo>(),
                                                        c.get<ReceivingHomeBloc>());
        // Looked up when first used: the images state holder needs this station in turn.
        bloc->setAttachmentsOutlet([&c](QList<ReceivingAttachment> list) {
            c.get<ImagePopUpBloc>().add(image_popup::LoadAttachements{std::move(list)});
        });
        SessionHooks::setStationSave(ModuleName::receiving,
                                     [area = QPointer<ReceivingAreaBloc>(bloc.get())](
                                         SessionHooks::SaveReason) { return saveReceiving(area); });
        return bloc;
    });

    // Gross-description template administration.
    registerDefault<GrossingTemplateRepo>();
    registerFactory<GrossingTemplateBloc>([](CorvaLog& c) {
        return std::make_unique<GrossingTemplateBloc>(c.get<GrossingTemplateRepo>(),
                                                      c.get<GrossingAreaRepo>());
    });
}

void CorvaLog::registerSignOutResets()
{
    // What each station keeps of its work, emptied at every sign-out once the session's save has
    // run. Holders never made stay unmade; replies still out for the last session find nothing to
    // write into.
    const auto station = [this](ModuleName name, std::function<void(CorvaLog&)> reset) {
        SessionHooks::setStationReset(name, [this, alive = m_alive, reset = std::move(reset)] {
            if (*alive)
                reset(*this);
        });
    };
    station(ModuleName::receiving, [](CorvaLog& c) {
        if (auto* area = c.find<ReceivingAreaBloc>())
            area->add(ResetBloc{});
        if (auto* images = c.find<ImagePopUpBloc>())
            images->add(image_popup::ResetImagePopUpBlocEvent{});
        if (auto* page = c.find<ReceivingBloc>())
            page->resetToInitial();
        if (auto* home = c.find<ReceivingHomeBloc>())
            home->resetToInitial();
    });
    station(ModuleName::grossing, [](CorvaLog& c) {
        if (auto* grossing = c.find<GrossingBloc>())
            grossing->resetToInitial();
        if (auto* form = c.find<GrossingAreaBlocSeam>())
            form->clear();
        if (auto* home = c.find<HomeBloc>())
            home->resetToInitial();
    });
    station(ModuleName::embedding, [](CorvaLog& c) {
        if (auto* screen = c.find<EmbeddingBloc>())
            screen->resetToInitial();
        if (auto* area = c.find<EmbeddingAreaBloc>())
            area->resetToInitial();
        if (auto* comments = c.find<EmbeddingCommentsText>())
            comments->setText(QString());
        if (auto* jar = c.find<JarInformationBloc>())
            jar->resetToInitial();
        if (auto* home = c.find<EmbeddingHomeBloc>())
            home->resetToInitial();
    });
    station(ModuleName::microtomy, [](CorvaLog& c) {
        if (auto* area = c.find<MicrotomyAreaBloc>())
            area->resetToInitial();
        if (auto* page = c.find<MicrotomyBloc>())
            page->resetToInitial();
        if (auto* home = c.find<MicrotomyHomeBloc>())
            home->resetToInitial();
    });
    station(ModuleName::verification, [](CorvaLog& c) {
        if (auto* area = c.find<VerificationAreaBloc>())
            area->add(ResetBloc{});
        if (auto* page = c.find<VerificationBloc>())
            page->resetToInitial();
        if (auto* home = c.find<VerificationHomeBloc>())
            home->resetToInitial();
    });
    station(ModuleName::caseassembly, [](CorvaLog& c) {
        if (auto* area = c.find<CaseAssemblyAreaBloc>())
            area->add(ResetBloc{});
        if (auto* page = c.find<CaseAssemblyBloc>())
            page->resetToInitial();
        if (auto* bulk = c.find<CaseAssemblyBulkBloc>())
            bulk->add(ClearBulkListCacheRequested{});
        if (auto* details = c.find<PackageDetailsBloc>())
            details->resetToInitial();
        if (auto* edit = c.find<EditPackageBloc>())
            edit->resetToInitial();
        if (auto* assignment = c.find<PathAssignmentBloc>())
            assignment->resetToInitial();
        if (auto* packages = c.find<CaseAssemblyPackageBloc>())
            packages->resetToInitial();
        if (auto* settings = c.find<CaseAssemblySettingsBloc>())
            settings->resetToInitial();
        if (auto* home = c.find<CaseAssemblyHomeBloc>())
            home->resetToInitial();
    });
    // The shared panels keep the open case's notes, tags, patient, audit, QA, counts, images,
    // attachments and labels; the profile page keeps the last user's edits.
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
        reset(find<ProfileInformationBloc>());
        if (auto* navbar = find<NavbarBloc>())
            navbar->add(ResetBloc{});
        PendingSupplementFile::instance().discard();
    });
}
