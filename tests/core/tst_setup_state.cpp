// The badge counts and the profile: repositories against the fake back end, state holders with
// the session store underneath.
#include "ManualReplies.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/NavbarRepo.h"
#include "data/repository/ProfileInformationRepo.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QSettings>
#include <QtTest>

using namespace test;

namespace {

const QString kCountsPath = QStringLiteral("/api/v2/getcaseattributecounts");
const QString kSavePath = QStringLiteral("/api/v2/saveprofileinformation");
const QString kZipPath = QStringLiteral("/api/v2/masterdata/getzipcodesloopkupdata");
const QString kLookupPath = QStringLiteral("/api/v2/masterdata/getlookupdata");
// Replies the test scripts itself are served under this prefix.
const QString kScripted = QStringLiteral("scripted/");

class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Counts handed out by the test, one reply per call, in any order.
class ManualCounts final : public NavbarRepo {
public:
    ManualReplies replies;
    QCoro::Task<CaseAttributeCount> getCaseAttributeCount(qint64 caseId) override
    {
        const QVariantList r = co_await replies.fetch(QString::number(caseId));
        co_return CaseAttributeCount{r.value(0).toLongLong(), r.value(1).toLongLong(),
                                     r.value(2).toLongLong()};
    }
};

void clearPreferences()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("com.example"),
              QStringLiteral("CorvaLog"))
        .clear();
    SharedPref::instance().reload();
}

UserModel storedUser()
{
    return UserModel::fromMap({{"userId", 5012},
                               {"commonKey", " CK-5012 "},
                               {"title", "Dr."},
                               {"firstName", "Ines"},
                               {"lastName", "Moreau"},
                               {"middleInitials", "null"},
                               {"email", "ines.moreau@example.org"},
                               {"isEmailIdVerified", true},
                               {"NPIStatus", "Validated"},
                               {"npi", "1234567890"},
                               {"organizationId", 1001},
                               {"organizationName", "North Lab"},
                               {"accountId", 2101},
                               {"loginName", "imoreau"},
                               {"gender", "F"},
                               {"usernamedisplayformat", "F L"},
                               {"usernamegrossformat", "I.T."},
                               {"usernamereportformat", "S F L"},
                               {"sessionTimeOut", 90},
                               {"error", ""},
                               {"locations", QJsonArray{QJsonObject{{"accountId", 2101},
                                                                    {"organizationId", 1001},
                                                                    {"displayName", "North Lab"},
                                                                    {"accountGuid", "g-2101"}}}}});
}

ProfileSave edited(const UserModel& user)
{
    ProfileSave s;
    s.title = "Dr.";
    s.firstName = "Inès";
    s.lastName = "Moreau-Blanc";
    s.email = user.email;
    s.state = "Texas";
    s.userState = "Texas";
    s.city = "Austin";
    s.zip = "78701";
    s.npi = user.npi;
    s.userNameDisplayFormat = "L, F M";
    s.userNameGrossFormat = "I.T.";
    s.userNameReportFormat = "S F L";
    s.userId = user.userId;
    s.commonKey = "CK-5012";
    s.formattedDisplayName = "Moreau-Blanc, Inès";
    s.userModel = user;
    return s;
}

} // namespace

