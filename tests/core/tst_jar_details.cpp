// The jar details panel's headless side (repository, state holder, value rules) and the rules of
// the package and address pickers, against the fake back end.
#include "AlwaysOnline.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/repository/JarDetailsRepo.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationViewService.h"
#include "view/widgets/bloc/SearchableSelection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace test;
namespace jv = JarInformationViewService;

namespace {

// The request lookup and the injected faults both use this one constant, so a test that plants a
// fault and a test that inspects the sent body address the same endpoint.
const QString kJarPath = QStringLiteral("/api/v1/embedding/getjardetails");

// The keys are gross attribute slot numbers. Slots missing from the hash keep what a
// default-constructed model gives them, so a test lists just the slots its rule reads. QHash
// iterates in no fixed order, which does no harm because each slot is written on its own.
SpecimenInfoModel specimenWith(const QHash<int, QString>& attrs)
{
    SpecimenInfoModel s;
    for (auto it = attrs.cbegin(); it != attrs.cend(); ++it)
        s.grossAttr(it.key()) = it.value();
    return s;
}

AccountCaseTypeConfig configOf(const QString& jsonConfig)
{
    AccountCaseTypeConfig c;
    c.jsonConfig = jsonConfig;
    return c;
}

// Builds one column entry by text substitution, with the key derived from the heading:
// field("Fixative", "keyValue") gives
// {"heading":"Fixative","key":"fixative","formFieldType":"keyValue"}. The arguments go in
// unescaped, so they must hold no quote or backslash.
QString field(const QString& heading, const QString& type)
{
    return QStringLiteral(R"({"heading":"%1","key":"%2","formFieldType":"%3"})")
        .arg(heading, heading.toLower(), type);
}

// Reduces a layout to its headings in order, so that one list comparison checks which fields were
// read, how often and in what sequence.
QStringList headings(const QList<FormFieldSetting>& fields)
{
    QStringList out;
    for (const FormFieldSetting& f : fields)
        out << f.heading;
    return out;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a
// data-driven one. The back end and the screen are therefore new for each row, while m_online and
// m_storage live as long as the test object and are only installed and withdrawn.
class TestJarDetails : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    // Recreated for each test, because the loader counts are asserted as absolute numbers and must
    // not carry over from an earlier test.
    std::unique_ptr<ScopedScreen> m_screen;
    // This object and m_storage are handed to static setters by address, so they are members
    // rather than locals of init(), where they would be gone before the test body runs.
    AlwaysOnline m_online;
    MemoryStorage m_storage;

    fake::FakeBackend& backend() { return m_fixture->backend(); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        // SessionManager is a single instance shared by the whole run, so what it cached during an
        // earlier test is dropped before the application id for this one is set.
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
    }
    // Withdraws the pointers set in init(), so that no static setter keeps the address of a member
    // once the test object is destroyed. The screen and the fixture then go in the reverse order
    // of their creation.
    void cleanup()
    {
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- values by heading -------------------------------------------------------------------

    void specimenValue_data()
    {
        // The expected texts all refer to the one specimen built in specimenValue(), whose slots 1
        // to 5 hold "3", "1.1", "", "tan" and "0.9". A change to that specimen means revisiting
        // these rows.
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("expected");
        // Slot 2 gives "1.1", slot 3 is empty and slot 5 gives "0.9". The empty part is dropped
        // together with its comma, so the result is "1.1,0.9" and not "1.1,,0.9".
        QTest::newRow("dimensions: empty parts left out, no blank") << "dimensions (cm)"
                                                                    << "1.1,0.9";
        QTest::newRow("heading in any case") << "DIMENSIONS (CM)"
                                             << "1.1,0.9";
        QTest::newRow("fixative") << "Fixative"
                                  << "Formalin";
        QTest::newRow("FIXATIVE") << "FIXATIVE"
                                  << "Formalin";
        QTest::newRow("color") << "Color"
                               << "tan";
        QTest::newRow("fragments count") << "Fragment(s)"
                                         << "3";
        // Slot 1 answers to both this heading and "Fragment(s)", hence the same "3".
        QTest::newRow("cores: the same attribute") << "Cores"
                                                   << "3";
        QTest::newRow("clarity empty") << "Clarity"
                                       << "N/A";
        // The text is that of slot 5, which also supplies the last part of the dimensions.
        QTest::newRow("volume") << "Volume (ml)"
                                << "0.9";
        // Zero is a real count and prints as "0"; it must not fall into the "N/A" used for missing
        // values.
        QTest::newRow("total cassettes 0") << "Total Cassettes"
                                           << "0";
        QTest::newRow("gross description") << "Gross Description"
                                           << "Three tan cores.";
        QTest::newRow("margins") << "Margins"
                                 << "Yes";
        // The word null arriving as text counts as missing, just like an empty value, so it must
        // not reach the panel as it stands.
        QTest::newRow("pieces \"null\"") << "Pieces"
                                         << "N/A";
        QTest::newRow("unknown heading") << "Site"
                                         << "N/A";
    }
    // Values outside the numbered slots are set directly on the model. The margins flag is true
    // here and gives "Yes"; the "No" of a default model is checked in prostateLengths().
    void specimenValue()
    {
        QFETCH(QString, heading);
        QFETCH(QString, expected);
        SpecimenInfoModel s = specimenWith({{1, "3"}, {2, "1.1"}, {3, ""}, {4, "tan"}, {5, "0.9"}});
        s.fixative = "Formalin";
        s.cassetteCount = 0;
        s.grossDescription = "Three tan cores.";
        s.siteMargins = true;
        s.pieces = "null";
        QCOMPARE(jv::getSpecimenValue(heading, s), expected);
    }

    // prostateControllerValue() works on the JSON form of a specimen, which is why the model goes
    // through toMap().toObject() first. With no lengths at all the result is "N/A" rather than an
    // empty text.
    void prostateLengths()
    {
        QCOMPARE(jv::prostateControllerValue(specimenWith({}).toMap().toObject()), "N/A");
        // Slots 2, 3, 5, 6 and 7 in that order; slot 4 is no length.
        const auto all = specimenWith({{2, "1"}, {3, "2"}, {4, "x"}, {5, "3"}, {6, "4"}, {7, "5"}, {8, "6"}});
        // Slot 8 is filled with "6" as well, so its absence from the result shows that reading
        // stops at slot 7.
        QCOMPARE(jv::prostateControllerValue(all.toMap().toObject()), "1,2,3,4,5");
        QCOMPARE(jv::getSpecimenValue("margins", SpecimenInfoModel{}), "No");
    }

    // The item depends on the heading and the specimen together. "Site Not Submitted" gives its
    // item only when isNotUsed is set, margins give theirs with the flag unset, and a heading
    // without a rule gives nothing even when the flag is set.
    void checkBoxes()
    {
        SpecimenInfoModel used;
        SpecimenInfoModel notUsed;
        notUsed.isNotUsed = true;
        QCOMPARE(jv::checkBoxValue("SITE NOT SUBMITTED", used), jv::CheckBoxItem::nothing);
        QCOMPARE(jv::checkBoxValue("Site Not Submitted", notUsed), jv::CheckBoxItem::siteNotSubmitted);
        QCOMPARE(jv::checkBoxValue("Margins", used), jv::CheckBoxItem::marginsValue);
        QCOMPARE(jv::checkBoxValue("Other", notUsed), jv::CheckBoxItem::nothing);
    }

    // ---- fragment rows ----------------------------------------------------------------------

    void fragmentRows_data()
    {
        // "shortToLong" is the switch passed in, while "toRow" is the flag expected back from
        // calculateFragments(). They differ when the switch is on but the case type does not
        // qualify.
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<bool>("shortToLong");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("toRow");
        // A count that cannot be read as a number still leaves one row, whereas a readable 0 or
        // negative number gives none. The two cases must not be merged by a conversion that turns
        // bad text into 0.
        QTest::newRow("empty: one row") << ""
                                        << "Surgical" << false << 1 << false;
        QTest::newRow("not a number: one row") << "two"
                                               << "Surgical" << false << 1 << false;
        QTest::newRow("0: none") << "0"
                                 << "Surgical" << false << 0 << false;
        QTest::newRow("3") << "3"
                           << "Surgical" << false << 3 << false;
        // Row 10 takes the slots up to 33, as fragmentSlots() shows, so a larger count is cut to
        // ten instead of reading past the rows the record has.
        QTest::newRow("12: the ten the record holds") << "12"
                                                      << "Surgical" << false << 10 << false;
        QTest::newRow("below 0: none") << "-2"
                                       << "Surgical" << false << 0 << false;
        // Case type and switch must both fit for the rows to collapse: a count of 5 then gives a
        // single row and sets the returned flag. The rows below take away one condition at a time
        // and get the plain count back.
        QTest::newRow("GI Histology_PLUS with the switch") << "5"
                                                           << "GI Histology_PLUS" << true << 1 << true;
        QTest::newRow("any case of the type") << "5"
                                              << "gi HISTOLOGY_plus" << true << 1 << true;
        QTest::newRow("GI Histology_PLUS without the switch") << "5"
                                                              << "GI Histology_PLUS" << false << 5 << false;
        QTest::newRow("switch on, other type") << "2"
                                               << "Surgical" << true << 2 << false;
    }
    // The count goes into slot 1, the same slot that fragment headings read. Both the number of
    // rows and the returned flag are compared, since a caller needs the flag to tell a collapsed
    // row from a count of 1.
    void fragmentRows()
    {
        QFETCH(QString, count);
        QFETCH(QString, caseType);
        QFETCH(bool, shortToLong);
        QFETCH(int, rows);
        QFETCH(bool, toRow);
        const jv::FragmentRows out =
            jv::calculateFragments(specimenWith({{1, count}}), caseType, shortToLong);
        QCOMPARE(out.rows.size(), rows);
        QCOMPARE(out.shortToLong, toRow);
    }

    // The first row is irregular and takes slots 2, 3 and 5. From row 2 on, row k takes 3k+1, 3k+2
    // and 3k+3, so row 2 reads 7, 8 and 9 and row 10 reads 31, 32 and 33. Slots 4 and 6 hold "no",
    // which would show up in a row if the formula were applied from the start.
    void fragmentSlots()
    {
        QHash<int, QString> attrs{{2, "L1"}, {3, "B1"}, {5, "H1"}, {4, "no"}, {6, "no"}};
        for (int k = 2; k <= 10; ++k) {
            attrs.insert(3 * k + 1, QStringLiteral("L%1").arg(k));
            attrs.insert(3 * k + 2, QStringLiteral("B%1").arg(k));
            attrs.insert(3 * k + 3, QStringLiteral("H%1").arg(k));
        }
        attrs.insert(1, "10");
        const jv::FragmentRows out = jv::calculateFragments(specimenWith(attrs), "Surgical", false);
        QCOMPARE(out.rows.size(), 10);
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(out.rows.at(k - 1),
                     (jv::FragmentRow{QStringLiteral("L%1").arg(k), QStringLiteral("B%1").arg(k),
                                      QStringLiteral("H%1").arg(k)}));
        // Missing, blank and "null" values show "0".
        const auto gaps = specimenWith({{1, "1"}, {2, "null"}, {3, "  "}, {5, "NULL"}});
        // The three slots hold "null", two spaces and "NULL", so the test for null ignores case
        // and a text of spaces counts as blank.
        QCOMPARE(jv::calculateFragments(gaps, "Surgical", false).rows.first(),
                 (jv::FragmentRow{"0", "0", "0"}));
    }

    // ---- layout from the configuration -------------------------------------------------------

    void layout_data()
    {
        // The fields and the failure flag are separate results: a layout can carry the fields read
        // so far and still be marked as failed.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("failed");
        const QString a = field("Fixative", "keyValue");
        const QString b = field("Cassettes", "card");
        const QString c = field("Margins", "checkBox");
        QTest::newRow("one entry")
            << QString(R"({"desktop":[{"jardetails":[{"column":[%1,%2]}]}]})").arg(a, b)
            << QStringList{"Fixative", "Cassettes"} << false;
        QTest::newRow("several entries: each field once, in order")
            << QString(
                   R"({"desktop":[{"jardetails":[{"column":[%1]},{"column":[%2]}]},{"jardetails":[{"column":[%3]}]}]})")
                   .arg(a, b, c)
            << QStringList{"Fixative", "Cassettes", "Margins"} << false;
        // When the text does not parse, or has no desktop list as in the next row, there is
        // nothing to keep and the field list stays empty.
        QTest::newRow("not JSON") << "{desktop" << QStringList{} << true;
        QTest::newRow("no desktop list") << R"({"mobile":[]})" << QStringList{} << true;
        // The failure comes from the second desktop entry, after the first one was read, so
        // Fixative stays in the result.
        QTest::newRow("a desktop entry without jardetails")
            << QString(R"({"desktop":[{"jardetails":[{"column":[%1]}]},{"embedding":[]}]})").arg(a)
            << QStringList{"Fixative"} << true;
        // A column is taken whole or not at all. Cassettes stands before the bad field in the same
        // column and is left out with it, while Fixative from the column before is kept.
        QTest::newRow("bad entry after a good one keeps the good one")
            << QString(R"({"desktop":[{"jardetails":[{"column":[%1]},{"column":[%2,%3]}]}]})")
                   .arg(a, b, field("X", "noSuchType"))
            << QStringList{"Fixative"} << true;
        QTest::newRow("type names match exactly")
            << QString(R"({"desktop":[{"jardetails":[{"column":[%1]}]}]})").arg(field("Fixative", "KEYVALUE"))
            << QStringList{} << true;
    }
    void layout()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, fields);
        QFETCH(bool, failed);
        const jv::JarDetailsLayout out = jv::jsonWidgetsCreation(configOf(json));
        QCOMPARE(headings(out.fields), fields);
        QCOMPARE(out.failed, failed);
        // Having no configuration counts as a failure, not as an empty layout. The check does not
        // depend on the row and simply repeats with each one.
        QVERIFY(jv::jsonWidgetsCreation(std::nullopt).failed);
    }

