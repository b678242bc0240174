// The grossing form's state holder against the fake back end: its repository calls, the highlight
// channel, the placeholder conversions, the save payload and the save, finish and next-jar flow.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/GrossingAreaRepo.h"
#include "utils/Connectivity.h"
#include "utils/DateTimeUtils.h"
#include "utils/Routes.h"
#include "utils/StreamManager.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossDescriptionValues.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingStation.h"
#include "view/grossing_module/grossing_area/bloc/CassetteListRules.h"
#include "view/grossing_module/grossing_area/bloc/FragmentRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPlaceholders.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/grossing_area/bloc/GrossingFormLayout.h"
#include "view/grossing_module/grossing_area/bloc/GrossingSavePayload.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;
namespace GDP = GrossDescriptionPlaceholders;

namespace {

// The fake back end's request log is searched by these exact paths, so a test can count the calls
// to one endpoint or read the last body sent there. kSave is also the path that lastSave() reads.
const QString kSave = u"/api/v2/savegrossingdetails"_s;
const QString kAttributes = u"/api/v2/masterdata/getorganizationattributes"_s;
const QString kTemplates = u"/api/v2/masterdata/getgrossingtemplates"_s;
const QString kSite = u"/api/v2/updatesitenotsubmitted"_s;

// Answers every connectivity question with yes and ignores the host given to lookUp(), so a run
// does not depend on the network of the machine. init() installs one shared instance by address
// and cleanup() takes it out again.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The signed-in user behind each test. Both locations belong to organization 1001, and account
// 2101 is the lab account that jar() puts in its records, so the opened jars match one of the
// user's locations.
UserModel demoUser()
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.formattedDisplayName = u"Demo, Setup"_s;
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

// Builds the key by which a jar is opened. loadJar() waits until the loaded state's jarDetails
// equals this record, so every field that takes part in the comparison has to come back unchanged
// or the wait runs out.
JarDetailsModel jar(qint64 sequence, const QString& label, qint64 caseId = 52001,
                    const QString& accession = u"S26-2001"_s)
{
    JarDetailsModel j;
    j.caseId = caseId;
    j.labAccountId = 2101;
    j.labOrgId = 1001;
    j.jars = 3;
    j.caseType = u"Surgical"_s;
    j.accessionNumber = accession;
    j.sequence = sequence;
    j.sequenceLabel = label;
    j.caseStatus = u"Grossing"_s;
    j.specimenStatus = u"Accessioned"_s;
    j.isPreviousStateValidated = true;
    return j;
}

// A saved cassette for the payload tests. The id is 800 plus the sequence, so sequence 2 gets 802.
// Pieces are left unset, which inPlaceWritesKeepTheEditorAndTheEditedFlag() relies on when it
// replaces them for the first time.
CaseMaterialInfoModel cassette(const QString& label, qint64 sequence, const QString& status = {})
{
    CaseMaterialInfoModel c;
    c.materialId = 800 + sequence;
    c.labelId = label;
    c.sequence = sequence;
    c.status = status;
    MaterialDetailModel d;
    d.comments = u"c"_s + label;
    c.materialDetails = {d};
    return c;
}

// A jar as the placeholders read it.
GrossingLoaded openJar()
{
    GrossingLoaded g;
    g.caseInformation.caseType = u"Surgical"_s;
    g.caseInformation.caseId = 52001;
    g.caseInformation.accessionNumber = u"S26-2001"_s;
    // The saved values differ on purpose from those in formState(): Saline against Formalin, 2
    // cassettes against 3, "5 ml" against "10 ml". A placeholder filled from the wrong side
    // therefore shows up as a wrong value in the comparison.
    SpecimenInfoModel& s = g.specimenInfo;
    s.sequence = 1;
    s.sequenceLabel = u"A"_s;
    s.extractionProcedure = u"Biopsy"_s;
    s.bodySite = u"Colon"_s;
    s.subSite = u"Left"_s;
    s.patientName = u"DOE, JANE"_s;
    s.patientDOB = u"05/06/1970"_s;
    s.grossAttr(4) = u"Brown"_s;
    // Slot 1 holds the fragment count. The word "NULL" here and "null" in pieces below stand for a
    // missing value, and the placeholders must turn both into an empty label, not print the word.
    s.grossAttr(1) = u"NULL"_s;
    s.fixative = u"Saline"_s;
    s.cassetteCount = 2;
    s.volumn = u"5 ml"_s;
    s.clarity = u"Clear"_s;
    s.cores = u"4"_s;
    s.pieces = u"null"_s;
    s.containerAnatomicSite = u"Rectum"_s;
    // The angle brackets make escaping visible: in HTML this name must come out as "Demo
    // &lt;Setup&gt;", in plain text unchanged. finishStampsOnlyAnHtmlDescription() checks both.
    s.userDisplayName = u"Demo <Setup>"_s;
    g.jarDetails = jar(1, u"A"_s);
    return g;
}

// The edited form as the placeholder and payload tests see it. It is returned by value, so a test
// can alter its copy, and GrossingSavePayload::build() can write into it, without touching the
// next test.
GrossingAreaLoadedState formState()
{
    GrossingAreaLoadedState f;
    // The blanks around the colour separate two behaviours: the HTML label trims the value to
    // "Tan", while the plain text version keeps " Tan " as typed.
    f.color = u" Tan "_s;
    f.fixative = u"Formalin"_s;
    f.fragmentCount = u"1"_s;
    f.cassetCount = u"3"_s;
    f.volume = u"10 ml"_s;
    f.clarity = u"Cloudy"_s;
    f.cores = u"6"_s;
    f.pieces = u"2"_s;
    f.conatinerAnatomic = u"Sigmoid"_s;
    // One value plus nine empty strings gives ten entries, one for each fragment the form can
    // hold. The other dimension lists in these tests keep the same length of ten.
    f.textControllersLength = QStringList{u"2"_s} + QStringList(9);
    f.textControllersBreadth = QStringList{u"3"_s} + QStringList(9);
    f.textControllersHeight = QStringList{u"4"_s} + QStringList(9);
    return f;
}

// The exact label markup that the placeholder code is expected to write. The tests compare whole
// strings, so the spaces around the first equals sign and the order of attributes count. The value
// goes in as given, so a caller expecting escaped text must pass it already escaped.
QString lbl(const QString& id, const QString& value)
{
    return u"<label contenteditable = \"false\" id=\""_s + id + u"\">"_s + value + u"</label>"_s;
}

// A cassette list written as "1,2vc,3dp": the sequence, then d removed, v verified, s skipped
// verification, c commented, p printed. Saved cassettes have id 100 + sequence and pieces "3".
QList<CaseMaterialInfoModel> cassettes(const QString& text)
{
    QList<CaseMaterialInfoModel> list;
    // Skipping empty parts makes the empty text an empty list, which the "add to an empty list"
    // row and the reload checks need. Without it one cassette with sequence 0 would appear.
    for (const QString& token : text.split(',', Qt::SkipEmptyParts)) {
        // Only the first character is read as the sequence, so the notation covers 1 to 9; "12"
        // would be read as 1. The letters after it may stand in any order, but they are matched in
        // lower case only.
        const qint64 seq = token.left(1).toLongLong();
        CaseMaterialInfoModel c;
        c.materialId = 100 + seq;
        c.sequence = seq;
        // Saved labels have a colon after the case number, while the jar used in
        // cassetteListChanges() gives new ones a hyphen: "S26-9:A-2" against "S26-9-A-3". That
        // difference shows whether a revived cassette kept its label or was given a new one.
        c.labelId = u"S26-9:A-"_s + QString::number(seq);
        c.status = token.contains('d') ? u"Deleted"_s : QString();
        MaterialDetailModel d;
        d.materialId = c.materialId;
        d.pieces = u"3"_s;
        // "0" means that no comment template is attached. The c flag sets both a template id and a
        // text, so written() gives such a cassette back as "ci" and a test can see when only one
        // of the two is cleared.
        d.cassetteCommentId = token.contains('c') ? u"7"_s : u"0"_s;
        d.comments = token.contains('c') ? u"Old"_s : QString();
        d.verificationStatus = token.contains('v')   ? u"Verified"_s
                               : token.contains('s') ? u"Skipped Verification"_s
                                                     : QString();
        d.printStatus = token.contains('p') ? u"printed"_s : QString();
        c.materialDetails = {d};
        list << c;
    }
    return list;
}

// The same notation back, with i for template ids, n for a new cassette and ":pieces".
QString written(const QList<CaseMaterialInfoModel>& list)
{
    // Each flag is tested in a fixed order, d v s c i p n, so expected strings must follow it. For
    // example cassettes("2vcp") comes back as "2vcip:3": verified, commented, with a template id,
    // printed, three pieces.
    QStringList out;
    for (const CaseMaterialInfoModel& c : list) {
        // Reads the first detail entry, so each cassette in the list must have at least one. That
        // holds for those built by cassettes(), and the "n" rows require it of the cassettes that
        // CassetteListRules creates.
        const MaterialDetailModel& d = c.materialDetails.first();
        QString t = QString::number(c.sequence);
        if (c.status.toLower() == u"deleted"_s)
            t += 'd';
        if (d.verificationStatus.toLower() == u"verified"_s)
            t += 'v';
        if (d.verificationStatus.toLower() == u"skipped verification"_s)
            t += 's';
        if (!d.comments.isEmpty())
            t += 'c';
        if (d.cassetteCommentId != u"0"_s)
            t += 'i';
        if (!d.printStatus.isEmpty())
            t += 'p';
        // An id of 0 marks a cassette that the back end has not stored yet. Saved ones get 100
        // plus their sequence in cassettes(), so the two cannot be mixed up.
        if (c.materialId == 0)
            t += 'n';
        out << t + ':' + d.pieces;
    }
    return out.join(',');
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each data row,
// so every row gets its own back end, screen and composition. Tests drive the form through form(),
// then read the outcome from the request log and the recording screen. The plain members below
// live as long as the whole run and are reset by hand in init().
class TestGrossingForm : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    // Records what the user would see: snack bars, popups, sounds, navigations and the loader. It
    // also supplies the answers to popups and the reason a snack bar closed, which a test sets
    // before it starts a save.
    std::unique_ptr<ScopedScreen> m_screen;
    // Owns the state holders that get() hands out. References from form() or get() become invalid
    // once this is reset, so a test that rebuilds it must fetch them again.
    std::unique_ptr<CorvaLog> m_composition;
    Online m_online;
    MemoryStorage m_storage;
    // What the flow tests hand the state holder as the grossing screen's state.
    GrossingLoaded m_open;
    // Chooses what the form sees as the open jar: false gives the state loaded in GrossingBloc,
    // true gives m_open. Tests copy the loaded state into m_open, change a switch or two there,
    // and then set this.
    bool m_useOpen = false;
    // Read by the outlet each time it is asked, not when the outlets are installed, so
    // previousStage() may set it after installOutlets().
    bool m_override = false;
    QList<RecordAuditEvent> m_audits;
    // Counts how often the form asked for the grossing state to be cleared. The outlet does
    // nothing else, so the loaded jar stays in place for the checks that follow.
    int m_cleared = 0;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    // The first dereference goes through the unique_ptr and the second through ScopedScreen to the
    // recording screen inside it.
    RecordingScreen& screen() { return **m_screen; }
    template <class T> T& get() { return m_composition->get<T>(); }
    GrossingAreaBloc& form() { return get<GrossingAreaBloc>(); }
    QStringList snacks() const { return (**m_screen).snackBarMessages(); }
    // Dereferences the last logged save, so at least one save must have reached the back end in
    // the same test. The log belongs to the fixture and starts anew with each test or data row.
    QJsonObject lastSave() { return backend().lastRequestTo(kSave)->json(); }

    // Opens a jar the way the screen does and returns once it is there. The reference points into
    // GrossingBloc's own state, which a later load replaces, so the callers that keep the result
    // take a copy.
    const GrossingLoaded& loadJar(const JarDetailsModel& j)
    {
        get<GrossingBloc>().add(GetGrossingDetails::forJar(j, false));
        // On failure the QTRY_ macros execute a return without a value, which would not compile in
        // a function that returns a reference. The void lambda gives that return a place to go.
        [&] {
            // Waits for three things: a state exists, it belongs to the jar asked for and not to
            // one opened earlier, and the loader is down. Only then is the opening over and can a
            // test count requests reliably.
            QTRY_VERIFY(get<GrossingBloc>().loaded() && get<GrossingBloc>().loaded()->jarDetails == j &&
                        !screen().isLoaderVisible());
        }();
        return *get<GrossingBloc>().loaded();
    }

    // The open jar S26-2001 A with an edited form, and the event that saves it.
    SaveGrossingDetailsEvent editedSave(bool isFinish = false)
    {
        const GrossingLoaded open = loadJar(jar(1, u"A"_s));
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true, .color = u"Tan"_s});
        SaveGrossingDetailsEvent e;
        // saveGrossingDataPayload() yields an optional, and the form is loaded at this point, so
        // it is unwrapped directly.
        e.request = *result(form().saveGrossingDataPayload(open, isFinish));
        e.isFinish = isFinish;
        e.jar = open.jarDetails;
        return e;
    }

    // Replaces the form's links to the rest of the program with ones that a test can steer and
    // observe. It must run before the save under test, but the members that the lambdas read may
    // change afterwards, because each lambda looks them up when called.
    void installOutlets()
    {
        GrossingAreaBloc::Outlets o;
        o.grossing = [this]() -> const GrossingLoaded* {
            return m_useOpen ? &m_open : get<GrossingBloc>().loaded();
        };
        o.clearGrossing = [this] { ++m_cleared; };
        o.recordAudit = [this](RecordAuditEvent a) { m_audits.append(a); };
        o.overridePreviousStateValidation = [this] { return m_override; };
        // This text has to come back unchanged as previousState in the audit event that
        // previousStage() inspects.
        o.previousState = [] { return u"Accessioning"_s; };
        form().setOutlets(o);
    }

