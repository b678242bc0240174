// Label printing headless: the cassette, jar and slide print requests against the fake gateway
// and print service, the printing state holder, and the two print popups' selection rules.
#include "AlwaysOnline.h"
#include "TestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/PrintingServices.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "data/repository/PrintConfigurationRepo.h"
#include "utils/Connectivity.h"
#include "view/printing/bloc/MagazineSelection.h"
#include "view/printing/bloc/PrintEntry.h"
#include "view/printing/bloc/PrintSelection.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/printing/bloc/UnconfirmedPrints.h"

#include <QJsonArray>
#include <QtTest>

using test::FakeBackendFixture;
using test::result;

namespace {

// Builds the signed-in user the print requests take their ids from. Each location gets a numbered
// pair, guid-1 with org-guid-1 and so on. The default of two lets a test tell a field that joins
// all locations from one that takes the first; zero gives a user the gateway cannot print for.
UserModel printUser(int locations = 2)
{
    UserModel user = UserModel::fromMap(
        QJsonObject{{"userId", 7}, {"organizationId", 7301}, {"deploymentKey", "dep-north"}, {"error", ""}});
    for (int i = 1; i <= locations; ++i) {
        UserLocationModel location;
        location.accountGuid = QStringLiteral("guid-%1").arg(i);
        location.userOrg = QStringLiteral("org-guid-%1").arg(i);
        user.locations.append(location);
    }
    return user;
}

// The site name is derived from the label, so jar(2, "2") shows as "Site 2" in a popup while
// requests carry "2". The material id is a separate argument because a label such as "2,3" need
// not be a number.
VerificationJarInformation jar(qint64 materialId, const QString& label, bool printed = false)
{
    VerificationJarInformation j;
    j.materialId = materialId;
    j.sequenceLabel = label;
    j.siteName = QStringLiteral("Site ") + label;
    j.isJarPrinted = printed;
    return j;
}

// Whether a cassette counts as printed is read from its material detail, not from a flag on the
// cassette: "printed" marks it, a null status leaves it open. One detail is enough for the popup
// to decide whether the card starts ticked.
CaseMaterialInfoModel cassette(const QString& label, bool printed = false, qint64 sequence = 1)
{
    CaseMaterialInfoModel c;
    c.labelId = label;
    c.sequence = sequence;
    MaterialDetailModel detail;
    detail.printStatus = printed ? QStringLiteral("printed") : QString();
    c.materialDetails = {detail};
    return c;
}

// The verification station as the printing state holder reaches it.
class FakeVerification final : public VerificationPrintPath {
public:
    std::optional<qint64> caseId = 4711;
    // One entry for each emitted event, holding the jars of that event. The outer size therefore
    // counts prints that marked something, and the inner size counts the jars they marked.
    QList<QList<VerificationJarInformation>> printedEvents;
    std::optional<qint64> loadedCaseId() const override { return caseId; }
    void emitPrintJarEvent(QList<VerificationJarInformation> jars) override { printedEvents.append(jars); }
};

// Stands in for the grossing station. A print request handed to it is recorded and goes no
// further, so the magazine popup tests check what the popup chose in "sent" and not a form at the
// gateway.
class FakeGrossing final : public GrossingPrintPath {
public:
    // The delimiter of the cassette labels, the site name and the jar label, in that order.
    // Resetting the optional plays a grossing state that is not loaded, in which case the popup
    // has no delimiter to split a label by.
    std::optional<Jar> jar = Jar{";", "Left breast", "B"};
    QList<CaseMaterialInfoModel> form;
    QList<CassettePrintRequest> sent;
    bool payloadReady = true;
    std::optional<Jar> openJar() const override { return jar; }
    QList<CaseMaterialInfoModel> formCassettes() const override { return form; }
    QCoro::Task<std::optional<GrossingDetailsSaveModel>> saveGrossingDataPayload() override
    {
        if (!payloadReady)
            co_return std::nullopt;
        // A default payload will do: the popup needs one to be present before it sends, and these
        // tests compare the print request built beside it, not the saved data.
        co_return GrossingDetailsSaveModel{};
    }
    void sendPrintDataForCassette(CassettePrintRequest request) override { sent.append(std::move(request)); }
};

class FakeMicrotomy final : public MicrotomyPrintPath {
public:
    QList<std::pair<QList<SlideModel>, bool>> printed;
    void printSlides(QList<SlideModel> slides, bool singleSlide) override
    {
        printed.append({slides, singleSlide});
    }
};

// Turns a recorded JSON array into strings for comparison. A value that is not a string becomes an
// empty one and keeps its place, so the size still matches the number of recorded entries.
QStringList texts(const QJsonArray& array)
{
    QStringList out;
    for (const QJsonValue& v : array)
        out.append(v.toString());
    return out;
}

} // namespace

// Tests share one pattern: choose the printer, print through a repo or the state holder, then read
// what the fake back end recorded. The stored agent id picks the way for cassettes and jars: with
// an agent a form goes to the gateway, with an empty one commands go to the configured service
// URL. Slides take the gateway either way. Back end and screen are new for each test, while
// preferences and session are singletons that init() has to set again.
class TestLabelPrinting : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fake;
    std::unique_ptr<test::ScopedScreen> m_screen;
    test::AlwaysOnline m_online;

    fake::FakeBackend& backend() { return m_fake->backend(); }
    // Two dereferences: the first opens the unique_ptr, the second asks the ScopedScreen for the
    // recording screen it holds. Valid between init() and cleanup() only.
    test::RecordingScreen& screen() { return **m_screen; }
    QString service() { return backend().baseUrl() + "printservice/bench"; }
    // The stored form of a directly reached printer: the URL, a blank, then a caption in
    // parentheses. The repos have to cut the URL out of it before sending.
    QString configuration() { return service() + " (Bench label printer)"; }

    // Sets agent and configuration as a pair, since both are kept between calls and a value left
    // by an earlier choice would change the path taken. The configuration must not be empty even
    // with an agent, because the print icon reads an empty one as no printer.
    void useAgent(const QString& agent)
    {
        SharedPref::instance().setPrintingAgentId(agent);
        SharedPref::instance().setPrintConfiguration(agent.isEmpty() ? configuration()
                                                                     : "Bench agent (Bench)");
    }
    // The agent is cleared as well: while one is stored, cassettes and jars go to the gateway and
    // the configuration given here would not be used. An empty text leaves neither way to print.
    void useService(const QString& configurationText)
    {
        SharedPref::instance().setPrintingAgentId("");
        SharedPref::instance().setPrintConfiguration(configurationText);
    }
    // The gateway forms in the order they arrived, so last() is the newest. Before the first print
    // the store may lack the keys; the JSON conversions then yield empty values and the list is
    // simply empty. Check the size before calling first() or last().
    QList<QJsonObject> forms()
    {
        QList<QJsonObject> out;
        for (const QJsonValue& v :
             backend().store().value("printGateway").toObject().value("forms").toArray())
            out.append(v.toObject());
        return out;
    }
    // The command texts the print service received, refused ones included, in order of arrival.
    QStringList commands()
    {
        return texts(backend().store().value("printService").toObject().value("commands").toArray());
    }
    // Reading a JSON object out of the store gives a copy, so the changed group has to be inserted
    // again to take effect. Going through the whole group keeps the other keys of the area, such
    // as forms already recorded.
    void setStore(const QString& area, const QString& key, const QJsonValue& value)
    {
        QJsonObject group = backend().store().value(area).toObject();
        group.insert(key, value);
        backend().store().insert(area, group);
    }
    // Counts requests of both print paths; other back end traffic does not count. The "or" binds
    // tighter than "+=", so a matching request adds exactly one. A result of 0 proves that a print
    // was stopped before anything went out.
    int printRequests()
    {
        int n = 0;
        for (const auto& r : backend().requests())
            n += r.path.startsWith("/printgateway/") || r.path.startsWith("/printservice/");
        return n;
    }
    // Every print request carries the user id header and none of the back end's headers.
    void verifyOnlyUserIdHeader()
    {
        for (const auto& r : backend().requests()) {
            if (!r.path.startsWith("/printgateway/") && !r.path.startsWith("/printservice/"))
                continue;
            // Call this after a print, as it walks the requests logged so far and has nothing to
            // compare in an empty log. A failing check returns from this helper, not from the
            // calling test, though the test is still recorded as failed.
            QCOMPARE(r.header("x-mx-userid"), QByteArray("7"));
            for (const char* name :
                 {"x-mx-transaction-id", "x-mx-hash", "x-mx-senderagent-id", "authorization"})
                QVERIFY2(!r.hasHeader(name), name);
        }
    }