    // A cassette's name joins the jar's sequence label and the cassette's own sequence number,
    // here "A" and 2 to "A2".
    void cassetteCardValues()
    {
        SpecimenInfoModel jar;
        jar.sequenceLabel = "A";
        CaseMaterialInfoModel cassette;
        cassette.sequence = 2;
        QCOMPARE(jv::cassetteName(jar, cassette), "A2");
        // No details: empty values rather than a fault.
        QCOMPARE(jv::firstDetail(cassette).comments, QString());
        // The surrounding spaces have to be trimmed before the comparison with null; otherwise "
        // null " would be shown as a comment.
        QCOMPARE(jv::cardComment("  null "), "N/A");
        QCOMPARE(jv::cardComment("  On edge \n"), "On edge");
        QCOMPARE(jv::cardAspectRatio("Microtomy"), 1.8);
        QCOMPARE(jv::cardAspectRatio("embedding"), 2.4);
    }

    // ---- repository and state holder against the fake ---------------------------------------

    void repositoryReadsAJar()
    {
        JarDetailsRepo repo;
        const auto jar = result(repo.getJarDetails(7301, 2101, 1001, 2));
        QVERIFY(jar);
        QCOMPARE(jar->jarCount, 3);
        QCOMPARE(jar->specimenInfo.sequenceLabel, "B");
        QCOMPARE(jar->materialInfo.size(), 1);
        QCOMPARE(jar->materialInfo.first().materialDetails.first().comments, "Entirely submitted");
        const auto sent = backend().lastRequestTo(kJarPath);
        QVERIFY(sent);
        // Comparing lists fixes the order of the body's keys as well as their presence, which a
        // comparison of JSON objects would not do.
        QCOMPARE(sent->bodyKeys(), (QStringList{"caseId", "labOrgId", "labAccountId", "sequence"}));
        QCOMPARE(sent->json().value("sequence").toInteger(), 2);

        // No such jar, a reply that is not JSON, a reply whose content does not read: nothing.
        QVERIFY(!result(repo.getJarDetails(7301, 2101, 1001, 4)));
        // The fault applies to one request only, so it is set immediately before the read it is
        // meant to spoil.
        backend().setFault(kJarPath, fake::Fault{.malformed = true, .remaining = 1});
        QVERIFY(!result(repo.getJarDetails(7301, 2101, 1001, 1)));
    }

