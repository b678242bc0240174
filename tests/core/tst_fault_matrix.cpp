// Every back-end route the client calls, against every fault the fake back end can make: the road
// that uses the route ends as it should (the user told, nothing entered lost, the loading overlay
// closed exactly once, the request sent once) and the application goes on once the fault clears.
//
// A station adds its routes as rows of roads(): the road that reaches the route, the route, how
// many requests one run of the road makes to it, and what the road shows when the route fails.
#include "BrowserPlayer.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/ProfileInformationRepo.h"
#include "utils/Connectivity.h"
#include "utils/OneShot.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "data/repository/CaseassemblyAreaRepo.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"
#include "view/case_assembly_module/case_assembly_settings/bloc/CaseAssemblySettingsBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenActions.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaSeam.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"

#include <QJsonArray>
#include <QTemporaryFile>
#include <QtTest>

using namespace test;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

enum class FaultKind {
    serverError,
    unauthorized,
    timeout,
    dropped,
    closedWithoutReply,
    cutReply,
    malformed,
    emptyBody
};

fake::Fault faultOf(FaultKind kind)
{
    switch (kind) {
    case FaultKind::serverError:
        return {.status = 500};
    case FaultKind::unauthorized:
        return {.status = 401};
    case FaultKind::timeout:
        return {.delayMs = 4000}; // the client gives up after one second here
    case FaultKind::dropped:
        return {.drop = true};
    case FaultKind::closedWithoutReply:
        return {.closeWithoutReply = true};
    case FaultKind::cutReply:
        return {.cutReply = true};
    case FaultKind::malformed:
        return {.malformed = true};
    case FaultKind::emptyBody:
        return {.emptyBody = true};
    }
    return {};
}

const QList<QPair<const char*, FaultKind>> kFaults{{"500", FaultKind::serverError},
                                                   {"401", FaultKind::unauthorized},
                                                   {"timeout", FaultKind::timeout},
                                                   {"dropped", FaultKind::dropped},
                                                   {"closed without reply", FaultKind::closedWithoutReply},
                                                   {"cut reply", FaultKind::cutReply},
                                                   {"not JSON", FaultKind::malformed},
                                                   {"empty body", FaultKind::emptyBody}};

// The roads of today's screens that reach the back end.
enum class Road {
    badgeSignIn,
    browserSignIn,
    stationConfiguration,
    printLists,
    counts,
    lookUps,
    profileSave,
    flags,
    verificationLoad,
    verificationSave,
    microtomyScan,
    microtomySave,
    grossingScan,
    grossingLoad,
    grossingFinish,
    grossingImageUpload,
    embeddingScan,
    embeddingDayList,
    embeddingLoad,
    embeddingSave,
    receivingLoad,
    receivingFacilities,
    receivingSave,
    caseAssemblyLoad,
    caseAssemblyFinish,
    packageDetails,
    packageEdit,
    assignment,
    settingsSave,
    packageList,
    packageFilterList,
    packageSend,
    packageAddresses,
    moveTargets,
    bulkCardCaseByLabel,
    bulkCardCaseByAccession
};

struct Row {
    const char* name;
    Road road;
    QString route;
    int requests; // the most one run of the road sends to the route
};

const QList<Row>& roads()
{
    static const QList<Row> rows{
        {"badge sign-in", Road::badgeSignIn, "/api/v2/loginusingqr", 1},
        {"browser sign-in: token", Road::browserSignIn, "/oauth2/token", 1},
        {"browser sign-in: user", Road::browserSignIn, "/api/v2/loggedinuserdetails", 1},
        {"station configuration", Road::stationConfiguration, "/api/v2/masterdata/getmxextattr", 1},
        {"print services", Road::printLists, "/printdirectory/api/getqxservices", 1},
        {"print agents", Road::printLists, "/api/v1/microtomy/getqxagents", 1},
        {"counts", Road::counts, "/api/v2/getcaseattributecounts", 1},
        {"look-ups", Road::lookUps, "/api/v2/masterdata/getlookupdata", 2},
        {"profile save", Road::profileSave, "/api/v2/saveprofileinformation", 1},
        {"previous-state flag", Road::flags, "/api/v2/masterdata/getmxextattr", 1},
        {"verification scan", Road::verificationLoad, "/api/v1/verification/scanajar", 1},
        {"verification save", Road::verificationSave, "/api/v1/verification/saveverifiedjars", 1},
        {"microtomy cassette scan", Road::microtomyScan, "/api/v1/microtomy/scanacassette", 1},
        {"microtomy save", Road::microtomySave, "/api/v1/microtomy/saveverifiedslides", 1},
        {"grossing jar scan", Road::grossingScan, "/api/v2/scanjarlabel", 1},
        {"grossing jar load", Road::grossingLoad, "/api/v2/loadgrossingdetails", 1},
        {"grossing finish", Road::grossingFinish, "/api/v2/savegrossingdetails", 1},
        {"grossing image upload", Road::grossingImageUpload, "/api/v2/savecaseattachments", 1},
        {"embedding cassette scan", Road::embeddingScan, "/api/v1/embedding/scanacassette", 1},
        {"embedding blocks of the day", Road::embeddingDayList, "/api/v1/embedding/getcassettelist", 1},
        {"embedding screen load", Road::embeddingLoad, "/api/v1/embedding/getembeddingdetails", 1},
        {"embedding save", Road::embeddingSave, "/api/v1/embedding/saveembeddingdetails", 1},
        {"receiving package look-up", Road::receivingLoad, "/api/v1/receiving/getscanneddata", 1},
        {"receiving ordering facilities", Road::receivingFacilities,
         "/api/v2/masterdata/getorderingfacilities", 1},
        {"receiving save", Road::receivingSave, "/api/v1/receiving/savepackagedetails", 1},
        {"case assembly load", Road::caseAssemblyLoad, "/api/v1/caseassembly/getcaseinfo", 1},
        {"case assembly validation", Road::caseAssemblyFinish, "/api/v1/caseassembly/runvalidation", 1},
        {"case assembly save", Road::caseAssemblyFinish, "/api/v1/caseassembly/savescannedslides", 1},
        {"package details", Road::packageDetails, "/api/v1/caseassembly/getpackagedetails", 1},
        {"package edit", Road::packageEdit, "/api/v1/caseassembly/editpackage", 1},
        {"pathologist assignment", Road::assignment, "/api/v1/caseassembly/assigncase", 1},
        {"general settings save", Road::settingsSave, "/api/v1/caseassembly/savesettings", 1},
        {"package list", Road::packageList, "/api/v1/caseassembly/getpackageslist", 1},
        {"package filter: pathologists", Road::packageFilterList, "/api/v2/masterdata/getpathologistsandaccounts", 1},
        {"package filter: creators", Road::packageFilterList, "/api/v2/masterdata/getassociatedusers", 1},
        {"package save", Road::packageSend, "/api/v1/caseassembly/markassent", 1},
        {"package addresses", Road::packageAddresses, "/api/v2/masterdata/getadditionaladdresses", 1},
        {"package move targets", Road::moveTargets, "/api/v1/caseassembly/getpackageslist", 1},
        {"bulk card case by slide label", Road::bulkCardCaseByLabel, "/api/v1/caseassembly/getcaseinfo", 1},
        {"bulk card case by accession", Road::bulkCardCaseByAccession, "/api/v1/caseassembly/getcaseinfo", 1},
    };
    return rows;
}

