// Station configuration flags and organisation look-ups against the fake back end, with the
// session store's real secure storage underneath.
#include "AlwaysOnline.h"
#include "BrowserPlayer.h"
#include "ManualReplies.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/MicrotomyAreaRepo.h"
#include "data/repository/OrganizationAttributesRepo.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"

#include <QJsonArray>
#include <QtTest>

using namespace test;
namespace md = fake::masterdata;

namespace {

const QString kExtAttrPath = QStringLiteral("/api/v2/masterdata/getmxextattr");
const QString kOrgAttrPath = QStringLiteral("/api/v2/masterdata/getorganizationattributes");
const QString kTagsPath = QStringLiteral("/api/v2/masterdata/organizationtagsdetails");
const QString kCategoriesPath = QStringLiteral("/api/v2/masterdata/getorganizationcategories");
const QString kAttachmentPath = QStringLiteral("/api/v2/getattachmentcontent");

// An organisation and account the fixtures know nothing about: each test configures what it needs.
constexpr qint64 kBareOrg = 3001;
const QString kBareAcct = QStringLiteral("3101");

// The session store's own behaviour over the real keyring is tested beside it; here an
// in-memory store keeps the many cache reads quick.
using test::MemoryStorage;

using Flags = MasterDataRepo::Flags;

// The flags each station's map carries, whatever the organisation configured.
QStringList stationFlags(const QString& station)
{
    if (station == "grossing")
        return {"AutoFinishGrossing",
                "DisableMandatoryJarVerification",
                "DisableMandatoryVerification",
                "DontOpenCassetteDetails",
                "EnableAudioRecording",
                "ShorttoLongDimensionsFormat",
                "ValidationOnTouchGrossAttributes"};
    if (station == "embedding")
        return {"ShorttoLongDimensionsFormat"};
    if (station == "microtomy")
        return {"DisableMandatoryVerification", "EnableUnstainedReverification",
                "ShorttoLongDimensionsFormat"};
    if (station == "verification")
        return {"DisableMandatoryVerification"};
    return {"EnableAddressAllfacilities"};
}

Flags readStation(MasterDataRepo& repo, const QString& station, qint64 org = kBareOrg,
                  const QString& acct = kBareAcct, const QString& caseType = "Surgical")
{
    if (station == "grossing")
        return result(repo.getGrossingExtAttr(acct, caseType, org));
    if (station == "embedding")
        return result(repo.getEmbeddingExtAttr(org, acct));
    if (station == "microtomy")
        return result(repo.getMicrotomyExtAttr(org, acct));
    if (station == "verification")
        return result(repo.getVerificationExtAttr(org));
    return result(repo.getReceivingExtAttr(org));
}

QStringList trueFlags(const Flags& flags)
{
    QStringList out;
    for (auto it = flags.begin(); it != flags.end(); ++it)
        if (it.value())
            out << it.key();
    return out;
}

UserModel user(qint64 organizationId)
{
    return UserModel::fromMap({{"firstName", "Ines"},
                               {"userId", 5012},
                               {"organizationId", organizationId},
                               {"accountId", 2101},
                               {"error", ""}});
}

} // namespace