    // Qt's JSON containers hand out copies, so removing a key from the specimen changes nothing in
    // the store by itself. Each level is written back into the one around it, from the specimen
    // out to the list of cases, and the list is then stored again.
    void repositoryRefusesContentThatDoesNotRead()
    {
        // A jar without its strict "caseId" fails the whole read.
        QJsonArray cases = backend().store().value("records/jarcases").toArray();
        QJsonObject first = cases.at(0).toObject();
        QJsonArray jars = first["jars"].toArray();
        QJsonObject jar = jars.at(0).toObject();
        QJsonObject specimen = jar["specimenInfo"].toObject();
        specimen.remove("caseId");
        jar["specimenInfo"] = specimen;
        jars[0] = jar;
        first["jars"] = jars;
        cases[0] = first;
        backend().store().insert("records/jarcases", cases);
        JarDetailsRepo repo;
        QVERIFY(!result(repo.getJarDetails(7301, 2101, 1001, 1)));
        // Jar 2 of the same case still reads, so the damaged record affects only the request that
        // returns it.
        QVERIFY(result(repo.getJarDetails(7301, 2101, 1001, 2)));
    }

    // The loading state is checked straight after add(), without running the event loop, so the
    // bloc must enter it synchronously. The reply arrives later, which is why the checks that
    // follow it use QTRY_VERIFY.
    void stateHolderLoadsAndFails()
    {
        CorvaLog composition;
        auto& bloc = composition.get<JarInformationBloc>();
        QVERIFY(std::holds_alternative<JarInformationInitial>(bloc.state()));
        bloc.add(GetJarDetailsEvent{1, 7301, 2101, 1001, 2});
        QVERIFY(std::holds_alternative<JarInformationLoading>(bloc.state()));
        QTRY_VERIFY(bloc.loaded());
        QCOMPARE(bloc.loaded()->page, 1);
        QCOMPARE(bloc.loaded()->jarCount, 3);
        QCOMPARE((*m_screen)->loadersShown, 1);
        QCOMPARE((*m_screen)->loadersClosed, 1);

        // The failing request must close its loader too. The counter runs on from the first load,
        // so 2 here means one close for each of the two requests.
        bloc.add(GetJarDetailsEvent{0, 999, 2101, 1001, 1});
        QTRY_VERIFY(std::holds_alternative<JarInformationErrorState>(bloc.state()));
        QCOMPARE((*m_screen)->loadersClosed, 2);
    }