class TestSetupState : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    AlwaysOnline m_online;
    MemoryStorage m_storage;

    fake::FakeBackend& backend() { return m_fixture->backend(); }

    // Points the session's tenant at the scripted prefix for the rest of the test.
    void script(const QString& path, fake::FakeBackend::Handler handler)
    {
        AppConfig config = m_fixture->config();
        config.baseUrls.insert(FakeBackendFixture::kApplicationId, backend().baseUrl() + kScripted);
        AppConfig::setCurrent(config);
        backend().route("POST", "/" + kScripted + path, std::move(handler));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(storedUser()));
        clearPreferences();
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
    }

    void cleanup()
    {
        m_composition.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- case-attribute counts ----------------------------------------------------------

    void countsOfTheOpenCase()
    {
        SharedPref::instance().setModuleName(ModuleName::embedding);
        NavbarBloc& bloc = m_composition->get<NavbarBloc>();
        QVERIFY(std::holds_alternative<NavbarInitial>(bloc.state()));
        bloc.add(GetCaseAttributeCount{5001});
        QTRY_COMPARE(bloc.state(), NavbarState(NavbarLoaded{2, 1, 3}));
        const auto sent = backend().lastRequestTo(kCountsPath);
        QVERIFY(sent);
        QCOMPARE(sent->bodyKeys(), QStringList({"caseId", "process"}));
        QCOMPARE(sent->json().value("caseId"), QJsonValue(5001));
        QCOMPARE(sent->json().value("process"), QJsonValue("embedding"));
    }

    void processIsNullWithoutAStation()
    {
        const CaseAttributeCount counts =
            result(m_composition->get<NavbarRepo>().getCaseAttributeCount(5002));
        QCOMPARE(counts, (CaseAttributeCount{0, 4, 0}));
        QCOMPARE(backend().lastRequestTo(kCountsPath)->json().value("process"), QJsonValue(QJsonValue::Null));
    }

    void countsReply_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("content");
        QTest::addColumn<qint64>("flags");
        const QJsonObject full{{"qaCount", 1}, {"flagCount", 7}, {"attachmentCount", 2}};
        QJsonObject noFlags = full;
        noFlags.remove("flagCount");
        QJsonObject textFlags = full;
        textFlags.insert("flagCount", "7");
        QTest::newRow("success in capitals") << "SUCCESS" << QJsonValue(full) << qint64(7);
        QTest::newRow("no flag count: all zero") << "Success" << QJsonValue(noFlags) << qint64(0);
        QTest::newRow("flag count as text: all zero") << "Success" << QJsonValue(textFlags) << qint64(0);
        QTest::newRow("failure") << "Failure" << QJsonValue(full) << qint64(0);
        QTest::newRow("content not an object") << "Success" << QJsonValue("[]") << qint64(0);
    }
    void countsReply()
    {
        QFETCH(QString, status);
        QFETCH(QJsonValue, content);
        QFETCH(qint64, flags);
        script("api/v2/getcaseattributecounts", [=](const fake::Request&) {
            return fake::Response::json(fake::envelope(status, "", content, 200));
        });
        const CaseAttributeCount counts = result(m_composition->get<NavbarRepo>().getCaseAttributeCount(9));
        QCOMPARE(counts.flagCount, flags);
        if (flags == 0)
            QCOMPARE(counts, CaseAttributeCount{}); // never only the broken one
    }

    void noReplyGivesZeros()
    {
        backend().setFault(kCountsPath, fake::Fault{500});
        QCOMPARE(result(m_composition->get<NavbarRepo>().getCaseAttributeCount(5001)), CaseAttributeCount{});
    }

    // The badges show the case now open: a late reply for the case left behind never shows.
    void lateCountsForAnotherCaseNeverShow()
    {
        auto* counts = new ManualCounts;
        CorvaLog composition;
        composition.registerFactory<NavbarRepo>(
            [counts](CorvaLog&) { return std::unique_ptr<NavbarRepo>(counts); });
        NavbarBloc& bloc = composition.get<NavbarBloc>();
        bloc.add(GetCaseAttributeCount{1});
        bloc.add(GetCaseAttributeCount{2});
        QCOMPARE(counts->replies.calls, QStringList({"1", "2"}));
        counts->replies.answer(1, {5, 5, 5});
        QTRY_COMPARE(bloc.state(), NavbarState(NavbarLoaded{5, 5, 5}));
        counts->replies.answer(0, {9, 9, 9});
        settle();
        QCOMPARE(bloc.state(), NavbarState(NavbarLoaded{5, 5, 5}));
    }

    // ---- profile look-ups and searches --------------------------------------------------

    void lookupsByType()
    {
        ProfileInformationRepo& repo = m_composition->get<ProfileInformationRepo>();
        const auto formats = result(repo.getUserNameFormat("Name Format String"));
        QVERIFY(formats && !formats->isEmpty());
        for (const UserNameFormatModel& f : *formats)
            QCOMPARE(f.lookupType, QString("Name Format String"));
        const auto titles = result(repo.getUserNameFormat("Title"));
        QVERIFY(titles && titles->first().lookupValue == "Dr.");
        QCOMPARE(backend().lastRequestTo(kLookupPath)->json(), QJsonObject({{"lookupType", "Title"}}));
    }

    void lookupStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("expected"); // -1: nothing
        QTest::newRow("Success") << "Success" << 1;
        QTest::newRow("success in lower case is nothing") << "success" << -1;
        QTest::newRow("failure offers no entries") << "FAILURE" << 0;
        QTest::newRow("other status") << "Pending" << -1;
    }
    void lookupStatus()
    {
        QFETCH(QString, status);
        QFETCH(int, expected);
        const QJsonArray entry{QJsonObject{{"LookupID", 1},
                                           {"LookupType", "Title"},
                                           {"LookupValue", "Dr."},
                                           {"Description", ""},
                                           {"SequenceOrder", 1},
                                           {"ContextID", "0"},
                                           {"ContextType", "Global"}}};
        script("api/v2/masterdata/getlookupdata", [=](const fake::Request&) {
            return fake::Response::json(fake::envelope(status, "none here", entry, 200));
        });
        const auto got = result(m_composition->get<ProfileInformationRepo>().getUserNameFormat("Title"));
        QCOMPARE(got ? int(got->size()) : -1, expected);
    }

    void zipTableSearch_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected"); // the zip codes offered
        QTest::newRow("city held under three zips, once") << "city"
                                                          << "Austin" << QStringList{"78701"};
        QTest::newRow("state search, first row of each state") << "state"
                                                               << "TX" << QStringList{"78701"};
        QTest::newRow("zip search, every row") << "zip"
                                               << "787" << QStringList{"78701", "78702", "78705"};
        QTest::newRow("nothing matches") << "city"
                                         << "Zzz" << QStringList{};
    }
    void zipTableSearch()
    {
        QFETCH(QString, which);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        auto given = [&](const char* name) {
            return which == name ? std::optional<QString>(query) : std::nullopt;
        };
        const auto rows = result(m_composition->get<ProfileInformationRepo>().getStateDropDown(
            given("city"), given("state"), given("zip")));
        QVERIFY(rows);
        QStringList zips;
        for (const StateDropDownModel& r : *rows)
            zips << r.value;
        QCOMPARE(zips, expected);
        const auto sent = backend().lastRequestTo(kZipPath);
        QCOMPARE(sent->bodyKeys(), QStringList({"zip", "city", "state"}));
        QCOMPARE(sent->json().value(which), QJsonValue(query));
    }

    // ---- profile state holder -----------------------------------------------------------

    void loadsUserAndLookupsWithOneOverlay()
    {
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(IsProfileDataChangedEvent{true}); // before loading: ignored
        QVERIFY(std::holds_alternative<ProfileInitial>(bloc.state()));
        bloc.add(GetProfileInformationsEvent{});
        QVERIFY(std::holds_alternative<ProfileInformationLoadingState>(bloc.state()));
        QTRY_VERIFY(bloc.loaded());
        const ProfileLoadedState& loaded = *bloc.loaded();
        QCOMPARE(loaded.userModel->firstName, QString("Ines"));
        QVERIFY(loaded.nameFormats && !loaded.nameFormats->isEmpty());
        QVERIFY(loaded.titles && !loaded.titles->isEmpty());
        QVERIFY(!loaded.isProfileDataChanged);
        QCOMPARE((*m_screen)->loadersShown, 1);
        QCOMPARE((*m_screen)->loadersClosed, 1);
        bloc.add(IsProfileDataChangedEvent{true});
        QVERIFY(bloc.isProfileDataChanged());
    }

    void lookupFailureLeavesItsListAbsent()
    {
        backend().setFault(kLookupPath, fake::Fault{500});
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(GetProfileInformationsEvent{});
        QTRY_VERIFY(bloc.loaded());
        QVERIFY(!bloc.loaded()->nameFormats);
        QVERIFY(!bloc.loaded()->titles);
        QVERIFY(bloc.loaded()->userModel);
        QCOMPARE((*m_screen)->loadersClosed, (*m_screen)->loadersShown);
    }

    // The save sends every member in order, stores the new record before it says so, and tells
    // the stored station's home.
    void saveStoresTheNewRecordThenReports()
    {
        SharedPref::instance().setWorkStationId("WS-7");
        SharedPref::instance().setModuleName(ModuleName::microtomy);
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(GetProfileInformationsEvent{});
        QTRY_VERIFY(bloc.loaded());
        bloc.add(IsProfileDataChangedEvent{true});
        QSignalSpy refresh(&bloc, &ProfileInformationBloc::appbarRefresh);

        const ProfileSave save = edited(*bloc.loaded()->userModel);
        bloc.add(SaveProfileInfoEvent{save});
        QTRY_COMPARE((*m_screen)->snackBarMessages(), QStringList({"Data saved successfully"}));
        const auto sent = backend().lastRequestTo(kSavePath);
        QCOMPARE(sent->bodyKeys(), QStringList({"userId",
                                                "commonKey",
                                                "street",
                                                "title",
                                                "firstName",
                                                "lastName",
                                                "middleInitials",
                                                "email",
                                                "initials",
                                                "eduQualification",
                                                "state",
                                                "aliasName",
                                                "phone",
                                                "fax",
                                                "address1",
                                                "address2",
                                                "city",
                                                "zip",
                                                "npi",
                                                "userNameDisplayFormat",
                                                "userNameReportFormat",
                                                "userNameGrossFormat",
                                                "workstationId"}));
        QCOMPARE(sent->json().value("userNameDisplayFormat"), QJsonValue("L, F M"));
        QCOMPARE(sent->json().value("workstationId"), QJsonValue("WS-7"));
        QCOMPARE(sent->json().value("userId"), QJsonValue(5012));

        // Stored before the message: the session store already holds the new record.
        SessionManager::instance().resetCache();
        const auto stored = result(SessionManager::instance().getUserDetails());
        QVERIFY(stored);
        QCOMPARE(stored->lastName, QString("Moreau-Blanc"));
        QCOMPARE(stored->usernamedisplayformat, QString("L, F M"));
        QCOMPARE(stored->formattedDisplayName, QString("Moreau-Blanc, Inès"));
        QCOMPARE(stored->userState, QString("Texas"));
        // Kept from the record before.
        QCOMPARE(stored->organizationName, QString("North Lab"));
        QCOMPARE(stored->isEmailIdVerified, true);
        QCOMPARE(stored->NPIStatus, QString("Validated"));
        QCOMPARE(stored->locations.size(), 1);

        QVERIFY(!bloc.isProfileDataChanged());
        QCOMPARE(bloc.loaded()->userModel->lastName, QString("Moreau-Blanc"));
        QTRY_COMPARE(refresh.size(), 1);
        QCOMPARE(refresh.first().at(0).value<ProfileInformationBloc::HomeTarget>(),
                 ProfileInformationBloc::HomeTarget::microtomyHomeBloc);
        QCOMPARE((*m_screen)->loadersClosed, (*m_screen)->loadersShown);
    }

    // "Data saved successfully" waits for the session store to hold the new record, however
    // long its writes take.
    void savedMessageWaitsForTheStoredRecord()
    {
        MemoryStorage slow;
        slow.entries = m_storage.entries;
        slow.delay = std::chrono::milliseconds(150);
        SecureStorage::setCurrent(&slow);
        SessionManager::instance().resetCache();
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(GetProfileInformationsEvent{});
        QTRY_VERIFY(bloc.loaded());
        bloc.add(SaveProfileInfoEvent{edited(*bloc.loaded()->userModel)});
        QTRY_VERIFY(!(*m_screen)->snackBarMessages().isEmpty());
        QCOMPARE((*m_screen)->snackBarMessages(), QStringList({"Data saved successfully"}));
        QVERIFY(slow.entries.value(SessionManager::kUserDetails).contains("Moreau-Blanc"));
        QCOMPARE((*m_screen)->loadersClosed, (*m_screen)->loadersShown);
        SecureStorage::setCurrent(&m_storage);
    }

    void failedSaveKeepsTheEdits()
    {
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(GetProfileInformationsEvent{});
        QTRY_VERIFY(bloc.loaded());
        bloc.add(IsProfileDataChangedEvent{true});
        backend().setFault(kSavePath, fake::Fault{500});
        bloc.add(SaveProfileInfoEvent{edited(*bloc.loaded()->userModel)});
        QTRY_COMPARE((*m_screen)->snackBarMessages(), QStringList({"Failed to save data"}));
        QVERIFY(bloc.isProfileDataChanged());
        QCOMPARE(bloc.loaded()->userModel->lastName, QString("Moreau"));
        QCOMPARE(result(SessionManager::instance().getUserDetails())->lastName, QString("Moreau"));
        QCOMPARE((*m_screen)->loadersClosed, (*m_screen)->loadersShown);
    }

    void saveStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("saved");
        QTest::newRow("success in capitals") << "SUCCESS" << true;
        QTest::newRow("failure") << "Failure" << false;
    }
    void saveStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, saved);
        script("api/v2/saveprofileinformation", [=](const fake::Request&) {
            return fake::Response::json(fake::envelope(status, "", QJsonValue::Null, 200));
        });
        const auto user =
            result(m_composition->get<ProfileInformationRepo>().saveProfileInfo(edited(storedUser())));
        QCOMPARE(user.has_value(), saved);
    }

    void appbarTargetPerStation_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<ProfileInformationBloc::HomeTarget>("target");
        using T = ProfileInformationBloc::HomeTarget;
        QTest::newRow("grossing") << ModuleName::grossing << T::homeBloc;
        QTest::newRow("embedding") << ModuleName::embedding << T::embeddingHomeBloc;
        QTest::newRow("verification") << ModuleName::verification << T::verificationHomeBloc;
        QTest::newRow("microtomy") << ModuleName::microtomy << T::microtomyHomeBloc;
        QTest::newRow("caseassembly") << ModuleName::caseassembly << T::homeBloc;
        QTest::newRow("receiving") << ModuleName::receiving << T::homeBloc;
        QTest::newRow("none") << ModuleName::none << T::homeBloc;
    }
    void appbarTargetPerStation()
    {
        QFETCH(ModuleName, station);
        QFETCH(ProfileInformationBloc::HomeTarget, target);
        QCOMPARE(ProfileInformationBloc::homeFor(station), target);
    }
};

QTEST_GUILESS_MAIN(TestSetupState)
#include "tst_setup_state.moc"