class TestMasterDataRepo : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    AlwaysOnline m_connectivity;
    MemoryStorage m_storage;
    CorvaLog m_composition; // the repository as the application composes it
    MasterDataRepo& m_repo = m_composition.get<MasterDataRepo>();

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    SessionManager& session() { return SessionManager::instance(); }

    std::optional<QString> cached(const QString& key)
    {
        return result(session().getOrganizationAttributesData(key));
    }
    void cache(const QString& key, const QString& value)
    {
        result(session().setOrganizationAttributesData(key, value));
    }
    std::optional<QString> interval() { return result(session().getAutoSaveInSeconds()); }

    // The attribute names of the last flag request, in the order sent.
    QStringList requestedNames()
    {
        QStringList names;
        if (const auto last = backend().lastRequestTo(kExtAttrPath))
            for (const QJsonValue& item : last->jsonValue().toArray())
                names << item["extAttrName"].toString();
        return names;
    }

    int requestCount(const QString& path) { return int(backend().requestsTo(path).size()); }

    void setStation(ModuleName station) { SharedPref::instance().setModuleName(station); }

    // Starts one cache-filling look-up without waiting; gives whether it has ended.
    std::function<bool()> startLookUp(const QString& road)
    {
        const auto ended = [](auto outcome) { return [outcome] { return outcome->finished; }; };
        if (road == "previous state")
            return ended(start(m_repo.getPreviousStateValidationFlag(1001, ModuleName::grossing)));
        if (road == "previous state defaults")
            return ended(start(m_repo.getPreviousStateValidationFlag(kBareOrg, ModuleName::grossing)));
        if (road == "station flags")
            return ended(start(m_repo.getEmbeddingExtAttr(1001, "2101")));
        if (road == "station defaults")
            return ended(start(m_repo.getEmbeddingExtAttr(kBareOrg, kBareAcct)));
        if (road == "site hidden")
            return ended(start(m_repo.hideSiteNotSubmitted("GI Biopsy", 1001, "Grossing.Show.SiteNotUsed")));
        if (road == "site shown")
            return ended(start(m_repo.sNSflagsOfGrossingAndVerificationMOdule(1001, ModuleName::grossing,
                                                                              "Grossing.Show.SiteNotUsed")));
        if (road == "tags")
            return ended(start(m_repo.getOrganizationTagsDetails("Surgical", 2101, 1001, "grossing", "")));
        if (road == "attributes")
            return ended(start(m_composition.get<OrganizationAttributesRepo>().getOrganiZationAttributesData(
                1001, "", "ReceivingStation.Courier")));
        if (road == "grossing attributes")
            return ended(start(m_composition.get<GrossingAreaRepo>().getOrganiZationAttributesData(
                1001, "Prostate Biopsy", "cores")));
        if (road == "case-type configuration")
            return ended(
                start(m_composition.get<LoginRepo>().getCaseTypeConfig("Grossing", "Surgical", 5101)));
        return ended(start(m_composition.get<MicrotomyAreaRepo>().getAdditionalStains("Surgical", 5101)));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_connectivity);
        SecureStorage::setCurrent(&m_storage);
        resetToSignedOut();
        result(session().setApplicationId(FakeBackendFixture::kApplicationId));
        result(session().setUserDetails(user(1001)));
        SharedPref::instance().setWorkStationId("WS-GROSS-02");
        setStation(ModuleName::grossing);
    }

    void cleanup()
    {
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- station flags ------------------------------------------------------------------

    void flagRow_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("cacheKey");
        QTest::addColumn<QString>("second"); // what makes the flag hold

        const QString o = QString::number(kBareOrg);
        const QString a = kBareAcct;
        auto add = [](const char* name, const QString& station, const QString& flag, const QString& attribute,
                      const QString& type, const QString& key, const QString& second = QString()) {
            QTest::newRow(name) << station << flag << attribute << type << key << second;
        };
        add("grossing validation on touch", "grossing", "ValidationOnTouchGrossAttributes",
            "Enable.ValidationOnTouchGrossAttributes", "3", a + "_Enable.ValidationOnTouchGrossAttributes",
            "Prostate Biopsy, SURGICAL");
        add("grossing short to long", "grossing", "ShorttoLongDimensionsFormat",
            "Grossing.ShorttoLongDimensionsFormat", "3", a + "_Grossing.ShorttoLongDimensionsFormat");
        add("grossing audio", "grossing", "EnableAudioRecording", "GrossingModule.EnableAudioRecording", "2",
            o + "_GrossingModule.EnableAudioRecording");
        add("grossing auto finish", "grossing", "AutoFinishGrossing", "GrossingModule.AutoFinishGrossing",
            "2", o + "_GrossingModule.AutoFinishGrossing");
        add("grossing cassette details", "grossing", "DontOpenCassetteDetails",
            "GrossingModule.DontOpenCassetteDetails", "2", o + "_GrossingModule.DontOpenCassetteDetails");
        add("grossing mandatory verification", "grossing", "DisableMandatoryVerification",
            "QuorvexPlus.DisableMandatoryVerification", "2",
            o + "_GrossingModule_QuorvexPlus.DisableMandatoryVerification", "grossing");
        add("grossing mandatory jar verification", "grossing", "DisableMandatoryJarVerification",
            "QuorvexPlus.DisableMandatoryJarVerification", "2",
            o + "_GrossingModule_QuorvexPlus.DisableMandatoryJarVerification");
        add("embedding short to long", "embedding", "ShorttoLongDimensionsFormat",
            "Grossing.ShorttoLongDimensionsFormat", "3", a + "_Grossing.ShorttoLongDimensionsFormat");
        add("microtomy short to long", "microtomy", "ShorttoLongDimensionsFormat",
            "Grossing.ShorttoLongDimensionsFormat", "3", a + "_Grossing.ShorttoLongDimensionsFormat");
        add("microtomy mandatory verification", "microtomy", "DisableMandatoryVerification",
            "QuorvexPlus.DisableMandatoryVerification", "2",
            o + "_MicrotomyModule_QuorvexPlus.DisableMandatoryVerification", "microtomy");
        add("microtomy unstained", "microtomy", "EnableUnstainedReverification",
            "QuorvexPlus.EnableUnstainedReverification", "2",
            o + "_MicrotomyModule_QuorvexPlus.EnableUnstainedReverification");
        add("verification mandatory verification", "verification", "DisableMandatoryVerification",
            "QuorvexPlus.DisableMandatoryVerification", "2",
            o + "_VerificationModule_QuorvexPlus.DisableMandatoryVerification", "verification");
        add("receiving addresses", "receiving", "EnableAddressAllfacilities", "Enable.Address.Allfacilities",
            "2", o + "_ReceivingModule_QuorvexPlus.Enable.Address.Allfacilities");
        for (const char* station : {"grossing", "embedding", "microtomy", "verification"})
            add(qPrintable(QStringLiteral("%1 interval").arg(station)), station, QString(),
                "GrossingModule.AutoSaveInSeconds", "2", SessionManager::kAutoSaveInSeconds, "45");
    }

    void flagRow()
    {
        QFETCH(QString, station);
        QFETCH(QString, flag);
        QFETCH(QString, attribute);
        QFETCH(QString, type);
        QFETCH(QString, cacheKey);
        QFETCH(QString, second);
        const QJsonValue entity = type == "2" ? QJsonValue(kBareOrg) : QJsonValue(kBareAcct);
        md::setExtAttribute(backend(), entity, type, attribute, "true", second);

        // Only this attribute is configured: it alone is cached; the others are asked for again.
        const Flags flags = readStation(m_repo, station);
        QCOMPARE(flags.keys(), stationFlags(station));
        QCOMPARE(trueFlags(flags), flag.isEmpty() ? QStringList() : QStringList{flag});
        const QJsonArray sent = backend().lastRequestTo(kExtAttrPath)->jsonValue().toArray();
        QJsonObject item;
        for (const QJsonValue& v : sent)
            if (v["extAttrName"] == attribute)
                item = v.toObject();
        QCOMPARE(item,
                 (QJsonObject{{"entityId", entity}, {"extAttrName", attribute}, {"extAttrType", type}}));
        if (flag.isEmpty()) {
            QCOMPARE(interval(), QString("45"));
        } else {
            QCOMPARE(cached(cacheKey), QString("true"));
            QCOMPARE(interval(), std::nullopt);
        }

        // Cached now: the next load does not ask for it, and the cached value is what counts.
        if (!flag.isEmpty())
            cache(cacheKey, "false");
        const int before = requestCount(kExtAttrPath);
        const Flags again = readStation(m_repo, station);
        if (requestCount(kExtAttrPath) > before)
            QVERIFY(!requestedNames().contains(attribute));
        QVERIFY(trueFlags(again).isEmpty());
    }

    void everythingCachedMakesNoRequest()
    {
        // Organisation 1001 and account 2101 configure every switch: one load of each station
        // caches them all.
        for (const QString& station :
             QStringList{"grossing", "embedding", "microtomy", "verification", "receiving"})
            readStation(m_repo, station, 1001, "2101");
        const int before = requestCount(kExtAttrPath);
        QCOMPARE(interval(), QString("30"));

        QCOMPARE(trueFlags(readStation(m_repo, "grossing", 1001, "2101")),
                 QStringList({"DisableMandatoryJarVerification", "DisableMandatoryVerification",
                              "EnableAudioRecording", "ShorttoLongDimensionsFormat",
                              "ValidationOnTouchGrossAttributes"}));
        QCOMPARE(trueFlags(readStation(m_repo, "embedding", 1001, "2101")),
                 QStringList{"ShorttoLongDimensionsFormat"});
        QCOMPARE(trueFlags(readStation(m_repo, "microtomy", 1001, "2101")),
                 QStringList({"DisableMandatoryVerification", "EnableUnstainedReverification",
                              "ShorttoLongDimensionsFormat"}));
        QCOMPARE(trueFlags(readStation(m_repo, "verification", 1001, "2101")), QStringList());
        QCOMPARE(trueFlags(readStation(m_repo, "receiving", 1001, "2101")), QStringList());
        QCOMPARE(requestCount(kExtAttrPath), before);
    }

    void partialReplyCachesOnlyWhatCame()
    {
        md::setExtAttribute(backend(), kBareOrg, "2", "GrossingModule.EnableAudioRecording", "true");
        md::setExtAttribute(backend(), kBareAcct, "3", "Grossing.ShorttoLongDimensionsFormat", false);
        const Flags flags = readStation(m_repo, "grossing");
        QCOMPARE(trueFlags(flags), QStringList{"EnableAudioRecording"});
        QCOMPARE(requestedNames().size(), 8); // seven flags and the interval, in the rows' order
        QCOMPARE(requestedNames().first(), QString("Enable.ValidationOnTouchGrossAttributes"));
        QCOMPARE(cached("3001_GrossingModule.EnableAudioRecording"), QString("true"));
        QCOMPARE(cached("3101_Grossing.ShorttoLongDimensionsFormat"), QString("false"));
        QCOMPARE(cached("3001_GrossingModule.AutoFinishGrossing"), std::nullopt);
        QCOMPARE(interval(), std::nullopt);

        readStation(m_repo, "grossing");
        QCOMPARE(requestedNames(),
                 QStringList({"Enable.ValidationOnTouchGrossAttributes", "GrossingModule.AutoSaveInSeconds",
                              "GrossingModule.AutoFinishGrossing", "GrossingModule.DontOpenCassetteDetails",
                              "QuorvexPlus.DisableMandatoryVerification",
                              "QuorvexPlus.DisableMandatoryJarVerification"}));
    }

    void emptyContentCachesDefaults_data()
    {
        QTest::addColumn<QString>("station");
        for (const char* s : {"grossing", "embedding", "microtomy", "verification", "receiving"})
            QTest::newRow(s) << QString(s);
    }

    void emptyContentCachesDefaults()
    {
        QFETCH(QString, station);
        // Nothing configured for this organisation: a success reply with an empty list.
        const Flags flags = readStation(m_repo, station);
        QVERIFY(trueFlags(flags).isEmpty());
        QCOMPARE(flags.keys(), stationFlags(station));
        QCOMPARE(interval(), station == "receiving" ? std::nullopt : std::optional<QString>("15"));
        QList<MasterDataRepo::FlagRow> rows;
        if (station == "grossing")
            rows = MasterDataRepo::grossingRows(kBareAcct, "Surgical", kBareOrg);
        else if (station == "embedding")
            rows = MasterDataRepo::embeddingRows(kBareOrg, kBareAcct);
        else if (station == "microtomy")
            rows = MasterDataRepo::microtomyRows(kBareOrg, kBareAcct);
        else if (station == "verification")
            rows = MasterDataRepo::verificationRows(kBareOrg);
        else
            rows = MasterDataRepo::receivingRows(kBareOrg);
        QCOMPARE(requestedNames().size(), rows.size());
        for (const MasterDataRepo::FlagRow& row : rows)
            if (!row.cacheKey.isEmpty())
                QCOMPARE(cached(row.cacheKey).value_or("-"), QString("false"));

        const int before = requestCount(kExtAttrPath);
        QCOMPARE(readStation(m_repo, station), flags);
        QCOMPARE(requestCount(kExtAttrPath), before);
    }

    void intervalRule_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QJsonValue>("second"); // undefined: "ExtAttrValue2" left out
        QTest::addColumn<QString>("stored");
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("10 is raised to 15") << QJsonValue("true") << QJsonValue("10") << "15";
        QTest::newRow("30 kept") << QJsonValue("true") << QJsonValue("30") << "30";
        QTest::newRow("15 kept") << QJsonValue("true") << QJsonValue("15") << "15";
        QTest::newRow("not a number") << QJsonValue("true") << QJsonValue("soon") << "15";
        QTest::newRow("empty") << QJsonValue("true") << QJsonValue("") << "15";
        QTest::newRow("second absent") << QJsonValue("true") << absent << "15";
        QTest::newRow("capital True") << QJsonValue("True") << QJsonValue("30") << "15";
        QTest::newRow("JSON true") << QJsonValue(true) << QJsonValue("30") << "15";
        QTest::newRow("off") << QJsonValue("false") << QJsonValue("60") << "15";
        QTest::newRow("number 40 as a number") << QJsonValue("true") << QJsonValue(40) << "40";
        QTest::newRow("number 5 as a number") << QJsonValue("true") << QJsonValue(5) << "15";
    }

    void intervalRule()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QJsonValue, second);
        QFETCH(QString, stored);
        md::setExtAttribute(backend(), kBareOrg, "2", "GrossingModule.AutoSaveInSeconds", value, second);
        md::setExtAttribute(backend(), kBareAcct, "3", "Grossing.ShorttoLongDimensionsFormat", "true");
        const Flags flags = readStation(m_repo, "embedding");
        QCOMPARE(interval(), stored);
        QCOMPARE(flags.value("ShorttoLongDimensionsFormat"), true); // the rest of the reply still counts
    }

    // Look-ups that fill the cache answer as soon as the store's copy holds their values; the
    // keyring writes follow on the store's queue, so a scan never waits on them.
    void lookUpsDoNotWaitForTheKeyring()
    {
        struct Held final : SecureStorage {
            MemoryStorage memory;
            ManualReplies gate; // every write and removal waits until the test lets it go
            QCoro::Task<std::optional<QString>> read(QString key) override { return memory.read(key); }
            QCoro::Task<> write(QString key, QString value) override
            {
                QCoro::Task<QVariantList> waiting = gate.fetch(key);
                co_await std::move(waiting);
                QCoro::Task<> writing = memory.write(key, value);
                co_await std::move(writing);
            }
            QCoro::Task<> remove(QString key) override
            {
                QCoro::Task<QVariantList> waiting = gate.fetch(key);
                co_await std::move(waiting);
                QCoro::Task<> removing = memory.remove(key);
                co_await std::move(removing);
            }
        } held;
        held.memory.entries = m_storage.entries;
        SecureStorage::setCurrent(&held);
        // The store's queue holds one keyring call at a time: at most one call waits here, and
        // each is answered once (a second answer would resume its waiter twice).
        int answered = 0;
        const auto open = [&] {
            held.gate.answerAtOnce = true;
            while (answered < held.gate.calls.size())
                held.gate.answer(answered++, {});
            result(session().flush());
        };
        auto restore = qScopeGuard([&] {
            open();
            SecureStorage::setCurrent(&m_storage);
        });
        md::setExtAttribute(backend(), kBareOrg, "2", "GrossingModule.AutoSaveInSeconds", "true", "30");

        auto flags = start(m_repo.getEmbeddingExtAttr(kBareOrg, kBareAcct));
        auto couriers = start(m_composition.get<OrganizationAttributesRepo>().getOrganiZationAttributesData(
            1001, "", "ReceivingStation.Courier"));
        auto cores = start(m_composition.get<GrossingAreaRepo>().getOrganiZationAttributesData(
            1001, "Prostate Biopsy", "cores"));
        QTRY_VERIFY(flags->finished && couriers->finished && cores->finished);
        QVERIFY(!flags->error && !couriers->error && !cores->error);
        QCOMPARE(couriers->value->size(), 2);
        QCOMPARE(cores->value->size(), 2);
        QVERIFY(held.gate.pending() > 0);
        QVERIFY(!held.memory.entries.contains(SessionManager::kAutoSaveInSeconds));
        QCOMPARE(interval(), "30");

        open();
        QCOMPARE(held.memory.entries.value(SessionManager::kAutoSaveInSeconds), "30");
        QVERIFY(held.memory.entries.contains(
            OrganizationAttributesRepo::cacheKey(1001, "", "ReceivingStation.Courier")));
        QVERIFY(held.memory.entries.contains(
            GrossingAreaRepo::attributesCacheKey(1001, "Prostate Biopsy", "cores")));
    }

    void secondValueLists_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QJsonValue>("second");
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QStringList>("onAt"); // stations where the flag holds
        const QJsonValue absent(QJsonValue::Undefined);
        const QString dmv = "QuorvexPlus.DisableMandatoryVerification";
        QTest::newRow("listed without blank")
            << dmv << QJsonValue("grossing,microtomy") << "Surgical" << QStringList{"grossing", "microtomy"};
        QTest::newRow("blank after comma matches nothing")
            << dmv << QJsonValue("grossing, microtomy") << "Surgical" << QStringList{"grossing"};
        QTest::newRow("empty: every station")
            << dmv << QJsonValue("") << "Surgical" << QStringList{"grossing", "microtomy", "verification"};
        QTest::newRow("absent reads null: nowhere") << dmv << absent << "Surgical" << QStringList{};
        QTest::newRow("upper-case station names")
            << dmv << QJsonValue("VERIFICATION") << "Surgical" << QStringList{"verification"};
        const QString vot = "Enable.ValidationOnTouchGrossAttributes";
        QTest::newRow("case types trimmed")
            << vot << QJsonValue("Surgical, Prostate Biopsy") << "PROSTATE biopsy" << QStringList{"grossing"};
        QTest::newRow("first case type")
            << vot << QJsonValue("Surgical, Prostate Biopsy") << "surgical" << QStringList{"grossing"};
        QTest::newRow("case type not listed")
            << vot << QJsonValue("Surgical, Prostate Biopsy") << "GI Biopsy" << QStringList{};
        QTest::newRow("empty list is no case type") << vot << QJsonValue("") << "Surgical" << QStringList{};
    }

    void secondValueLists()
    {
        QFETCH(QString, attribute);
        QFETCH(QJsonValue, second);
        QFETCH(QString, caseType);
        QFETCH(QStringList, onAt);
        const bool byAccount = attribute.startsWith("Enable.");
        md::setExtAttribute(backend(), byAccount ? QJsonValue(kBareAcct) : QJsonValue(kBareOrg),
                            byAccount ? "3" : "2", attribute, "true", second);
        const QString flag = byAccount ? "ValidationOnTouchGrossAttributes" : "DisableMandatoryVerification";
        QStringList got;
        for (const QString& station : QStringList{"grossing", "microtomy", "verification"})
            if (readStation(m_repo, station, kBareOrg, kBareAcct, caseType).value(flag))
                got << station;
        QCOMPARE(got, onAt);
    }

    void noReplyCachesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("server error") << "status";
        QTest::newRow("dropped connection") << "drop";
        QTest::newRow("not JSON") << "malformed";
        QTest::newRow("failure status") << "failure";
        QTest::newRow("entries not lists") << "shape";
    }

    void noReplyCachesNothing()
    {
        QFETCH(QString, fault);
        cache("3001_GrossingModule.AutoFinishGrossing", "true");
        md::setExtAttribute(backend(), kBareOrg, "2", "GrossingModule.EnableAudioRecording", "true");
        if (fault == "status")
            backend().setFault(kExtAttrPath, fake::Fault{.status = 500});
        else if (fault == "drop")
            backend().setFault(kExtAttrPath, fake::Fault{.drop = true});
        else if (fault == "malformed")
            backend().setFault(kExtAttrPath, fake::Fault{.malformed = true});
        else if (fault == "failure")
            md::setCannedReply(backend(), kExtAttrPath,
                               fake::envelope("Failure", "Service unavailable", QJsonValue::Null, 503));
        else
            md::setCannedReply(
                backend(), kExtAttrPath,
                fake::envelope("Success", "Success", QJsonArray{QJsonObject{{"extattrname", "x"}}}, 200));

        // The cached flag still counts; nothing else is cached, so the next load asks again.
        QCOMPARE(trueFlags(readStation(m_repo, "grossing")), QStringList{"AutoFinishGrossing"});
        QCOMPARE(cached("3001_GrossingModule.EnableAudioRecording"), std::nullopt);
        QCOMPARE(cached("3001_GrossingModule.DontOpenCassetteDetails"), std::nullopt);
        QCOMPARE(interval(), std::nullopt);
    }

    void damagedCachedFlagIsAskedForAgain()
    {
        cache("3001_GrossingModule.EnableAudioRecording", "yes");
        cache("3101_Grossing.ShorttoLongDimensionsFormat", "{\"a\":1}");
        md::setExtAttribute(backend(), kBareOrg, "2", "GrossingModule.EnableAudioRecording", "true");
        const Flags flags = readStation(m_repo, "grossing");
        QVERIFY(flags.value("EnableAudioRecording"));
        QVERIFY(requestedNames().contains("Grossing.ShorttoLongDimensionsFormat"));
        QCOMPARE(cached("3001_GrossingModule.EnableAudioRecording"), QString("true"));
        QCOMPARE(cached("3101_Grossing.ShorttoLongDimensionsFormat"), QString()); // dropped, not configured
    }

    // ---- previous-state override --------------------------------------------------------

    void previousStateOverride_data()
    {
        QTest::addColumn<qint64>("org");
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>(
            "entries"); // grossing, embedding, microtomy, case assembly ("-" absent)

        // Organisation 1001: on, for grossing and embedding. 1002: on, with no station list.
        QTest::newRow("listed station")
            << qint64(1001) << ModuleName::grossing << true << QStringList{"true", "true", "false", "false"};
        QTest::newRow("unlisted station writes only its own")
            << qint64(1001) << ModuleName::microtomy << false << QStringList{"-", "-", "false", "-"};
        QTest::newRow("case assembly unlisted")
            << qint64(1001) << ModuleName::caseassembly << false << QStringList{"-", "-", "-", "false"};
        QTest::newRow("verification keeps no entry")
            << qint64(1001) << ModuleName::verification << false << QStringList{"-", "-", "-", "-"};
        QTest::newRow("empty list: every station")
            << qint64(1002) << ModuleName::embedding << true << QStringList{"true", "true", "true", "-"};
        QTest::newRow("empty list: case assembly answered, not cached")
            << qint64(1002) << ModuleName::caseassembly << true << QStringList{"true", "true", "true", "-"};
        QTest::newRow("not configured: defaults")
            << kBareOrg << ModuleName::grossing << false << QStringList{"false", "false", "false", "-"};
    }

    void previousStateOverride()
    {
        QFETCH(qint64, org);
        QFETCH(ModuleName, station);
        QFETCH(bool, answer);
        QFETCH(QStringList, entries);
        QCOMPARE(result(m_repo.getPreviousStateValidationFlag(org, station)), answer);
        const QJsonArray sent = backend().lastRequestTo(kExtAttrPath)->jsonValue().toArray();
        QCOMPARE(sent, (QJsonArray{QJsonObject{{"entityId", org},
                                               {"extAttrName", "QuorvexPlus.OverridePreviousStateValidation"},
                                               {"extAttrType", "2"}}}));
        QStringList got;
        for (ModuleName m :
             {ModuleName::grossing, ModuleName::embedding, ModuleName::microtomy, ModuleName::caseassembly})
            got << cached(MasterDataRepo::previousStateKey(org, m)).value_or("-");
        QCOMPARE(got, entries);

        // A station with an entry answers from it from now on.
        const int before = requestCount(kExtAttrPath);
        QCOMPARE(result(m_repo.getPreviousStateValidationFlag(org, station)), answer);
        const bool hasEntry = cached(MasterDataRepo::previousStateKey(org, station)).has_value();
        QCOMPARE(requestCount(kExtAttrPath), before + (hasEntry ? 0 : 1));
    }

    void previousStateKeys()
    {
        QCOMPARE(MasterDataRepo::previousStateKey(1001, ModuleName::grossing),
                 QString("1001_Grossing_QuorvexPlus.OverridePreviousStateValidation"));
        QCOMPARE(MasterDataRepo::previousStateKey(1001, ModuleName::caseassembly),
                 QString("1001_CaseAssembly_QuorvexPlus.OverridePreviousStateValidation"));
        cache(MasterDataRepo::previousStateKey(1001, ModuleName::embedding), "true");
        QVERIFY(result(m_repo.getPreviousStateValidationFlag(1001, ModuleName::embedding)));
        QCOMPARE(requestCount(kExtAttrPath), 0);
    }

    void previousStateWithoutReplyIsNotCached()
    {
        backend().setFault(kExtAttrPath, fake::Fault{.drop = true});
        QCOMPARE(result(m_repo.getPreviousStateValidationFlag(1001, ModuleName::grossing)), false);
        for (ModuleName m : {ModuleName::grossing, ModuleName::embedding, ModuleName::microtomy})
            QCOMPARE(cached(MasterDataRepo::previousStateKey(1001, m)), std::nullopt);

        // The network is back: the organisation's real answer arrives and is kept.
        backend().clearFaults();
        QCOMPARE(result(m_repo.getPreviousStateValidationFlag(1001, ModuleName::grossing)), true);
        QCOMPARE(cached(MasterDataRepo::previousStateKey(1001, ModuleName::grossing)), QString("true"));
    }

    // ---- site not submitted -------------------------------------------------------------

    void hideSiteNotSubmitted_data()
    {
        QTest::addColumn<qint64>("org");
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("hideEntry");
        QTest::addColumn<QString>("showEntry");

        // 1001 hides for "GI Biopsy" (text true), not for "Surgical" (false); its grossing show
        // switch is "true", its verification one "false". 1002 hides everywhere (an empty value).
        QTest::newRow("case type listed, other letter case")
            << qint64(1001) << ModuleName::grossing << "gi BIOPSY" << true << "true"
            << "-";
        QTest::newRow("empty value hides every case type")
            << qint64(1002) << ModuleName::grossing << "Surgical" << true << "true"
            << "-";
        QTest::newRow("not hidden, grossing shows")
            << qint64(1001) << ModuleName::grossing << "Surgical" << false << "-"
            << "true";
        QTest::newRow("not hidden, verification switch false hides")
            << qint64(1001) << ModuleName::verification << "Surgical" << true << "-"
            << "false";
        QTest::newRow("other workstation: nothing kept")
            << qint64(1001) << ModuleName::embedding << "Surgical" << false << "-"
            << "-";
    }

    void hideSiteNotSubmitted()
    {
        QFETCH(qint64, org);
        QFETCH(ModuleName, station);
        QFETCH(QString, caseType);
        QFETCH(bool, hidden);
        QFETCH(QString, hideEntry);
        QFETCH(QString, showEntry);
        result(session().setUserDetails(user(org)));
        setStation(station);
        const QString showType = station == ModuleName::verification ? "SiteInformation.Show.SiteNotUsed"
                                                                     : "Grossing.Show.SiteNotUsed";
        QCOMPARE(result(m_repo.hideSiteNotSubmitted(caseType, org, showType)), hidden);
        const auto first = backend().requestsTo(kOrgAttrPath).first();
        QCOMPARE(first.json(),
                 (QJsonObject{
                     {"organizationId", org}, {"caseType", ""}, {"attributeType", "HideSiteNotSubmitted"}}));
        QCOMPARE(cached(MasterDataRepo::hideSiteNotSubmittedKey(org, caseType)).value_or("-"), hideEntry);
        const QString showKey = MasterDataRepo::showSiteNotUsedKey(org, station);
        QCOMPARE(showKey.isEmpty() ? QString("-") : cached(showKey).value_or("-"), showEntry);
    }

    void showSwitchValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("text false") << QJsonValue("false") << true;
        QTest::newRow("JSON false") << QJsonValue(false) << true;
        QTest::newRow("empty text") << QJsonValue("") << true;
        QTest::newRow("text true") << QJsonValue("true") << false;
        QTest::newRow("unexpected text") << QJsonValue("sometimes") << false;
        QTest::newRow("a number") << QJsonValue(0) << false;
    }

    void showSwitchValues()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, hidden);
        QJsonArray attrs = backend().store().value(md::kOrgAttributes).toArray();
        for (qsizetype i = 0; i < attrs.size(); ++i) {
            QJsonObject a = attrs[i].toObject();
            if (a["AttributeType"] == "Grossing.Show.SiteNotUsed" && a["OrganizationId"] == 1001) {
                a["AttributeValue"] = value;
                attrs[i] = a;
            }
        }
        backend().store().insert(md::kOrgAttributes, attrs);
        QCOMPARE(result(m_repo.hideSiteNotSubmitted("Surgical", 1001, "Grossing.Show.SiteNotUsed")), hidden);
        QCOMPARE(cached("1001_Grossing.Show.SiteNotUsed"), QString(hidden ? "false" : "true"));
    }

    void cachedShowSwitchAnswersFirst()
    {
        result(m_repo.hideSiteNotSubmitted("Surgical", 1001, "Grossing.Show.SiteNotUsed"));
        const int before = requestCount(kOrgAttrPath);
        QCOMPARE(result(m_repo.hideSiteNotSubmitted("Dermatopathology", 1001, "Grossing.Show.SiteNotUsed")),
                 false);
        QCOMPARE(requestCount(kOrgAttrPath), before); // the show entry answered, for any case type
        cache(MasterDataRepo::hideSiteNotSubmittedKey(1001, "Dermatopathology"), "true");
        QCOMPARE(result(m_repo.hideSiteNotSubmitted("Dermatopathology", 1001, "Grossing.Show.SiteNotUsed")),
                 true);
        QCOMPARE(requestCount(kOrgAttrPath), before);
    }

    void showSwitchWithoutReplyIsNotCached()
    {
        backend().setFault(kOrgAttrPath, fake::Fault{.status = 503});
        QCOMPARE(result(m_repo.hideSiteNotSubmitted("Surgical", 1001, "Grossing.Show.SiteNotUsed")), false);
        QCOMPARE(requestCount(kOrgAttrPath), 2); // the hide list, then the show switch
        QCOMPARE(cached("1001_Grossing.Show.SiteNotUsed"), std::nullopt);

        // Not configured at all (a 204 answer) is no usable reply either: shown, asked again later.
        backend().clearFaults();
        backend().store().insert(md::kOrgAttributes, QJsonArray());
        QCOMPARE(result(m_repo.hideSiteNotSubmitted("Surgical", 1001, "Grossing.Show.SiteNotUsed")), false);
        QCOMPARE(cached("1001_Grossing.Show.SiteNotUsed"), std::nullopt);
    }

    void siteSwitchWithoutUser()
    {
        result(session().deleteUserDetail());
        QCOMPARE(result(m_repo.hideSiteNotSubmitted("Surgical", 1001, "Grossing.Show.SiteNotUsed")), false);
        QCOMPARE(result(m_repo.sNSflagsOfGrossingAndVerificationMOdule(1001, ModuleName::grossing,
                                                                       "Grossing.Show.SiteNotUsed")),
                 true);
        QCOMPARE(requestCount(kOrgAttrPath), 0);
        QCOMPARE(cached("1001_Grossing.Show.SiteNotUsed"), std::nullopt);
    }

    // ---- a reply that outlives its session -------------------------------------------------

    // The user signs out while a look-up is out, and its reply lands afterwards: nothing of the
    // ended session is cached, neither in the store's copy (the next session would read it) nor
    // in the keyring.
    void replyAfterSignOutCachesNothing_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key"); // an entry the reply writes while its session lasts
        QTest::newRow("previous-state override")
            << "previous state" << kExtAttrPath
            << MasterDataRepo::previousStateKey(1001, ModuleName::grossing);
        QTest::newRow("previous-state defaults")
            << "previous state defaults" << kExtAttrPath
            << MasterDataRepo::previousStateKey(kBareOrg, ModuleName::grossing);
        QTest::newRow("station flags and interval")
            << "station flags" << kExtAttrPath << "2101_Grossing.ShorttoLongDimensionsFormat";
        QTest::newRow("station defaults and interval")
            << "station defaults" << kExtAttrPath << kBareAcct + "_Grossing.ShorttoLongDimensionsFormat";
        QTest::newRow("site not submitted hidden")
            << "site hidden" << kOrgAttrPath << MasterDataRepo::hideSiteNotSubmittedKey(1001, "GI Biopsy");
        QTest::newRow("site not used shown")
            << "site shown" << kOrgAttrPath << MasterDataRepo::showSiteNotUsedKey(1001, ModuleName::grossing);
        QTest::newRow("organisation tags")
            << "tags" << kTagsPath << MasterDataRepo::orgTagsKey("grossing", 1001, "Surgical");
        QTest::newRow("organisation attributes")
            << "attributes" << kOrgAttrPath
            << OrganizationAttributesRepo::cacheKey(1001, "", "ReceivingStation.Courier");
        QTest::newRow("grossing attributes")
            << "grossing attributes" << kOrgAttrPath
            << GrossingAreaRepo::attributesCacheKey(1001, "Prostate Biopsy", "cores");
        QTest::newRow("case-type configuration")
            << "case-type configuration" << QString("/api/v2/masterdata/getaccountcasetypeconfig")
            << LoginRepo::caseTypeConfigCacheKey("Grossing", 5101, "Surgical");
        QTest::newRow("additional stains") << "additional stains" << MicrotomyAreaRepo::kAdditionalTestsPath
                                           << MicrotomyAreaRepo::additionalStainsCacheKey(5101, "Surgical");
    }

    void replyAfterSignOutCachesNothing()
    {
        QFETCH(QString, road);
        QFETCH(QString, path);
        QFETCH(QString, key);
        backend().setFault(path, fake::Fault{.remaining = 1, .hold = true});
        const std::function<bool()> ended = startLookUp(road);
        QTRY_COMPARE(backend().heldCount(path), 1);

        result(session().deleteLocalCacheKey());
        backend().releaseHeld(path);
        QTRY_VERIFY(ended());
        QVERIFY(waitUntilNoRequests());
        result(session().flush());

        QCOMPARE(cached(key), std::nullopt);
        QCOMPARE(interval(), std::nullopt);
        QCOMPARE(m_storage.entries.keys(), QStringList());
    }

    // ---- tags, categories, attachments --------------------------------------------------

    void organisationTags()
    {
        const QJsonArray tags =
            result(m_repo.getOrganizationTagsDetails("Surgical", 2101, 1001, "grossing", "Grossed"));
        QCOMPARE(tags, fake::FakeBackend::fixture("masterdata/orgtags.json")[0]["tags"].toArray());
        const auto sent = backend().lastRequestTo(kTagsPath);
        QCOMPARE(sent->bodyKeys(),
                 QStringList({"tagType", "caseType", "labOrgId", "labAccountId", "status"}));
        QCOMPARE(sent->json(), (QJsonObject{{"tagType", "CaseTags"},
                                            {"caseType", "Surgical"},
                                            {"labOrgId", 1001},
                                            {"labAccountId", 2101},
                                            {"status", "Grossed"}}));
        QVERIFY(cached("grossing_orgtags1001_Surgical").has_value());

        // From the cache now; another prefix is another entry.
        QCOMPARE(result(m_repo.getOrganizationTagsDetails("Surgical", 2101, 1001, "grossing", "")), tags);
        QCOMPARE(requestCount(kTagsPath), 1);
        QCOMPARE(result(m_repo.getOrganizationTagsDetails("Surgical", 2101, 1001, "Embedding", "")), tags);
        QCOMPARE(requestCount(kTagsPath), 2);
    }

    void organisationTagsWhenNoneOrFailing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("entry"); // "-": nothing written
        QTest::newRow("204 no content") << "none"
                                        << "";
        QTest::newRow("server error") << "drop"
                                      << "-";
        QTest::newRow("content not a list") << "object"
                                            << "-";
    }

    void organisationTagsWhenNoneOrFailing()
    {
        QFETCH(QString, situation);
        QFETCH(QString, entry);
        if (situation == "drop")
            backend().setFault(kTagsPath, fake::Fault{.status = 503});
        if (situation == "object")
            backend().store().insert(md::kOrgTags, QJsonArray{QJsonObject{{"labOrgId", 1001},
                                                                          {"caseType", "Surgical"},
                                                                          {"tags", QJsonObject{{"a", 1}}}}});
        const QString caseType = situation == "none" ? "Autopsy" : "Surgical";
        QCOMPARE(result(m_repo.getOrganizationTagsDetails(caseType, 2101, 1001, "verification", "")),
                 QJsonArray());
        QCOMPARE(cached(MasterDataRepo::orgTagsKey("verification", 1001, caseType)).value_or("-"), entry);
        result(m_repo.getOrganizationTagsDetails(caseType, 2101, 1001, "verification", ""));
        QCOMPARE(requestCount(kTagsPath), 2); // an empty entry counts as absent
    }

    void damagedCachedTagsAreFetchedOnce()
    {
        cache("microtomy_orgtags1001_Surgical", "[{\"tagName\":");
        const QJsonArray tags =
            result(m_repo.getOrganizationTagsDetails("Surgical", 2101, 1001, "microtomy", ""));
        QCOMPARE(tags.size(), 2);
        QCOMPARE(requestCount(kTagsPath), 1);
        QCOMPARE(json::parseValue(cached("microtomy_orgtags1001_Surgical")->toUtf8()).toArray(), tags);
    }

    void grossingImageCategories()
    {
        QCOMPARE(result(m_repo.getGrossingImagesCategories()),
                 QStringList({"Gross Photo", "Cut Surface", "Margins Inked"}));
        QCOMPARE(backend().lastRequestTo(kCategoriesPath)->bodyKeys(),
                 QStringList({"organizationId", "categoryType"}));

        // Without a user the organisation goes out as null, and the server refuses.
        result(session().deleteUserDetail());
        session().resetCache();
        QCOMPARE(result(m_repo.getGrossingImagesCategories()), std::nullopt);
        QVERIFY(backend().lastRequestTo(kCategoriesPath)->json().value("organizationId").isNull());

        // A category without a text name fails the whole answer.
        result(session().setUserDetails(user(1001)));
        QJsonArray categories = backend().store().value(md::kCategories).toArray();
        categories.append(QJsonObject{{"organizationId", 1001},
                                      {"categoryType", "GrossingMicrograph"},
                                      {"categoryId", 399},
                                      {"categoryName", 12}});
        backend().store().insert(md::kCategories, categories);
        QCOMPARE(result(m_repo.getGrossingImagesCategories()), std::nullopt);
    }

    void viewAttachment()
    {
        const std::optional<QByteArray> bytes =
            result(m_repo.viewAttachment("Audio\\Grossing", "case-5512\\jar-1", "note-1.wav"));
        QVERIFY(bytes);
        QVERIFY(bytes->startsWith("RIFF"));
        const auto sent = backend().lastRequestTo(kAttachmentPath);
        QCOMPARE(sent->bodyKeys(),
                 QStringList({"storageFileId", "basePath", "filePath", "fileName", "workstationId"}));
        QCOMPARE(sent->json(), (QJsonObject{{"storageFileId", ""},
                                            {"basePath", "Audio\\\\Grossing"},
                                            {"filePath", "case-5512\\jar-1"},
                                            {"fileName", "note-1.wav"},
                                            {"workstationId", "WS-GROSS-02"}}));

        QVERIFY(result(
            m_repo.viewAttachment("\\\\fs01\\Attachments\\2024\\06", "case-5512", "gross-photo-1.jpg")));
        QCOMPARE(result(m_repo.viewAttachment("Audio\\Grossing", "case-5512\\jar-1", "missing.wav")),
                 std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestMasterDataRepo)
#include "tst_master_data_repo.moc"