    // The 600 ms delay covers just the first request, so the second one, for jar 3, overtakes it.
    // The replies thus arrive in the opposite order to the events.
    void onlyTheLatestReplyIsShown()
    {
        CorvaLog composition;
        auto& bloc = composition.get<JarInformationBloc>();
        backend().setFault(kJarPath, fake::Fault{.delayMs = 600, .remaining = 1});
        bloc.add(GetJarDetailsEvent{1, 7301, 2101, 1001, 2});
        bloc.add(GetJarDetailsEvent{2, 7301, 2101, 1001, 3});
        QTRY_VERIFY(bloc.loaded());
        QCOMPARE(bloc.loaded()->specimenInfo.sequenceLabel, "C");
        // The late reply to the first request closes its overlay and changes nothing.
        QTRY_COMPARE((*m_screen)->loadersClosed, 2);
        // Two closed loaders show that both replies have been handled. Checking the page and label
        // before that point would pass even if the late reply were about to overwrite them.
        QCOMPARE(bloc.loaded()->page, 2);
        QCOMPARE(bloc.loaded()->specimenInfo.sequenceLabel, "C");
    }

    // Pages count from 0 and jars from 1, so jar 3 is page 2 and back again. Jar 0 is held at page
    // 0 instead of giving -1.
    void pagingButtons()
    {
        QCOMPARE(JarPaging::pageForJar(0), 0);
        QCOMPARE(JarPaging::pageForJar(1), 0);
        QCOMPARE(JarPaging::pageForJar(3), 2);
        QCOMPARE(JarPaging::jarForPage(2), 3);
        // The buttons depend on the jar count and the page alone, so the specimen and the
        // materials stay empty.
        auto loaded = [](qint64 count, int page) {
            return JarInformationState{JarInformationLoadedState{count, page, {}, {}}};
        };
        // With three jars, page 0 offers only next, page 1 offers both and page 2 only previous. A
        // single jar offers neither, and the error and loading states have no page to move from.
        QVERIFY(!JarPaging::showPrevious(loaded(3, 0)));
        QVERIFY(JarPaging::showNext(loaded(3, 0)));
        QVERIFY(JarPaging::showPrevious(loaded(3, 1)) && JarPaging::showNext(loaded(3, 1)));
        QVERIFY(!JarPaging::showNext(loaded(3, 2)));
        QVERIFY(!JarPaging::showPrevious(loaded(1, 0)) && !JarPaging::showNext(loaded(1, 0)));
        QVERIFY(!JarPaging::showNext(JarInformationErrorState{}));
        QVERIFY(!JarPaging::showPrevious(JarInformationLoading{}));
    }