private slots:
    // Qt Test runs this before each test function, and for data-driven tests before each row, so
    // no row sees the forms, faults or popups of the one before.
    void init()
    {
        m_fake = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fake->started());
        m_screen = std::make_unique<test::ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        // The session is a singleton that outlives a test. Its stored and cached data go first and
        // the application id and user are set afterwards; otherwise a user from an earlier test,
        // such as the one without locations, could show through.
        result(SessionManager::instance().deleteLocalCacheKey());
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(printUser()));
        // Tests start on the gateway path. One that wants commands calls useService(), which also
        // clears this agent.
        useAgent("AG-17");
    }
    void cleanup()
    {
        // Utils holds a plain pointer to a member of this object, so it is taken back before the
        // rest goes. Screen and back end are then released in the reverse order of their creation.
        Utils::setConnectivityService(nullptr);
        m_screen.reset();
        m_fake.reset();
    }

    // --- print requests -------------------------------------------------------------------

    void gatewayCassetteFormHasTwelveFieldsInOrder()
    {
        PrintConfigurationRepo repo;
        const PrintResult printed =
            result(repo.printCassettesRepo(12, {"A", "B", "C"}, QStringList{"M1", " ", "M3"}, false, "1"));
        QVERIFY(printed.accepted);
        QCOMPARE(printed.printed, QStringList({"A", "B", "C"}));
        QCOMPARE(forms().size(), 1); // the fake checked the twelve names and their order
        const QJsonObject form = forms().first();
        QCOMPARE(form.value("CaseId").toString(), QString("12"));
        QCOMPARE(form.value("AgentId").toString(), QString("AG-17"));
        // Two fields come from the same locations but differ: AccountGuid joins the guids of both
        // with a comma, while OrgGUID below holds the org guid of the first one alone.
        QCOMPARE(form.value("AccountGuid").toString(), QString("guid-1,guid-2"));
        QCOMPARE(form.value("Deployment").toString(), QString("dep-north"));
        QCOMPARE(form.value("PrintAction").toString(), QString("print Cassette"));
        QCOMPARE(form.value("UserId").toString(), QString("7"));
        QCOMPARE(form.value("OrgId").toString(), QString("7301"));
        QCOMPARE(form.value("OrgGUID").toString(), QString("org-guid-1"));
        QCOMPARE(form.value("SpecificSiteID").toString(), QString("1"));
        // Labels are joined with "," and a magazine is attached to its label with "|". B's
        // magazine is a blank, so B goes without the bar: "A|M1", "B" and "C|M3".
        QCOMPARE(form.value("SpecificCassetid").toString(), QString("A|M1,B,C|M3"));
        QCOMPARE(form.value("SpecificSlideId").toString(), QString());
        verifyOnlyUserIdHeader();
    }

    void cassetteIdentifiers_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<std::optional<QStringList>>("magazines");
        QTest::addColumn<bool>("printAll");
        QTest::addColumn<QString>("field");
        using M = std::optional<QStringList>;
        QTest::newRow("magazines, one blank")
            << QStringList{"A", "B", "C"} << M(QStringList{"M1", " ", "M3"}) << false << "A|M1,B,C|M3";
        // Pairing goes by position. With one magazine for three cassettes, A gets M1, and B and C,
        // having no partner, are sent bare.
        QTest::newRow("shorter magazine list")
            << QStringList{"A", "B", "C"} << M(QStringList{"M1"}) << false << "A|M1,B,C";
        // Print all normally leaves the field empty, but an empty field cannot carry magazines.
        // With a magazine list the labels are therefore written out even though everything is
        // printed.
        QTest::newRow("print all with magazines")
            << QStringList{"A", "B"} << M(QStringList{"M1", "M2"}) << true << "A|M1,B|M2";
        QTest::newRow("print all without list") << QStringList{"A", "B"} << M() << true << "";
        // An empty list and a missing one give the same field here, because print all is off: the
        // chosen labels, without magazines.
        QTest::newRow("empty magazine list") << QStringList{"A", "B"} << M(QStringList{}) << false << "A,B";
        QTest::newRow("no list, some") << QStringList{"A", "B"} << M() << false << "A,B";
        // Trimming serves only to decide whether a magazine is blank. One that has text is sent as
        // typed, here with a blank on both sides.
        QTest::newRow("magazine kept untrimmed")
            << QStringList{"A"} << M(QStringList{" M1 "}) << false << "A| M1 ";
    }
    void cassetteIdentifiers()
    {
        QFETCH(QStringList, labels);
        QFETCH(std::optional<QStringList>, magazines);
        QFETCH(bool, printAll);
        QFETCH(QString, field);
        PrintConfigurationRepo repo;
        QVERIFY(result(repo.printCassettesRepo(12, labels, magazines, printAll, "1")).accepted);
        QCOMPARE(forms().last().value("SpecificCassetid").toString(), field);
    }

    // An empty list means "every cassette" to the gateway: a blank label is refused, never sent
    // as an empty list.
    void blankLabelIsNotAPrintOfAll()
    {
        PrintConfigurationRepo repo;
        const PrintResult alone = result(repo.printCassettesRepo(12, {""}, std::nullopt, false, "1"));
        QVERIFY(!alone.accepted);
        QVERIFY(forms().isEmpty());
        const PrintResult mixed = result(repo.printCassettesRepo(12, {"A", " "}, std::nullopt, false, "1"));
        QCOMPARE(forms().last().value("SpecificCassetid").toString(), QString("A"));
        QCOMPARE(mixed.failed, QStringList({" "}));
        QVERIFY(!mixed.accepted);
        // An empty list text has two possible meanings, every jar or no usable label left. The
        // send flag keeps them apart: with "" as the only label it is false and the caller must
        // not print.
        QVERIFY(!LabelPrint::jarList({""}, false).send);
        QCOMPARE(LabelPrint::jarList({"A", ""}, false).list, QString("A"));
    }

    // The agent id is compared with the empty string and is not trimmed. A single blank therefore
    // selects the gateway and arrives there unchanged, and no command is sent.
    void blankAgentCountsAsChosen()
    {
        useAgent(" ");
        PrintConfigurationRepo repo;
        QVERIFY(result(repo.printCassettesRepo(12, {"A"}, std::nullopt, false, "1")).accepted);
        QCOMPARE(forms().last().value("AgentId").toString(), QString(" "));
        QVERIFY(commands().isEmpty());
    }

    void directCommandsGoOneByOneToTheUrl()
    {
        useService(configuration());
        PrintConfigurationRepo repo;
        const PrintResult printed =
            result(repo.printCassettesRepo(12, {"A", "B", "C"}, QStringList{"M1"}, false, "1"));
        QVERIFY(printed.accepted);
        // A command names the user, the action, the case and the site label, then a backtick and
        // the cassette label. Magazines have no place in it: M1 was given for A and appears in
        // none of the three.
        QCOMPARE(commands(),
                 QStringList({"corva://7 print cassette 12 1`A", "corva://7 print cassette 12 1`B",
                              "corva://7 print cassette 12 1`C"}));
        QCOMPARE(backend().requestsTo("/printservice/bench").size(), 3); // the URL alone, no blank
        QVERIFY(forms().isEmpty());

        // Print all needs one command instead of three: it ends after the site label, and the
        // missing cassette part stands for all of them. Jars below follow the same idea and end
        // after the case number.
        QVERIFY(result(repo.printCassettesRepo(12, {"A", "B", "C"}, std::nullopt, true, "1")).accepted);
        QCOMPARE(commands().last(), QString("corva://7 print cassette 12 1"));

        JarOrSlidesPrintRepo jars;
        QVERIFY(result(jars.printJarsRepo(12, true, {jar(1, "1"), jar(2, "2")})).accepted);
        QCOMPARE(commands().last(), QString("corva://7 print jar 12"));
        QVERIFY(result(jars.printJarsRepo(12, false, {jar(2, "2")})).accepted);
        QCOMPARE(commands().last(), QString("corva://7 print jar 12 2"));
        verifyOnlyUserIdHeader();
    }

    // A stored text without a caption is taken whole as the URL, so a bare address prints just
    // like one with a name behind it.
    void configurationWithoutParenthesisIsTheUrl()
    {
        useService(service());
        PrintConfigurationRepo repo;
        QVERIFY(result(repo.printCassettesRepo(12, {"A"}, std::nullopt, false, "1")).accepted);
        QCOMPARE(commands().size(), 1);
    }

    void nothingToSendGivesFalse()
    {
        useService(configuration());
        PrintConfigurationRepo repo;
        JarOrSlidesPrintRepo jars;
        QVERIFY(!result(repo.printCassettesRepo(12, {}, std::nullopt, false, "1")).accepted);
        QVERIFY(!result(jars.printJarsRepo(12, false, {})).accepted);
        // With neither an agent nor a configuration there is nowhere to send to. The print ends as
        // not accepted even though the label itself is fine.
        useService("");
        QVERIFY(!result(repo.printCassettesRepo(12, {"A"}, std::nullopt, false, "1")).accepted);
        useAgent("AG-17"); // an empty cassette list would mean every cassette at the gateway
        QVERIFY(!result(repo.printCassettesRepo(12, {}, std::nullopt, false, "1")).accepted);
        QVERIFY(!result(jars.printJarsRepo(12, false, {})).accepted);
        QCOMPARE(printRequests(), 0);
    }

    void everyLabelMustPrint()
    {
        // Jars 1, 2 and 3 by command, the second refused: 1 and 3 printed, the print not accepted.
        useService(configuration());
        // The fake refuses a command whose text is in this list, so it has to match what the repo
        // builds to the character: user 7, case 12, jar 2.
        setStore("printService", "failing", QJsonArray{"corva://7 print jar 12 2"});
        JarOrSlidesPrintRepo jars;
        const PrintResult printed =
            result(jars.printJarsRepo(12, false, {jar(1, "1"), jar(2, "2"), jar(3, "3")}));
        QVERIFY(!printed.accepted);
        QCOMPARE(printed.printed, QStringList({"1", "3"}));
        QCOMPARE(printed.failed, QStringList({"2"}));
        // The refusal of jar 2 did not stop jar 3. A refused command has a definite answer, so the
        // rest still go out; a command left unanswered ends the run instead, as unansweredPrints
        // shows.
        QCOMPARE(commands().size(), 3);
    }

    void unsafeLabelsAreNotSent()
    {
        useService(configuration());
        PrintConfigurationRepo repo;
        // The backtick separates site and cassette in a command and a line break would end it, so
        // a label containing either is refused before sending. The other labels are not held back:
        // A prints, and the two refused ones are reported in their given order.
        PrintResult printed =
            result(repo.printCassettesRepo(12, {"A", "B`x", "C\nD"}, std::nullopt, false, "1"));
        QVERIFY(!printed.accepted);
        QCOMPARE(printed.printed, QStringList({"A"}));
        QCOMPARE(printed.failed, QStringList({"B`x", "C\nD"}));
        QCOMPARE(commands(), QStringList({"corva://7 print cassette 12 1`A"}));

        // A site label that would end the command early spoils every command of it.
        printed = result(repo.printCassettesRepo(12, {"A"}, std::nullopt, true, "1\r\nX"));
        QVERIFY(!printed.accepted);
        QCOMPARE(commands().size(), 1);

        JarOrSlidesPrintRepo jars;
        QVERIFY(!result(jars.printJarsRepo(12, false, {jar(1, "1`2")})).accepted);
        QCOMPARE(commands().size(), 1);

        // Gateway list values: "," and "|" would split an entry.
        useAgent("AG-17");
        // A magazine can spoil a good label: B fails because its magazine "M,2" would read as two
        // entries, and "C|D" fails for its own bar. What remains is the single entry "A|M1", and
        // the print as a whole is not accepted.
        printed = result(
            repo.printCassettesRepo(12, {"A", "B", "C|D"}, QStringList{"M1", "M,2", "M3"}, false, "1"));
        QVERIFY(!printed.accepted);
        QCOMPARE(printed.printed, QStringList({"A"}));
        QCOMPARE(printed.failed, QStringList({"B", "C|D"}));
        QCOMPARE(forms().last().value("SpecificCassetid").toString(), QString("A|M1"));
    }

    // The gateway's site field joins jar labels with ",": a label holding one is refused, as in
    // the cassette list; a site label holding one spoils the whole print.
    void gatewaySiteValuesHoldNoComma()
    {
        JarOrSlidesPrintRepo jars;
        // Sent unchecked, "2,3" would ask for jars 2 and 3, neither of which was chosen. It is
        // left out, and "1,4" goes to the gateway.
        PrintResult printed =
            result(jars.printJarsRepo(12, false, {jar(1, "1"), jar(2, "2,3"), jar(4, "4")}));
        QVERIFY(!printed.accepted);
        QCOMPARE(printed.printed, QStringList({"1", "4"}));
        QCOMPARE(printed.failed, QStringList({"2,3"}));
        QCOMPARE(forms().size(), 1);
        QCOMPARE(forms().last().value("SpecificSiteID").toString(), QString("1,4"));
        // Only refused labels: nothing is sent (an empty list would mean every jar).
        printed = result(jars.printJarsRepo(12, false, {jar(2, "2,3")}));
        QVERIFY(!printed.accepted);
        QCOMPARE(printed.failed, QStringList({"2,3"}));
        QCOMPARE(forms().size(), 1);

        PrintConfigurationRepo repo;
        // The site label applies to the whole form, so no part of the print can be saved. Both
        // cassettes are reported as failed and the number of forms stays at 1, for print all just
        // as for chosen labels.
        printed = result(repo.printCassettesRepo(12, {"A", "B"}, std::nullopt, false, "1,2"));
        QVERIFY(!printed.accepted);
        QVERIFY(printed.printed.isEmpty());
        QCOMPARE(printed.failed, QStringList({"A", "B"}));
        printed = result(repo.printCassettesRepo(12, {"A", "B"}, std::nullopt, true, "1,2"));
        QVERIFY(!printed.accepted);
        QCOMPARE(forms().size(), 1);

        // The comma counts by field: the slide list "1,3" may hold one because it is a list, but
        // the site "B,C" names one jar and is refused. Slides report a single outcome, not lists
        // of labels.
        QCOMPARE(result(jars.printSlidesRepo(12, "4", false, "B,C", "1,3")), LabelPrint::Sent::notPrinted);
        QCOMPARE(forms().size(), 1);
        QCOMPARE(printRequests(), 1);
    }

    void httpServiceIsRefused()
    {
        useService(QStringLiteral("http://127.0.0.1:%1/printservice/bench (Bench)").arg(backend().port()));
        PrintConfigurationRepo repo;
        const PrintResult printed = result(repo.printCassettesRepo(12, {"A"}, std::nullopt, false, "1"));
        QVERIFY(!printed.accepted);
        // The refusal has its own message, so the user can tell a forbidden address from a printer
        // that failed. The check comes before sending, hence no request at all.
        QCOMPARE(printed.message, QString("Print service address is not allowed."));
        QCOMPARE(printRequests(), 0);
    }

    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        // https with a host passes without being listed. Plain http passes only if the configured
        // list has the same host and port, so port 9100 is allowed and 9101 on the same host is
        // not.
        QTest::newRow("https") << "https://print.example/svc" << true;
        QTest::newRow("http unlisted") << "http://print.example/svc" << false;
        QTest::newRow("http listed") << "http://10.0.0.60:9100/svc" << true;
        QTest::newRow("http listed, other port") << "http://10.0.0.60:9101/svc" << false;
        // The list holds this host with port 80 and the URL names no port. They match because the
        // default port of http is filled in before comparing.
        QTest::newRow("http listed, default port") << "http://legacy.example/x" << true;
        // The scheme alone is not enough: an https address with an empty host is refused too.
        QTest::newRow("no host") << "https:///svc" << false;
        QTest::newRow("not a url") << "Bench agent" << false;
    }
    void allowedAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        AppConfig config;
        config.printGateway.insert("allowedPrintServices",
                                   QJsonArray{"http://10.0.0.60:9100", "http://legacy.example:80"});
        QCOMPARE(LabelPrint::isAllowedServiceUrl(url, config), allowed);
    }

    void jarForm()
    {
        JarOrSlidesPrintRepo repo;
        QVERIFY(result(repo.printJarsRepo(12, false, {jar(1, "1"), jar(3, "3")})).accepted);
        QJsonObject form = forms().last();
        QCOMPARE(form.value("PrintAction").toString(), QString("print Jar"));
        QCOMPARE(form.value("SpecificSiteID").toString(), QString("1,3"));
        QCOMPARE(form.value("SpecificCassetid").toString(), QString());
        QVERIFY(result(repo.printJarsRepo(12, true, {jar(1, "1"), jar(3, "3")})).accepted);
        // The same two jars with print all set: the labels are dropped and the empty field stands
        // for every jar of the case.
        QCOMPARE(forms().last().value("SpecificSiteID").toString(), QString());
        verifyOnlyUserIdHeader();
    }

    void slidesAlwaysByTheGateway()
    {
        useService(configuration()); // no agent: the gateway all the same, "AgentId" empty
        JarOrSlidesPrintRepo repo;
        // The arguments are case, cassette, print all, site and slides. They land in three fields
        // of the form: site "B", cassette "4" and slides "1,3".
        QCOMPARE(result(repo.printSlidesRepo(12, "4", false, "B", "1,3")), LabelPrint::Sent::printed);
        QJsonObject form = forms().last();
        QCOMPARE(form.value("AgentId").toString(), QString());
        QCOMPARE(form.value("PrintAction").toString(), QString("print slide"));
        QCOMPARE(form.value("SpecificSiteID").toString(), QString("B"));
        QCOMPARE(form.value("SpecificCassetid").toString(), QString("4"));
        QCOMPARE(form.value("SpecificSlideId").toString(), QString("1,3"));
        // Print all wins over the slide list: "1,3" is still passed in, but the form's slide field
        // goes out empty.
        QCOMPARE(result(repo.printSlidesRepo(12, "4", true, "B", "1,3")), LabelPrint::Sent::printed);
        QCOMPARE(forms().last().value("SpecificSlideId").toString(), QString());
        QVERIFY(commands().isEmpty());
    }

    void userWithoutLocations()
    {
        // Without locations there is no account guid or org guid for the form. The gateway path
        // gives up before sending for cassettes, jars and slides alike, which is why the request
        // count stays 0.
        result(SessionManager::instance().setUserDetails(printUser(0)));
        PrintConfigurationRepo cassettes;
        JarOrSlidesPrintRepo repo;
        QVERIFY(!result(cassettes.printCassettesRepo(12, {"A"}, std::nullopt, false, "1")).accepted);
        QVERIFY(!result(repo.printJarsRepo(12, true, {jar(1, "1")})).accepted);
        QCOMPARE(result(repo.printSlidesRepo(12, "4", true, "B", "")), LabelPrint::Sent::notPrinted);
        QCOMPARE(printRequests(), 0);
        useService(configuration()); // commands need no location
        QVERIFY(result(cassettes.printCassettesRepo(12, {"A"}, std::nullopt, false, "1")).accepted);
        QCOMPARE(commands().size(), 1);
    }

    void replies_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        // The answer is accepted when its status says success, in capitals or not. A reply that
        // cannot be parsed, has no status or is empty counts as not accepted, even though the
        // request itself went through.
        QTest::newRow("success") << "success" << true;
        QTest::newRow("capitals") << "SUCCESS" << true;
        QTest::newRow("refused") << "failed" << false;
        QTest::newRow("not json") << "notjson" << false;
        QTest::newRow("no status") << "nostatus" << false;
        QTest::newRow("empty") << "empty" << false;
    }
    void replies()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        setStore("printGateway", "answer", answer);
        PrintConfigurationRepo cassettes;
        JarOrSlidesPrintRepo repo;
        QCOMPARE(result(cassettes.printCassettesRepo(12, {"A"}, std::nullopt, false, "1")).accepted,
                 accepted);
        // Slides return one outcome value in place of a result with lists, so it is reduced to
        // printed or not before it is compared.
        QCOMPARE(result(repo.printSlidesRepo(12, "4", true, "B", "")) == LabelPrint::Sent::printed, accepted);
    }

    // A print that went out without a whole answer may have printed: unknown, never "failed". The
    // commands after it are not sent (a hung service would hold each for the whole time-out): they
    // did not print.
    void unansweredPrints_data()
    {
        // An index into the fault list inside unansweredPrints(). The rows and that list must keep
        // the same order: 0 delay, 1 lost reply, 2 cut reply, 3 status 500.
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("time-out") << 0 << true;
        QTest::newRow("applied, reply lost") << 1 << true;
        QTest::newRow("cut reply") << 2 << true;
        QTest::newRow("500") << 3 << false;
    }
    void unansweredPrints()
    {
        QFETCH(int, fault);
        QFETCH(bool, unknown);
        AppConfig config = AppConfig::current();
        // The fake waits 4000 ms in the time-out row, so a limit of one second is passed well
        // before the answer comes and the row stays short.
        config.printTimeoutSeconds = 1;
        AppConfig::setCurrent(config);
        const QList<fake::Fault> faults{
            {.delayMs = 4000}, {.appliedReplyLost = true}, {.cutReply = true}, {.status = 500}};
        backend().setFault("/printgateway/api/corvadesktop/grossingprocess", faults.at(fault));
        backend().setFault("/printservice/bench", faults.at(fault));
        PrintConfigurationRepo cassettes;
        JarOrSlidesPrintRepo repo;
        const PrintResult byGateway =
            result(cassettes.printCassettesRepo(12, {"A", "B"}, std::nullopt, false, "1"));
        QVERIFY(!byGateway.accepted);
        QVERIFY(byGateway.printed.isEmpty());
        // One form carried both cassettes, so they share its fate: both unknown when the answer is
        // missing or cut, both failed after a 500. The 500 is a complete answer, so it leaves no
        // doubt and no special message.
        QCOMPARE(byGateway.unknown, unknown ? QStringList({"A", "B"}) : QStringList());
        QCOMPARE(byGateway.failed, unknown ? QStringList() : QStringList({"A", "B"}));
        QCOMPARE(byGateway.message, unknown ? LabelPrint::kPrintNotConfirmed : QString());
        QCOMPARE(result(repo.printSlidesRepo(12, "4", true, "B", "")),
                 unknown ? LabelPrint::Sent::unknown : LabelPrint::Sent::notPrinted);

        useService(configuration());
        backend().clearLog();
        const PrintResult byCommand =
            result(repo.printJarsRepo(12, false, {jar(1, "1"), jar(2, "2"), jar(3, "3")}));
        QVERIFY(!byCommand.accepted);
        // Commands go one jar at a time. When jar 1 stays unanswered the run ends there: one
        // request, 1 unknown, 2 and 3 failed. After a 500 all three are tried and all three fail.
        QCOMPARE(backend().requestsTo("/printservice/bench").size(), unknown ? 1 : 3);
        QCOMPARE(byCommand.unknown, unknown ? QStringList({"1"}) : QStringList());
        QCOMPARE(byCommand.failed, unknown ? QStringList({"2", "3"}) : QStringList({"1", "2", "3"}));
        QCOMPARE(byCommand.message, unknown ? LabelPrint::kPrintNotConfirmed : QString());
    }

    void directoryEntryPrints()
    {
        // The directory lists the fake's own print service; its stored caption prints through it.
        PrintConfigurationRepo repo;
        const QString list = result(repo.getQXPrintConfigurations());
        const QJsonArray services = QJsonDocument::fromJson(list.toUtf8()).array();
        QCOMPARE(services.size(), 2);
        // Follows an entry the way a user's choice travels: JSON to model, model to stored text,
        // and stored text back to a URL. The command arriving shows that configurationText()
        // writes a form the repo can read again.
        const PrintingServices entry = PrintingServices::fromMap(services.first().toObject());
        useService(entry.configurationText());
        QVERIFY(result(repo.printCassettesRepo(12, {"A"}, std::nullopt, false, "1")).accepted);
        QCOMPARE(commands(), QStringList({"corva://7 print cassette 12 1`A"}));
        // The directory's second entry is plain http, unlisted: refused.
        useService(PrintingServices::fromMap(services.at(1).toObject()).configurationText());
        QCOMPARE(result(repo.printCassettesRepo(12, {"A"}, std::nullopt, false, "1")).message,
                 LabelPrint::kAddressNotAllowed);
    }

    void requestTime()
    {
        const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
        // The second argument adds microseconds behind the milliseconds, padded to three digits:
        // 123 ms and 7 give .123007, where without padding it would read .1237. Zero adds no
        // digits, leaving .123.
        QCOMPARE(LabelPrint::requestTime(at, 456), QString("2024-03-05 14:07:09.123456"));
        QCOMPARE(LabelPrint::requestTime(at, 0), QString("2024-03-05 14:07:09.123"));
        QCOMPARE(LabelPrint::requestTime(at, 7), QString("2024-03-05 14:07:09.123007"));
    }

    void printIcon_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("action");
        using A = PrintEntry::Action;
        // The missing printer is checked before the count: a single entry would print at once, but
        // with nothing configured the user is told so instead.
        QTest::newRow("no printer") << "" << 1 << int(A::printerNotConfigured);
        QTest::newRow("one entry") << "Bench agent (Bench)" << 1 << int(A::printTheOne);
        QTest::newRow("several") << "Bench agent (Bench)" << 3 << int(A::openPopup);
        // Only a count of exactly one prints directly. Zero opens the popup just as three does.
        QTest::newRow("none") << "Bench agent (Bench)" << 0 << int(A::openPopup);
    }
    void printIcon()
    {
        QFETCH(QString, stored);
        QFETCH(int, count);
        QFETCH(int, action);
        SharedPref::instance().setPrintConfiguration(stored);
        QCOMPARE(int(PrintEntry::printIconAction(count)), action);
    }

    // --- printing state holder -----------------------------------------------------------

    void loadsShareTheSendersLists()
    {
        JarOrSlidesPrintRepo repo;
        PrintStations stations;
        PrintingBloc bloc(repo, stations);
        const SharedJars jars = sharedList<VerificationJarInformation>({jar(1, "1"), jar(2, "2")});
        bloc.add(EmitJarsOrCassettes{.jars = jars});
        QVERIFY(bloc.loaded());
        QCOMPARE(bloc.loaded()->jars, jars); // the very list
        QVERIFY(bloc.loaded()->cassettes->isEmpty());
        bloc.add(SelectJarOrCassetteEvent{}); // no jars: the jars stay
        QCOMPARE(bloc.loaded()->jars, jars);
        const SharedJars picked = sharedList<VerificationJarInformation>({jar(1, "1")});
        bloc.add(SelectJarOrCassetteEvent{picked});
        QCOMPARE(bloc.loaded()->jars, picked);

        const SharedCassettes cassettes = sharedList<CaseMaterialInfoModel>({cassette("A")});
        bloc.add(EmitJarsOrCassettes{.cassettes = cassettes});
        QVERIFY(bloc.loaded()->jars->isEmpty()); // every list replaced
        QCOMPARE(bloc.loaded()->cassettes, cassettes);

        // A select event with nothing in it still emits a state. The signal has to come although
        // the lists are the same, as the view redraws on it.
        QSignalSpy changed(&bloc, &BlocBase::stateChanged);
        bloc.add(SelectJarOrCassetteEvent{});
        QCOMPARE(changed.count(), 1); // redrawn, lists kept
        QCOMPARE(bloc.loaded()->cassettes, cassettes);
        QVERIFY(bloc.loaded()->jars->isEmpty());

        // A popup's in-place change is seen by the sender.
        (*bloc.loaded()->cassettes)[0] = cassettes->at(0).copyWith({.isCassetteSelected = true});
        QVERIFY(cassettes->at(0).isCassetteSelected);
    }

    void jarPrintMarksPrintedJarsInBothStates()
    {
        JarOrSlidesPrintRepo repo;
        PrintStations stations;
        FakeVerification verification;
        stations.verification = &verification;
        PrintingBloc bloc(repo, stations);
        const SharedJars jars = sharedList<VerificationJarInformation>(
            {jar(1, "1"), jar(2, "2"), jar(3, "3"), jar(4, "4", true)});
        bloc.add(EmitJarsOrCassettes{.jars = jars});
        // Chooses jars 2 and 3 of four, where jar 4 was printed earlier. Afterwards jar 1 is still
        // open and jar 4 keeps its mark, while the verification station hears about 2 and 3 only.
        bloc.add(PrintCassetteOrJarEvent{4711, false, {jars->at(1), jars->at(2)}});
        // Adding the event returns before the gateway has answered, so the test waits for the
        // station's event and checks the screen and the lists afterwards.
        QTRY_COMPARE(verification.printedEvents.size(), 1);
        QCOMPARE(screen().snackBarMessages().last(), QString("Print is initiated"));
        QVERIFY(!screen().isLoaderVisible());
        QCOMPARE(screen().loadersShown, 1);
        const auto& now = *bloc.loaded()->jars;
        QCOMPARE(
            QList<bool>({now[0].isJarPrinted, now[1].isJarPrinted, now[2].isJarPrinted, now[3].isJarPrinted}),
            QList<bool>({false, true, true, true}));
        QCOMPARE(verification.printedEvents.first().size(), 2);
        QCOMPARE(verification.printedEvents.first().at(0).materialId, 2);
        QCOMPARE(forms().last().value("SpecificSiteID").toString(), QString("2,3"));
    }

    void refusedJarPrintChangesNothing()
    {
        setStore("printGateway", "answer", "failed");
        JarOrSlidesPrintRepo repo;
        PrintStations stations;
        FakeVerification verification;
        stations.verification = &verification;
        PrintingBloc bloc(repo, stations);
        const SharedJars jars = sharedList<VerificationJarInformation>({jar(1, "1"), jar(2, "2")});
        bloc.add(EmitJarsOrCassettes{.jars = jars});
        // Copying the state copies the list pointer, not the jars. The later checks therefore
        // cover two things: the state still points to the same list, and no jar in that list was
        // marked in place.
        const PrintingLoaded before = *bloc.loaded();
        bloc.add(PrintCassetteOrJarEvent{4711, true, *jars});
        QTRY_VERIFY(!screen().snackBars.isEmpty());
        const SnackBarRequest bar = screen().snackBars.last();
        QCOMPARE(bar.message, QString("Something went wrong"));
        QCOMPARE(bar.linearProgressIndicatorColor, std::optional<QString>("#E15353"));
        QVERIFY(!screen().isLoaderVisible());
        QCOMPARE(bloc.loaded()->jars, before.jars);
        QVERIFY(!jars->at(0).isJarPrinted && !jars->at(1).isJarPrinted);
        QVERIFY(verification.printedEvents.isEmpty());
    }

    void partlyPrintedJarsAreNamed()
    {
        useService(configuration());
        setStore("printService", "failing", QJsonArray{"corva://7 print jar 4711 2"});
        JarOrSlidesPrintRepo repo;
        PrintStations stations;
        FakeVerification verification;
        stations.verification = &verification;
        PrintingBloc bloc(repo, stations);
        const SharedJars jars =
            sharedList<VerificationJarInformation>({jar(1, "1"), jar(2, "2"), jar(3, "3")});
        bloc.add(EmitJarsOrCassettes{.jars = jars});
        bloc.add(PrintCassetteOrJarEvent{4711, false, *jars});
        QTRY_VERIFY(!screen().snackBars.isEmpty());
        // Jars 1 and 3 printed and 2 was refused, so the message names 2 alone. The printed ones
        // are marked and passed on in spite of the failure, which keeps them from being printed
        // twice.
        QCOMPARE(screen().snackBars.last().message, QString("Print failed for: 2"));
        const auto& now = *bloc.loaded()->jars;
        QCOMPARE(QList<bool>({now[0].isJarPrinted, now[1].isJarPrinted, now[2].isJarPrinted}),
                 QList<bool>({true, false, true}));
        QCOMPARE(verification.printedEvents.size(), 1);
        QCOMPARE(verification.printedEvents.first().size(), 2);

        // An address that is not allowed: its own message, nothing marked.
        useService("http://print.example/svc (Old)");
        bloc.add(PrintCassetteOrJarEvent{4711, false, {now[1]}});
        // The message of the first print is still the last one shown when this line is reached, so
        // the check waits for the text to change. The station's event count stays at 1 because
        // nothing printed.
        QTRY_COMPARE(test::lastOrEmpty(screen().snackBars).message, LabelPrint::kAddressNotAllowed);
        QCOMPARE(verification.printedEvents.size(), 1);
    }

    // After an unconfirmed print a label prints again only when the user says it did not print;
    // the question closed unanswered sends nothing for it.
    void unconfirmedJarIsAskedAboutFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sentAgain"); // the second form's site list ("": every jar)
        QTest::addColumn<QList<bool>>("marked");
        // Jar 2 is in doubt and both jars are then printed with print all. "Yes" marks jar 2
        // without sending it, so only "1" goes out. "No" releases it, and as nothing is left out
        // the print stays a print of all. With no answer jar 2 is neither sent nor marked.
        QTest::newRow("it printed") << "Yes"
                                    << "1" << QList<bool>{true, true};
        QTest::newRow("it did not") << "No"
                                    << "" << QList<bool>{true, true}; // all of them again
        QTest::newRow("no answer") << ""
                                   << "1" << QList<bool>{true, false};
    }
    void unconfirmedJarIsAskedAboutFirst()
    {
        QFETCH(QString, answer);
        QFETCH(QString, sentAgain);
        QFETCH(QList<bool>, marked);
        JarOrSlidesPrintRepo repo;
        PrintStations stations;
        FakeVerification verification;
        stations.verification = &verification;
        PrintingBloc bloc(repo, stations);
        const SharedJars jars = sharedList<VerificationJarInformation>({jar(1, "1"), jar(2, "2")});
        bloc.add(EmitJarsOrCassettes{.jars = jars});
        // The fault applies to one request: the gateway records the first form but its reply is
        // lost. The second print is answered normally.
        backend().setFault("/printgateway/api/corvadesktop/grossingprocess",
                           {.remaining = 1, .appliedReplyLost = true});
        bloc.add(PrintCassetteOrJarEvent{4711, false, {jars->at(1)}});
        // value(0) yields an empty string while there is no message yet, so the wait can poll it
        // without reading past the end of the list.
        QTRY_COMPARE(screen().snackBarMessages().value(0), LabelPrint::kPrintNotConfirmed);
        QCOMPARE(forms().size(), 1); // it reached the gateway
        QVERIFY(!bloc.loaded()->jars->at(1).isJarPrinted);
        QVERIFY(verification.printedEvents.isEmpty());
        QVERIFY(screen().popups.isEmpty());
        QVERIFY(!screen().isLoaderVisible());

        // The answer has to be queued before the print, since the question is asked during it. An
        // empty optional plays a popup closed without a choice.
        screen().popupAnswers.append(PopupAnswer{answer.isEmpty() ? std::nullopt : std::optional(answer)});
        bloc.add(PrintCassetteOrJarEvent{4711, true, *bloc.loaded()->jars});
        QTRY_COMPARE(screen().snackBars.size(), 2);
        QCOMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().message, QString("Did the label print?"));
        QCOMPARE(screen().popups.first().subText, QString("2"));
        QCOMPARE(forms().size(), 2);
        // A print of all with one jar held back can no longer send the empty list, because that
        // would print the held jar too. It has to name what is left.
        QCOMPARE(forms().last().value("SpecificSiteID").toString(), sentAgain);
        const auto& now = *bloc.loaded()->jars;
        QCOMPARE(QList<bool>({now[0].isJarPrinted, now[1].isJarPrinted}), marked);
        QCOMPARE(screen().snackBars.last().message,
                 answer.isEmpty() ? LabelPrint::kPrintNotConfirmed : LabelPrint::kPrintInitiated);

        // Asked once: an answered label is no longer unconfirmed.
        if (!answer.isEmpty()) {
            bloc.add(PrintCassetteOrJarEvent{4711, false, {now[1]}});
            QTRY_COMPARE(forms().size(), 3);
            QCOMPARE(screen().popups.size(), 1);
            // The bloc goes with this test: its print's answer must land first.
            QTRY_COMPARE(screen().snackBars.size(), 3);
        }
    }

    // The grossing form's cassette print asks first too; the magazines stay paired with their labels.
    void unconfirmedCassetteKeepsMagazinePairs()
    {
        PrintConfigurationRepo repo;
        UnconfirmedPrints prints;
        prints.add(UnconfirmedPrints::cassetteScope(12, "1"), {"B"});
        // Doubts are kept by case and site label. A of case 13 must not raise a question in case
        // 12, so the popup below asks about B alone.
        prints.add(UnconfirmedPrints::cassetteScope(13, "1"), {"A"}); // another case's
        screen().popupAnswers.append(PopupAnswer{QStringLiteral("Yes")});
        const PrintResult printed = result(
            prints.printCassettes(repo, 12, {"A", "B", "C"}, QStringList{"M1", "M2", "M3"}, true, "1"));
        QCOMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().subText, QString("B"));
        QVERIFY(printed.accepted);
        // B comes first because it counts as printed from the user's answer, before A and C are
        // sent. Its magazine M2 leaves with it, so C still goes with M3 and does not slip to the
        // second place.
        QCOMPARE(printed.printed, QStringList({"B", "A", "C"}));
        QCOMPARE(forms().size(), 1);
        QCOMPARE(forms().first().value("SpecificCassetid").toString(), QString("A|M1,C|M3"));
        QVERIFY(prints.among(UnconfirmedPrints::cassetteScope(12, "1"), {"A", "B", "C"}).isEmpty());

        // Lost again: it joins the list and the next print asks about it.
        backend().setFault("/printgateway/api/corvadesktop/grossingprocess",
                           {.remaining = 1, .appliedReplyLost = true});
        const PrintResult lost = result(prints.printCassettes(repo, 12, {"C"}, std::nullopt, false, "1"));
        QCOMPARE(lost.unknown, QStringList({"C"}));
        QCOMPARE(prints.among(UnconfirmedPrints::cassetteScope(12, "1"), {"A", "C"}), QStringList({"C"}));
        QCOMPARE(forms().size(), 2);
        // No answer is queued this time, so the question counts as closed. C stays in doubt and no
        // third form goes out, which the caller sees as not accepted with the unconfirmed message.
        const PrintResult held = result(prints.printCassettes(repo, 12, {"C"}, std::nullopt, false, "1"));
        QCOMPARE(screen().popups.size(), 2); // unanswered: nothing sent, still unconfirmed
        QVERIFY(!held.accepted);
        QCOMPARE(held.message, LabelPrint::kPrintNotConfirmed);
        QCOMPARE(forms().size(), 2);
        QCOMPARE(prints.among(UnconfirmedPrints::cassetteScope(12, "1"), {"C"}), QStringList({"C"}));
    }

    // Cassette labels repeat in every jar of a case: an unconfirmed "A" of jar 1 says nothing
    // about jar 2's "A", which prints without a question and leaves jar 1's in doubt.
    void unconfirmedCassetteIsItsOwnJars()
    {
        PrintConfigurationRepo repo;
        UnconfirmedPrints prints;
        backend().setFault("/printgateway/api/corvadesktop/grossingprocess",
                           {.remaining = 1, .appliedReplyLost = true});
        const PrintResult lost = result(prints.printCassettes(repo, 12, {"A"}, std::nullopt, false, "1"));
        QCOMPARE(lost.unknown, QStringList({"A"}));

        // A "Yes" waits: were jar 2's "A" asked about, it would be marked printed unsent.
        screen().popupAnswers.append(PopupAnswer{QStringLiteral("Yes")});
        const PrintResult other = result(prints.printCassettes(repo, 12, {"A"}, std::nullopt, false, "2"));
        QVERIFY(screen().popups.isEmpty());
        QCOMPARE(forms().size(), 2);
        QCOMPARE(forms().last().value("SpecificSiteID").toString(), QString("2"));
        QCOMPARE(forms().last().value("SpecificCassetid").toString(), QString("A"));
        QVERIFY(other.accepted);
        QVERIFY(!other.nothingSent);

        // Back in jar 1 the question does come and uses up the waiting "Yes". A is reported as
        // printed without a new form: the count stays at 2.
        const PrintResult again = result(prints.printCassettes(repo, 12, {"A"}, std::nullopt, false, "1"));
        QCOMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().subText, QString("A"));
        QCOMPARE(again.printed, QStringList({"A"}));
        QCOMPARE(forms().size(), 2);
    }

    // --- the magazine popup's rules ------------------------------------------------------

    // A card names its cassette by jar label and number, whatever the accession number holds: the
    // case's delimiter or a blank.
    void magazineCardText_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("jarLabel");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain accession") << ";"
                                         << "S24-00017;B;3"
                                         << "B"
                                         << "B3";
        // Split at "-" this label has four parts, S26, 2001, A and 3. Reading from the front would
        // take 2001 for the jar, so jar and number have to be found from the end, which gives A3.
        QTest::newRow("accession with the delimiter") << "-"
                                                      << "S26-2001-A-3"
                                                      << "A"
                                                      << "A3";
        QTest::newRow("accession with a blank") << ";"
                                                << "S24 17;B;2"
                                                << "B"
                                                << "B2";
        // With only two parts there is no number to show. The card falls back to the whole label
        // with the delimiter replaced by a blank.
        QTest::newRow("too short") << ";"
                                   << "S24;B"
                                   << "B"
                                   << "S24 B";
    }
    void magazineCardText()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, label);
        QFETCH(QString, jarLabel);
        QFETCH(QString, text);
        JarOrSlidesPrintRepo repo;
        FakeGrossing grossing;
        grossing.jar = GrossingPrintPath::Jar{delimiter, "Left breast", jarLabel};
        PrintStations stations{&grossing, nullptr, nullptr};
        PrintingBloc bloc(repo, stations);
        bloc.add(EmitJarsOrCassettes{.cassettes = sharedList<CaseMaterialInfoModel>({cassette(label)})});
        MagazineSelection popup({}, bloc, stations);
        // Loads the cards from the holder's current state. It must run after the cassettes were
        // added and before any text, tick or magazine is read.
        popup.getPrintingMaterial();
        QCOMPARE(popup.getText(0), text);
    }

    void magazineListMode()
    {
        JarOrSlidesPrintRepo repo;
        FakeGrossing grossing;
        PrintStations stations{&grossing, nullptr, nullptr};
        PrintingBloc bloc(repo, stations);
        // The middle cassette is already printed, so the popup starts with cards 0 and 2 ticked
        // and 1 open. The steps below build on one another, each starting from the ticks and texts
        // the last one left.
        const SharedCassettes list = sharedList<CaseMaterialInfoModel>({cassette("S24-00017;B;1", false, 1),
                                                                        cassette("S24-00017;B;2", true, 2),
                                                                        cassette("S24-00017;B;3", false, 3)});
        bloc.add(EmitJarsOrCassettes{.cassettes = list});
        MagazineSelection popup({}, bloc, stations);
        popup.getPrintingMaterial();
        QCOMPARE(popup.cardIndices(), QList<int>({0, 1, 2}));
        QCOMPARE(popup.getText(2), QString("B3"));
        QCOMPARE(popup.siteName(), QString("Left breast"));
        QCOMPARE(
            QList<bool>({popup.getCheckBoxValue(0), popup.getCheckBoxValue(1), popup.getCheckBoxValue(2)}),
            QList<bool>({true, false, true}));
        QCOMPARE(popup.getSelectedOrUnselectedText(), QString("Select All"));

        // Typed magazines follow the shared field only while their cassette is selected.
        popup.setMagazineText(0, " 2 ");
        popup.setMagazineText(1, "ignored"); // not selected: read-only
        QCOMPARE(popup.magazine(1).text, QString());
        // A changed shared text overwrites what was typed in every ticked card, so " 2 " becomes
        // "4". The unticked card 1 stays empty.
        popup.setCommonMagazine("4");
        QCOMPARE(popup.magazine(0).text, QString("4"));
        QCOMPARE(popup.magazine(1).text, QString());
        popup.setMagazineText(0, " 2 ");
        popup.setCommonMagazine("4"); // a click into the shared field: its text did not change
        QCOMPARE(popup.magazine(0).text, QString(" 2 "));

        // Ticking takes the shared text; unticking clears; a tap on the text keeps the text.
        popup.checkBoxOnChange(1, true);
        QCOMPARE(popup.magazine(1).text, QString("4"));
        popup.checkBoxOnChange(1, false);
        QCOMPARE(popup.magazine(1).text, QString());
        // A tap on the text switches the tick like the box does but leaves the magazine in place.
        // Card 0 is off and keeps " 2 ", so the next tap brings it back without typing.
        popup.textOnTap(0);
        QCOMPARE(popup.magazine(0).text, QString(" 2 "));
        QVERIFY(!popup.magazine(0).isEnabled);
        QCOMPARE(popup.hooperList(), QStringList({"4"})); // cassette 3 only
        popup.textOnTap(0);
        // The list holds the ticked cards only, in card order, and trims here: " 2 " comes out as
        // "2" although the field keeps its blanks.
        QCOMPARE(popup.hooperList(), QStringList({"2", "4"}));

        // Select All: empty fields take the shared text, filled ones keep theirs; Unselect All clears.
        popup.setMagazineText(2, "  ");
        popup.selectAllTextOnTap();
        QVERIFY(popup.isAllCheckBoxSelected());
        QCOMPARE(popup.hooperList(), QStringList({"2", "4", ""}));
        popup.selectAllCheckBoxOnChange(false);
        QVERIFY(!popup.showPrintButton());
        QCOMPARE(popup.magazine(0).text, QString());
        QCOMPARE(popup.magazine(2).text, QString());

        // Print pairs the i-th magazine with the i-th selected cassette.
        popup.checkBoxOnChange(0, true);
        popup.checkBoxOnChange(2, true);
        popup.setMagazineText(2, "M3");
        // The callback tells whether the popup is still open. It matters because the save payload
        // is built asynchronously and the user may close the popup meanwhile.
        QVERIFY(result(popup.onTapOfPrint([] { return true; })));
        QCOMPARE(grossing.sent.size(), 1);
        const CassettePrintRequest sent = grossing.sent.first();
        QCOMPARE(sent.cassettesToPrint.size(), 2);
        QCOMPARE(sent.cassettesToPrint.at(1).labelId, QString("S24-00017;B;3"));
        QCOMPARE(sent.hooperList, std::optional<QStringList>(QStringList({"4", "M3"})));
        // The request carries the full list of three beside the two chosen cassettes. The empty
        // label id that follows shows that no single cassette was meant.
        QCOMPARE(sent.cassetteList.size(), 3);
        QVERIFY(sent.isfromPrintPopup);
        QCOMPARE(sent.labelId, QString());
        QCOMPARE(sent.sequenceLabel, QString("B"));

        // Closed while the payload was built: nothing is sent.
        QVERIFY(!result(popup.onTapOfPrint([] { return false; })));
        QCOMPARE(grossing.sent.size(), 1);
    }

    void magazineListEdges()
    {
        JarOrSlidesPrintRepo repo;
        FakeGrossing grossing;
        PrintStations stations{&grossing, nullptr, nullptr};
        PrintingBloc bloc(repo, stations);
        bloc.add(EmitJarsOrCassettes{});
        MagazineSelection empty({}, bloc, stations);
        empty.getPrintingMaterial();
        QVERIFY(empty.cardIndices().isEmpty());
        // With no cards, "all are ticked" holds trivially and the caption reads Unselect All. The
        // Print button must therefore depend on a tick being present, not on this flag.
        QVERIFY(empty.isAllCheckBoxSelected());
        QCOMPARE(empty.getSelectedOrUnselectedText(), QString("Unselect All"));
        QVERIFY(!empty.showPrintButton());

        bloc.add(EmitJarsOrCassettes{.cassettes = sharedList<CaseMaterialInfoModel>(
                                         {cassette("S1;B;1", true), cassette("S1;B;2", true)})});
        MagazineSelection printed({}, bloc, stations);
        printed.getPrintingMaterial();
        QVERIFY(!printed.showPrintButton());
        grossing.jar.reset(); // the grossing state not loaded: the label as it is
        QCOMPARE(printed.getText(0), QString("S1;B;1"));
    }

    void magazineSingleMode()
    {
        JarOrSlidesPrintRepo repo;
        FakeGrossing grossing;
        PrintStations stations{&grossing, nullptr, nullptr};
        PrintingBloc bloc(repo, stations);
        const SharedCassettes list = sharedList<CaseMaterialInfoModel>(
            {cassette("S1;B;1", false, 1), cassette("S1;B;2", true, 2), cassette("S1;B;3", false, 3)});
        bloc.add(EmitJarsOrCassettes{.cassettes = list});
        grossing.form = *list;
        // Opens the popup for one cassette, the second in the list, with its index 1. The whole
        // list is loaded all the same, but only this card is shown.
        MagazineSelection popup({"grossing", list->at(1), true, 1}, bloc, stations);
        popup.getPrintingMaterial();
        QVERIFY(!popup.getCheckBoxValue(1)); // printed before
        // Must follow getPrintingMaterial(), which leaves printed cassettes unticked. Here the
        // user asked for this very cassette, so it is ticked although it was printed before.
        popup.tickGivenCassette();
        QVERIFY(popup.getCheckBoxValue(1));
        QCOMPARE(popup.cardIndices(), QList<int>({1}));
        popup.setMagazineText(1, " M7 ");
        // Cassettes 0 and 2 are ticked in the background because they are not printed yet. In this
        // mode their magazines stay out of the list, which holds the given cassette's alone.
        QCOMPARE(popup.hooperList(), QStringList({"M7"}));
        QVERIFY(result(popup.onTapOfPrint([] { return true; })));
        CassettePrintRequest sent = grossing.sent.last();
        QCOMPARE(sent.labelId, QString("S1;B;2"));
        QCOMPARE(sent.cassetteIndex, 1);
        QCOMPARE(sent.cassetteSequence, QString("2"));
        QCOMPARE(sent.cassettesToPrint.size(), 1);
        QVERIFY(!sent.isfromPrintPopup);
        QCOMPARE(sent.hooperList, std::optional<QStringList>(QStringList({"M7"})));

        // Unticked, the given cassette still prints, without its magazine; Print stays while
        // another (hidden) cassette is selected.
        popup.checkBoxOnChange(1, false);
        QVERIFY(popup.showPrintButton());
        QVERIFY(result(popup.onTapOfPrint([] { return true; })));
        sent = grossing.sent.last();
        QCOMPARE(sent.cassettesToPrint.first().labelId, QString("S1;B;2"));
        // The magazine list is present but empty, not missing. Unticking removed the magazine,
        // while the cassette to print comes from what the popup was opened with and not from the
        // tick.
        QCOMPARE(sent.hooperList, std::optional<QStringList>(QStringList()));
    }

    // --- the plain print popup's rules ---------------------------------------------------

    void plainPopupChoosesWhatIsNotPrinted()
    {
        JarOrSlidesPrintRepo repo;
        PrintStations stations;
        FakeVerification verification;
        FakeMicrotomy microtomy;
        FakeGrossing grossing;
        stations = {&grossing, &verification, &microtomy};
        PrintingBloc bloc(repo, stations);
        bloc.add(EmitJarsOrCassettes{.jars = sharedList<VerificationJarInformation>(
                                         {jar(1, "1", true), jar(2, "2"), jar(3, "3", true)})});
        PrintSelection jars(PrintSelection::kVerification, bloc, stations);
        jars.getPrintingMaterial();
        QCOMPARE(jars.getHeadingText(), QString("Print Jar Labels"));
        QCOMPARE(jars.getText(1), QString("Site 2"));
        // Jars 1 and 3 were printed before, so jar 2 alone starts ticked. Select All below adds
        // the printed ones too, which is how a label is printed again.
        QCOMPARE(QList<bool>({jars.getCheckBoxValue(0), jars.getCheckBoxValue(1), jars.getCheckBoxValue(2)}),
                 QList<bool>({false, true, false}));
        QCOMPARE(jars.getSelectedOrUnselectedText(), QString("Select All"));
        jars.selectAllCheckBoxOnChange(true);
        QVERIFY(jars.isAllCheckBoxSelected());
        QVERIFY(result(jars.onTapOfPrint([] { return true; })));
        QTRY_COMPARE(verification.printedEvents.size(), 1); // every jar chosen: printAll
        QCOMPARE(forms().last().value("SpecificSiteID").toString(), QString());

        // The check box may report no value, which unticks jar 1. The popup kept its other ticks
        // after the first print, so this one is no longer a print of all and names "2,3".
        jars.checkBoxOnChange(0, std::nullopt); // none counts as false
        QVERIFY(result(jars.onTapOfPrint([] { return true; })));
        QTRY_COMPARE(verification.printedEvents.size(), 2);
        QCOMPARE(forms().last().value("SpecificSiteID").toString(), QString("2,3"));
    }
};

// Runs on a core application without a GUI, yet with the event loop that the network replies and
// the waiting checks need. The moc include below is required because the Q_OBJECT class is defined
// in this source and not in a header.
QTEST_GUILESS_MAIN(TestLabelPrinting)
#include "tst_label_printing.moc"
