// The receiving station headless: its repository against the fake back end, the package state
// holder driven by events with a recording screen, the home's state holder and the package error
// helpers.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/ReceivingAreaRepository.h"
#include "routes/ReceivingRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/image_popup/bloc/ReceivingStationInterface.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/receiving_module/bloc/ReceivingLayout.h"
#include "view/receiving_module/bloc/ReceivingPackageErrors.h"
#include "view/receiving_module/bloc/ReceivingRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace test;
namespace rc = fake::receiving;

namespace {

// Answers yes to both questions without touching the network, so the code under test never takes
// its offline path. A test that needs trouble gets it from a fault on the fake back end instead.
class FakeConnectivity final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The signed-in user of the tests. Organisation 1001 and account 2101 match the laboratory that
// init() selects, and 1010 comes back as createdBy in a new package, so these numbers have to
// change together.
UserModel user()
{
    return UserModel::fromMap(
        {{"firstName", "Sam"},
         {"lastName", "Setup"},
         {"userId", 1010},
         {"organizationId", 1001},
         {"accountId", 2101},
         {"locations", QJsonArray{QJsonObject{{"accountId", 2101}, {"organizationId", 1001}}}},
         {"error", ""}});
}

// The two ids decide how the back end answers: 1001 with 2101 is the normal laboratory, 2201 is
// one it refuses under organisation 1001, and 2102 is one without a configuration of its own.
UserLocationModel laboratory(qint64 org, qint64 account)
{
    UserLocationModel lab;
    lab.organizationId = org;
    lab.accountId = account;
    lab.userOrg = "North Lab Demo";
    lab.displayName = "Lab";
    return lab;
}

// The value is a QJsonValue because a count may be text or a number, and the tests need both
// forms: "2" and 2 must add up alike but keep their own form in a save body. The default type
// matters too, since numberOfSpecimens() adds up that type alone.
SampleTypes count(const QString& name, const QJsonValue& value, const QString& type = "Sample")
{
    SampleTypes t;
    t.name = name;
    t.value = value;
    t.type = type;
    return t;
}

ScannedRecipient receipt(const QString& id, bool deleted = false)
{
    ScannedRecipient r;
    r.scannedId = id;
    r.isDeleted = deleted;
    return r;
}

// Builds a facility entry as a package holds it. The organisation id is derived from the account,
// so 3101 gives 4101. The deleted flag is set on the facility alone and the receipts keep their
// own flags, which lets a test put a live receipt on a deleted facility. numberOfSpecimens is not
// filled in from the counts.
PackageLocationDetails facility(qint64 account, QList<SampleTypes> types = {},
                                QList<ScannedRecipient> receipts = {}, bool deleted = false)
{
    PackageLocationDetails f;
    f.facilityAccountID = account;
    f.facilityOrgID = account + 1000;
    f.facilityDisplayName = QStringLiteral("Facility %1").arg(account);
    f.propertyTypes = types;
    f.scannedRecipients = receipts;
    f.isDeleted = deleted;
    return f;
}

// Builds a facility as the search list offers it, with ids as text. Replacing the first digit by 4
// turns "3104" into "4104", the same pairing that facility() reaches by adding 1000, as long as
// the account is a 3xxx number.
ReceivingAreaOrderingFacility orderable(const QString& account, const QString& name)
{
    ReceivingAreaOrderingFacility f;
    f.accountID = account;
    f.orgID = "4" + account.mid(1);
    f.displayName = name;
    return f;
}

// Folds a package's facilities into one comparable list, in order, with a minus for a deleted
// entry: a live 3101 followed by a deleted 3102 reads {3101, -3102}. Tests can so check order,
// duplicates and deletion marks in one comparison.
QList<qint64> accounts(const PackageDetailsModel& p)
{
    QList<qint64> out;
    for (const PackageLocationDetails& f : p.packageLocationDetails)
        out << (f.isDeleted ? -f.facilityAccountID : f.facilityAccountID);
    return out;
}

// The same notation for receipts: a deleted "R-099" reads "-R-099", so an id that itself began
// with a minus would be ambiguous.
QStringList receiptIds(const PackageLocationDetails& f)
{
    QStringList out;
    for (const ScannedRecipient& r : f.scannedRecipients)
        out << (r.isDeleted ? "-" + r.scannedId : r.scannedId);
    return out;
}

} // namespace

// Each test sends events to the blocs taken from a fresh composition, then checks three things:
// the bloc's state, what the recording screen showed or played, and the requests that the fake
// back end logged. The connectivity and storage objects are plain members that outlive the single
// tests, because global services point at them while a test runs.
class TestReceivingStation : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    FakeConnectivity m_connectivity;
    MemoryStorage m_storage;
    // One entry for each call of the attachments outlet, holding the list it was given. An empty
    // inner list therefore means "called with nothing", which differs from the outlet not having
    // been called.
    QList<QList<ReceivingAttachment>> m_attachmentLoads;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    ReceivingAreaRepository& repo() { return m_composition->get<ReceivingAreaRepository>(); }
    ReceivingAreaBloc& area() { return m_composition->get<ReceivingAreaBloc>(); }
    ReceivingHomeBloc& home() { return m_composition->get<ReceivingHomeBloc>(); }
    // std::get throws when the state is another alternative, so call this only once the package is
    // loaded. It hands out a reference into the bloc's state: fetch it again after an event rather
    // than keeping the old reference across one.
    const ReceivingAreaLoaded& loaded() { return std::get<ReceivingAreaLoaded>(area().state()); }
    // The bodies of the save requests logged since the last clearLog(), so at(1) is the second
    // save. open() clears the log, which keeps requests of the load out of these counts. A save
    // whose reply was lost is counted too, because the request reached the back end.
    QList<QJsonObject> saves()
    {
        QList<QJsonObject> out;
        for (const fake::Request& r : backend().requestsTo(rc::kSavePath))
            out << r.json();
        return out;
    }

    // Waits for the work behind the loader to end and reports false after ten seconds. It judges
    // by the loader alone, so work that shows none, such as a held background save, needs a wait
    // of its own.
    bool idle()
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!screen().isLoaderVisible()) {
                // One look is not enough: a step can close its loader just before the next one
                // opens another. The loader has to be down before and after a further 30 ms to
                // count as finished.
                settle(30);
                if (!screen().isLoaderVisible())
                    return true;
            }
        }
        return false;
    }

    // A package can be opened only after this, since the load needs the home's state and ends in
    // the error state without it. A failing QTRY_VERIFY returns from this helper, not from the
    // test that called it, so the caller runs on after the failure is recorded.
    void loadHome()
    {
        home().add(LoadHomeEventRM{});
        QTRY_VERIFY(home().loaded());
    }

    // Opens a package through the state holder and clears what the load left behind.
    void open(const QString& tracking, const QString& courier = "UPS")
    {
        loadHome();
        area().add(GetPackageDetails{tracking, courier});
        QVERIFY(idle());
        QVERIFY(area().loaded());
        // With the load's traces gone, a test can compare the whole list of messages, sounds or
        // saves with what its own events caused. The loader counters are not reset, so after
        // open() they are compared with each other, not with a fixed number.
        screen().snackBars.clear();
        screen().sounds.clear();
        backend().clearLog();
        m_attachmentLoads.clear();
    }