    // ---- package and address pickers ---------------------------------------------------------

    void selectionSearch()
    {
        using namespace SearchableSelection;
        // Only leading spaces are removed. The trailing one stays, because it takes part in the
        // match, as the "lab " queries below show.
        QCOMPARE(queryOf("   north "), "north ");
        const QStringList texts{"North Lab Dr. Adams PKG-1", "South Lab  PKG-2", "north annex Dr. Lee PKG-3"};
        QCOMPARE(filter(texts, queryOf("  NORTH")), (QList<int>{0, 2}));
        QCOMPARE(filter(texts, "lab "), (QList<int>{0, 1}));
        // Two spaces after "lab" match only the second text, where an empty middle part leaves a
        // double space. The query is compared as it stands, without folding spaces together.
        QCOMPARE(filter(texts, "lab  "), (QList<int>{1}));
        QCOMPARE(filter(texts, ""), (QList<int>{0, 1, 2}));
        QCOMPARE(filter(texts, "zzz"), QList<int>{});
        CaseAssemblyPackageModel p;
        p.destinationLocationName = "North Lab";
        p.receiverUserName = "";
        p.packageNumber = "PKG-1";
        // The search text keeps the place of an empty receiver, hence the double space, while the
        // card lines leave the empty part out altogether.
        QCOMPARE(packageSearchText(p), "North Lab  PKG-1");
        QCOMPARE(packageCardLines(p), (QStringList{"PKG-1", "North Lab"}));
    }