UserModel signedInUser()
{
    UserModel user = UserModel::fromMap(
        QJsonObject{{"userId", 1001},
                    {"organizationId", 101},
                    {"firstName", "Ines"},
                    {"lastName", "Moreau"},
                    {"email", "ines.moreau@example.org"},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 2101},
                                                         {"organizationId", 101},
                                                         {"displayName", "North Lab"},
                                                         {"accountGuid", "acc-guid-2101"}}}}});
    user.deploymentKey = "dep-north";
    return user;
}

// The verification fixtures belong to organisation 1001.
UserModel verificationUser()
{
    return UserModel::fromMap(
        {{"firstName", "Sam"},
         {"userId", 1010},
         {"organizationId", 1001},
         {"accountId", 2101},
         {"locations", QJsonArray{QJsonObject{{"accountId", 2101}, {"organizationId", 1001}}}},
         {"error", ""}});
}

// The microtomy fixtures belong to organisation 101, account 5101.
UserModel microtomyUser()
{
    return UserModel::fromMap(
        {{"firstName", "Ines"},
         {"userId", 1001},
         {"organizationId", 101},
         {"accountId", 5101},
         {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
         {"error", ""}});
}

// The embedding fixtures belong to organisation 1001, accounts 2101 and 2102.
UserModel embeddingUser()
{
    return UserModel::fromMap(
        {{"firstName", "Setup"},
         {"userId", 1010},
         {"organizationId", 1001},
         {"accountId", 2101},
         {"locations", QJsonArray{QJsonObject{{"accountId", 2101}, {"organizationId", 1001}},
                                  QJsonObject{{"accountId", 2102}, {"organizationId", 1001}}}},
         {"error", ""}});
}

GetEmbeddingDetails embeddingDetails()
{
    return GetEmbeddingDetails{41001, 1001, 2101, 1, QStringLiteral("S26-1001-A-1"), 81001,
                               QStringLiteral("Surgical"), false, QString()};
}

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(FaultKind)

class TestFaultMatrix : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<ScopedBrowser> m_browser;
    std::unique_ptr<CorvaLog> m_composition;
    MemoryStorage m_storage;
    Online m_online;
    std::unique_ptr<QTemporaryFile> m_picture;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    template <class T> T& get() { return m_composition->get<T>(); }

    const LoginLoadedState* loaded() { return std::get_if<LoginLoadedState>(&get<LoginBloc>().state()); }
    QString loginFailure()
    {
        const auto* failed = std::get_if<LoginFailedState>(&get<LoginBloc>().state());
        return failed ? failed->message : QString();
    }
    AccountChooser firstAccount()
    {
        return [](QList<AccountEntry> entries) -> QCoro::Task<std::optional<AccountEntry>> {
            co_return entries.value(0);
        };
    }
    std::optional<UserModel> storedUser() { return result(SessionManager::instance().getUserDetails()); }

    // Runs the road once; with `failed` set, checks what the user is left with when the route
    // failed, else that the road went through.
    void run(Road road, const QString& route, bool failed)
    {
        LoginBloc& login = get<LoginBloc>();
        switch (road) {
        case Road::badgeSignIn: {
            Utils::showCommonLoadingIndicator(); // as the login screen does for a scan
            login.add(OnLoginEvent{QStringLiteral("QRK1002|LAB1"), QString(), firstAccount()});
            QTRY_VERIFY_WITH_TIMEOUT(loaded() || !loginFailure().isEmpty(), 10000);
            if (failed) {
                QCOMPARE(loginFailure(), LoginBloc::kGM002);
                QVERIFY(!storedUser());
            } else {
                QCOMPARE(storedUser()->userId, 1002);
            }
            break;
        }
        case Road::browserSignIn: {
            login.add(OnLoginEvent{std::nullopt, QStringLiteral("one.station@lab1.example"), firstAccount()});
            QTRY_VERIFY_WITH_TIMEOUT(loaded() || !loginFailure().isEmpty(), 10000);
            if (failed) {
                QCOMPARE(loginFailure(),
                         route == "/oauth2/token" ? LoginBloc::kBrowserFailed : LoginBloc::kGM002);
                QVERIFY(!storedUser());
            } else {
                QVERIFY(storedUser());
            }
            break;
        }
        case Road::stationConfiguration: {
            login.add(DeviceAndModuleSettingConfiguration{});
            QTRY_VERIFY_WITH_TIMEOUT(loaded() && backend().lastRequestTo("/printdirectory/api/getqxservices"),
                                     10000);
            if (failed) {
                // No station to pick, and nothing cached: the next try asks again.
                QVERIFY(loaded()->numOfModulesConfigured.isEmpty());
                QCOMPARE(result(SessionManager::instance().getModulesJsonConfig()), std::nullopt);
            } else {
                QVERIFY(!loaded()->numOfModulesConfigured.isEmpty());
            }
            break;
        }
        case Road::printLists: {
            const qsizetype before = backend().requestsTo("/printdirectory/api/getqxservices").size();
            login.add(GetPrintingServicesEvent{});
            QTRY_VERIFY_WITH_TIMEOUT(
                backend().requestsTo("/printdirectory/api/getqxservices").size() > before, 10000);
            // One agent and two services; a failed source leaves only the other's entries.
            const qsizetype expected = !failed ? 3 : route.endsWith("getqxagents") ? 2 : 1;
            QTRY_VERIFY_WITH_TIMEOUT(loaded() && loaded()->printingServices.size() == expected, 10000);
            break;
        }
        case Road::counts: {
            NavbarBloc& navbar = get<NavbarBloc>();
            navbar.add(GetCaseAttributeCount{5001});
            // No counts are shown as zeros, never as another case's.
            QTRY_COMPARE_WITH_TIMEOUT(
                navbar.state(), NavbarState(failed ? NavbarLoaded{0, 0, 0} : NavbarLoaded{2, 1, 3}), 10000);
            break;
        }
        case Road::lookUps: {
            ProfileInformationBloc& profile = get<ProfileInformationBloc>();
            const int shown = screen().loadersShown;
            profile.add(GetProfileInformationsEvent{});
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > shown, 10000);
            const auto* state = std::get_if<ProfileLoadedState>(&profile.state());
            QVERIFY(state);
            QVERIFY(state->userModel); // the profile itself still shows
            const bool haveTitles = state->titles && !state->titles->isEmpty();
            QCOMPARE(haveTitles, !failed);
            break;
        }
        case Road::profileSave: {
            ProfileInformationBloc& profile = get<ProfileInformationBloc>();
            ProfileSave save;
            save.userModel = *storedUser();
            save.userId = save.userModel.userId;
            save.firstName = QStringLiteral("Inès");
            save.lastName = QStringLiteral("Moreau-Blanc");
            save.email = save.userModel.email;
            save.userNameDisplayFormat = QStringLiteral("L, F");
            save.formattedDisplayName = QStringLiteral("Moreau-Blanc, Inès");
            const qsizetype messages = screen().snackBars.size();
            profile.add(SaveProfileInfoEvent{save});
            QTRY_VERIFY_WITH_TIMEOUT(screen().snackBars.size() > messages, 10000);
            QCOMPARE(screen().snackBarMessages().last(),
                     failed ? ProfileInformationBloc::kSaveFailed : ProfileInformationBloc::kSaved);
            // A failed save leaves the stored profile as it was; a good one stores the edit.
            QCOMPARE(storedUser()->lastName, failed ? QString("Moreau") : QString("Moreau-Blanc"));
            break;
        }
        case Road::verificationLoad: {
            VerificationAreaBloc& area = get<VerificationAreaBloc>();
            const int closed = screen().loadersClosed;
            area.add(GetJarDetailsEventVM{QStringLiteral("S24-1"), false, false, false});
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > closed && !screen().isLoaderVisible(), 10000);
            if (failed) {
                // Nothing opens; the user hears the failure and reads why.
                QVERIFY(std::holds_alternative<VerificationAreaInitial>(area.state()));
                QVERIFY(screen().sounds.contains(Sounds::failedAir));
                const QString said = screen().snackBarMessages().value(screen().snackBars.size() - 1);
                QVERIFY2(said == VerificationAreaBloc::kInvalidMaterial ||
                             said == VerificationAreaBloc::kNoRecordsFound,
                         qPrintable(said));
            } else {
                QTRY_VERIFY(std::holds_alternative<VerificationAreaLoaded>(area.state()));
            }
            break;
        }
        case Road::verificationSave: {
            VerificationAreaBloc& area = get<VerificationAreaBloc>();
            auto done = std::make_shared<SaveCompleter>();
            area.add(SaveVerificationAreaEvent{EventContext::navigator(), false, "save", false, "", done});
            QTRY_VERIFY_WITH_TIMEOUT(done->isCompleted(), 10000);
            QCOMPARE(done->value(), !failed);
            if (failed) {
                // The case stays open with its work unsaved.
                const auto* open = std::get_if<VerificationAreaLoaded>(&area.state());
                QVERIFY(open && open->isVerificationAreaEdited);
                QCOMPARE(screen().snackBarMessages().last(), VerificationAreaBloc::kFailedToSave);
            }
            break;
        }
        case Road::microtomyScan: {
            const int closed = screen().loadersClosed;
            const qsizetype routes = screen().navigations.size();
            get<MicrotomyAreaBloc>().add(
                GetJarDetailsEventMicrotomy{QStringLiteral("S24-101;A1"), false, QString()});
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > closed && !screen().isLoaderVisible(), 10000);
            const auto opened = [&] {
                for (qsizetype i = routes; i < screen().navigations.size(); ++i)
                    if (screen().navigations.at(i).route == Routes::microtomy)
                        return true;
                return false;
            };
            if (failed) {
                // The cassette does not open; the user hears the failure and reads why.
                QCOMPARE(screen().snackBarMessages().last(), MicrotomyAreaBloc::kInvalidMaterial);
                QVERIFY(screen().sounds.contains(Sounds::failedAir));
                QVERIFY(!opened());
            } else {
                QTRY_VERIFY(opened());
            }
            break;
        }
        case Road::microtomySave: {
            // The case screen's Finish: saved, the screen closes; failed, it stays edited.
            MicrotomyAreaBloc& area = get<MicrotomyAreaBloc>();
            const qsizetype routes = screen().navigations.size();
            SaveMicrotomyAreaEven save{area.loaded()->currentJar,
                                       QStringLiteral("Done"),
                                       QStringLiteral(";"),
                                       area.loaded()->slides,
                                       true,
                                       false,
                                       true};
            save.completer = OneShot::create();
            auto completer = save.completer;
            area.add(save);
            QTRY_VERIFY_WITH_TIMEOUT(completer->isCompleted(), 10000);
            QCOMPARE(*completer->value(), !failed);
            QTRY_VERIFY(!screen().isLoaderVisible());
            if (failed) {
                QVERIFY(area.loaded()->isMicrotomyAreaEdited);
                QCOMPARE(screen().snackBarMessages().last(), MicrotomyAreaBloc::kSaveFailed);
                QCOMPARE(screen().navigations.size(), routes);
            } else {
                QTRY_VERIFY(screen().navigations.size() > routes);
                QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::pop);
            }
            break;
        }
        case Road::grossingScan: {
            HomeBloc& home = get<HomeBloc>();
            home.add(grossing::LoadHomeEvent{});
            QTRY_VERIFY(home.loaded());
            const int closed = screen().loadersClosed;
            home.add(grossing::GetJarDetailsEvent{QStringLiteral("S26-2001;A")});
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > closed && !screen().isLoaderVisible(), 10000);
            // The screen shows "Invalid Material" for this answer, or opens the jar.
            QCOMPARE(HomeBloc::outcomeOf(*home.loaded()),
                     failed ? HomeBloc::Outcome::invalidMaterial : HomeBloc::Outcome::open);
            break;
        }
        case Road::grossingLoad: {
            GrossingBloc& grossing = get<GrossingBloc>();
            JarDetailsModel jar;
            jar.caseId = 52001;
            jar.labOrgId = 1001;
            jar.labAccountId = 2101;
            jar.sequence = 1;
            jar.sequenceLabel = QStringLiteral("A");
            jar.caseType = QStringLiteral("Surgical");
            jar.caseStatus = QStringLiteral("Grossing");
            const int closed = screen().loadersClosed;
            grossing.add(GetGrossingDetails::forJar(jar, true));
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > closed && !screen().isLoaderVisible(), 10000);
            if (failed) {
                // The screen's error view offers "Retry".
                QVERIFY(std::holds_alternative<GrossingError>(grossing.state()));
                QCOMPARE(std::get<GrossingError>(grossing.state()).message, GrossingError::kLoadFailed);
            } else {
                QVERIFY(grossing.loaded() && grossing.loaded()->jarDetails == jar);
            }
            break;
        }
        case Road::grossingFinish: {
            GrossingAreaBlocSeam& form = get<GrossingAreaBlocSeam>();
            form.grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
            GrossingScreenActions actions(get<GrossingBloc>(), form, {});
            const qsizetype snacks = screen().snackBarMessages().size();
            result(actions.finish(true));
            QTRY_VERIFY(!screen().isLoaderVisible());
            QVERIFY(screen().snackBarMessages().size() > snacks);
            if (failed) {
                // The edits stay and Finish can be pressed again.
                QCOMPARE(screen().snackBarMessages().last(), QStringLiteral("Failed to Save Data"));
                QVERIFY(form.loadedState()->isGrossingAreaEdited.value_or(false));
                QVERIFY(!actions.isFinishInProgress());
            } else {
                QVERIFY(screen().snackBarMessages().last().startsWith(
                    QStringLiteral("Data saved and case moved")));
            }
            break;
        }
        case Road::grossingImageUpload: {
            GrossingBloc& grossing = get<GrossingBloc>();
            const qsizetype before = grossing.loaded()->grossingImages.size();
            grossing::SaveCaseSupplementEvent upload;
            upload.isImage = true;
            upload.caseId = 52001;
            upload.filePath = m_picture->fileName();
            upload.attachmentName = QStringLiteral("gross.png");
            upload.caseStatus = QStringLiteral("Grossing");
            upload.sequence = 1;
            upload.subCategory = QStringLiteral("Gross Photo");
            grossing.add(upload);
            QTRY_VERIFY_WITH_TIMEOUT(!grossing.loaded()->isCaseSupplementLoading, 10000);
            QCOMPARE(grossing.loaded()->lastUploadFailed, failed);
            if (failed) {
                // The list stays; the popup keeps the picture for another try.
                QCOMPARE(grossing.loaded()->grossingImages.size(), before);
                QCOMPARE(screen().snackBarMessages().last(), QStringLiteral("Failed to upload file."));
            } else {
                // A reply lost past the time-out may have stored the first try as well.
                QVERIFY(grossing.loaded()->grossingImages.size() > before);
            }
            break;
        }
        case Road::embeddingScan: {
            const int closed = screen().loadersClosed;
            const qsizetype routes = screen().navigations.size();
            get<EmbeddingHomeBloc>().add(EmbeddingGetCassetteDetailsEvent{QStringLiteral("S26-1001-A-1")});
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > closed && !screen().isLoaderVisible(), 10000);
            const auto opened = [&] {
                for (qsizetype i = routes; i < screen().navigations.size(); ++i)
                    if (screen().navigations.at(i).route == Routes::embedding)
                        return true;
                return false;
            };
            if (failed) {
                QTRY_VERIFY(!screen().snackBarMessages().isEmpty());
                QCOMPARE(screen().snackBarMessages().last(), EmbeddingHomeBloc::kInvalidMaterial);
                QVERIFY(screen().sounds.contains(Sounds::failedAir));
                QVERIFY(!opened());
            } else {
                QTRY_VERIFY(opened());
            }
            break;
        }
        case Road::embeddingDayList: {
            auto& home = get<EmbeddingHomeBloc>();
            home.add(EmbeddingGetCassetteByUserIdEvent{});
            // A failed list shows no blocks, never an error.
            if (failed) {
                QTRY_VERIFY_WITH_TIMEOUT(home.loaded() && home.loaded()->cassettesForTheDay, 10000);
                QCOMPARE(home.loaded()->cassettesForTheDay->size(), 0);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(home.loaded()->cassettesForTheDay &&
                                             !home.loaded()->cassettesForTheDay->isEmpty(),
                                         10000);
            }
            break;
        }
        case Road::embeddingLoad: {
            auto& bloc = get<EmbeddingBloc>();
            const int closed = screen().loadersClosed;
            bloc.add(embeddingDetails());
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > closed && !screen().isLoaderVisible(), 10000);
            if (failed)
                QCOMPARE(bloc.state(), EmbeddingState(EmbeddingError{EmbeddingBloc::kLoadFailed}));
            else
                QVERIFY(std::holds_alternative<EmbeddingLoaded>(bloc.state()));
            break;
        }
        case Road::embeddingSave: {
            auto& area = get<EmbeddingAreaBloc>();
            SaveEmbeddingAreaEvent save;
            save.caseId = 41001;
            save.performedBy = 1010;
            save.cassette.caseId = 41001;
            save.cassette.cassetteLableId = QStringLiteral("S26-1001-A-1");
            save.cassette.cassetteDisplayName = QStringLiteral("A1");
            save.cassette.materialId = QStringLiteral("81001");
            save.isSave = true;
            save.delimiter = QStringLiteral("-");
            save.materialData.materialId = 81001;
            const auto completer = save.completer;
            area.add(save);
            QTRY_VERIFY_WITH_TIMEOUT(completer->isCompleted(), 10000);
            QCOMPARE(completer->value(), std::optional<bool>(!failed));
            if (failed) {
                // The edits stay for the next try.
                QVERIFY(std::get<EmbeddingAreaLoaded>(area.state()).isEmbeddingAreaEdited);
                QCOMPARE(screen().snackBarMessages().last(), EmbeddingAreaBloc::kSaveFailed);
            }
            break;
        }
        case Road::receivingLoad:
        case Road::receivingFacilities: {
            ReceivingAreaBloc& area = get<ReceivingAreaBloc>();
            area.add(ResetBloc{});
            const int closed = screen().loadersClosed;
            area.add(GetPackageDetails{QStringLiteral("1Z-RCV-5501"), QStringLiteral("UPS")});
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > closed && !screen().isLoaderVisible(), 10000);
            if (failed && road == Road::receivingLoad) {
                // A failed look-up never starts a new package: the error panel offers Retry.
                QVERIFY(std::holds_alternative<ReceivingAreaErrordState>(area.state()));
            } else {
                QVERIFY(area.loaded());
                QCOMPARE(area.loaded()->packageDetailsModel.packageId, 5501);
                // Without the facility list the package still opens; the search finds nothing.
                QCOMPARE(area.loaded()->orderingFacilities.isEmpty(), failed);
            }
            break;
        }
        case Road::receivingSave: {
            ReceivingAreaBloc& area = get<ReceivingAreaBloc>();
            auto done = PackageIdResult::create();
            area.add(SaveReceiving{area.loaded()->packageDetailsModel, QStringLiteral("UPS"), done, false, false,
                                   QStringLiteral("save"), false});
            QTRY_VERIFY_WITH_TIMEOUT(done->value().has_value(), 10000);
            QTRY_VERIFY(!screen().isLoaderVisible());
            QCOMPARE(*done->value(), failed ? 0 : 5501);
            // A failed save keeps the edits and says so.
            QCOMPARE(area.loaded()->isReceivingAreaEdited, failed);
            if (failed)
                QCOMPARE(screen().snackBarMessages().last(), ReceivingAreaBloc::kSaveFailed);
            else // the next run has something to save again
                area.add(UpdateFacilitySampleTypesEvent{1, 2});
            break;
        }
        case Road::caseAssemblyLoad: {
            CaseAssemblyAreaBloc& area = get<CaseAssemblyAreaBloc>();
            const int closed = screen().loadersClosed;
            area.add(GetCaseAssemblyDetails{QStringLiteral("C24-501"), std::nullopt});
            QTRY_VERIFY_WITH_TIMEOUT(screen().loadersClosed > closed && !screen().isLoaderVisible(), 10000);
            if (failed) {
                // Nothing opens; the user hears why.
                QVERIFY(!area.loaded());
                QCOMPARE(screen().snackBarMessages().last(), CaseAssemblyAreaBloc::kNoRecords);
                QVERIFY(screen().sounds.contains(Sounds::errorBuzz));
            } else {
                QTRY_VERIFY(area.loaded());
            }
            break;
        }
        case Road::caseAssemblyFinish: {
            CaseAssemblyAreaBloc& area = get<CaseAssemblyAreaBloc>();
            QVERIFY(area.loaded() && area.loaded()->isCaseAssemblyAreaEdited);
            auto done = OneShot::create();
            QObject context;
            detach(CaseAssemblyViewService::onFinishPressed(area, *area.loaded(), &context, false, done),
                   QStringLiteral("finish: "));
            QCOMPARE(result(done->wait(), 15000), !failed);
            if (failed) {
                // The case stays open with its slides verified and unsaved.
                QVERIFY(area.loaded() && area.loaded()->isCaseAssemblyAreaEdited);
                const QString said = screen().snackBarMessages().last();
                QVERIFY2(said == CaseAssemblyAreaBloc::kValidationFailed || said == CaseAssemblyAreaBloc::kSaveFailed,
                         qPrintable(said));
            }
            QTRY_VERIFY(!screen().isLoaderVisible());
            break;
        }
        case Road::packageDetails: {
            PackageDetailsBloc& details = get<PackageDetailsBloc>();
            details.add(FetchPackageDetails{7001});
            QTRY_VERIFY_WITH_TIMEOUT(!details.state().isLoading, 10000);
            if (failed)
                QVERIFY(details.state().errorMsg &&
                        details.state().errorMsg->startsWith("Exception: Error fetching package details: "));
            else
                QVERIFY(details.state().packageDetails && !details.state().errorMsg);
            break;
        }
        case Road::packageEdit: {
            EditPackageBloc& edit = get<EditPackageBloc>();
            edit.add(EditPackageActionEvent{7001, 501, "remove", "PKG-7001", std::nullopt, "RemoveSlides", "80011"});
            QTRY_VERIFY_WITH_TIMEOUT(!std::holds_alternative<EditPackageLoading>(edit.state()), 10000);
            if (failed)
                QCOMPARE(std::get<EditPackageFailure>(edit.state()).message, QStringLiteral("Failed to remove package"));
            else
                QVERIFY(std::holds_alternative<EditPackageSuccess>(edit.state()));
            QTRY_VERIFY(!screen().isLoaderVisible());
            break;
        }
        case Road::assignment: {
            const qsizetype before = screen().snackBarMessages().size();
            get<PathAssignmentBloc>().add(AssignPathEvent{.caseId = "9502", .pathAccountId = 6001, .pathUserId = 9001,
                                                          .pathologistName = "Dr. Ada Lind", .caseStatus = "Case Assembly",
                                                          .action = "Assign"});
            QTRY_VERIFY_WITH_TIMEOUT(screen().snackBarMessages().size() > before, 10000);
            QCOMPARE(screen().snackBarMessages().last(),
                     failed ? QStringLiteral("Case assign failed.") : QStringLiteral("Case assigned successfully."));
            QTRY_VERIFY(!screen().isLoaderVisible());
            break;
        }
        case Road::settingsSave: {
            CaseAssemblySettingsBloc& settings = get<CaseAssemblySettingsBloc>();
            AssemblyLocationPayload added;
            added.accountId = 6001;
            added.displayName = QStringLiteral("Lind Pathology");
            added.isUnsaved = true;
            settings.add(SelectReadingLocationEvent{added});
            const qsizetype before = screen().snackBarMessages().size();
            settings.add(SaveGeneralSettings{});
            QTRY_VERIFY_WITH_TIMEOUT(screen().snackBarMessages().size() > before, 10000);
            QCOMPARE(screen().snackBarMessages().at(before),
                     failed ? QStringLiteral("Failed to save general settings. Please try again.")
                            : QStringLiteral("General settings data saved!"));
            // A refused save keeps the entry to save again.
            if (failed)
                QVERIFY(settings.state().hasUnsaved());
            QTRY_VERIFY(!settings.state().isSaveLoading);
            break;
        }
        case Road::packageList: {
            CaseAssemblyPackageBloc& list = get<CaseAssemblyPackageBloc>();
            CaseAssemblyFilterModel filter;
            filter.labAccountId = 5101;
            filter.status = "new";
            filter.dateFilterType = "24";
            list.add(CaseAssemblyFetchPackages{filter, true});
            QTRY_VERIFY_WITH_TIMEOUT(!list.state().isLoading, 10000);
            if (failed)
                QVERIFY(list.state().errorMsg &&
                        list.state().errorMsg->startsWith("Exception: Error fetching package list: ") &&
                        list.state().packageList.isEmpty());
            else
                QVERIFY(!list.state().errorMsg && !list.state().packageList.isEmpty());
            break;
        }
        case Road::packageFilterList: {
            CaseAssemblyPackageBloc& list = get<CaseAssemblyPackageBloc>();
            const bool creators = route.endsWith("getassociatedusers");
            if (creators)
                list.add(CaseAssemblyFetchCreatedByList{});
            else
                list.add(CaseAssemblyFetchPathologists{});
            const auto entries = [&] {
                return creators ? list.state().createdByList.size() : list.state().pathologistList.size();
            };
            if (failed) {
                QTRY_VERIFY_WITH_TIMEOUT(list.state().errorMsg.has_value(), 10000);
                QCOMPARE(entries(), 0);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(entries() > 0, 10000);
            }
            QTRY_VERIFY(!list.state().filterDialogLoader);
            break;
        }
        case Road::packageSend: {
            EditPackageBloc& edit = get<EditPackageBloc>();
            PackageSendValues values;
            values.packageId = 7001;
            values.receiverUserId = 9001;
            values.receiverAccountId = 6001;
            values.isSave = true;
            PackagesServices::markPackageAsSent(edit, values);
            QTRY_VERIFY_WITH_TIMEOUT(!std::holds_alternative<EditPackageLoading>(edit.state()), 10000);
            if (failed)
                QVERIFY(std::holds_alternative<EditPackageFailure>(edit.state()));
            else
                QVERIFY(std::get<EditPackageSuccess>(edit.state()).hasSlidesLeft);
            QTRY_VERIFY(!screen().isLoaderVisible());
            break;
        }
        case Road::packageAddresses: {
            PackageDetailsBloc& details = get<PackageDetailsBloc>();
            details.add(FetchAdditionalAddresses{6001});
            QTRY_VERIFY_WITH_TIMEOUT(!details.state().isLoadingAddresses, 10000);
            // A failure empties nothing it does not know and hides "Select Address" by its message.
            QCOMPARE(details.state().addressesErrorMsg.has_value(), failed);
            if (!failed)
                QCOMPARE(details.state().addresses.size(), 2);
            break;
        }
        case Road::moveTargets: {
            EditPackageBloc& edit = get<EditPackageBloc>();
            edit.add(FetchPackagesListEvent{5101});
            QTRY_VERIFY_WITH_TIMEOUT(!std::holds_alternative<EditPackageLoading>(edit.state()), 10000);
            if (failed)
                QVERIFY(std::get<EditPackageFailure>(edit.state()).message.startsWith("Failed to fetch packages list: "));
            else
                QVERIFY(!std::get<EditPackagesListLoaded>(edit.state()).packages.isEmpty());
            break;
        }
        case Road::bulkCardCaseByLabel:
        case Road::bulkCardCaseByAccession: {
            // A failed slide's isolate reads its case by the slide's label, its assign by the
            // accession number: nothing opens and the user hears "Failed!".
            const QString scan = road == Road::bulkCardCaseByLabel ? QStringLiteral("B24-12;A;1;1")
                                                                   : QStringLiteral("B24-12");
            const qsizetype before = screen().snackBarMessages().size();
            const std::optional<CaseModel> found =
                result(bulkvalidation::readCaseForCard(get<CaseassemblyAreaRepo>(), scan), 15000);
            QTRY_VERIFY(!screen().isLoaderVisible());
            if (failed) {
                QVERIFY(!found);
                QCOMPARE(screen().snackBarMessages().last(), bulkvalidation::kFailed);
            } else {
                QVERIFY(found);
                QCOMPARE(found->accessionNumber, QStringLiteral("B24-12"));
                QCOMPARE(found->pathologistId, 2001);
                QCOMPARE(screen().snackBarMessages().size(), before);
            }
            break;
        }
        case Road::flags: {
            const bool flag =
                result(get<MasterDataRepo>().getPreviousStateValidationFlag(1001, ModuleName::grossing));
            if (failed) {
                QCOMPARE(flag, false);
                QCOMPARE(result(SessionManager::instance().getOrganizationAttributesData(
                             MasterDataRepo::previousStateKey(1001, ModuleName::grossing))),
                         std::nullopt);
            }
            break;
        }
        }
    }

    // What the road needs before it starts: a signed-in user for everything after sign-in.
    void prepare(Road road)
    {
        if (road == Road::badgeSignIn || road == Road::browserSignIn)
            return;
        if (road == Road::packageDetails || road == Road::packageEdit || road == Road::assignment ||
            road == Road::settingsSave || road == Road::packageSend || road == Road::packageAddresses ||
            road == Road::moveTargets) {
            result(SessionManager::instance().setUserDetails(microtomyUser()));
            SharedPref::instance().setModuleName(ModuleName::caseassembly);
            if (road == Road::packageEdit) {
                get<PackageDetailsBloc>().add(FetchPackageDetails{7001});
                QTRY_VERIFY_WITH_TIMEOUT(get<PackageDetailsBloc>().state().packageDetails, 10000);
            }
            backend().clearLog();
            return;
        }
        if (road == Road::caseAssemblyLoad || road == Road::caseAssemblyFinish || road == Road::packageList ||
            road == Road::packageFilterList || road == Road::bulkCardCaseByLabel ||
            road == Road::bulkCardCaseByAccession) {
            result(SessionManager::instance().setUserDetails(microtomyUser()));
            SharedPref::instance().setModuleName(ModuleName::caseassembly);
            SharedPref::instance().setLaboratory(
                UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
            if (road == Road::caseAssemblyFinish) {
                CaseAssemblyAreaBloc& area = get<CaseAssemblyAreaBloc>();
                area.add(GetCaseAssemblyDetails{QStringLiteral("C24-501"), std::nullopt});
                QTRY_VERIFY_WITH_TIMEOUT(area.loaded() && !screen().isLoaderVisible(), 10000);
                area.add(VerifySlides{QStringLiteral("C24-501;A1;1"), false});
                QVERIFY(area.loaded()->isCaseAssemblyAreaEdited);
            }
            backend().clearLog();
            return;
        }
        if (road == Road::microtomyScan || road == Road::microtomySave) {
            result(SessionManager::instance().setUserDetails(microtomyUser()));
            SharedPref::instance().setModuleName(ModuleName::microtomy);
            SharedPref::instance().setWorkStationId(QStringLiteral("WS-MICRO-01"));
            if (road == Road::microtomySave) {
                MicrotomyAreaBloc& area = get<MicrotomyAreaBloc>();
                area.add(GetJarDetailsEventMicrotomy{QStringLiteral("S24-101;A1"), false, QString()});
                QTRY_VERIFY_WITH_TIMEOUT(area.loaded(), 10000);
                // The case screen's opening load.
                area.add(GetMicrotomyDetailsEvent{area.loaded()->currentJar, true});
                QTRY_VERIFY_WITH_TIMEOUT(area.loaded() && area.loaded()->microtomyCaseInfo, 10000);
                QTRY_VERIFY(!screen().isLoaderVisible());
                area.add(SlideVerificationEvent{QStringLiteral("S24-101;A1;3")});
                QVERIFY(area.loaded()->isMicrotomyAreaEdited);
            }
            backend().clearLog();
            return;
        }
        if (road == Road::grossingScan || road == Road::grossingLoad || road == Road::grossingFinish ||
            road == Road::grossingImageUpload) {
            // The grossing fixtures belong to organisation 1001, account 2101.
            result(SessionManager::instance().setUserDetails(verificationUser()));
            SharedPref::instance().setModuleName(ModuleName::grossing);
            SharedPref::instance().setWorkStationId(QStringLiteral("WS-GROSS-01"));
            if (road == Road::grossingFinish || road == Road::grossingImageUpload) {
                JarDetailsModel jar;
                jar.caseId = 52001;
                jar.labOrgId = 1001;
                jar.labAccountId = 2101;
                jar.sequence = 1;
                jar.sequenceLabel = QStringLiteral("A");
                jar.accessionNumber = QStringLiteral("S26-2001");
                jar.caseType = QStringLiteral("Surgical");
                jar.caseStatus = QStringLiteral("Grossing");
                get<GrossingBloc>().add(GetGrossingDetails::forJar(jar, true));
                QTRY_VERIFY_WITH_TIMEOUT(get<GrossingBloc>().loaded() && !screen().isLoaderVisible(), 10000);
                QTRY_VERIFY(get<GrossingAreaBlocSeam>().loadedState());
                m_picture = std::make_unique<QTemporaryFile>();
                QVERIFY(m_picture->open());
                m_picture->write("picture");
                m_picture->flush();
            }
            backend().clearLog();
            return;
        }
        if (road == Road::embeddingScan || road == Road::embeddingDayList || road == Road::embeddingLoad ||
            road == Road::embeddingSave) {
            result(SessionManager::instance().setUserDetails(embeddingUser()));
            SharedPref::instance().setModuleName(ModuleName::embedding);
            auto& home = get<EmbeddingHomeBloc>();
            home.add(EmbeddingLoadHomeEvent{});
            QTRY_VERIFY_WITH_TIMEOUT(home.loaded(), 10000);
            if (road == Road::embeddingSave) {
                get<EmbeddingBloc>().add(embeddingDetails());
                QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<EmbeddingLoaded>(get<EmbeddingBloc>().state()),
                                         10000);
                EmbeddingAreaDataEvent edited;
                edited.isEmbeddingAreaEdited = true;
                get<EmbeddingAreaBloc>().add(edited);
            }
            QTRY_VERIFY(!screen().isLoaderVisible());
            backend().clearLog();
            return;
        }
        if (road == Road::receivingLoad || road == Road::receivingFacilities || road == Road::receivingSave) {
            result(SessionManager::instance().setUserDetails(verificationUser()));
            SharedPref::instance().setModuleName(ModuleName::receiving);
            SharedPref::instance().setWorkStationId(QStringLiteral("WS-RCV-1"));
            UserLocationModel lab;
            lab.organizationId = 1001;
            lab.accountId = 2101;
            SharedPref::instance().setLaboratory(lab);
            get<ReceivingHomeBloc>().add(LoadHomeEventRM{});
            QTRY_VERIFY_WITH_TIMEOUT(get<ReceivingHomeBloc>().loaded(), 10000);
            if (road == Road::receivingSave) {
                get<ReceivingAreaBloc>().add(GetPackageDetails{QStringLiteral("1Z-RCV-5501"), QStringLiteral("UPS")});
                QTRY_VERIFY_WITH_TIMEOUT(get<ReceivingAreaBloc>().loaded(), 10000);
                QTRY_VERIFY(!screen().isLoaderVisible());
                get<ReceivingAreaBloc>().add(UpdateFacilitySampleTypesEvent{1, 2});
            }
            backend().clearLog();
            return;
        }
        if (road == Road::verificationLoad || road == Road::verificationSave) {
            result(SessionManager::instance().setUserDetails(verificationUser()));
            SharedPref::instance().setModuleName(ModuleName::verification);
            SharedPref::instance().setWorkStationId(QStringLiteral("WS-VER-3"));
            if (road == Road::verificationSave) {
                get<VerificationAreaBloc>().add(
                    GetJarDetailsEventVM{QStringLiteral("S24-1"), false, false, false});
                QTRY_VERIFY_WITH_TIMEOUT(
                    std::holds_alternative<VerificationAreaLoaded>(get<VerificationAreaBloc>().state()),
                    10000);
                QTRY_VERIFY(!screen().isLoaderVisible());
            }
            backend().clearLog();
            return;
        }
        result(SessionManager::instance().setUserDetails(signedInUser()));
        if (road == Road::printLists) {
            get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
            QTRY_VERIFY_WITH_TIMEOUT(loaded() && loaded()->printingServices.size() == 3, 10000);
        }
        if (road == Road::profileSave) {
            get<ProfileInformationBloc>().add(GetProfileInformationsEvent{});
            QTRY_VERIFY_WITH_TIMEOUT(
                std::holds_alternative<ProfileLoadedState>(get<ProfileInformationBloc>().state()), 10000);
        }
        backend().clearLog();
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        AppConfig config = m_fixture->config();
        config.requestTimeoutSeconds = 1;
        config.printTimeoutSeconds = 1;
        AppConfig::setCurrent(config);
        m_screen = std::make_unique<ScopedScreen>();
        m_browser = std::make_unique<ScopedBrowser>(BrowserPlayer::Mode::follow);
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        result(SessionManager::instance().deleteLocalCacheKey());
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        SharedPref::instance().setModuleName(ModuleName::embedding);
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
    }
    void cleanup()
    {
        // Cache writes a failing call left queued end before the store changes.
        test::result(SessionManager::instance().flush());
        m_composition.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_browser.reset();
        m_screen.reset();
        m_fixture.reset();
    }

    void routeFails_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("requests");
        QTest::addColumn<FaultKind>("fault");
        for (const Row& row : roads())
            for (const auto& [faultName, fault] : kFaults)
                QTest::addRow("%s, %s", row.name, faultName)
                    << row.road << row.route << row.requests << fault;
    }
    void routeFails()
    {
        QFETCH(Road, road);
        QFETCH(QString, route);
        QFETCH(int, requests);
        QFETCH(FaultKind, fault);
        prepare(road);
        if (QTest::currentTestFailed())
            return;

        backend().setFault(route, faultOf(fault));
        run(road, route, true);
        if (QTest::currentTestFailed())
            return;
        // Sent once: a lost reply is a failure, never a reason to send again. (A road that asks
        // twice may stop after the first failure.)
        const qsizetype sent = backend().requestsTo(route).size();
        QVERIFY2(sent >= 1 && sent <= requests, qPrintable(QString("sent %1 times").arg(sent)));
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);

        // The fault clears: the same road goes through.
        backend().clearFaults();
        backend().clearLog();
        run(road, route, false);
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);
    }
};

QTEST_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