private slots:

    // A typed dimension's canonical form.
    void fragmentCanonicalDecimal_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("whole") << "7"
                               << "7";
        // A point with nothing on one side gets a zero there: "7." becomes "7.0", ".5" becomes
        // "0.5", and "." alone gets both and becomes "0.0".
        QTest::newRow("trailing point") << "7."
                                        << "7.0";
        QTest::newRow("lone point") << "."
                                    << "0.0";
        QTest::newRow("leading point") << ".5"
                                       << "0.5";
        // Redundant zeros at the end are dropped, so "2.50" and "2.5" are stored alike.
        QTest::newRow("trailing zero") << "2.50"
                                       << "2.5";
        // 0.1 has no exact binary form, so printing it with full precision would give a long tail
        // of digits. The shortest text that reads back as the same number is expected.
        QTest::newRow("shortest double") << "0.1"
                                         << "0.1";
        // An empty field stays empty and must not turn into a zero dimension.
        QTest::newRow("empty") << ""
                               << "";
    }
    void fragmentCanonicalDecimal()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(FragmentRules::canonical(typed), stored);
    }

    // The counter's start from the jar record: slots 4 and 6 are never dimensions; a stored
    // non-number is Multiple; blank or "null" counts as 1; range mode drops the heights.
    void fragmentStartFromJar()
    {
        SpecimenInfoModel jar;
        // Every slot holds its own number, so each value in the result names the slot it was read
        // from.
        for (int slot = 1; slot <= 33; ++slot)
            jar.grossAttr(slot) = QString::number(slot);
        jar.grossAttr(1) = "3";
        FragmentRules::Start s = FragmentRules::fromJar(jar, false);
        QCOMPARE(s.count, 3);
        QVERIFY(!s.multiple);
        // The first fragment lies in slots 2, 3 and 5, the second in 7, 8 and 9, the third in 10,
        // 11 and 12. From the second on, each fragment takes three slots in a row, so the tenth
        // starts at 7 + 3 * 8 = 31 and its height is slot 33.
        QCOMPARE(s.lengths.mid(0, 3), (QStringList{"2", "7", "10"}));
        QCOMPARE(s.breadths.mid(0, 3), (QStringList{"3", "8", "11"}));
        QCOMPARE(s.heights.mid(0, 3), (QStringList{"5", "9", "12"}));
        QCOMPARE(s.lengths.last(), "31");
        QCOMPARE(s.heights.last(), "33");
        QVERIFY(!(s.lengths + s.breadths + s.heights).contains("4"));
        QVERIFY(!(s.lengths + s.breadths + s.heights).contains("6"));

        jar.grossAttr(1) = "Multiple";
        // The second argument turns on range mode. All ten heights come back empty although slots
        // 5, 9 and 12 still hold numbers, and the list keeps its length so that positions stay
        // valid.
        s = FragmentRules::fromJar(jar, true);
        QVERIFY(s.multiple);
        QCOMPARE(s.fragmentCount(), "Multiple");
        QCOMPARE(s.heights, QStringList(10, QString()));
        // Nothing, a blank and the word "NULL" are all treated as no stored count. The result is
        // one fragment and not Multiple, which keeps them apart from a real non-numeric entry.
        for (const QString stored : {"", " ", "NULL"}) {
            jar.grossAttr(1) = stored;
            s = FragmentRules::fromJar(jar, false);
            QCOMPARE(s.count, 1);
            QVERIFY(!s.multiple);
        }
        // Minus from 4 keeps three fragments; Multiple and range keep one.
        QCOMPARE(FragmentRules::keepAfterMinus(QString("4"), false, false), 3);
        // One is the lower limit: minus from 1 still keeps a fragment, and so does a form without
        // any count, as the next check shows.
        QCOMPARE(FragmentRules::keepAfterMinus(QString("1"), false, false), 1);
        QCOMPARE(FragmentRules::keepAfterMinus(std::nullopt, false, false), 1);
        QCOMPARE(FragmentRules::keepAfterMinus(QString("4"), true, false), 1);
        QCOMPARE(FragmentRules::keepAfterMinus(QString("4"), false, true), 1);
    }

    // The layout read from the configuration: shares, flex, layout numbers, mandatory fields.
    void formLayoutFromConfiguration()
    {
        // Holds one mandatory text field, one optional check box, one empty column and a row of
        // three items. The first two columns get share 2 and the third share 3; in the row the
        // first item gets flex 2 and the third flex 3 with a spacer of 8.
        const QString config = R"({"desktop": [
            {"column": [{"heading": "G", "key": "grossDescription", "formFieldType": "textField", "mandatory": true}]},
            {"column": [{"heading": "C", "key": "c", "formFieldType": "checkBox"}]},
            {"column": []},
            {"row": [{"heading": "A", "key": "a", "formFieldType": "text", "mandatory": true},
                     {"heading": "B", "key": "b", "formFieldType": "text"},
                     {"heading": "C", "key": "c2", "formFieldType": "text"}]}]})";
        const GrossingFormLayout layout = GrossingFormLayout::parse(config);
        QVERIFY(!layout.failed);
        QCOMPARE(layout.columns.size(), 3);
        QCOMPARE(layout.columns[0].share, 2);
        QCOMPARE(layout.columns[1].share, 2);
        QCOMPARE(layout.columns[2].share, 3);
        QCOMPARE(layout.rowItems.size(), 3);
        QCOMPARE(layout.rowItems[0].flex, 2);
        QCOMPARE(layout.rowItems[2].flex, 3);
        QCOMPARE(layout.rowItems[2].spacer, 8);
        QCOMPARE(layout.rowItems[0].layoutNumber, 1);
        // Counts the fields with the key grossDescription, of which the configuration has one. The
        // mandatory list below spans columns and rows: grossDescription and the row item "a" make
        // two.
        QCOMPARE(layout.grossDescriptionFields, 1);
        QCOMPARE(layout.mandatory.size(), 2);

        // A kind that matches no name (the match is exact) fails the whole layout.
        QVERIFY(GrossingFormLayout::parse(R"({"desktop": [{"column": [{"formFieldType": "CheckBox"}]}]})")
                    .failed);
        QVERIFY(GrossingFormLayout::parse(R"({"mobile": []})").failed);
        QVERIFY(GrossingFormLayout::parse("not json").failed);

        // The child with the site key is taken out of the row itself, not only out of the returned
        // list. Three go in, and two remain in the result, in row.children and in the mandatory
        // list, although the removed one was mandatory as well. Its key is in capitals, so letter
        // case does not matter here.
        FormFieldSetting row;
        for (const QString key : {"length", "SITENOTSUBMITTED", "width"}) {
            FormFieldSetting child;
            child.key = key;
            child.mandatory = true;
            row.children << child;
        }
        QList<FormFieldSetting> mandatory;
        QCOMPARE(GrossingFormLayout::rowChildren(row, true, mandatory).size(), 2);
        QCOMPARE(row.children.size(), 2);
        QCOMPARE(mandatory.size(), 2);
    }
    // The counter's list changes: a removed cassette comes back before a new one is appended,
    // removal keeps the record, and "skipped verification" survives only a jar completed elsewhere.
    void cassetteListChanges_data()
    {
        // Lists are written in the notation of cassettes() and the expected ones in that of
        // written(). The counts matter to the pad rows only; the add and minus rows leave them at
        // 0.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("oldCount");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<bool>("completedElsewhere");
        QTest::addColumn<QString>("expected");
        // Cassette 3 was removed but had been printed. Adding brings it back with its print mark
        // and with pieces set to 1 instead of the saved 3.
        QTest::newRow("add revives") << "1,2,3dp"
                                     << "add" << 0 << 0 << false << "1:3,2:3,3p:1";
        QTest::newRow("add appends") << "1,2"
                                     << "add" << 0 << 0 << false << "1:3,2:3,3n:1";
        QTest::newRow("add to an empty list") << ""
                                              << "add" << 0 << 0 << false << "1n:1";
        // With two removed cassettes only the first one returns, so the sequence fills up from the
        // front: 2 comes back and 3 stays removed.
        QTest::newRow("add revives the first gap") << "1,2d,3d"
                                                   << "add" << 0 << 0 << false << "1:3,2:1,3d:3";
        // Minus marks the last live cassette as removed and wipes its verification, comment and
        // template id. The print mark and the pieces stay, hence "2dp:3".
        QTest::newRow("minus clears") << "1,2vcp"
                                      << "minus" << 0 << 0 << false << "1:3,2dp:3";
        // This row and the next differ only in whether the jar was completed elsewhere. If so,
        // "Skipped Verification" stays on the removed cassette; if not, it is cleared.
        QTest::newRow("minus keeps skipped") << "1,2s"
                                             << "minus" << 0 << 0 << true << "1:3,2ds:3";
        QTest::newRow("minus drops skipped") << "1,2s"
                                             << "minus" << 0 << 0 << false << "1:3,2d:3";
        // If every cassette is already removed, minus leaves the list as it is.
        QTest::newRow("minus with none live") << "1d"
                                              << "minus" << 0 << 0 << false << "1d:3";
        // Going from 2 to 5 takes three cassettes: 3 and 4 are revived and 5 is created. Cassette
        // 3 loses its comment text but keeps its template id, and all three start with one piece.
        QTest::newRow("pad up") << "1,2,3dc,4d"
                                << "numpad" << 2 << 5 << false << "1:3,2:3,3i:1,4:1,5n:1";
        // Going from 5 to 2 removes 3, 4 and 5. Unlike minus, the pad also sets their pieces to 1.
        QTest::newRow("pad down") << "1,2,3v,4,5p"
                                  << "numpad" << 5 << 2 << false << "1:3,2:3,3d:1,4d:1,5dp:1";
        QTest::newRow("pad down keeps skipped") << "1,2s"
                                                << "numpad" << 2 << 1 << true << "1:3,2ds:1";
        // The old count of 3 is larger than the list, which holds a single cassette. Removal must
        // stop at the end of the list and not reach beyond it.
        QTest::newRow("pad down past the list") << "1"
                                                << "numpad" << 3 << 0 << false << "1d:1";
        // With equal counts nothing may change, so the comment, its template id and the pieces all
        // survive.
        QTest::newRow("pad equal") << "1,2c"
                                   << "numpad" << 2 << 2 << false << "1:3,2ci:3";
    }
    void cassetteListChanges()
    {
        QFETCH(QString, list);
        QFETCH(QString, action);
        QFETCH(int, oldCount);
        QFETCH(int, newCount);
        QFETCH(bool, completedElsewhere);
        QFETCH(QString, expected);
        QList<CaseMaterialInfoModel> l = cassettes(list);
        // The parts from which a new cassette's label is built: case number, separator, jar label,
        // separator, sequence, for example "S26-9-A-3". The 55 has to appear as the case id of
        // each new cassette.
        const CassetteListRules::Jar jar{55, u"S26-9"_s, u"-"_s, u"A"_s, completedElsewhere};
        // The pad call also reports whether there was something to do: its result must be true
        // exactly when the new count differs from the old one, so only the "pad equal" row expects
        // false.
        if (action == "add")
            CassetteListRules::add(l, jar);
        else if (action == "minus")
            CassetteListRules::minus(l, jar);
        else
            QCOMPARE(CassetteListRules::numpad(l, jar, newCount, oldCount), newCount != oldCount);
        QCOMPARE(written(l), expected);
        for (qsizetype i = 0; i < l.size(); ++i) {
            if (l[i].materialId == 0) {
                // A new cassette: its own label from the jar, and a detail entry of its own.
                QCOMPARE(l[i].labelId, u"S26-9-A-"_s + QString::number(l[i].sequence));
                QCOMPARE(l[i].caseId, 55);
                QCOMPARE(l[i].materialType, u"Cassettes"_s);
                QCOMPARE(l[i].materialDetails.size(), 1);
            } else {
                // A revived or removed cassette keeps its id and label.
                QCOMPARE(l[i].labelId, u"S26-9:A-"_s + QString::number(l[i].sequence));
                QCOMPARE(l[i].materialDetails.first().materialId, l[i].materialId);
            }
        }
    }

    // Two cassettes added by one pad change have separate details; the title counts "verified"
    // only; a reload keeps the form's list only when a verification differs on both sides.
    void cassetteListCountsAndReloads()
    {
        QList<CaseMaterialInfoModel> l = cassettes(u"1"_s);
        // Raising the count from 1 to 3 adds cassettes 2 and 3 in one call. The text written to
        // one must not appear in the other, which would happen if both were given the same detail
        // entry.
        CassetteListRules::numpad(l, {}, 3, 1);
        l[1].materialDetails[0].comments = u"Only here"_s;
        QVERIFY(l[2].materialDetails[0].comments.isEmpty());

        // Of the four only cassette 1 counts: 2 was skipped, 3 is verified but removed, and the
        // capital V of 4 is no flag in this notation, so 4 has no verification at all.
        QCOMPARE(CassetteListRules::verifiedCount(cassettes(u"1v,2s,3dv,4V"_s)), 1);
        QList<CaseMaterialInfoModel> upper = cassettes(u"1,2"_s);
        // The stored word itself is compared without regard to letter case, so "VERIFIED" counts
        // too.
        upper[0].materialDetails[0].verificationStatus = u"VERIFIED"_s;
        QCOMPARE(CassetteListRules::verifiedCount(upper), 1);

        // Position 1 is verified in one list and not in the other, which is the difference that
        // keeps the form's list. Two equal lists, or one without a counterpart at that position,
        // do not.
        QVERIFY(CassetteListRules::formKeepsCassettes(cassettes(u"1v,2"_s), cassettes(u"1,2"_s)));
        QVERIFY(!CassetteListRules::formKeepsCassettes(cassettes(u"1v,2"_s), cassettes(u"1v,2"_s)));
        QVERIFY(!CassetteListRules::formKeepsCassettes(cassettes(u"1v"_s), cassettes(u""_s)));
        QVERIFY(
            !CassetteListRules::formKeepsCassettes(cassettes(u"1v,2d"_s), cassettes(u"1v,2v"_s).mid(0, 1)));
        // Removed cassettes are left out before comparing positions.
        QVERIFY(!CassetteListRules::formKeepsCassettes(cassettes(u"1d,2v"_s), cassettes(u"2v"_s)));
        // Cassette 3 is verified but has no partner in the shorter list, so it does not count as a
        // difference.
        QVERIFY(!CassetteListRules::formKeepsCassettes(cassettes(u"1,2,3v"_s), cassettes(u"1,2"_s)));
    }

    // A pieces change rewrites comments from their templates in id order, without separator.
    void piecesRewriteCassetteComments()
    {
        OrganizationCommentsModel jarPieces, cassettePieces, plain;
        jarPieces.id = 4;
        jarPieces.description = u"{{PiecesInJar}} pieces in jar, "_s;
        cassettePieces.id = 9;
        cassettePieces.description = u"{{PiecesInCassette}} in cassette"_s;
        plain.id = 5;
        plain.description = u"Plain"_s;
        // The templates are given in the order 9, 5, 4, which differs from the order of the ids in
        // every cassette used below. The result can therefore only be right if it follows the
        // cassette's own id list.
        const QList<OrganizationCommentsModel> templates{cassettePieces, plain, jarPieces};
        QList<CaseMaterialInfoModel> l = cassettes(u"1c,2,3c,4c"_s);
        l[0].materialDetails[0].cassetteCommentId = u"4,9"_s;
        l[0].materialDetails[0].pieces = u"2"_s;
        l[1].materialDetails[0].cassetteCommentId = u"4"_s;  // no comment: left alone
        l[2].materialDetails[0].cassetteCommentId = u"77"_s; // no template: left alone
        l[3].materialDetails[0].cassetteCommentId = u"9,4"_s;
        QVERIFY(CassetteListRules::templatesMentionPiecesInJar(l, templates));
        // The cassette refers to template 7, which is not in the given list, so the jar's template
        // alone does not lead to a yes.
        QVERIFY(!CassetteListRules::templatesMentionPiecesInJar(cassettes(u"1c"_s), {jarPieces}));
        // For this check the last cassette refers to 5 and 9, and neither template mentions the
        // pieces in the jar. mid(2) leaves out the first two cassettes, which refer to template 4
        // and would give the opposite answer. The ids "9,4" are put back right after for the
        // rewriting.
        l[3].materialDetails[0].cassetteCommentId = u"5,9"_s;
        QVERIFY(!CassetteListRules::templatesMentionPiecesInJar(l.mid(2), templates));
        l[3].materialDetails[0].cassetteCommentId = u"9,4"_s;

        CassetteListRules::rewriteCommentsForPieces(l, templates, u"7"_s);
        // Ids "4,9" give template 4 with the jar's 7, then template 9 with this cassette's own 2.
        // The last cassette has "9,4" and three pieces, so there the same templates come out in
        // the opposite order and run together.
        QCOMPARE(l[0].materialDetails[0].comments, u"7 pieces in jar, 2 in cassette"_s);
        QCOMPARE(l[0].materialDetails[0].pieces, u"2"_s);
        QCOMPARE(l[1].materialDetails[0].comments, QString());
        QCOMPARE(l[2].materialDetails[0].comments, u"Old"_s);
        QCOMPARE(l[3].materialDetails[0].comments, u"3 in cassette7 pieces in jar, "_s);
    }
    // Sets up each test in dependency order: the back end and screen first, then the session and
    // settings, and last the composition whose state holders read them. Singletons and members
    // outlive a single test, so whatever they kept from the previous one is cleared here.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        // A failed check in init() makes Qt Test skip the test function, so no test runs against a
        // back end that did not start.
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        // The storage is a member and still holds the previous test's entries. It is emptied, and
        // the session cache is dropped, before the user is written; the other way round would
        // erase the new session.
        m_storage.entries.clear();
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(demoUser()));
        result(SessionManager::instance().setLoginType(u"qr"_s));
        // The settings live outside the process, so they are cleared first, then SharedPref
        // reloads to forget what it had read. The work station is set only after that, as the
        // clearing would otherwise remove it; several tests look for it in request bodies.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"com.example"_s, u"CorvaLog"_s).clear();
        SharedPref::instance().reload();
        SharedPref::instance().setWorkStationId(u"WS-GROSS-01"_s);
        SessionHooks::clear();
        AudioRecorder::resetShared();
        // Built after the session, storage and settings are ready, so that its state holders start
        // from this test's values. It becomes the current instance right after.
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
        m_useOpen = false;
        m_override = false;
        m_audits.clear();
        m_cleared = 0;
    }

    void cleanup()
    {
        // A loader still showing means that some work is under way. Waiting here lets that work
        // end before the objects it uses go away.
        QTRY_VERIFY(!screen().isLoaderVisible());
        // Takes things down in the reverse order of init(): the composition goes while the screen
        // and back end that its state holders talk to still exist, and the fixture goes last. In
        // between, the global pointers to this object's members are set to null.
        m_composition.reset();
        SessionHooks::clear();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- repository and highlight channel -------------------------------------------------

    void saveFromByFlags_data()
    {
        // Shows which of three words the request carries. The move flag decides first: with it the
        // word is FinishCase whether or not the finish flag is set. Only without it does finish
        // choose between "finish" and "save".
        QTest::addColumn<bool>("finish");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("from");
        QTest::newRow("save") << false << false << u"save"_s;
        QTest::newRow("finish") << true << false << u"finish"_s;
        QTest::newRow("move without finish") << false << true << u"FinishCase"_s;
        QTest::newRow("move with finish") << true << true << u"FinishCase"_s;
    }
    void saveFromByFlags()
    {
        QFETCH(bool, finish);
        QFETCH(bool, move);
        QFETCH(QString, from);
        const SaveGrossingDetailsEvent e = editedSave();
        // Calls the repository directly and not through the form, so only the mapping of the flags
        // is tested and none of the save flow's own decisions.
        GrossingAreaRepo repo;
        QVERIFY(result(repo.saveGrossingAreaDetails(finish, e.request, move)) != GrossingAreaRepo::kFailed);
        QCOMPARE(lastSave()["from"].toString(), from);
    }

    void saveAnswers_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("expected");
        // A successful answer passes the back end's status through, and one without returnData
        // becomes an empty string. That is still a success; a failure is reported as the text
        // "false", so callers must not treat empty as failed.
        QTest::newRow("status") << QJsonValue(u"Processing"_s) << u"Processing"_s;
        QTest::newRow("no returnData") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("failure") << QJsonValue(u"fail"_s) << u"false"_s;
    }
    void saveAnswers()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, expected);
        const SaveGrossingDetailsEvent e = editedSave();
        // Put into the store after editedSave() has opened the jar, so that only the save under
        // test meets this answer.
        backend().store().insert(u"grossing/saveAnswer"_s, answer);
        GrossingAreaRepo repo;
        QCOMPARE(result(repo.saveGrossingAreaDetails(false, e.request)), expected);
    }

    void pickListsAreCachedInAnyLetterCase()
    {
        GrossingAreaRepo repo;
        const auto first = result(repo.getOrganiZationAttributesData(1001, u"Surgical"_s, u"clarity"_s));
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.at(0).attributeName, u"Cloudy"_s); // SequenceOrder 1 before 2
        // The same question in other letter case must find the first answer. The request count of
        // 1 below shows that it came from the cache, since equal data alone could also have been
        // fetched again.
        const auto again = result(repo.getOrganiZationAttributesData(1001, u"SURGICAL"_s, u"Clarity"_s));
        QCOMPARE(again, first);
        QCOMPARE(backend().requestsTo(kAttributes).size(), 1);
        // A failure caches nothing.
        QVERIFY(result(repo.getOrganiZationAttributesData(1001, u"Surgical"_s, u"nothing"_s)).isEmpty());
        QVERIFY(result(repo.getOrganiZationAttributesData(1001, u"Surgical"_s, u"nothing"_s)).isEmpty());
        // One request for the pick list that was cached, plus one for each of the two failed
        // tries.
        QCOMPARE(backend().requestsTo(kAttributes).size(), 3);
    }

    void commentTemplatesSortedOrEmpty()
    {
        GrossingAreaRepo repo;
        const auto list =
            result(repo.getCaseCommentsTemplateData(u"Surgical"_s, u"1001"_s, u"Embedding Comments"_s));
        QCOMPARE(list.size(), 2);
        // The first template must be the one with sequence 1. A category without templates gives
        // an empty list, so a caller needs no special case for it.
        QCOMPARE(list.at(0).sequence, 1);
        QVERIFY(result(repo.getCaseCommentsTemplateData(u"Surgical"_s, u"1001"_s, u"Isolation"_s)).isEmpty());
    }

    void templatesInBothModes()
    {
        GrossingAreaRepo repo;
        const auto grossing = result(repo.getGrossTemplatesData(u"Surgical"_s, false, u"1001"_s, u"141"_s));
        QVERIFY(!grossing.isEmpty());
        // Settings mode is given no organization id here, yet the body must carry 1001, the
        // organization of the user set in init(). It has to be a JSON number, as a text "1001"
        // would not compare equal.
        const auto settings = result(repo.getGrossTemplatesData(u"Surgical"_s, true, QString(), QString()));
        QVERIFY(settings.size() >= grossing.size());
        // Compares the names of the body's fields in their order, so a field that is added,
        // dropped or moved makes the check fail.
        QCOMPARE(backend().lastRequestTo(kTemplates)->bodyKeys(),
                 (QStringList{"organizationId", "caseType", "source"}));
        QCOMPARE(backend().lastRequestTo(kTemplates)->json()["organizationId"], QJsonValue(1001));
    }

    void siteFlagBody()
    {
        GrossingAreaRepo repo;
        QVERIFY(result(repo.updateSiteNotSubmitted(52001, 1010, 1, true)).value);
        const auto sent = backend().lastRequestTo(kSite);
        QCOMPARE(sent->bodyKeys(),
                 (QStringList{"caseId", "sequence", "siteNotSubmitted", "modifiedBy", "workStationId"}));
        // The caller passes no work station; the repository has to take it from the shared
        // settings that init() filled.
        QCOMPARE(sent->json()["workStationId"], QJsonValue(u"WS-GROSS-01"_s));
        // Sequence 9 is refused by the back end, and that has to arrive as a false value.
        QVERIFY(!result(repo.updateSiteNotSubmitted(52001, 1010, 9, true)).value);
    }

    void streamHasNoReplay()
    {
        // Sent before the spy connects, so it must not be delivered later: a listener hears only
        // what is sent after it has joined. The next value arrives once, as the first argument of
        // the first recorded signal.
        StreamManager::instance().updateValue(true);
        QSignalSpy late(&StreamManager::instance(), &StreamManager::valueChanged);
        QCOMPARE(late.size(), 0);
        StreamManager::instance().updateValue(false);
        QCOMPARE(late.size(), 1);
        QCOMPARE(late.at(0).at(0).toBool(), false);
    }

    // ---- state holder -------------------------------------------------------------------

    void eventsBeforeTheFirstTemplatesChangeNothing()
    {
        // The form has no loaded state until templates or a jar arrive. Until then data, reset and
        // highlight events are dropped without creating one, and a save returns false without
        // sending a request.
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        form().resetEditedVariables();
        form().highlightMandatoryFields({u"color"_s});
        QVERIFY(!form().loadedState());
        QVERIFY(!result(form().saveGrossingDetails(SaveGrossingDetailsEvent{})));
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    void copyWithAsksTheEditorToReload()
    {
        // Gives the form its first loaded state without opening a jar. The result is not awaited,
        // so the state has to be there by the next line, which already changes it.
        form().getGrossingTempleteData({});
        // The flag is false only if the event says so. Resetting the edited mark or highlighting
        // fields makes a new copy of the state with the flag true again, which tells the editor to
        // take its text from the state.
        form().grossAreaData(GrossAreaDataEvent{.loadGrossDescription = false});
        QVERIFY(!form().loadedState()->loadGrossDescription);
        form().resetEditedVariables();
        QVERIFY(form().loadedState()->loadGrossDescription);
        // Set back to false first, so that the true seen after highlighting can come from nothing
        // else.
        form().grossAreaData(GrossAreaDataEvent{.loadGrossDescription = false});
        form().highlightMandatoryFields({u"color"_s});
        QVERIFY(form().loadedState()->loadGrossDescription);
        QCOMPARE(form().keysToFill(), QStringList{u"color"_s});
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true, .color = u"Tan"_s});
        QVERIFY(form().loadedState()->loadGrossDescription);
        QCOMPARE(form().loadedState()->color, u"Tan"_s);
    }

    void inPlaceWritesKeepTheEditorAndTheEditedFlag()
    {
        form().getGrossingTempleteData({});
        GrossAreaDataEvent start;
        // Two cassettes and three filled lengths give each in-place write something to change and
        // something it must leave alone.
        start.materialInfo = QList{cassette(u"A1"_s, 1), cassette(u"A2"_s, 2)};
        start.textControllersLength = QStringList{u"1"_s, u"2"_s, u"3"_s} + QStringList(7);
        start.textControllersBreadth = QStringList(10);
        start.textControllersHeight = QStringList(10);
        form().grossAreaData(start);
        // Indexes count from 0, so this changes cassette A2. A filled optional means that the
        // cassette was found; index 5 at the end of the test yields none. The write leaves the
        // edited mark off and the reload flag false, so the editor is not asked to load its text
        // again.
        QCOMPARE(form().replaceCassettePieces(1, u"4"_s), std::optional<QString>(QString()));
        QVERIFY(!form().loadedState()->loadGrossDescription);
        QVERIFY(!form().loadedState()->isGrossingAreaEdited);
        QCOMPARE(form().cassetteDetail(1)->pieces, u"4"_s);
        form().setCassetteComment(0, u"Ink blue"_s, u"7"_s);
        QCOMPARE(form().cassetteDetail(0)->comments, u"Ink blue"_s);
        // Keeps the first fragment and blanks the rest. The list is not shortened, so "1", "2",
        // "3" becomes "1" followed by two empty entries.
        form().emptyFragmentsBeyond(1);
        QCOMPARE(form().loadedState()->textControllersLength->mid(0, 3),
                 (QStringList{u"1"_s, QString(), QString()}));
        QVERIFY(!form().replaceCassettePieces(5, u"1"_s));
    }

    void descriptionStartsFromTheSavedJarAndSurvivesReloads()
    {
        const GrossingLoaded open = loadJar(jar(1, u"A"_s));
        const QString saved = open.specimenInfo.grossDescription;
        QCOMPARE(form().loadedState()->grossDescriptionText,
                 saved.isEmpty() ? form().loadedState()->grossDescriptionText : saved);
        // Puts text into the form as if it had been typed. It has to differ from the saved
        // description, or the checks below could not tell whether a reload replaced it.
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true,
                                                .loadGrossDescription = false,
                                                .grossDescriptionHTML = u"<p>typed</p>"_s,
                                                .grossDescriptionText = u"typed"_s});
        loadJar(jar(1, u"A"_s)); // the same jar again keeps what was typed
        QCOMPARE(form().loadedState()->grossDescriptionText, u"typed"_s);
        // Another sequence in the same case is another jar, so the typed text must not be carried
        // over into its description.
        loadJar(jar(3, u"C"_s));
        QVERIFY(form().loadedState()->grossDescriptionText != u"typed"_s);
        QVERIFY(!form().loadedState()->grossDescriptionHTML.contains(u"contenteditable=\"true\""_s));
    }

    void commentTemplatesForAClosedJarAreDropped()
    {
        loadJar(jar(1, u"A"_s));
        // Started but not awaited, so the reply is still outstanding when the next jar opens.
        auto reply = form().getCassetteCommentData(u"Surgical"_s, u"1001"_s);
        SpecimenInfoModel other;
        other.caseId = 52001;
        other.sequence = 3;
        form().jarOpened(other); // another jar opens before the reply
        result(std::move(reply));
        QVERIFY(!form().loadedState()->caseCommentsTemplateModel);
        // The same question asked again, now with no change of jar before the reply, is accepted.
        // That shows the first reply was dropped because of the jar and not because of its
        // content.
        result(form().getCassetteCommentData(u"Surgical"_s, u"1001"_s));
        QVERIFY(form().caseCommentsTemplates());
        QCOMPARE(form().caseCommentsTemplates()->size(), 2); // the organisation's cassette comments
    }

    void closingWhileASaveIsInFlight()
    {
        const SaveGrossingDetailsEvent e = editedSave();
        const int saves = backend().requestsTo(kSave).size();
        // The task is kept and not awaited, so the state holder can be destroyed while its save is
        // still running.
        auto pending = form().saveGrossingDetails(e);
        m_composition.reset(); // the state holder goes while the save waits
        // The request must still go out although the form is gone. The task then has to finish
        // with false, and it may no longer use the destroyed state holder.
        QTRY_COMPARE(backend().requestsTo(kSave).size(), saves + 1);
        QVERIFY(!result(std::move(pending)));
        // A new composition is made because cleanup() and the accessors expect one. The loader
        // opened by the interrupted save has no owner left to close it, so it is closed by hand;
        // cleanup() would otherwise wait for it until the time-out.
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
        screen().closeLoader();
    }

    void siteSwitchReopensTheJar()
    {
        const GrossingLoaded open = loadJar(jar(1, u"A"_s));
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        // Asks to mark jar 1 of case 52001 as not submitted, on behalf of user 1010.
        SiteNotSumbittedEvent e{true, 52001, 1, 1010, {}, open.jarDetails};
        result(form().siteNotSubmitted(e));
        QCOMPARE(snacks().last(), GrossingAreaBloc::kSiteMarkedNotSubmitted);
        // After a successful switch the edited mark has to be off, and the same route is opened
        // again in place of the current one.
        QVERIFY(!*form().loadedState()->isGrossingAreaEdited);
        QCOMPARE(screen().navigations.last().route, Routes::grossing);
        QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::replace);
        // The reopened screen loads the jar afresh and keeps the outcome's message in view.
        QVERIFY(screen().navigations.last().args.value(Routes::forceReloadArg).toBool());
        // A sequence that the case does not have makes the back end refuse. The message changes,
        // and the number of navigations stays the same, so a failure leaves the user on the open
        // jar.
        e.sequence = 99;
        const int before = screen().navigations.size();
        result(form().siteNotSubmitted(e));
        QCOMPARE(snacks().last(), GrossingAreaBloc::kMoveFailed);
        QCOMPARE(screen().navigations.size(), before);
    }

    void printHandOffSavesOnlyAnEditedForm()
    {
        loadJar(jar(1, u"A"_s));
        auto& path = get<GrossingPrintPathImpl>();
        CassettePrintRequest request;
        request.payload = *result(path.saveGrossingDataPayload());
        const QString load = u"/api/v2/loadgrossingdetails"_s;
        // Remembers where the log ends before the hand-off, so that the search below looks only at
        // requests sent by it and not at those from opening the jar.
        const qsizetype logged = backend().requests().size();
        int loads = backend().requestsTo(load).size();
        path.sendPrintDataForCassette(request);
        QTRY_COMPARE(backend().requestsTo(load).size(), loads + 1); // the reload that prints
        // No save before that reload; the print's own save of its marks may follow it at once.
        const QList<fake::Request> log = backend().requests();
        QString first;
        // Stops at the first request that is either a load or a save. A save sent before the load
        // would be found first and fail the comparison.
        for (qsizetype i = logged; i < log.size() && first.isEmpty(); ++i)
            if (log.at(i).path == load || log.at(i).path == kSave)
                first = log.at(i).path;
        QCOMPARE(first, load);
        // The first hand-off has to be over before the form is marked edited, or its late requests
        // would be counted in the second half.
        QTRY_VERIFY(!screen().isLoaderVisible());
        // An edited form is saved first; a failed save keeps its edits and neither reloads nor prints.
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        backend().store().insert(u"grossing/saveAnswer"_s, u"fail"_s);
        int saves = backend().requestsTo(kSave).size();
        // Counted again because the first hand-off has already added a load.
        loads = backend().requestsTo(load).size();
        path.sendPrintDataForCassette(request);
        // The overlay covers the save: nothing typed meanwhile is marked saved without being sent.
        QVERIFY(screen().isLoaderVisible());
        // The list may still be empty while this is polled, and last() on an empty list is not
        // allowed, hence the helper.
        QTRY_COMPARE(test::lastOrEmpty(snacks()), GrossingAreaBloc::kSaveFailed);
        QTRY_VERIFY(!screen().isLoaderVisible());
        QVERIFY(*form().loadedState()->isGrossingAreaEdited);
        QCOMPARE(backend().requestsTo(kSave).size(), saves + 1);
        QCOMPARE(backend().requestsTo(load).size(), loads);
    }

    // ---- placeholders -------------------------------------------------------------------

    void placeholders_data()
    {
        // Each row gives one template and three results: HTML from the form, plain text from the
        // form, and HTML from the saved record. The rows follow the values of openJar() and
        // formState(), so a change there has to be made here as well.
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("live");    // HTML from the form
        QTest::addColumn<QString>("plain");   // plain text from the form
        QTest::addColumn<QString>("initial"); // HTML from the saved record

        const GrossingLoaded g = openJar();
        const GrossingAreaLoadedState f = formState();
        QTest::newRow("Color") << u"{{Color}}"_s << lbl(u"GrossTColor"_s, u"Tan"_s) << u" Tan "_s
                               << lbl(u"GrossTColor"_s, u"Brown"_s);
        QTest::newRow("Fixative") << u"{{Fixative}}"_s << lbl(u"GrossTFixative"_s, u"Formalin"_s)
                                  << u"Formalin"_s << lbl(u"GrossTFixative"_s, u"Saline"_s);
        // The form has the count 1, but the saved slot holds the word "NULL", so the initial HTML
        // must be a label with nothing in it.
        QTest::newRow("Fragments, saved null") << u"{{Fragments}}"_s << lbl(u"GrossTFragments"_s, u"1"_s)
                                               << u"1"_s << lbl(u"GrossTFragments"_s, QString());
        QTest::newRow("ExtractionProcedure")
            << u"{{ExtractionProcedure}}"_s << lbl(u"GrossTExtractionProcedure"_s, u"Biopsy"_s) << u"Biopsy"_s
            << lbl(u"GrossTExtractionProcedure"_s, u"Biopsy"_s);
        QTest::newRow("CassetteCount") << u"{{CassetteCount}}"_s << lbl(u"GrossTCassetteCount"_s, u"3"_s)
                                       << u"3"_s << lbl(u"GrossTCassetteCount"_s, u"2"_s);
        // The expected text is taken from the same Utils function that formats dimensions. The row
        // therefore checks that the placeholder is connected to it, not the format itself. The
        // saved record yields an empty label.
        QTest::newRow("Dimension, empty initially")
            << u"{{Dimension}}"_s << lbl(u"GrossTDimension"_s, Utils::getDimension(f, g))
            << Utils::getDimension(f, g) << lbl(u"GrossTDimension"_s, QString());
        QTest::newRow("BodySiteDispName falls back")
            << u"{{BodySiteDispName}}"_s << lbl(u"GrossTBodySiteDispName"_s, u"Colon"_s) << u"Colon"_s
            << lbl(u"GrossTBodySiteDispName"_s, u"Colon"_s);
        QTest::newRow("SiteId") << u"{{SiteId}}"_s << lbl(u"GrossTSiteId"_s, u"A"_s) << u"A"_s
                                << lbl(u"GrossTSiteId"_s, u"A"_s);
        // A jar that is not grossed yet has no date. HTML gets an empty label, which can be
        // stamped later when the jar is finished, while plain text keeps the placeholder itself
        // because it has no label to mark the place.
        QTest::newRow("GrossDateTime, not grossed")
            << u"{{GrossDateTime}}"_s << lbl(u"GrossTGrossDateTime"_s, QString()) << u"{{GrossDateTime}}"_s
            << lbl(u"GrossTGrossDateTime"_s, QString());
        QTest::newRow("GrossUser, not grossed") << u"{{GrossUser}}"_s << lbl(u"GrossTGrossUser"_s, QString())
                                                << u"{{GrossUser}}"_s << lbl(u"GrossTGrossUser"_s, QString());
        QTest::newRow("PatientName") << u"{{PatientName}}"_s << lbl(u"GrossTPatientName"_s, u"DOE, JANE"_s)
                                     << u"DOE, JANE"_s << lbl(u"GrossTPatientName"_s, u"DOE, JANE"_s);
        QTest::newRow("PatientDOB") << u"{{PatientDOB}}"_s << lbl(u"GrossTPatientDOB"_s, u"05/06/1970"_s)
                                    << u"05/06/1970"_s << lbl(u"GrossTPatientDOB"_s, u"05/06/1970"_s);
        QTest::newRow("BodySite") << u"{{BodySite}}"_s << lbl(u"GrossTBodySite"_s, u"Colon"_s) << u"Colon"_s
                                  << lbl(u"GrossTBodySite"_s, u"Colon"_s);
        const QString range = Utils::getSiteAndCassetteIdRange(f, g);
        QTest::newRow("SiteAndCassetteIDRange")
            << u"{{SiteAndCassetteIDRange}}"_s << lbl(u"GrossTSiteAndCassetteIDRange"_s, range) << range
            << lbl(u"GrossTSiteAndCassetteIDRange"_s, Utils::getSiteAndCassetteIdRangeWindows(u"2"_s, g, {}));
        // openJar() sets no combined site text, so the sub-site "Left" is used.
        // placeholderJarCases() covers the case where the combined text exists and wins.
        QTest::newRow("SiteSubSite falls back to sub-site")
            << u"{{SiteSubSite}}"_s << lbl(u"GrossTSiteSubSite"_s, u"Left"_s) << u"Left"_s
            << lbl(u"GrossTSiteSubSite"_s, u"Left"_s);
        QTest::newRow("Volume") << u"{{Volume}}"_s << lbl(u"GrossTVolume"_s, u"10 ml"_s) << u"10 ml"_s
                                << lbl(u"GrossTVolume"_s, u"5 ml"_s);
        QTest::newRow("Clarity") << u"{{Clarity}}"_s << lbl(u"GrossTClarity"_s, u"Cloudy"_s) << u"Cloudy"_s
                                 << lbl(u"GrossTClarity"_s, u"Clear"_s);
        QTest::newRow("Cores") << u"{{Cores}}"_s << lbl(u"GrossTCores"_s, u"6"_s) << u"6"_s
                               << lbl(u"GrossTCores"_s, u"4"_s);
        QTest::newRow("SubSite") << u"{{SubSite}}"_s << lbl(u"GrossTSubSite"_s, u"Left"_s) << u"Left"_s
                                 << lbl(u"GrossTSubSite"_s, u"Left"_s);
        // Body site and sub-site are joined without a separator: "Colon" and "Left" give
        // "ColonLeft".
        QTest::newRow("SubSiteDispName joins")
            << u"{{SubSiteDispName}}"_s << lbl(u"GrossTSubSiteDispName"_s, u"ColonLeft"_s) << u"ColonLeft"_s
            << lbl(u"GrossTSubSiteDispName"_s, u"ColonLeft"_s);
        QTest::newRow("Pieces, saved null") << u"{{Pieces}}"_s << lbl(u"GrossTPieces"_s, u"2"_s) << u"2"_s
                                            << lbl(u"GrossTPieces"_s, QString());
        QTest::newRow("ContainerAnatomicSite")
            << u"{{ContainerAnatomicSite}}"_s << lbl(u"GrossTContainerAnatomicSite"_s, u"Sigmoid"_s)
            << u"Sigmoid"_s << lbl(u"GrossTContainerAnatomicSite"_s, u"Rectum"_s);
        const QString sl = Utils::getShortToLongDimensions(f);
        // This label's id and that of DimensionRange below do not follow the GrossT pattern of the
        // others, so an id cannot be derived from the placeholder's name by one rule.
        QTest::newRow("ShortToLongDimensions")
            << u"{{ShortToLongDimensions}}"_s << lbl(u"GrossSLDimension"_s, sl) << sl
            << lbl(u"GrossSLDimension"_s, QString());
        const QString dr = Utils::getDimensionRange(f);
        QTest::newRow("DimensionRange") << u"{{DimensionRange}}"_s << lbl(u"GrossDimensionRange"_s, dr) << dr
                                        << lbl(u"GrossDimensionRange"_s, QString());
        // Edge cases.
        QTest::newRow("other case and unknown names")
            << u"{{color}} {{Colour}} ??"_s << u"{{color}} {{Colour}} ??"_s << u"{{color}} {{Colour}} ??"_s
            << u"{{color}} {{Colour}} ??"_s;
        // Every occurrence has to be replaced, not just the first one, and the text between them
        // stays.
        QTest::newRow("used twice") << u"{{Cores}}/{{Cores}}"_s
                                    << lbl(u"GrossTCores"_s, u"6"_s) + u"/"_s + lbl(u"GrossTCores"_s, u"6"_s)
                                    << u"6/6"_s
                                    << lbl(u"GrossTCores"_s, u"4"_s) + u"/"_s + lbl(u"GrossTCores"_s, u"4"_s);
        // The backslash pairs in the source are two typed characters each, and they are removed.
        // The real line break before "d" is kept, which gives "abc", a line break and "d".
        QTest::newRow("escaped breaks") << u"a\\nb\\tc\nd"_s << u"abc\nd"_s << u"abc\nd"_s << u"abc\nd"_s;
        // A template that consists only of the word null, in any letter case, counts as no text.
        // One of blanks only is left exactly as it is.
        QTest::newRow("null any case") << u"NuLL"_s << QString() << QString() << QString();
        QTest::newRow("blank") << u"   "_s << u"   "_s << u"   "_s << u"   "_s;
    }
    void placeholders()
    {
        QFETCH(QString, placeholder);
        QFETCH(QString, live);
        QFETCH(QString, plain);
        QFETCH(QString, initial);
        const GrossingLoaded g = openJar();
        QCOMPARE(GDP::grossDescriptionPlaceHolderToHTML(formState(), g, placeholder), live);
        QCOMPARE(GDP::grossDescriptionPlaceHolderRemover(formState(), g, placeholder), plain);
        // This variant takes its values from the saved specimen and is not given the form, so the
        // third result shows the jar as it was last stored.
        QCOMPARE(GDP::grossDescriptionPlaceHolderToHTMLWindowsInitial(g, {}, g.specimenInfo, placeholder),
                 initial);
    }

    void placeholderJarCases()
    {
        GrossingLoaded g = openJar();
        GrossingAreaLoadedState f = formState();
        // A completed jar without a gross date shows the grossed date and user.
        g.jarDetails.specimenStatus = u"Grossing Completed"_s;
        g.specimenInfo.jarGrossedDate = u"2026-12-01 10:00:00"_s;
        g.specimenInfo.grossedUserDisplayName = u"Smith, A"_s;
        QCOMPARE(GDP::grossDescriptionPlaceHolderRemover(f, g, u"{{GrossDateTime}} {{GrossUser}}"_s),
                 Utils::getConvertedDateTime(u"2026-12-01 10:00:00"_s) + u" Smith, A"_s);
        // No sequence label: the site id vanishes from HTML.
        g.specimenInfo.sequenceLabel.clear();
        // Here the whole placeholder disappears, label included, and "x" and "y" meet. A missing
        // colour further down behaves differently and leaves an empty label.
        QCOMPARE(GDP::grossDescriptionPlaceHolderToHTML(f, g, u"x{{SiteId}}y"_s), u"xy"_s);
        // A value is text, never markup; an empty colour is an empty label, or nothing in plain text.
        f.color = u"<b>red & brown</b>"_s;
        // The value is escaped before it goes into the label, so typed angle brackets and
        // ampersands are shown as text and cannot become part of the page's markup.
        QCOMPARE(GDP::grossDescriptionPlaceHolderToHTML(f, g, u"{{Color}}"_s),
                 lbl(u"GrossTColor"_s, u"&lt;b&gt;red &amp; brown&lt;/b&gt;"_s));
        f.color = u"null"_s;
        QCOMPARE(GDP::grossDescriptionPlaceHolderRemover(f, g, u"[{{Color}}]"_s), u"[]"_s);
        // An absent colour must work like the word "null" before it; in HTML both count as an
        // empty value.
        f.color.reset();
        QCOMPARE(GDP::grossDescriptionPlaceHolderToHTML(f, g, u"{{Color}}"_s),
                 lbl(u"GrossTColor"_s, QString()));
        // Sub-site display: a sub-site without body site gives nothing; neither gives the body site.
        g.specimenInfo.bodySite.clear();
        // The sub-site is still "Left" here, but without a body site it is not shown. With the
        // body site "Skin" and no sub-site, the body site stands alone.
        QCOMPARE(GDP::getSubSiteDispName(g), QString());
        g.specimenInfo.subSite.clear();
        g.specimenInfo.bodySite = u"Skin"_s;
        QCOMPARE(GDP::getSubSiteDispName(g), u"Skin"_s);
        g.specimenInfo.siteSubSite = u"Skin, arm"_s;
        QCOMPARE(GDP::getSiteSubSite(g), u"Skin, arm"_s);
    }

    // ---- payload --------------------------------------------------------------------------

    void payloadSlots_data()
    {
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QStringList>("expectedSlots"); // grossattr1 to 9
        // Cytology uses slot 3 for clarity, 4 for colour and 5 for volume, where surgical jars
        // keep dimensions of the first fragment. Slots 1, 2 and 7 stay empty, while 8 and 9 still
        // carry breadth and height of the second fragment.
        QTest::newRow("cytology") << u"General Cytology"_s
                                  << QStringList{"", "", "Cloudy", "Tan", "10 ml", "", "", "b2", "h2"};
        // Prostate jars put the number of cores in slot 1 and the core lengths in slot 2. The form
        // holds ",12,8.5,", and the commas at both ends are removed before sending. The case type
        // here is in capitals, so it is matched in any letter case.
        QTest::newRow("prostate") << u"PROSTATE HISTOLOGY"_s
                                  << QStringList{"6", "12,8.5", "", "Tan", "", "", "", "b2", "h2"};
        // The general arrangement: count in slot 1, first fragment in 2, 3 and 5, colour in 4,
        // second fragment in 7 to 9. It is the same arrangement that fragmentStartFromJar() reads
        // back.
        QTest::newRow("surgical") << u"Surgical"_s
                                  << QStringList{"2", "l1", "b1", "Tan", "h1", "", "l2", "b2", "h2"};
    }
    void payloadSlots()
    {
        QFETCH(QString, caseType);
        QFETCH(QStringList, expectedSlots);
        GrossingLoaded g = openJar();
        g.caseInformation.caseType = caseType;
        GrossingAreaLoadedState f = formState();
        f.color = u"Tan"_s;
        f.fragmentCount = u"2"_s;
        f.proStateTextControllersLength = u",12,8.5,"_s;
        QStringList l(10), b(10), h(10);
        // Each value names its dimension and fragment, "b2" being the breadth of the second, so a
        // value that lands in the wrong slot is recognised at once.
        for (int k = 1; k <= 10; ++k) {
            l[k - 1] = u"l%1"_s.arg(k);
            b[k - 1] = u"b%1"_s.arg(k);
            h[k - 1] = u"h%1"_s.arg(k);
        }
        f.textControllersLength = l;
        f.textControllersBreadth = b;
        f.textControllersHeight = h;
        f.materialInfo = {cassette(u"A1"_s, 1), cassette(u"A2"_s, 2, u"deleted"_s)};
        // The inputs are the work station, the control scan, the user id and the time. No time is
        // given because it matters only when a jar is finished.
        const GrossingDetailsSaveModel p =
            GrossingSavePayload::build(f, g, false, {u"WS"_s, u"1"_s, u"1010"_s, {}});
        for (int slot = 1; slot <= 9; ++slot)
            QCOMPARE(p.info.grossAttr(slot), expectedSlots.at(slot - 1));
        const bool other = caseType == u"Surgical"_s;
        // Fragments 3 to 10: emptied beyond the count of 2 for the other types, sent as they stand otherwise.
        QCOMPARE(p.info.grossAttr(10), other ? QString() : u"l3"_s);
        QCOMPARE(p.info.grossAttr(33), other ? QString() : u"h10"_s);
        // build() writes to the form as well: for a surgical jar the third length is blank
        // afterwards in the form's own list, not only in the payload. A caller that still needs
        // the old values must copy them before.
        QCOMPARE(f.textControllersLength->at(2), other ? QString() : u"l3"_s);
        // The removed cassette is sent too, with its status, so the back end learns of the
        // removal. The count of 3 comes from the form's count field and not from the two entries
        // in the list.
        QCOMPARE(p.cassetteInfo.size(), 2);
        QCOMPARE(p.cassetteInfo.at(1).status, u"deleted"_s);
        QCOMPARE(p.info.cassetteCount, 3);
        // The separate cores field stays empty for every case type here, even for prostate jars,
        // whose core number travels in slot 1.
        QCOMPARE(p.info.cores, QString());
        QCOMPARE(p.modifiedBy, u"1010"_s);
        QCOMPARE(p.controlScan, u"1"_s);
    }

    void payloadMultipleAndAbsentValues()
    {
        GrossingLoaded g = openJar();
        GrossingAreaLoadedState f = formState();
        f.fragmentCount = u"Multiple"_s;
        f.textControllersLength = QStringList{u"1"_s, u"2"_s, u"3"_s} + QStringList(7);
        // An absent pieces value and an absent anatomic site are sent as the four-letter word
        // "null", and so is an absent fragment count further down. The placeholder code treats
        // that word as empty when it comes back.
        f.pieces.reset();
        f.conatinerAnatomic.reset();
        GrossingDetailsSaveModel p = GrossingSavePayload::build(f, g, false, {});
        QCOMPARE(p.info.grossAttr(1), u"Multiple"_s);
        // "Multiple" keeps exactly one fragment: its length "1" goes to slot 2, while the lengths
        // of the others are blanked.
        QCOMPARE(p.info.grossAttr(2), u"1"_s);
        QCOMPARE(p.info.grossAttr(7), QString()); // fragment 2 is beyond "Multiple" (1)
        QCOMPARE(p.info.pieces, u"null"_s);
        QCOMPARE(p.info.containerAnatomicSite, u"null"_s);
        f.fragmentCount.reset();
        p = GrossingSavePayload::build(f, g, false, {});
        QCOMPARE(p.info.grossAttr(1), u"null"_s);
    }

    // The plain text of an HTML description keeps the lines the page shows.
    void bodyTextKeepsLines_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // The line break and the blanks between the two blocks are only layout of the source. The
        // two blocks have to give one line break, not two.
        QTest::newRow("two blocks") << u"<div>Line one</div>\n  <div>Colour</div>"_s << u"Line one\nColour"_s;
        // Both spellings of the break tag end a line, and the blank just before the second one is
        // dropped.
        QTest::newRow("break") << u"<p>Line one<br>Colour <br/>tan</p>"_s << u"Line one\nColour\ntan"_s;
        // A block that holds only a break is one empty line. Counting the break and the end of the
        // block separately would give two.
        QTest::newRow("empty line in the page")
            << u"<div>a</div><div><br></div><div>b</div>"_s << u"a\n\nb"_s;
        // Text that follows the list directly starts on a line of its own, as each item does.
        QTest::newRow("list items") << u"<ul><li>one</li><li>two</li></ul>after"_s << u"one\ntwo\nafter"_s;
        // The page's Enter after a first line without a block of its own.
        QTest::newRow("block after a bare line")
            << u"Received <label id=\"GrossTColor\">tan</label>.<div>Firm tissue.</div>"_s
            << u"Received tan.\nFirm tissue."_s;
        QTest::newRow("list after a bare line") << u"before<ul><li>one</li></ul>"_s << u"before\none"_s;
        // Entities are decoded a single time: "&amp;lt;" becomes "&lt;" and must not go on to
        // become a bracket. Number 0 is no valid character and turns into the replacement
        // character, and an unknown name stays as written.
        QTest::newRow("entities, once")
            << u"5&nbsp;&times;&#32;3&#x2009;cm &deg; &amp;lt; &quot;x&quot; &#0; &bogus;"_s
            << u"5 \u00D7 3\u2009cm \u00B0 &lt; \"x\" \uFFFD &bogus;"_s;
        // The title, the style rules and the script are not part of what the page shows, so only
        // "in" remains.
        QTest::newRow("document, head and script left out")
            << u"<html><head><title>t</title><style>p{}</style></head><body><p>in</p><script>x()</script>"
               "</body></html>"_s
            << u"in"_s;
    }
    void bodyTextKeepsLines()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(GrossingSavePayload::bodyText(html), text);
    }

    void finishStampsOnlyAnHtmlDescription()
    {
        const GrossingLoaded g = openJar();
        GrossingAreaLoadedState f = formState();
        // The description has an empty date label and a user label with an old value "x".
        // Finishing must fill the first and replace the second.
        f.grossDescriptionHTML = u"<p>On "_s + lbl(u"GrossTGrossDateTime"_s, QString()) + u" by "_s +
                                 lbl(u"GrossTGrossUser"_s, u"x"_s) + u"</p>"_s;
        f.grossDescriptionText = u"On  by x"_s;
        // The time is passed in and not read from the clock, so the expected stamp can be computed
        // with the same formatting function.
        const QDateTime now(QDate(2026, 12, 14), QTime(9, 30), QTimeZone::utc());
        const GrossingSavePayload::Inputs in{{}, {}, {}, now};
        // Built without the finish flag, the HTML must come out unchanged, old user value
        // included.
        GrossingDetailsSaveModel saved = GrossingSavePayload::build(f, g, false, in);
        QCOMPARE(saved.info.grossDescriptionHTML, f.grossDescriptionHTML);
        const GrossingDetailsSaveModel finished = GrossingSavePayload::build(f, g, true, in);
        const QString stamp = Utils::formatInUserZone(now);
        // Inside the label the stamp is followed by a space, and the user's name is escaped for
        // HTML.
        QCOMPARE(finished.info.grossDescriptionHTML,
                 u"<p>On "_s + lbl(u"GrossTGrossDateTime"_s, stamp + u" "_s) + u" by "_s +
                     lbl(u"GrossTGrossUser"_s, u"Demo &lt;Setup&gt;"_s) + u"</p>"_s);
        // The plain text is derived from the stamped HTML. The space after the stamp and the one
        // before "by" collapse into one, and the name has its real brackets again.
        QCOMPARE(finished.info.grossDescription, u"On "_s + stamp + u" by Demo <Setup>"_s);
        // The text contains the label's id but no label. Searching for the bare id would stamp it
        // by mistake, so both texts have to stay as they are.
        f.grossDescriptionHTML = u"GrossTGrossDateTime plain"_s;
        f.grossDescriptionText = u"GrossTGrossDateTime plain"_s;
        QCOMPARE(GrossingSavePayload::build(f, g, true, in).info.grossDescription,
                 u"GrossTGrossDateTime plain"_s);
    }

    // What the editor page sends is held to the page's own rules once more before it is saved:
    // nothing that runs or loads reaches the save, everything else goes as it was written.
    void payloadHtmlKeepsTheEditorRules_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("saved");
        const QString label = lbl(u"GrossTColor"_s, u"tan &amp; firm"_s);
        // Labels, entities and harmless tags must come through character for character; even
        // "&amp;" and "&nbsp;" are not decoded and written anew.
        QTest::newRow("labels and text as written") << u"<p>Colour "_s + label + u"<br>&nbsp;<b>ok</b></p>"_s
                                                    << u"<p>Colour "_s + label + u"<br>&nbsp;<b>ok</b></p>"_s;
        QTest::newRow("script with its content") << u"<p>a<script>alert(1)</script>b</p>"_s << u"<p>ab</p>"_s;
        // A script without an end tag takes the rest of the text with it, so "steal()" must not be
        // left behind as visible text. The tag's name is matched in any letter case.
        QTest::newRow("upper-case script, no end") << u"<p>a</p><SCRIPT src=x>steal()"_s << u"<p>a</p>"_s;
        // These elements go together with their content: the bold "in" within the object is lost
        // as well, and only the text after it remains.
        QTest::newRow("style, iframe, object")
            << u"<style>*{}</style><iframe srcdoc=\"x\"></iframe><object data=\"a\"><b>in</b></object>t"_s
            << u"t"_s;
        // Attributes that hold event code are dropped whatever their letter case or quotes, while
        // the tag and its other attributes stay.
        QTest::newRow("event handlers")
            << u"<img src=\"a.png\" onerror=\"x()\"><p ONCLICK='y()' class=\"c\">t</p>"_s
            << u"<img src=\"a.png\"><p class=\"c\">t</p>"_s;
        // The address is decoded before it is judged, since "jav&#x61;script&colon;" reads as
        // "javascript:" to a browser. Only that attribute goes. The remaining title is written
        // with quotes, and the ordinary link next to it keeps even its leading blank.
        QTest::newRow("script address, encoded")
            << u"<a href=\"jav&#x61;script&colon;x()\" title=t>l</a><a href=\" https://lab.example/\">m</a>"_s
            << u"<a title=\"t\">l</a><a href=\" https://lab.example/\">m</a>"_s;
        // Without quotes the value ends at the next blank, so the whole data address has to go
        // while alt after it is kept.
        QTest::newRow("data address, unquoted")
            << u"<img src=data:text/html,x alt=\"a\">"_s << u"<img alt=\"a\">"_s;
        QTest::newRow("comments and declarations") << u"a<!-- <script> -->b<!DOCTYPE html>c"_s << u"abc"_s;
        // A less-than sign followed by a blank opens no tag, so the comparison survives, and
        // brackets already escaped stay escaped.
        QTest::newRow("not a tag") << u"1 < 2 &lt;p&gt;"_s << u"1 < 2 &lt;p&gt;"_s;
    }
    void payloadHtmlKeepsTheEditorRules()
    {
        QFETCH(QString, html);
        QFETCH(QString, saved);
        GrossingAreaLoadedState f = formState();
        f.grossDescriptionHTML = html;
        QCOMPARE(GrossingSavePayload::build(f, openJar(), false, {}).info.grossDescriptionHTML, saved);
    }

    void payloadReachesTheFakeBackEndInItsShape()
    {
        const SaveGrossingDetailsEvent e = editedSave();
        QVERIFY(result(form().saveGrossingDetails(e)));
        const QJsonObject body = lastSave();
        QCOMPARE(body["workStationId"].toString(), u"WS-GROSS-01"_s);
        // The colour entered by editedSave() must arrive in slot 4 of the info object, and the
        // work station from the settings must be filled in.
        QCOMPARE(body["info"].toObject()["grossattr4"].toString(), u"Tan"_s);
        QCOMPARE(body["cassetteInfo"].toArray().size(), 3); // the deleted cassette too
    }

    // ---- save and finish ------------------------------------------------------------------

    void directSaveMessages_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("editedAfter");
        // An answer without returnData is a success, so the message appears and the edited mark
        // goes. Only the "failed" row keeps the mark, which allows another try with nothing lost.
        QTest::newRow("saved") << true << false << QJsonValue(QJsonValue::Null)
                               << GrossingAreaBloc::kDataSaved << false;
        QTest::newRow("auto-saved") << true << true << QJsonValue(QJsonValue::Null)
                                    << GrossingAreaBloc::kDataAutoSaved << false;
        // The save is still sent for an unchanged form, as the check of the request at the end
        // requires for every row. It only stays silent.
        QTest::newRow("unchanged") << false << true << QJsonValue(QJsonValue::Null) << QString() << false;
        QTest::newRow("failed") << true << false << QJsonValue(u"fail"_s) << GrossingAreaBloc::kSaveFailed
                                << true;
    }
    void directSaveMessages()
    {
        QFETCH(bool, edited);
        QFETCH(bool, autoSave);
        QFETCH(QJsonValue, answer);
        QFETCH(QString, message);
        QFETCH(bool, editedAfter);
        SaveGrossingDetailsEvent e = editedSave();
        // Clears the edited mark after the request has been built, so the event still carries a
        // complete payload.
        if (!edited)
            form().resetEditedVariables();
        e.isAutoSave = autoSave;
        backend().store().insert(u"grossing/saveAnswer"_s, answer);
        // Drops messages that may have come from opening the jar, because the whole list is
        // compared afterwards and not just its last entry.
        screen().snackBars.clear();
        result(form().saveGrossingDetails(e));
        QCOMPARE(snacks(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(form().loadedState()->isGrossingAreaEdited.value_or(false), editedAfter);
        QCOMPARE(lastSave()["from"].toString(), u"save"_s);
    }

    void finishClosesTheScreenOrStaysOnFailure()
    {
        installOutlets();
        int closed = 0;
        GrossingAreaScreenHooks hooks;
        hooks.closeScreen = [&closed] { ++closed; };
        form().setScreenHooks(hooks);
        SaveGrossingDetailsEvent e = editedSave(true);
        // The back end reports the new status of the jar, and this is what the completion message
        // for site A goes with.
        backend().store().insert(u"grossing/saveAnswer"_s, u"Grossing Completed"_s);
        QVERIFY(result(form().saveGrossingDetails(e)));
        // saveFromByFlags() shows that this word needs the move flag; finish alone would send
        // "finish". So finishing through the form with this answer goes out as a move.
        QCOMPARE(lastSave()["from"].toString(), u"FinishCase"_s);
        QCOMPARE(closed, 1);
        QCOMPARE(m_cleared, 1);
        QCOMPARE(snacks().last(), u"Grossing completed for site A for S26-2001"_s);
        // A failure keeps the screen, with the form edited.
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        backend().store().insert(u"grossing/saveAnswer"_s, u"fail"_s);
        QVERIFY(!result(form().saveGrossingDetails(e)));
        // Still one from the successful finish: the failed one must not close the screen again.
        QCOMPARE(closed, 1);
        QCOMPARE(snacks().last(), GrossingAreaBloc::kSaveFailed);
        QVERIFY(*form().loadedState()->isGrossingAreaEdited);
    }

    void autoSaveWithReloadReloadsTheJar()
    {
        SaveGrossingDetailsEvent e = editedSave();
        e.isAutoSave = true;
        e.reloadBlocOnSave = true;
        // Counted after editedSave(), which has already loaded the jar once. The save with the
        // reload switch has to add exactly one more load.
        const int loads = backend().requestsTo(u"/api/v2/loadgrossingdetails"_s).size();
        result(form().saveGrossingDetails(e));
        QTRY_COMPARE(backend().requestsTo(u"/api/v2/loadgrossingdetails"_s).size(), loads + 1);
    }

    // ---- next jar -------------------------------------------------------------------------

    void lookUpFailures_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        // Each label fails for its own reason: no such material, a jar whose case is not in
        // grossing, and a case type without this module. A label consists of the case number and
        // the jar's label with a semicolon between them.
        QTest::newRow("unknown") << u"NOPE-1"_s << GrossingAreaBloc::kInvalidMaterialEmpty;
        QTest::newRow("not in grossing") << u"S26-2003;A"_s << GrossingAreaBloc::kNotInGrossing;
        QTest::newRow("not enabled")
            << u"S26-2002;A"_s
            << u"Grossing module is not enabled for \"Cytology\". Please contact Meridane "
               "support for more information."_s;
    }
    void lookUpFailures()
    {
        QFETCH(QString, label);
        QFETCH(QString, message);
        SaveGrossingDetailsEvent e = editedSave();
        e.checkForJar = label;
        // The scanned jar is looked up before anything is saved, so a failed look-up must leave
        // this count as it is and the form still edited.
        const int saves = backend().requestsTo(kSave).size();
        result(form().saveGrossingDetails(e));
        QTRY_VERIFY(snacks().contains(message) ||
                    snacks().last().startsWith(u"Grossing module is not enabled"_s));
        QCOMPARE(screen().sounds.last(), Sounds::failedAir);
        QCOMPARE(backend().requestsTo(kSave).size(), saves);
        QVERIFY(*form().loadedState()->isGrossingAreaEdited);
    }

    void sameCaseJarMovesAfterTheSave()
    {
        SaveGrossingDetailsEvent e = editedSave();
        e.checkForJar = u"S26-2001;C"_s;
        // With all cassettes verified, the question about staying is not asked and the move
        // follows the save directly.
        e.isAllCassetsVerified = true;
        result(form().saveGrossingDetails(e));
        QTRY_VERIFY(!screen().navigations.isEmpty() && screen().navigations.last().route == Routes::grossing);
        QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::replace);
        // The jar travels in the route argument as serialised text. The quotes are part of the
        // search so that a C inside another word does not match.
        QVERIFY(screen().navigations.last().args.value(Routes::jarArg).toString().contains(u"\"C\""_s));
        // Moving to another jar of the same case is an ordinary save and does not finish the case.
        QCOMPARE(lastSave()["from"].toString(), u"save"_s);
        QVERIFY(!*form().loadedState()->isGrossingAreaEdited);
    }

    // A case whose number begins with the open one's (S26-20010 and S26-2001) is another case.
    void anotherCaseWithUngrossedJarsIsRefused_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("another case") << u"S26-2005;1"_s;
        QTest::newRow("its number begins with the open one's") << u"S26-20010;1"_s;
    }
    void anotherCaseWithUngrossedJarsIsRefused()
    {
        QFETCH(QString, label);
        QJsonArray cases = backend().store().value(u"grossing/cases"_s).toArray();
        for (const QJsonValue& c : cases)
            if (c["accessionNumber"] == QJsonValue(u"S26-2005"_s)) {
                // Adds a second case that copies S26-2005 but is numbered S26-20010. Its number
                // starts with "S26-2001", so a comparison by prefix would take it for the open
                // case and let the move through.
                QJsonObject copy = c.toObject();
                copy["accessionNumber"] = u"S26-20010"_s;
                copy["caseId"] = 920010;
                cases.append(copy);
                // Leaving at once is required: the append has just changed the array that the loop
                // runs over, and its iterators may no longer be valid.
                break;
            }
        backend().store().insert(u"grossing/cases"_s, cases);
        installOutlets();
        SaveGrossingDetailsEvent e = editedSave();
        // The copy has to be taken after editedSave() has loaded the jar, and m_useOpen is set
        // only once the copy is ready.
        m_open = *get<GrossingBloc>().loaded();
        // Keeps the rule that all jars must be grossed before another case may open. The open case
        // still has ungrossed jars, so the move is refused and nothing is saved.
        m_open.disableMandatoryJarVerification = false;
        m_useOpen = true;
        e.checkForJar = label;
        e.isAllCassetsVerified = true;
        const int saves = backend().requestsTo(kSave).size();
        result(form().saveGrossingDetails(e));
        QVERIFY(!snacks().isEmpty());
        QCOMPARE(snacks().last(), GrossingAreaBloc::kCompleteAllJars);
        QCOMPARE(backend().requestsTo(kSave).size(), saves);
        QVERIFY(!screen().isLoaderVisible());
    }

    void moveToProcessingOnlyWithAutoFinishForAnotherCase()
    {
        installOutlets();
        SaveGrossingDetailsEvent e = editedSave();
        // Opening the jar may have navigated already; from here on only the two moves are counted.
        screen().navigations.clear();
        m_open = *get<GrossingBloc>().loaded();
        // Auto-finish alone is not enough. The first move goes to another case and saves with
        // FinishCase; the second, with the same switches, goes to jar C of the open case and must
        // save with plain "save".
        m_open.autoFinishGrossing = true;
        m_open.disableMandatoryJarVerification = false;
        m_open.caseInformation.jarCount = 1; // every jar grossed once this one is
        m_useOpen = true;
        e.checkForJar = u"S26-2005;1"_s;
        e.isAllCassetsVerified = true;
        result(form().saveGrossingDetails(e));
        QTRY_COMPARE(screen().navigations.size(), 1);
        QCOMPARE(lastSave()["from"].toString(), u"FinishCase"_s);
        e.checkForJar = u"S26-2001;C"_s;
        result(form().saveGrossingDetails(e));
        QTRY_COMPARE(screen().navigations.size(), 2);
        QVERIFY(screen().navigations.last().args.value(Routes::jarArg).toString().contains(u"S26-2001"_s));
        QCOMPARE(lastSave()["from"].toString(), u"save"_s);
    }

    void stayQuestionByHowTheSnackBarCloses_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("moves");
        // The Yes button closes the snack bar with the reason hide, and that means stay. Doing
        // nothing until it times out, or swiping it away, counts as agreement to move on.
        QTest::newRow("Yes") << int(SnackBarClosedReason::hide) << false;
        QTest::newRow("time out") << int(SnackBarClosedReason::timeout) << true;
        QTest::newRow("swipe") << int(SnackBarClosedReason::swipe) << true;
    }
    void stayQuestionByHowTheSnackBarCloses()
    {
        QFETCH(int, reason);
        QFETCH(bool, moves);
        installOutlets();
        SaveGrossingDetailsEvent e = editedSave();
        m_open = *get<GrossingBloc>().loaded();
        // This switch turns a refusal into a question.
        // unverifiedCassettesWithoutTheSwitchAreRefused() runs the same scan with the switch off.
        m_open.disableMandatoryVerification = true;
        m_useOpen = true;
        e.checkForJar = u"S26-2001;C"_s;
        e.isAllCassetsVerified = false;
        // The screen gives this reason as soon as the snack bar is shown, so no row has to wait
        // for a real time-out.
        screen().snackBarReason = SnackBarClosedReason(reason);
        screen().navigations.clear();
        result(form().saveGrossingDetails(e));
        QVERIFY(snacks().contains(GrossingAreaBloc::kStayQuestion));
        // Whatever the answer, the form's actions have to be enabled again once the flow has
        // ended.
        QVERIFY(!form().loadedState()->disableActionOnGrossingView);
        if (moves)
            QTRY_COMPARE(screen().navigations.size(), 1);
        else
            QCOMPARE(screen().navigations.size(), 0);
    }

    void unverifiedCassettesWithoutTheSwitchAreRefused()
    {
        installOutlets();
        SaveGrossingDetailsEvent e = editedSave();
        m_open = *get<GrossingBloc>().loaded();
        // Without the switch an unverified cassette stops the move outright: the user is told to
        // scan them all, and no save goes out.
        m_open.disableMandatoryVerification = false;
        m_useOpen = true;
        e.checkForJar = u"S26-2001;C"_s;
        e.isAllCassetsVerified = false;
        const int saves = backend().requestsTo(kSave).size();
        result(form().saveGrossingDetails(e));
        QCOMPARE(snacks().last(), GrossingAreaBloc::kScanAllCassettes);
        QCOMPARE(backend().requestsTo(kSave).size(), saves);
    }

    void blankFieldsQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("moves");
        QTest::newRow("No") << u"No"_s << false;
        QTest::newRow("Yes") << u"Yes"_s << true;
    }
    void blankFieldsQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, moves);
        installOutlets();
        SaveGrossingDetailsEvent e = editedSave();
        m_open = *get<GrossingBloc>().loaded();
        // Turns on the check for fields left blank, which the other next-jar tests do without.
        m_open.validationOnTouchGrossAttributes = true;
        m_useOpen = true;
        GrossingAreaScreenHooks hooks;
        // Only colour is blank, every other key has a value. It holds a single space, so blanks
        // alone must count as not filled in.
        hooks.attributeData = [](const QString& key) {
            return key == u"color"_s ? QStringList{u" "_s} : QStringList{u"x"_s};
        };
        form().setScreenHooks(hooks);
        // The key sits among the children of a row, so the check has to look inside rows to find
        // it.
        e.jsonConfig = uR"({"desktop":[{"row":[{"key":"Row","children":[{"key":"color"}]}]}]})"_s;
        e.checkForJar = u"S26-2001;C"_s;
        e.isAllCassetsVerified = true;
        // The answer is queued before the save because the flow asks during it. "No" keeps the
        // user on the jar, "Yes" moves on in spite of the blank field.
        screen().popupAnswers = {PopupAnswer{answer, {}}};
        screen().navigations.clear();
        result(form().saveGrossingDetails(e));
        QCOMPARE(screen().popups.last().message, GrossingAreaBloc::kBlankFields);
        QCOMPARE(screen().popups.last().title, std::optional<QString>(u"Alert"_s));
        QTRY_COMPARE(screen().navigations.size(), moves ? 1 : 0);
        QVERIFY(!screen().isLoaderVisible());
    }

    void previousStage_data()
    {
        QTest::addColumn<bool>("overrideSwitch");
        QTest::addColumn<bool>("overridden");
        // Three outcomes: without the switch the jar is refused at once, with it a reason leads to
        // the move, and a declined reason stops it. The hook returns no value for "declined".
        QTest::newRow("refused") << false << false;
        QTest::newRow("overridden and audited") << true << true;
        QTest::newRow("override declined") << true << false;
    }
    void previousStage()
    {
        QFETCH(bool, overrideSwitch);
        QFETCH(bool, overridden);
        installOutlets();
        m_override = overrideSwitch;
        GrossingAreaScreenHooks hooks;
        hooks.overridePreviousState = [overridden](JarDetailsModel) -> QCoro::Task<std::optional<QString>> {
            co_return overridden ? std::optional<QString>(u"Supervisor approved"_s) : std::nullopt;
        };
        form().setScreenHooks(hooks);
        SaveGrossingDetailsEvent e = editedSave();
        // This jar has not passed the stage before grossing, which is what makes the flow turn to
        // the override switch and the hook.
        e.checkForJar = u"S26-2004;A"_s;
        const int saves = backend().requestsTo(kSave).size();
        screen().navigations.clear();
        result(form().saveGrossingDetails(e));
        QTRY_VERIFY(!screen().isLoaderVisible());
        // The alert sounds in all three rows, also when the override is then granted.
        QCOMPARE(screen().sounds.last(), Sounds::errorAlert);
        if (!overrideSwitch)
            QCOMPARE(snacks().last(), GrossingAreaBloc::kCompletePreviousStage);
        if (overridden) {
            QTRY_COMPARE(screen().navigations.size(), 1);
            // The edits of the open jar are saved once before the move, and the skipped check is
            // recorded in exactly one audit event.
            QCOMPARE(backend().requestsTo(kSave).size(), saves + 1);
            QCOMPARE(m_audits.size(), 1);
            // Names the scanned jar by case number and label, not the jar that was open. The
            // details join the reason from the hook with the work station from the settings.
            QCOMPARE(m_audits.at(0).actionPerformed,
                     u"Skipped Previous State Validation at Grossing (Jar S26-2004 A)"_s);
            QCOMPARE(m_audits.at(0).actionDetails, u"Supervisor approved , WorkStationId: WS-GROSS-01"_s);
            QCOMPARE(m_audits.at(0).previousState, u"Accessioning"_s);
            QCOMPARE(m_audits.at(0).materialType, u"Jar"_s);
        } else {
            QCOMPARE(backend().requestsTo(kSave).size(), saves);
            QVERIFY(m_audits.isEmpty());
            QCOMPARE(screen().navigations.size(), 0);
        }
    }

    void twoJarsOpenThePicker()
    {
        int opened = 0;
        QString current;
        GrossingAreaScreenHooks hooks;
        // The jars and the open jar's label are kept in locals captured by reference, so they can
        // be compared after the save has returned.
        hooks.openJarPicker = [&](const QList<JarDetailsModel>& jars, const AccountCaseTypeConfig&,
                                  const GrossingDetailsSaveModel&, bool, const QString& label) {
            opened = int(jars.size());
            current = label;
        };
        form().setScreenHooks(hooks);
        SaveGrossingDetailsEvent e = editedSave();
        // A case number without a jar label matches all three jars of the case, so the form cannot
        // choose and has to open the picker.
        e.checkForJar = u"S26-2001"_s;
        result(form().saveGrossingDetails(e));
        QTRY_COMPARE(opened, 3);
        // The picker is told which jar is open: case number and label joined without a separator.
        QCOMPARE(current, u"S26-2001A"_s);
        QVERIFY(!screen().isLoaderVisible());
    }

    void sessionExpirySavesAnEditedForm()
    {
        // The returned event is not used. The call only leaves an edited form behind, for
        // saveEditedForm() to find.
        editedSave();
        const int saves = backend().requestsTo(kSave).size();
        result(GrossingStation::saveEditedForm(&get<GrossingBloc>(), form(), false));
        QCOMPARE(backend().requestsTo(kSave).size(), saves + 1);
        // The successful save clears the edited mark, and this is why the second call sends
        // nothing and the count stays at one more than before.
        QVERIFY(!*form().loadedState()->isGrossingAreaEdited);
        // An unchanged form saves nothing.
        result(GrossingStation::saveEditedForm(&get<GrossingBloc>(), form(), false));
        QCOMPARE(backend().requestsTo(kSave).size(), saves + 1);
    }
};

// Runs the tests with a core application and without a window system, since the screen is only
// recorded. The include below brings in the meta-object code, which a class with Q_OBJECT needs
// when it is declared in a source file.
QTEST_GUILESS_MAIN(TestGrossingForm)
#include "tst_grossing_form.moc"