private slots:
    // Qt Test runs this before each test function and again for each data row, so every row starts
    // with a newly seeded back end and a new composition. That is why the first package created in
    // a test gets the id 6001.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_connectivity);
        SecureStorage::setCurrent(&m_storage);
        SessionManager& session = SessionManager::instance();
        // m_storage is shared by all tests, so the previous session is dropped before this test's
        // application id and user are stored. Without that, a test could start with what an
        // earlier one left.
        result(session.deleteLocalCacheKey());
        session.resetCache();
        result(session.setApplicationId(FakeBackendFixture::kApplicationId));
        result(session.setUserDetails(user()));
        // The preferences are wiped before the workstation, module and laboratory are set; the
        // other way round the wipe would take them with it.
        clearPreferences();
        SharedPref::instance().setWorkStationId("WS-RCV-1");
        SharedPref::instance().setModuleName(ModuleName::receiving);
        SharedPref::instance().setLaboratory(laboratory(1001, 2101));
        // Created last, once the services, session and preferences it works with are in place.
        // setCurrent() gets a raw pointer, while m_composition keeps the ownership.
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
        m_attachmentLoads.clear();
        area().setAttachmentsOutlet([this](QList<ReceivingAttachment> list) { m_attachmentLoads << list; });
        // A fixed clock makes the creation time of a new package predictable. The last argument is
        // 42 milliseconds, so the stamp reads "2026-03-07 09:05:07.042" with the zero in front.
        area().setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 7, 42)); });
    }

    // Takes things down in the reverse order of use, and also runs after a failed test. The save
    // hooks go first because they reach into blocs that m_composition owns, and the global pointer
    // is cleared before the composition dies. The back end is the last to go, so that nothing
    // still alive is left talking to a destroyed one.
    void cleanup()
    {
        SessionHooks::clear();
        CorvaLog::setCurrent(nullptr);
        m_composition.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- repository -----------------------------------------------------------------------

    void saveBodyKeepsKeysTypesAndDeletedFacilities()
    {
        // Starts from an empty package and gives it id 0, which marks it as not yet stored. Of the
        // two facilities the second is deleted but carries the receipt "C" with a live flag, the
        // case that the end of the expected body is about.
        PackageDetailsModel p =
            PackageDetailsModel::empty("TRK-1", 1010, "2026-03-07 09:05:07.042", 2101, 1001, "WS-1");
        p = p.copyWith(
            {0, QList<PackageLocationDetails>{facility(3101, {count("Jars", "2"), count("Slides", 1)},
                                                       {receipt("A"), receipt("B", true)}),
                                              facility(3102, {count("Jars", 0)}, {receipt("C")}, true)}});
        // Compared as bytes, so key order, odd spellings such as "labaccountid" and "From", and
        // JSON types are all fixed. A facility's isDeleted is the number 0 or 1, a receipt's is
        // true or false, and the count "2" stays text.
        const QByteArray body = ReceivingAreaRepository::saveBody(p, "UPS", "finish").toBytes();
        // Two values here are easy to misread. numberOfSpecimens is 0 although the first facility
        // counts 2 and 1, because the body takes the stored field and does not add up the counts.
        // Receipt "C" goes out as deleted although its own flag was live, because its facility is
        // deleted.
        QCOMPARE(
            body,
            QByteArray(
                R"({"packageId":0,"trackingNumber":"TRK-1","courier":"UPS","labaccountid":2101,)"
                R"("labOrgId":1001,"packageStatus":"Received","createdBy":1010,"workStationId":"WS-1",)"
                R"("From":"finish","packageLocationDetails":[)"
                R"({"facilityAccountID":3101,"facilityOrgID":4101,"numberOfSpecimens":0,)"
                R"("facilityDisplayName":"Facility 3101","isDeleted":0,"propertyTypes":[)"
                R"({"name":"Jars","value":"2","type":"Sample"},{"name":"Slides","value":1,"type":"Sample"}],)"
                R"("scannedRecipients":[{"scannedId":"A","isDeleted":false},{"scannedId":"B","isDeleted":true}]},)"
                R"({"facilityAccountID":3102,"facilityOrgID":4102,"numberOfSpecimens":0,)"
                R"("facilityDisplayName":"Facility 3102","isDeleted":1,"propertyTypes":[)"
                R"({"name":"Jars","value":0,"type":"Sample"}],)"
                R"("scannedRecipients":[{"scannedId":"C","isDeleted":true}]}]})"));
        // The fake takes it (it checks the same keys and types) and gives the new package its id.
        const std::optional<qint64> id =
            result(repo().saveReceiving(ReceivingAreaRepository::saveBody(p, "UPS", "finish"))).value;
        QCOMPARE(id, std::optional<qint64>(6001));
    }

    // A "Success" that names no package for a new one may still have stored it: unconfirmed, so
    // the next save looks for the package before creating it again.
    void saveReplyGivesThePackageId_data()
    {
        QTest::addColumn<QJsonValue>("content");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("expected"); // 0: nothing
        QTest::addColumn<bool>("unconfirmed");
        // The rows fix the rule for the id. A positive id in the reply counts, as text or as a
        // number. Otherwise the id that was sent is kept, so "0" with 57 sent gives 57 and "-3"
        // with 5 sent gives 5.
        QTest::newRow("text 0, sent 57") << QJsonValue("0") << qint64(57) << qint64(57) << false;
        QTest::newRow("text id") << QJsonValue("61") << qint64(0) << qint64(61) << false;
        QTest::newRow("number id") << QJsonValue(62) << qint64(0) << qint64(62) << false;
        // With neither a usable reply nor an id that was sent there is no number to give back.
        // This outcome is reported as unknown, not as a failure, although the back end said
        // "Success".
        QTest::newRow("not a number, new") << QJsonValue("abc") << qint64(0) << qint64(0) << true;
        QTest::newRow("null, new") << QJsonValue(QJsonValue::Null) << qint64(0) << qint64(0) << true;
        QTest::newRow("negative, sent 5") << QJsonValue("-3") << qint64(5) << qint64(5) << false;
    }
    void saveReplyGivesThePackageId()
    {
        QFETCH(QJsonValue, content);
        QFETCH(qint64, sent);
        QFETCH(qint64, expected);
        QFETCH(bool, unconfirmed);
        // The canned reply takes the place of the fake's own answer, so the content column alone
        // decides the result.
        rc::setCannedSaveReply(backend(), fake::envelope("Success", "Saved", content, 200));
        PackageDetailsModel p = PackageDetailsModel::empty("1Z-RCV-5501", 1010, "", 2101, 1001, "WS-1");
        // Only the package id is replaced; the empty second value leaves the facilities as they
        // were. An id of 0 makes this a creation, any other an update.
        p = p.copyWith({sent, std::nullopt});
        const WriteResult<qint64> written =
            result(repo().saveReceiving(ReceivingAreaRepository::saveBody(p, "UPS", "save")));
        // value_or(0) turns "no id" into 0, which is what the expected column uses for nothing.
        QCOMPARE(written.value.value_or(0), expected);
        QCOMPARE(written.unknown, unconfirmed);
    }

    void lookUpsSendTheirBodiesAndTellFailureFromNotFound()
    {
        const QList<ReceivingAreaOrderingFacility> list = result(repo().getOrderingFacilities("2101"));
        QCOMPARE(backend().lastRequestTo(rc::kOrderingFacilitiesPath)->body,
                 QByteArray(R"({"labAccountIdList":"2101"})"));
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.first().displayName, QString("Riverside Clinic"));

        ScannedPackage found = result(repo().getScannedData(
            ReceivingAreaRepository::scannedDataBody(1001, 2101, "1Z-RCV-5501", "UPS")));
        QCOMPARE(
            backend().lastRequestTo(rc::kScannedDataPath)->body,
            QByteArray(R"({"labOrgId":1001,"labAccountId":2101,"scanData":"1Z-RCV-5501","courier":"UPS"})"));
        QCOMPARE(found.outcome, ScannedPackage::Outcome::found);
        QCOMPARE(found.package->packageId, 5501);
        // The same tracking number under another courier is a different package, so the answer is
        // notFound and not the package that was found just before.
        const ScannedPackage unknown = result(repo().getScannedData(
            ReceivingAreaRepository::scannedDataBody(1001, 2101, "1Z-RCV-5501", "FedEx")));
        QCOMPARE(unknown.outcome, ScannedPackage::Outcome::notFound);
        // A laboratory account that does not fit the organisation gives failed, not notFound. The
        // difference matters: notFound lets the user start a new package, and doing that after a
        // mere failure could store one that already exists a second time.
        const ScannedPackage foreign =
            result(repo().getScannedData(ReceivingAreaRepository::scannedDataBody(1001, 2201, "X", "UPS")));
        QCOMPARE(foreign.outcome, ScannedPackage::Outcome::failed);
    }

    // ---- package load ---------------------------------------------------------------------

    void loadFindsOrStartsAPackage()
    {
        open("1Z-RCV-5501");
        const ReceivingAreaLoaded& s = loaded();
        QVERIFY(s.isExistingPackage);
        QCOMPARE(s.packageDetailsModel.packageId, 5501);
        // The seeded package holds one live facility and one removed earlier. The removed one
        // stays in the list with its mark, so indexes such as selectedOfIndex count it as well.
        QCOMPARE(accounts(s.packageDetailsModel), (QList<qint64>{3101, -3102}));
        QCOMPARE(s.selectedOfIndex, 0);
        QCOMPARE(s.selectedPackage->facilityAccountID, 3101);
        QCOMPARE(s.orderingFacilities.size(), 4);
        QCOMPARE(s.sampleTypes.size(), 2);
        QCOMPARE(s.sampleTypes.at(0).name, QString("Jars"));
        QCOMPARE(s.sampleTypes.at(1).value, QJsonValue(0));
        QVERIFY(!s.isReceivingAreaEdited && !s.triggerValidation && !s.isReceivingCompleted);

        area().add(ResetBloc{});
        QVERIFY(std::holds_alternative<ReceivingAreaInitial>(area().state()));
        // This load runs without open(), straight after a reset, so it also shows that a reset
        // leaves the home loaded and the holder ready for another package. References taken from
        // the earlier state are not used past this point.
        area().add(GetPackageDetails{"BRAND-NEW-7", "UPS"});
        QVERIFY(idle());
        const ReceivingAreaLoaded& n = loaded();
        QVERIFY(!n.isExistingPackage);
        const PackageDetailsModel& p = n.packageDetailsModel;
        QCOMPARE(p.packageId, 0);
        QCOMPARE(p.trackingNumber, QString("BRAND-NEW-7"));
        QCOMPARE(p.packageStatus, QString("Received"));
        QVERIFY(p.packageLocationDetails.isEmpty());
        QVERIFY(!n.selectedPackage);
        // A new package is stamped on the client: the creator comes from the session's user, the
        // time from the injected clock, and the workstation and laboratory from the preferences
        // that init() set.
        QCOMPARE(p.createdBy, 1010);
        QCOMPARE(p.createdDate, QString("2026-03-07 09:05:07.042"));
        QCOMPARE(p.workStationId, QString("WS-RCV-1"));
        QCOMPARE(p.labAccountId, 2101);
        QCOMPARE(p.labOrgId, 1001);
        // open() emptied this list, so last() needs the outlet to have been called since then. For
        // a new package it must have been given an empty list, otherwise the images of the package
        // opened before could stay on show.
        QCOMPARE(m_attachmentLoads.last().size(), 0);
    }

    // A package opens on its first facility still on it: a facility removed in an earlier visit
    // has no card, and work done on it would be sent as removed. With none left, receipts and
    // counts go nowhere until a facility is added.
    void loadSelectsTheFirstLiveFacility_data()
    {
        QTest::addColumn<bool>("allRemoved");
        QTest::newRow("the first one removed") << false;
        QTest::newRow("every one removed") << true;
    }
    void loadSelectsTheFirstLiveFacility()
    {
        QFETCH(bool, allRemoved);
        // The store hands out JSON by value. The edited facility list therefore has to be put back
        // into its package, the package into the array and the array into the store, or the load
        // would still see the seeded data.
        QJsonArray packages = backend().store().value(rc::kPackages).toArray();
        for (qsizetype i = 0; i < packages.size(); ++i) {
            QJsonObject p = packages[i].toObject();
            if (p["trackingNumber"] != QJsonValue("1Z-RCV-5501"))
                continue;
            // Prepending each entry reverses the order, so the seeded {3101, -3102} becomes
            // {-3102, 3101} and the removed facility comes first. That is the order in which
            // simply selecting index 0 would go wrong.
            QJsonArray entries;
            for (const QJsonValue& e : p["packageLocationDetails"].toArray())
                entries.prepend(e);
            if (allRemoved)
                for (qsizetype j = 0; j < entries.size(); ++j) {
                    QJsonObject e = entries[j].toObject();
                    e["isDeleted"] = 1;
                    entries[j] = e;
                }
            p["packageLocationDetails"] = entries;
            packages[i] = p;
        }
        backend().store().insert(rc::kPackages, packages);
        open("1Z-RCV-5501");
        QCOMPARE(accounts(loaded().packageDetailsModel),
                 allRemoved ? (QList<qint64>{-3102, -3101}) : (QList<qint64>{-3102, 3101}));
        QCOMPARE(loaded().selectedPackage.has_value(), !allRemoved);
        if (!allRemoved) {
            // The index is a position in the whole list, deleted entries included. With {-3102,
            // 3101} the first live facility is at 1, not at 0.
            QCOMPARE(loaded().selectedOfIndex, 1);
            QCOMPARE(loaded().selectedPackage->facilityAccountID, 3101);
        }
        // One loop covers both rows. With 3101 live the receipt must be on it and not on 3102;
        // with both removed, neither may have it, because there is no selected facility to take
        // it.
        area().add(ScanReceiptEvent{"R-9"});
        for (const PackageLocationDetails& f : loaded().packageDetailsModel.packageLocationDetails)
            QCOMPARE(receiptIds(f).contains("R-9"), !f.isDeleted);
    }

    void loadFailuresGiveTheErrorState_data()
    {
        // The trouble column names what is broken before the load. Where it is empty, the tracking
        // number alone is enough, because that seeded package has no facilities.
        QTest::addColumn<QString>("tracking");
        QTest::addColumn<QString>("courier");
        QTest::addColumn<QString>("trouble");
        QTest::newRow("package without facilities") << "FX-EMPTY-1"
                                                    << "FedEx"
                                                    << "";
        QTest::newRow("failed look-up") << "BRAND-NEW-8"
                                        << "UPS"
                                        << "status";
        QTest::newRow("unreadable look-up") << "BRAND-NEW-8"
                                            << "UPS"
                                            << "malformed";
        QTest::newRow("no laboratory") << "BRAND-NEW-8"
                                       << "UPS"
                                       << "nolab";
        QTest::newRow("laboratory of another organisation") << "BRAND-NEW-8"
                                                            << "UPS"
                                                            << "foreign";
        QTest::newRow("home not loaded") << "BRAND-NEW-8"
                                         << "UPS"
                                         << "nohome";
    }
    void loadFailuresGiveTheErrorState()
    {
        QFETCH(QString, tracking);
        QFETCH(QString, courier);
        QFETCH(QString, trouble);
        if (trouble != "nohome")
            loadHome();
        fake::Fault fault;
        if (trouble == "status")
            fault.status = 500;
        fault.malformed = trouble == "malformed";
        // A fault is set only for the two rows about the look-up. The laboratory rows leave the
        // back end working and change the preference after the home has loaded, so the failure
        // comes from the package load and not from the home.
        if (fault.status || fault.malformed)
            backend().setFault(rc::kScannedDataPath, fault);
        if (trouble == "nolab")
            SharedPref::instance().setLaboratory(std::nullopt);
        if (trouble == "foreign")
            SharedPref::instance().setLaboratory(laboratory(1001, 2201));
        area().add(GetPackageDetails{tracking, courier});
        QVERIFY(idle());
        QCOMPARE(area().state(), ReceivingAreaState(ReceivingAreaErrordState{}));
        QCOMPARE(std::get<ReceivingAreaErrordState>(area().state()).message,
                 QString("Failed to load package details!"));
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
        // The loader appears once in each row, even where the home was never loaded or no
        // laboratory is set, and the check before this one shows that it was closed again. Loading
        // the home adds none to the count.
        QCOMPARE(screen().loadersShown, 1);
    }

    // The back end says "not found" either as a success without a package or as its empty result
    // (failure, 204): both start a new package. Any other failure is an error.
    void unknownTrackingNumbers_data()
    {
        QTest::addColumn<QString>("tracking");
        QTest::addColumn<bool>("starts");
        // The tracking number itself picks the fake's answer, so no fault is needed. The first two
        // rows take different routes through the reply but must end in the same outcome.
        QTest::newRow("success without a package") << "NEW-PKG-1" << true;
        QTest::newRow("empty result: failure, 204") << "NEW-EMPTY-204" << true;
        QTest::newRow("server error: HTTP 500") << "ERR-SERVER-500" << false;
    }
    void unknownTrackingNumbers()
    {
        QFETCH(QString, tracking);
        QFETCH(bool, starts);
        // The repository is asked first and the state holder after it. If the test fails, this
        // tells whether the reply was read wrongly or its outcome was handled wrongly.
        const ScannedPackage found = result(
            repo().getScannedData(ReceivingAreaRepository::scannedDataBody(1001, 2101, tracking, "UPS")));
        QCOMPARE(found.outcome, starts ? ScannedPackage::Outcome::notFound : ScannedPackage::Outcome::failed);
        QVERIFY(!found.package);

        loadHome();
        area().add(GetPackageDetails{tracking, "UPS"});
        QVERIFY(idle());
        if (starts) {
            QVERIFY(area().loaded());
            QVERIFY(!loaded().isExistingPackage);
            QCOMPARE(loaded().packageDetailsModel.packageId, 0);
            QCOMPARE(loaded().packageDetailsModel.trackingNumber, tracking);
        } else {
            QCOMPARE(area().state(), ReceivingAreaState(ReceivingAreaErrordState{}));
        }
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    void onlyTheLatestLoadApplies()
    {
        loadHome();
        fake::Fault slow;
        slow.delayMs = 600;
        // The delay is spent on one request. The first look-up takes 600 ms and the second is
        // answered at once, so the replies arrive in the opposite order to the events.
        slow.remaining = 1;
        backend().setFault(rc::kScannedDataPath, slow);
        area().add(GetPackageDetails{"1Z-RCV-5501", "UPS"}); // slow
        area().add(GetPackageDetails{"BRAND-NEW-9", "UPS"});
        QTRY_VERIFY(area().loaded());
        QTRY_COMPARE(backend().requestsTo(rc::kScannedDataPath).size(), 2);
        QVERIFY(idle());
        // Waits longer than the 600 ms delay, so the first look-up's reply has had time to come
        // in. Without this wait the next check would pass even if a late reply replaced the newer
        // package.
        settle(700);
        QCOMPARE(loaded().packageDetailsModel.trackingNumber, QString("BRAND-NEW-9"));

        // A reset while a load is out keeps the state holder empty.
        backend().setFault(rc::kScannedDataPath, slow);
        area().add(ResetBloc{});
        // This load takes the delay that was just set again, so the reset that follows arrives
        // while its look-up is still out.
        area().add(GetPackageDetails{"1Z-RCV-5501", "UPS"});
        area().add(ResetBloc{});
        QVERIFY(idle());
        QVERIFY(std::holds_alternative<ReceivingAreaInitial>(area().state()));
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    // ---- facilities -----------------------------------------------------------------------

    void addingFacilities()
    {
        open("1Z-RCV-5501");
        // A new facility takes the organisation's sample types; the selection stays.
        area().add(AddOrderingFacilityEvent{orderable("3104", "Northgate")});
        QCOMPARE(accounts(loaded().packageDetailsModel), (QList<qint64>{3101, -3102, 3104}));
        const PackageLocationDetails& added = loaded().packageDetailsModel.packageLocationDetails.at(2);
        // The two sample types come from the organisation's list in the state, not from the
        // facility that was searched for. The organisation id arrives as the text "4104" and is
        // stored as a number.
        QCOMPARE(added.propertyTypes.size(), 2);
        QCOMPARE(added.facilityOrgID, 4104);
        QVERIFY(loaded().isReceivingAreaEdited);
        QCOMPARE(loaded().selectedOfIndex, 0);
        // Re-adding the deleted facility appends a second entry.
        area().add(AddOrderingFacilityEvent{orderable("3102", "Hillcrest")});
        QCOMPARE(accounts(loaded().packageDetailsModel), (QList<qint64>{3101, -3102, 3104, 3102}));
        QVERIFY(screen().snackBars.isEmpty());
        // Adding it again selects the live entry by its whole-list index.
        area().add(AddOrderingFacilityEvent{orderable("3102", "Hillcrest")});
        QCOMPARE(screen().snackBarMessages(), QStringList{"Facility Already Added"});
        QCOMPARE(screen().sounds, QStringList{"sounds/failed_air.mp3"});
        // Account 3102 is in the list twice by now, deleted at 1 and live at 3, and the live one
        // must be chosen. The selection is waited for, unlike the message and the sound above,
        // which are checked right after the event.
        QTRY_COMPARE(loaded().selectedOfIndex, 3);
        QCOMPARE(loaded().selectedPackage->facilityAccountID, 3102);
        QCOMPARE(loaded().packageDetailsModel.packageLocationDetails.size(), 4);
        // Removing it again marks both entries deleted.
        area().add(RemoveOrderingFacilityEvent{3102});
        // Removal goes by account, not by index, so no live entry of 3102 may be left. The entry
        // that was already deleted keeps its mark, and the list keeps its four places because the
        // package is a stored one.
        QCOMPARE(accounts(loaded().packageDetailsModel), (QList<qint64>{3101, -3102, 3104, -3102}));
    }

    void removalSelectsTheNextFacility_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<qint64>("removed");
        QTest::addColumn<QList<qint64>>("left");
        QTest::addColumn<int>("selected");
        // Entries: 3101, 3102, 3103.
        QTest::newRow("saved, middle") << true << qint64(3102) << QList<qint64>{3101, -3102, 3103} << 2;
        // A saved package keeps the removed entry, so positions do not move. Removing the middle
        // facility selects the next live one at 2; removing the last finds none after it and goes
        // back to 3102 at 1.
        QTest::newRow("saved, last") << true << qint64(3103) << QList<qint64>{3101, 3102, -3103} << 1;
        QTest::newRow("saved, first") << true << qint64(3101) << QList<qint64>{-3101, 3102, 3103} << 1;
        // A new package drops the entry and the rest close up. After the middle one goes, 3103
        // slides from 2 to 1 and is selected there. After the last one goes, the selection falls
        // back to the new last place, 1.
        QTest::newRow("new, middle") << false << qint64(3102) << QList<qint64>{3101, 3103} << 1;
        QTest::newRow("new, last") << false << qint64(3103) << QList<qint64>{3101, 3102} << 1;
        QTest::newRow("new, first") << false << qint64(3101) << QList<qint64>{3102, 3103} << 0;
    }
    void removalSelectsTheNextFacility()
    {
        QFETCH(bool, existing);
        QFETCH(qint64, removed);
        QFETCH(QList<qint64>, left);
        QFETCH(int, selected);
        open("BRAND-NEW-10");
        for (const char* a : {"3101", "3102", "3103"})
            area().add(AddOrderingFacilityEvent{orderable(a, "F")});
        if (existing) { // saved once: removals are kept, marked
            // Saving turns the new package into an existing one without opening it again. From
            // here on a removal has to mark the entry, because the back end now holds that
            // facility and must be told that it is gone.
            area().add(
                SaveReceiving{loaded().packageDetailsModel, "UPS", nullptr, false, false, "save", false});
            QVERIFY(idle());
            QVERIFY(loaded().isExistingPackage);
        }
        area().add(RemoveOrderingFacilityEvent{removed});
        QCOMPARE(accounts(loaded().packageDetailsModel), left);
        QCOMPARE(loaded().selectedOfIndex, selected);
        // The left column has a minus for deleted entries, so the sign is taken off for the
        // account check. The next check makes sure separately that the selected entry is a live
        // one.
        QCOMPARE(loaded().selectedPackage->facilityAccountID, qAbs(left.at(selected)));
        QVERIFY(!loaded().selectedPackage->isDeleted);
        QVERIFY(loaded().isReceivingAreaEdited);
    }

    // ---- receipts, counts, attachments ----------------------------------------------------

    void receiptsAreCheckedPerFacilityIgnoringCase()
    {
        open("1Z-RCV-5501"); // Riverside: R-100, R-101 live, R-099 deleted
        area().add(ScanReceiptEvent{"r-100"});
        QCOMPARE(screen().snackBarMessages(), QStringList{"Receipt Id Already Exists"});
        QCOMPARE(screen().sounds, QStringList{"sounds/failed_air.mp3"});
        QVERIFY(!loaded().isReceivingAreaEdited);
        // The duplicate check looks at live receipts alone. The old deleted entry is not revived:
        // a second, live entry with the same id is appended and the mark stays where it was.
        area().add(ScanReceiptEvent{"R-099"}); // only a deleted one has this id
        QCOMPARE(receiptIds(*loaded().selectedPackage), (QStringList{"R-100", "R-101", "-R-099", "R-099"}));
        area().add(RemoveReceiptEvent{"r-101"}); // a saved package keeps it, marked
        QCOMPARE(receiptIds(*loaded().selectedPackage), (QStringList{"R-100", "-R-101", "-R-099", "R-099"}));
        area().add(ScanReceiptEvent{"R-101"});
        QCOMPARE(receiptIds(*loaded().selectedPackage),
                 (QStringList{"R-100", "-R-101", "-R-099", "R-099", "R-101"}));
        // The selected facility is held apart from the package's list, and the save sends the
        // list. This checks that the five receipts reached the list too and not just the selected
        // copy.
        QCOMPARE(loaded().packageDetailsModel.packageLocationDetails.at(0).scannedRecipients.size(), 5);

        // The same id on another facility is accepted; a new package drops removed receipts.
        area().add(ResetBloc{});
        open("BRAND-NEW-11");
        area().add(AddOrderingFacilityEvent{orderable("3101", "A")});
        area().add(AddOrderingFacilityEvent{orderable("3102", "B")});
        // Selecting takes the index and the entry together, and both must name the same facility,
        // so the entry is read from the current list each time.
        area().add(SelectOrderingFacilityEvent{0, loaded().packageDetailsModel.packageLocationDetails.at(0)});
        area().add(ScanReceiptEvent{"X-1"});
        area().add(SelectOrderingFacilityEvent{1, loaded().packageDetailsModel.packageLocationDetails.at(1)});
        area().add(ScanReceiptEvent{"x-1"});
        QCOMPARE(receiptIds(loaded().packageDetailsModel.packageLocationDetails.at(1)), QStringList{"x-1"});
        // The id is matched without regard to case, and only on the selected facility: "x-1" on
        // the second goes while "X-1" on the first stays. Nothing was saved yet, so the receipt
        // disappears instead of being marked.
        area().add(RemoveReceiptEvent{"X-1"});
        QCOMPARE(receiptIds(loaded().packageDetailsModel.packageLocationDetails.at(1)), QStringList{});
        QCOMPARE(receiptIds(loaded().packageDetailsModel.packageLocationDetails.at(0)), QStringList{"X-1"});
        QVERIFY(screen().snackBars.isEmpty());
    }

    void countsAndAttachmentsChangeTheSelectedFacility()
    {
        open("1Z-RCV-5501"); // Riverside counts: "2" (text), 1
        // Copied as a value before the event so that it can be compared afterwards. The toggle's
        // value means nothing by itself; it flips on a count change so that the new state differs
        // from the old one.
        const bool toggle = loaded().refreshToggle;
        area().add(UpdateFacilitySampleTypesEvent{1, 4});
        const PackageLocationDetails& f = *loaded().selectedPackage;
        QCOMPARE(f.propertyTypes.at(1).value, QJsonValue(4));
        QCOMPARE(f.propertyTypes.at(0).value, QJsonValue("2"));
        // The text "2" and the new 4 make 6. The facility's total is worked out again from the
        // counts on each change, while the text count itself stays text.
        QCOMPARE(f.numberOfSpecimens, 6); // the text count counts too
        QCOMPARE(loaded().refreshToggle, !toggle);
        QVERIFY(loaded().isReceivingAreaEdited);
        // An index past the end changes nothing and adds no entry; the facility still has its two
        // sample types.
        area().add(UpdateFacilitySampleTypesEvent{7, 1}); // no such sample type
        QCOMPARE(loaded().selectedPackage->propertyTypes.size(), 2);

        const qsizetype images = loaded().selectedPackage->attachements.size();
        ReceivingAttachment a;
        a.attachmentName = "new.png";
        // The event has two optional parts: an attachment to add, or an index to remove. The index
        // 99 further down is out of range and must leave the list as it is.
        area().add(AddOrRemoveAttachments{a, std::nullopt});
        QCOMPARE(loaded().selectedPackage->attachements.size(), images + 1);
        area().add(AddOrRemoveAttachments{std::nullopt, 99});
        QCOMPARE(loaded().selectedPackage->attachements.size(), images + 1);
        area().add(AddOrRemoveAttachments{std::nullopt, 0});
        QCOMPARE(loaded().selectedPackage->attachements.size(), images);
        // Additions go to the end, so removing index 0 takes an older image and leaves the new one
        // last. This relies on the seeded facility having at least one image; otherwise index 0
        // would be the new one.
        QCOMPARE(loaded().selectedPackage->attachements.last().attachmentName, QString("new.png"));
    }

    void numberOfSpecimensCountsSampleTypesOnly()
    {
        const QList<SampleTypes> types{count("Jars", "3"), count("Slides", 2, "sample"),
                                       count("Other", 5, "Box"), count("Bad", "x"), count("Half", 1.5)};
        // "3" and 2 make 5. The type is compared without regard to case, so "sample" counts, while
        // "Box" is left out. "x" is not a number and 1.5 is not whole, so both are skipped rather
        // than rounded.
        QCOMPARE(receiving::numberOfSpecimens(types), 5);
        // readCounts() adds up the readable counts whatever their type: 3 + 2 + 5 = 10. The two
        // unreadable ones are left out here as well.
        QCOMPARE(receiving::readCounts(types).total, 10);
    }

    // ---- the facility check and the error helpers -----------------------------------------

    void facilityCheck_data()
    {
        QTest::addColumn<QList<SampleTypes>>("types");
        QTest::addColumn<QList<ScannedRecipient>>("receipts");
        QTest::addColumn<bool>("failsWithReceipts");
        QTest::addColumn<bool>("failsWithout");
        // Makes the given number of live and deleted receipts with distinct ids, L0, L1 and so on,
        // then D0, so that no row depends on how duplicates are treated.
        const auto r = [](int live, int deleted = 0) {
            QList<ScannedRecipient> out;
            for (int i = 0; i < live; ++i)
                out << receipt(QString("L%1").arg(i));
            for (int i = 0; i < deleted; ++i)
                out << receipt(QString("D%1").arg(i), true);
            return out;
        };
        QTest::newRow("2+1, three live")
            << QList<SampleTypes>{count("A", 2), count("B", 1)} << r(3) << false << false;
        // The counts add up to 3 and there are three receipts, but one is deleted, so 3 is
        // compared with 2 and the check fails. Without the receipt check a total above zero is
        // enough.
        QTest::newRow("2+1, two live one deleted")
            << QList<SampleTypes>{count("A", 2), count("B", 1)} << r(2, 1) << true << false;
        // A total of zero fails both ways, even though zero counts and zero receipts would match
        // each other. The rows without sample types and with unreadable text end at the same zero.
        QTest::newRow("all zero, no receipts") << QList<SampleTypes>{count("A", 0)} << r(0) << true << true;
        QTest::newRow("no sample types") << QList<SampleTypes>{} << r(0) << true << true;
        QTest::newRow("text digits count") << QList<SampleTypes>{count("A", "2")} << r(2) << false << false;
        QTest::newRow("text letters skipped")
            << QList<SampleTypes>{count("A", "abc")} << r(0) << true << true;
    }
    void facilityCheck()
    {
        QFETCH(QList<SampleTypes>, types);
        QFETCH(QList<ScannedRecipient>, receipts);
        QFETCH(bool, failsWithReceipts);
        QFETCH(bool, failsWithout);
        const PackageLocationDetails f = facility(3101, types, receipts);
        QCOMPARE(receiving::isPackageHavingError(f, true), failsWithReceipts);
        QCOMPARE(receiving::isPackageHavingError(f, false), failsWithout);

        // The screen's helpers: with receipts only once validation was triggered.
        ReceivingHomeLoadedState home;
        home.accountCaseTypeConfig = AccountCaseTypeConfig{};
        // The screen's configuration decides which check applies: when it names scannedRecipients,
        // the receipts have to match the counts. The empty row shows that the helpers need no
        // layout to find this out.
        home.accountCaseTypeConfig->jsonConfig = R"({"row":[],"key":"scannedRecipients"})";
        ReceivingAreaLoaded area;
        // Before validation was triggered a mismatch is not reported, as the user may still be
        // scanning. Rows that fail the check must therefore show no error and an empty message
        // here.
        QVERIFY(!Utils::isSelectedPackageHavingError(f, area, home));
        QCOMPARE(Utils::getErrorMessage(f, area, home), QString());
        area.triggerValidation = true;
        QCOMPARE(Utils::isSelectedPackageHavingError(f, area, home), failsWithReceipts);
        QCOMPARE(Utils::getErrorMessage(f, area, home),
                 failsWithReceipts ? QString("Sample type count and scanned receipt ID counts must match")
                                   : QString());
        // Without receipts in the configuration the plain check on the counts applies, and it
        // reports at once although triggerValidation is off again. The message changes as well,
        // since there are no receipt ids to compare with.
        home.accountCaseTypeConfig->jsonConfig = R"({"row":[]})";
        area.triggerValidation = false;
        QCOMPARE(Utils::isSelectedPackageHavingError(f, area, home), failsWithout);
        QCOMPARE(Utils::getErrorMessage(f, area, home),
                 failsWithout
                     ? QString("Some required information is missing. Please fill in all mandatory fields")
                     : QString());
    }

    // ---- saving ---------------------------------------------------------------------------

    void aRefusedFinishSendsNothingAndTriggersValidation()
    {
        open("BRAND-NEW-12");
        area().add(AddOrderingFacilityEvent{orderable("3101", "A")});
        area().add(SelectOrderingFacilityEvent{0, loaded().packageDetailsModel.packageLocationDetails.at(0)});
        // A count of 2 with no receipt scanned gives a facility that fails with the receipt check
        // and passes without it, which is the difference between the two saves below.
        area().add(UpdateFacilitySampleTypesEvent{0, 2});
        auto done = PackageIdResult::create();
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", done, true, true, "finish", true});
        // Read without waiting: a refused save completes the result with 0 at once. A caller
        // waiting for the result would hang if the refusal left it open.
        QCOMPARE(done->value(), std::optional<qint64>(0));
        QVERIFY(loaded().triggerValidation);
        QVERIFY(saves().isEmpty());
        QCOMPARE(screen().snackBarMessages(),
                 QStringList{"Some required information is missing. Kindly fill in all mandatory fields"});
        QCOMPARE(screen().snackBars.last().linearProgressIndicatorColor, std::optional<QString>("#F5CCE6"));
        QCOMPARE(screen().sounds, QStringList{"sounds/failed_air.mp3"});

        // Without the receipt check the non-zero count passes; the finish is stored.
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", nullptr, true, false, "finish", true});
        QVERIFY(idle());
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().first().value("From").toString(), QString("finish"));
        const ReceivingAreaLoaded& s = loaded();
        // A stored finish sets both marks, completed and existing, and clears the flags for edits
        // and validation that the refused attempt had left on.
        QVERIFY(s.isReceivingCompleted && s.isExistingPackage && !s.isReceivingAreaEdited &&
                !s.triggerValidation);
        QCOMPARE(s.packageDetailsModel.packageId, 6001);
    }

    void aFailedSaveSaysSoAndCompletesTheResult()
    {
        open("1Z-RCV-5501");
        area().add(UpdateFacilitySampleTypesEvent{1, 3});
        fake::Fault fault;
        // The back end answers here, so the save is known to have failed. That gives a different
        // message from a lost reply, after which nobody knows whether the package was stored.
        fault.status = 500;
        backend().setFault(rc::kSavePath, fault);
        auto done = PackageIdResult::create();
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", done, false, false, "save", false});
        QVERIFY(idle());
        QCOMPARE(done->value(), std::optional<qint64>(0));
        QCOMPARE(screen().snackBarMessages(), QStringList{"Failed to finish Receiving"});
        // The edit flag must survive a failed save. It is what makes the session's end save the
        // package, so clearing it here would lose the user's counts silently.
        QVERIFY(loaded().isReceivingAreaEdited);
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
        backend().clearFaults();
        // The first result already holds 0 from the failed save, so the second attempt needs a new
        // one; otherwise the check could read the old answer.
        done = PackageIdResult::create();
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", done, false, false, "save", false});
        QVERIFY(idle());
        QCOMPARE(done->value(), std::optional<qint64>(5501));
        QVERIFY(!loaded().isReceivingAreaEdited && !loaded().isReceivingCompleted);
    }

    void overlappingSavesOfANewPackageStoreItOnce()
    {
        open("BRAND-NEW-13");
        area().add(AddOrderingFacilityEvent{orderable("3101", "A")});
        fake::Fault slow;
        // The delay keeps the first save out while the second is added, so the second cannot have
        // seen the new id when it was asked for.
        slow.delayMs = 300;
        backend().setFault(rc::kSavePath, slow);
        auto first = PackageIdResult::create();
        auto second = PackageIdResult::create();
        // The images popup saves with the package it saw; both saw packageId 0.
        const PackageDetailsModel seen = loaded().packageDetailsModel;
        area().add(SaveReceiving{seen, "UPS", first, false, false, "save", false});
        area().add(SaveReceiving{seen, "UPS", second, false, false, "save", false});
        QTRY_VERIFY(second->value().has_value());
        QVERIFY(idle());
        QCOMPARE(first->value(), std::optional<qint64>(6001));
        QCOMPARE(second->value(), std::optional<qint64>(6001));
        QCOMPARE(saves().size(), 2);
        // The second save was asked for with packageId 0 but goes out with 6001. It waited for the
        // first and took over the id that the first one brought back; sent as it was, it would
        // have created a second package.
        QCOMPARE(saves().at(1).value("packageId").toInt(), 6001);
        QCOMPARE(loaded().packageDetailsModel.packageId, 6001);
    }

    // A reconnect's save waits behind a slow Finish. The work area resets the holder as soon as
    // the finish is stored (inside that state's announcement), so the waiting save has no package
    // left to send: it must not store the package again nor put a finished one back to "save".
    void aSaveQueuedBehindAFinishSendsNothing_data()
    {
        QTest::addColumn<QString>("tracking");
        QTest::newRow("new package") << "BRAND-NEW-15";
        QTest::newRow("existing package") << "1Z-RCV-5501";
    }
    void aSaveQueuedBehindAFinishSendsNothing()
    {
        QFETCH(QString, tracking);
        open(tracking);
        // Plays the part of the work area: the reset happens inside the announcement of the
        // finished state, before the waiting save gets its turn. A reset added after the wait
        // would not test this order.
        connect(&area(), &BlocBase::stateChanged, &area(), [this] {
            if (area().loaded() && area().loaded()->isReceivingCompleted)
                area().add(ResetBloc{});
        });
        area().add(AddOrderingFacilityEvent{orderable("3102", "B")});
        fake::Fault held;
        // A held request gets no answer until releaseHeld(), so the order does not depend on
        // timing. remaining = 1 holds the finish alone; a second save would go through and show up
        // in the log.
        held.hold = true;
        held.remaining = 1;
        backend().setFault(rc::kSavePath, held);
        auto finished = PackageIdResult::create();
        area().add(
            SaveReceiving{loaded().packageDetailsModel, "UPS", finished, true, false, "finish", false});
        // The finish must have reached the back end before the hook is called, or the hook's save
        // might run first instead of queueing behind it.
        QTRY_COMPARE(backend().heldCount(rc::kSavePath), 1);
        const SessionHooks::SaveFn* hook = SessionHooks::stationSave(ModuleName::receiving);
        QVERIFY(hook);
        const auto queuedDone = std::make_shared<bool>(false);
        // Starts the hook's task without waiting for it and notes when it ends. The lambda
        // captures nothing on purpose: a coroutine's parameters are copied into its frame, while
        // captures would vanish with the temporary lambda at its first suspension. The flag is
        // shared so that it lives as long as the coroutine.
        [](QCoro::Task<> save, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await std::move(save);
            *done = true;
        }((*hook)(SessionHooks::SaveReason::reconnect), queuedDone);
        // Gives the queued save time to end early if it did not wait for the finish. The flag must
        // still be false while the finish is held.
        settle(50);
        QVERIFY(!*queuedDone);

        backend().releaseHeld(rc::kSavePath);
        QTRY_VERIFY(*queuedDone);
        QVERIFY(waitUntilNoRequests());
        QVERIFY(idle());
        // The id is 6001 for the new package and 5501 for the existing one, so one check for a
        // positive number serves both rows. The finish still reports its id although the holder
        // was reset in the meantime.
        QVERIFY(finished->value().value_or(0) > 0);
        QVERIFY(std::holds_alternative<ReceivingAreaInitial>(area().state()));
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().first().value("From").toString(), QString("finish"));
    }

    // A new package's save that went out and got no reply may be stored or not. The user is
    // told it is not confirmed and keeps the edits; the session's end sends nothing; the next save
    // reads the tracking number back first and updates what it finds, so one package is stored.
    void anUnconfirmedNewPackageIsStoredOnce_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::newRow("applied, reply lost") << true;
        QTest::newRow("request lost") << false;
    }
    void anUnconfirmedNewPackageIsStoredOnce()
    {
        QFETCH(bool, applied);
        // Counts packages in the back end's store, not requests, because the log cannot tell
        // whether a request was applied. Both rows must end with exactly one.
        const auto storedWithTracking = [this] {
            int n = 0;
            for (const QJsonValue& p : backend().store().value(rc::kPackages).toArray())
                n += p["trackingNumber"] == QJsonValue("BRAND-NEW-21");
            return n;
        };
        open("BRAND-NEW-21");
        area().add(AddOrderingFacilityEvent{orderable("3101", "A")});
        fake::Fault lost;
        // Both faults look the same to the client: the request went out and no reply came. In the
        // first row the package was stored, in the second it was not. remaining = 1 lets the later
        // saves through.
        lost.appliedReplyLost = applied;
        lost.closeWithoutReply = !applied;
        lost.remaining = 1;
        backend().setFault(rc::kSavePath, lost);
        auto done = PackageIdResult::create();
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", done, false, false, "save", false});
        QVERIFY(idle());
        QCOMPARE(done->value(), std::optional<qint64>(0));
        QCOMPARE(screen().snackBarMessages(), QStringList{Written::kNotConfirmed});
        QVERIFY(loaded().isReceivingAreaEdited);
        QCOMPARE(storedWithTracking(), applied ? 1 : 0);

        // The package still has edits, so the session's end would normally save it. Sending it
        // with id 0 could create it a second time, so the count of saves has to stay at 1.
        result(area().saveBeforeSessionEnd());
        QCOMPARE(saves().size(), 1);

        // The read-back fails: still nothing is sent.
        fake::Fault down;
        // The look-up fails, so it is still unknown whether the package exists. The save must not
        // take that for "not found" and create it; it reports "not confirmed" again and sends
        // nothing.
        down.status = 500;
        down.remaining = 1;
        backend().setFault(rc::kScannedDataPath, down);
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", nullptr, false, false, "save", false});
        QVERIFY(idle());
        QCOMPARE(saves().size(), 1);
        QCOMPARE(screen().snackBarMessages().last(), Written::kNotConfirmed);

        done = PackageIdResult::create();
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", done, false, false, "save", false});
        QVERIFY(idle());
        QCOMPARE(done->value(), std::optional<qint64>(6001));
        QCOMPARE(saves().size(), 2);
        // The look-up now decides the kind of save. If the package was found, its id 6001 is sent
        // and it is updated; if not, 0 is sent and it is created.
        QCOMPARE(saves().at(1).value("packageId").toInt(), applied ? 6001 : 0);
        QCOMPARE(storedWithTracking(), 1);
        QVERIFY(!loaded().isReceivingAreaEdited);
        // The holder ends with 6001 in both rows: either the lost save had already used that id,
        // or it was not applied and the id is still the first free one.
        QCOMPARE(loaded().packageDetailsModel.packageId, 6001);
    }

    // After an unconfirmed creation the back end may hold the package: what the user removes
    // then must reach it as deleted when the read-back finds the package, and a package it does
    // not hold is created without the removed entries.
    void removalsAfterAnUnconfirmedCreation_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<int>("packageId");
        QTest::addColumn<QStringList>("sent"); // facility[receipts], "-" marks deleted
        // In the first row the back end has 3102 and R-2, so both must be sent with their deleted
        // marks. In the second it has neither, and the creation leaves them out altogether.
        QTest::newRow("applied, reply lost") << true << 6001 << QStringList{"3101[R-1 -R-2]", "-3102[]"};
        QTest::newRow("request lost") << false << 0 << QStringList{"3101[R-1]"};
    }
    void removalsAfterAnUnconfirmedCreation()
    {
        QFETCH(bool, applied);
        QFETCH(int, packageId);
        QFETCH(QStringList, sent);
        open("BRAND-NEW-22");
        area().add(AddOrderingFacilityEvent{orderable("3101", "A")});
        area().add(AddOrderingFacilityEvent{orderable("3102", "B")});
        area().add(SelectOrderingFacilityEvent{0, loaded().packageDetailsModel.packageLocationDetails.at(0)});
        area().add(ScanReceiptEvent{"R-1"});
        area().add(ScanReceiptEvent{"R-2"});
        fake::Fault lost;
        lost.appliedReplyLost = applied;
        lost.closeWithoutReply = !applied;
        lost.remaining = 1;
        backend().setFault(rc::kSavePath, lost);
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", nullptr, false, false, "save", false});
        QVERIFY(idle());
        QCOMPARE(screen().snackBarMessages(), QStringList{Written::kNotConfirmed});

        // The package still has id 0 here, and for an ordinary new package these removals would
        // drop the entries. After an unconfirmed creation they have to be remembered, or an update
        // could not tell the back end about them.
        area().add(RemoveReceiptEvent{"r-2"});
        area().add(RemoveOrderingFacilityEvent{3102});
        QCOMPARE(loaded().selectedPackage->facilityAccountID, 3101);
        auto done = PackageIdResult::create();
        area().add(SaveReceiving{loaded().packageDetailsModel, "UPS", done, true, false, "finish", false});
        QVERIFY(idle());
        QCOMPARE(done->value(), std::optional<qint64>(6001));
        QCOMPARE(saves().size(), 2);
        const QJsonObject finish = saves().last();
        QCOMPARE(finish.value("packageId").toInt(), packageId);
        QStringList facilities;
        // Writes the body that was sent in the notation of the data rows. R-1 live and R-2 deleted
        // on 3101 read "3101[R-1 -R-2]", and a deleted 3102 without receipts reads "-3102[]". The
        // facility's mark is read as a number and the receipt's as a boolean, as saveBody() writes
        // them.
        for (const QJsonValue& f : finish.value("packageLocationDetails").toArray()) {
            QStringList receipts;
            for (const QJsonValue& r : f["scannedRecipients"].toArray())
                receipts << (r["isDeleted"].toBool() ? "-" : "") + r["scannedId"].toString();
            facilities << QStringLiteral("%1%2[%3]")
                              .arg(f["isDeleted"].toInt() == 1 ? "-" : "")
                              .arg(f["facilityAccountID"].toInteger())
                              .arg(receipts.join(' '));
        }
        QCOMPARE(facilities, sent);
    }

    void theImagesPopupSavesThroughTheStation()
    {
        open("BRAND-NEW-14");
        auto& station = m_composition->get<ReceivingStationInterface>();
        // The popup reaches the package through this interface and not through the bloc. An open
        // package may have no selected facility, so code that uses the interface has to check
        // selectedPackage before reading it.
        QVERIFY(station.openPackage());
        QVERIFY(!station.openPackage()->selectedPackage);
        area().add(AddOrderingFacilityEvent{orderable("3101", "A")});
        area().add(SelectOrderingFacilityEvent{0, loaded().packageDetailsModel.packageLocationDetails.at(0)});
        SaveReceivingRequest request;
        request.package = station.openPackage()->packageDetailsModel;
        request.courier = "UPS";
        // The interface waits for the save and returns the package id itself, so the popup needs
        // no result object of its own.
        QCOMPARE(result(station.saveReceiving(request)), 6001);
        // A refused validation still answers, with 0.
        request.validateBeforeSaving = true;
        request.receiptCheck = true;
        QCOMPARE(result(station.saveReceiving(request)), 0);
        ReceivingAttachment a;
        a.attachmentName = "cam.png";
        // The image goes to the facility selected in the station, so the popup does not name one.
        station.addOrRemoveAttachments(a, std::nullopt);
        QCOMPARE(station.openPackage()->selectedPackage->attachements.size(), 1);
        QCOMPARE(station.home()->userModel.userId, 1010);
    }

    void theSessionsEndSavesAnEditedPackage()
    {
        open("1Z-RCV-5501");
        const SessionHooks::SaveFn* hook = SessionHooks::stationSave(ModuleName::receiving);
        QVERIFY(hook);
        // The hook is called with the package open but unchanged. It must end without a request,
        // otherwise each sign-out would write a package that was merely looked at.
        result((*hook)(SessionHooks::SaveReason::signOut));
        QVERIFY(saves().isEmpty());                       // nothing edited
        area().add(UpdateFacilitySampleTypesEvent{0, 0}); // all zero: validation would refuse it
        result((*hook)(SessionHooks::SaveReason::signOut));
        QCOMPARE(saves().size(), 1);
        // It goes out as "save" and not as "finish", so leaving the session does not complete the
        // package. The courier is not part of the hook's call; it is remembered from the time the
        // package was opened.
        QCOMPARE(saves().first().value("From").toString(), QString("save"));
        QCOMPARE(saves().first().value("courier").toString(), QString("UPS"));
    }

    // ---- the screen's rules ----------------------------------------------------------------

    void layoutColumnsAndKinds_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QList<int>>("flexes");
        QTest::addColumn<QStringList>("kinds"); // per column, kinds joined with "+"
        const auto item = [](const QString& widget) {
            return QStringLiteral(R"({"widget":"%1","heading":"H"})").arg(widget);
        };
        // Flex goes by position: 3, 6, 3, so the middle column is twice as wide as its neighbours.
        // The widget names, "ScaningCards" with its spelling included, are matched as they come in
        // the configuration.
        QTest::newRow("three columns")
            << QStringLiteral(R"({"row":[{"column":[%1]},{"column":[%2]},{"column":[%3]}]})")
                   .arg(item("TextField"), item("SampleTypes"), item("ScaningCards"))
            << QList<int>{3, 6, 3} << QStringList{"facility", "samples", "receipts"};
        // "popup" gives the same kind as "TextField". An unknown widget is kept as an empty item
        // instead of being dropped, so the items after it would keep their places.
        QTest::newRow("one column, popup and an unknown kind")
            << QStringLiteral(R"({"row":[{"column":[%1,%2]}]})").arg(item("popup"), item("Dropdown"))
            << QList<int>{3} << QStringList{"facility+empty"};
        // Columns without items still take their place, and a fourth one gets flex 3. An empty
        // column joins to an empty text, so four of them give four empty strings and not an empty
        // list.
        QTest::newRow("four columns")
            << QStringLiteral(R"({"row":[{"column":[]},{"column":[]},{"column":[]},{"column":[]}]})")
            << QList<int>{3, 6, 3, 3} << QStringList{"", "", "", ""};
        // A missing configuration, one without "row" and unreadable JSON all give a layout without
        // columns, so the caller has a single case to handle.
        QTest::newRow("no configuration") << QString() << QList<int>{} << QStringList{};
        QTest::newRow("no row") << QStringLiteral(R"({"desktop":[]})") << QList<int>{} << QStringList{};
        QTest::newRow("not JSON") << QStringLiteral("{row") << QList<int>{} << QStringList{};
    }
    void layoutColumnsAndKinds()
    {
        QFETCH(QString, config);
        QFETCH(QList<int>, flexes);
        QFETCH(QStringList, kinds);
        const QList<receiving::LayoutColumn> row = receiving::parseLayout(config);
        QList<int> gotFlex;
        QStringList gotKinds;
        for (const receiving::LayoutColumn& c : row) {
            gotFlex << c.flex;
            QStringList k;
            for (const receiving::LayoutItem& i : c.items)
                k << (i.kind == receiving::ItemKind::facilityList  ? "facility"
                      : i.kind == receiving::ItemKind::sampleTypes ? "samples"
                      : i.kind == receiving::ItemKind::receipts    ? "receipts"
                                                                   : "empty");
            gotKinds << k.join('+');
        }
        QCOMPARE(gotFlex, flexes);
        QCOMPARE(gotKinds, kinds);
    }

    void facilitySearchAndAddressLines_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("address1");
        QTest::addColumn<QString>("address2");
        QTest::addColumn<QString>("line");
        // Code and location are joined with " - ", the address lines with a space, and the two
        // halves with a comma. The other rows take parts away and check that no separator is left
        // standing alone.
        QTest::newRow("everything") << "RVC"
                                    << "MAIN"
                                    << "12 River Rd"
                                    << "Suite 4"
                                    << "RVC - MAIN, 12 River Rd Suite 4";
        QTest::newRow("code without location") << "HCS"
                                               << ""
                                               << ""
                                               << "7 Hill St"
                                               << "HCS, 7 Hill St";
        // A location means something only with its code, so "MAIN" is left out here and the line
        // is the address alone.
        QTest::newRow("location without code") << ""
                                               << "MAIN"
                                               << "12 River Rd"
                                               << ""
                                               << "12 River Rd";
        QTest::newRow("code only") << "NFP"
                                   << "EAST"
                                   << ""
                                   << ""
                                   << "NFP - EAST";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    }
    void facilitySearchAndAddressLines()
    {
        QFETCH(QString, code);
        QFETCH(QString, location);
        QFETCH(QString, address1);
        QFETCH(QString, address2);
        QFETCH(QString, line);
        PackageLocationDetails e;
        e.accountCode = code;
        e.locationCode = location;
        e.facilityAddress1 = address1;
        e.facilityAddress2 = address2;
        QCOMPARE(receiving::addressLine(e), line);

        QList<ReceivingAreaOrderingFacility> all{orderable("3101", "Riverside Clinic"),
                                                 orderable("3103", "Lakeside")};
        all[0].accountCode = "RVC";
        all[0].clientNumber = "CL-RV-01";
        QCOMPARE(receiving::facilityDisplayText(all[0]), QString("Riverside Clinic - RVC"));
        QCOMPARE(receiving::facilityDisplayText(all[1]), QString("Lakeside")); // no account code
        // The search text is trimmed first, so blanks count as no filter and the full list comes
        // back.
        QCOMPARE(receiving::filterFacilityData(all, "  ").size(), 2);
        // Matches the client number "CL-RV-01" despite the blanks around the text and the lower
        // case. The name and the client number are both searched, as the next check finds a
        // facility by its name.
        QCOMPARE(receiving::filterFacilityData(all, " cl-rv ").size(), 1);
        QCOMPARE(receiving::filterFacilityData(all, "LAKE").first().displayName, QString("Lakeside"));
        QVERIFY(receiving::filterFacilityData(all, "zzz").isEmpty());
    }

    void screenCountsAndFinish()
    {
        // The badge shows exact numbers up to 99; from 100 on it stays at "99+".
        QCOMPARE(receiving::imagesCountText(99), QString("99"));
        QCOMPARE(receiving::imagesCountText(100), QString("99+"));
        QVERIFY(!receiving::showsFinish(0, false, false, false)); // opened and left unchanged
        QVERIFY(receiving::showsFinish(0, true, false, false));
        QVERIFY(!receiving::showsFinish(1, true, false, false)); // the audit page
        QVERIFY(receiving::showsFinish(0, false, true, false));  // the images popup saved it
        // The last argument overrules the other two: with it set there is no finish, even for an
        // edited package on page 0.
        QVERIFY(!receiving::showsFinish(0, true, true, true));
        const QList<PackageLocationDetails> entries{facility(1), facility(2, {}, {}, true), facility(2)};
        // Account 2 is in the list twice, deleted at 1 and live at 2. The index of the live entry
        // is wanted, because a deleted one has no card to go to.
        QCOMPARE(receiving::cardIndex(entries, 2), 2);

        // The page state: a page change keeps a hidden bar hidden.
        ReceivingBloc page;
        page.add(BottomNavBarToggleEventRM{false});
        QCOMPARE(page.state(), ReceivingState(ReceivingLoaded{0, false}));
        page.add(ChangeNavBarPageEventRM{1});
        QCOMPARE(page.state(), ReceivingState(ReceivingLoaded{1, false}));
        page.add(ChangeNavBarPageEventRM{0});
        page.add(BottomNavBarToggleEventRM{true});
        QCOMPARE(page.state(), ReceivingState(ReceivingLoaded{0, true}));
    }

    // ---- home -----------------------------------------------------------------------------

    void homeLoadsCouriersAndFetchesTheConfiguration_data()
    {
        QTest::addColumn<qint64>("account");
        QTest::addColumn<qint64>("configAccount");
        QTest::addColumn<int>("requests");
        QTest::newRow("laboratory's own") << qint64(2101) << qint64(2101) << 1;
        // This laboratory has no configuration of its own, so a second request asks for account
        // -1. That makes two requests for one opening, which is why the expected number depends on
        // the row.
        QTest::newRow("fallback -1") << qint64(2102) << qint64(-1) << 2;
    }
    void homeLoadsCouriersAndFetchesTheConfiguration()
    {
        QFETCH(qint64, account);
        QFETCH(qint64, configAccount);
        QFETCH(int, requests);
        SharedPref::instance().setLaboratory(laboratory(1001, account));
        loadHome();
        QStringList couriers;
        for (const OrganizationAttributesModel& c : home().loaded()->organizationAttributes)
            couriers << c.attributeName;
        QCOMPARE(couriers, (QStringList{"FedEx", "UPS"}));
        int openings = 0;
        // Counts each announced state that tells the screen to open the details page. Looking at
        // the last state would not do, because the flag is cleared again after the opening and a
        // second opening could go unnoticed.
        connect(&home(), &BlocBase::stateChanged, this, [&] {
            if (home().loaded() && home().loaded()->goToDetailsPage)
                ++openings;
        });
        // A scanner heard by the field's Enter and by the listener asks twice: one fetch serves both.
        backend().clearLog();
        home().add(GetConfigurations{});
        home().add(GetConfigurations{});
        QTRY_COMPARE(openings, 1);
        QCOMPARE(home().loaded()->accountCaseTypeConfig->labAccountId, configAccount);
        // The first opening has been seen; the wait gives a second one time to happen. If each
        // event fetched for itself, the requests would double to 2 and 4.
        settle(300);
        QCOMPARE(openings, 1);
        QCOMPARE(backend().requestsTo("/api/v2/masterdata/getaccountcasetypeconfig").size(), requests);
        QVERIFY(screen().snackBars.isEmpty());
        // The screen opens once: a later change of the home (a saved profile) opens nothing.
        QVERIFY(!home().loaded()->goToDetailsPage);
        UserModel renamed = user();
        renamed.formattedDisplayName = "Setup, Sam";
        home().add(stationhome::AppbarRefreshEvent{renamed});
        QCOMPARE(home().loaded()->userModel.formattedDisplayName, QString("Setup, Sam"));
        QCOMPARE(openings, 1);
    }

    // A configuration that arrives once the home was entered again (or signed out) opens nothing.
    void aConfigurationForAnEarlierVisitOpensNothing()
    {
        loadHome();
        int openings = 0;
        connect(&home(), &BlocBase::stateChanged, this, [&] {
            if (home().loaded() && home().loaded()->goToDetailsPage)
                ++openings;
        });
        fake::Fault held;
        held.hold = true;
        // With the reply held, the home can be entered again while the fetch is surely still out.
        backend().setFault("/api/v2/masterdata/getaccountcasetypeconfig", held);
        home().add(GetConfigurations{});
        QTRY_COMPARE(backend().heldCount("/api/v2/masterdata/getaccountcasetypeconfig"), 1);
        loadHome();
        // The fault is cleared before the release, so that no later request is held. The old reply
        // then arrives during the new visit.
        backend().clearFaults();
        backend().releaseHeld("/api/v2/masterdata/getaccountcasetypeconfig");
        settle(300);
        QCOMPARE(openings, 0);
        // The late reply must not even be stored: the new visit may belong to another laboratory,
        // and it has to fetch its own configuration.
        QVERIFY(!home().loaded()->accountCaseTypeConfig);
    }

    void homeWithoutConfigurationOrLaboratory()
    {
        SharedPref::instance().setLaboratory(std::nullopt);
        loadHome();
        // Couriers belong to the laboratory's organisation, so without a laboratory the list is
        // empty, but the home still loads.
        QVERIFY(home().loaded()->organizationAttributes.isEmpty());
        // The fallback still serves a workstation without a laboratory.
        home().add(GetConfigurations{});
        QTRY_VERIFY(home().loaded()->accountCaseTypeConfig);
        QCOMPARE(home().loaded()->accountCaseTypeConfig->labAccountId, -1);

        fake::Fault fault;
        fault.status = 500;
        backend().setFault("/api/v2/masterdata/getaccountcasetypeconfig", fault);
        result(SessionManager::instance().deleteLocalCacheKey()); // the cached configuration goes
        // Dropping the cache key ends the stored session along with the cached configuration, so
        // the application id and the user are stored again. The next fetch then has to ask the
        // back end and meets the fault.
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        home().add(GetConfigurations{});
        QTRY_COMPARE(screen().snackBarMessages(), QStringList{"Failed to retrieve configuration JSON."});
        QVERIFY(!home().loaded()->goToDetailsPage);
    }

    void homeWithoutUserFailsAndLogOutSignsOut()
    {
        result(SessionManager::instance().deleteUserDetail());
        home().add(LoadHomeEventRM{});
        QTRY_COMPARE(home().state(), ReceivingHomeState(ReceivingHomeFailedState{}));
        QCOMPARE(std::get<ReceivingHomeFailedState>(home().state()).message,
                 QString("Failed to get user details"));
        // The user is put back first, so that the last check of this test can show that signing
        // out is what removed it.
        result(SessionManager::instance().setUserDetails(user()));
        result(home().logOutEvent(true));
        // The argument given to logOutEvent() is carried in the state, so whoever handles the
        // sign-out can read it there.
        QCOMPARE(home().state(), ReceivingHomeState(ReceivingLogoutState{true}));
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
    }
};

// Creates the application object that the event loop needs and runs the private slots as tests.
// The moc include below belongs to it: the class with Q_OBJECT is defined in a source file and not
// in a header, so its generated code has to be pulled in here.
QTEST_MAIN(TestReceivingStation)
#include "tst_receiving_station.moc"