    void selectionGrid_data()
    {
        // A width of 0 still has to give one column, so the grid has a usable column count even
        // when it has no room.
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("900") << 900.0 << 3;
        QTest::newRow("2000") << 2000.0 << 4;
        QTest::newRow("200") << 200.0 << 1;
        QTest::newRow("460") << 460.0 << 2;
        QTest::newRow("0") << 0.0 << 1;
    }
    void selectionGrid()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(SearchableSelection::columnCount(width), columns);
        // The grid has at least eight cells: 3 items are padded to 8, while 11 items are already
        // past that and stay 11.
        QCOMPARE(SearchableSelection::cellCount(3), 8);
        QCOMPARE(SearchableSelection::cellCount(11), 11);
    }

    // Two packages are involved: 40 is the one in the details passed in and 41 the one chosen. The
    // event carries both, 40 inside packageDetails and 41 as newPackageId, so swapping them would
    // go unnoticed without distinct numbers.
    void assignmentEvent()
    {
        PackageSlideModel slide;
        slide.caseId = 501;
        slide.caseType = "Surgical";
        slide.labAccountId = 2101;
        slide.services = "TC";
        slide.caseStatus = "Verified";
        slide.pathUserId = 77;
        slide.accessionNumber = "S24-1";
        slide.slideMaterialId = "9001";
        SlidePackageDetailsModel details;
        details.state = "TX";
        details.packageId = 40;
        CaseAssemblyPackageModel chosen;
        chosen.packageId = 41;
        chosen.destinationAcctId = 3101;

        ShowPathAssignmentDialogEvent e = SearchableSelection::assignmentEvent(chosen, slide, details);
        // The chosen package has no receiver yet, so the action is "Assign" and the account stays
        // empty although destinationAcctId is set. The slide's own user 77 goes into
        // oldPathUserId, not into pathUserId.
        QCOMPARE(e.action, "Assign");
        QCOMPARE(e.pathAccountId, QString());
        QCOMPARE(e.pathUserId, QString());
        QCOMPARE(e.caseId, "501");
        QCOMPARE(e.caseType, "Surgical");
        QCOMPARE(e.labAccountId, "2101");
        QCOMPARE(e.reserved, 0);
        QCOMPARE(e.services, "TC");
        QCOMPARE(e.ofAccountId, 0);
        QCOMPARE(e.facilityState, "TX");
        QCOMPARE(e.caseStatus, "Verified");
        QCOMPARE(e.oldPathUserId, "77");
        QCOMPARE(e.accessionNumber, "S24-1");
        QVERIFY(e.lockSelection);
        QCOMPARE(e.packageDetails->packageId, 40);
        QCOMPARE(e.slideMaterialId, QString("9001"));
        QCOMPARE(e.newPackageId, 41);
        QVERIFY(!e.caseIds && !e.bulkScanItem);
        QCOMPARE(e.bulkAssignAction, BulkAssignAction::none);

        // Setting a receiver is the only change, and it switches three values together: the action
        // becomes "Reassign", the account 3101 is now passed on, and the user is 88.
        chosen.receiverUserId = 88;
        e = SearchableSelection::assignmentEvent(chosen, slide, details);
        QCOMPARE(e.action, "Reassign");
        QCOMPARE(e.pathAccountId, "3101");
        QCOMPARE(e.pathUserId, "88");
    }

    void radioContent()
    {
        using RadioSelection::Content;
        // An empty list takes precedence over loading: with no items the result is noItems even
        // while the loading flag is set.
        QCOMPARE(RadioSelection::contentOf(0, true), Content::noItems);
        QCOMPARE(RadioSelection::contentOf(2, true), Content::loading);
        QCOMPARE(RadioSelection::contentOf(2, false), Content::list);
        QList<AddressModel> addresses(3);
        addresses[0].addressId = 5;
        addresses[1].addressId = 6;
        QCOMPARE(RadioSelection::initialAddressIndex(addresses, 6), 1);
        // The third address was given no id, yet looking for 0 selects nothing, so 0 stands for no
        // choice. An id that is not in the list gives no index either.
        QCOMPARE(RadioSelection::initialAddressIndex(addresses, 0), std::nullopt);
        QCOMPARE(RadioSelection::initialAddressIndex(addresses, 9), std::nullopt);
    }
};

// This main creates a QCoreApplication, which gives the QTRY checks an event loop without needing
// a window system. The moc output is included below because the Q_OBJECT class is declared in this
// source file.
QTEST_GUILESS_MAIN(TestJarDetails)
#include "tst_jar_details.moc"
