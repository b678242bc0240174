// The case panels' state holders and rules against the fake back end: note and tag saves, the
// patient, the order and the audit trail, and the replies that arrive too late to show.
#include "AlwaysOnline.h"
#include "MemoryStorage.h"
#include "RecordFixtures.h"
#include "RecordingBrowser.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/JarDetailsRepo.h"
#include "data/repository/Written.h"
#include "data/services/oauth_login/SystemBrowser.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/case_information/bloc/CaseInformationLayout.h"
#include "view/case_notes/bloc/CaseNotesRules.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_notes/bloc/NoteLinks.h"
#include "view/case_tags/bloc/CaseTagsRules.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/patient_information/bloc/PatientInformationLayout.h"
#include "view/printing/bloc/PrintStations.h"

#include <QJsonArray>
#include <QSettings>
#include <QtTest>
#include <numeric>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

const QString kNotesPath = u"/api/v2/savecasenotes"_s;
const QString kTagsPath = u"/api/v2/savecasetags"_s;
const QString kPatientPath = u"/api/v2/getpatientinfo"_s;
const QString kOrderPath = u"/api/v2/fetchcaseinformation"_s;
const QString kAuditPath = u"/api/v2/getcaseauditdetails"_s;
const QString kPackageAuditPath = u"/api/v1/receiving/fetchpackageauditdetails"_s;
const QString kScripted = u"scripted/"_s;
constexpr qint64 kUserId = 5012;
constexpr qint64 kCase = 88120;
constexpr qint64 kPatient = 330912;

UserModel storedUser()
{
    return UserModel::fromMap({{"userId", kUserId}, {"firstName", "Ines"}, {"lastName", "Moreau"}});
}

QList<CaseNoteModel> fixtureNotes()
{
    QList<CaseNoteModel> notes;
    for (const QJsonValue& n : content(u"records/grossing_details.json"_s, u"caseNotes"_s).toArray())
        notes.append(CaseNoteModel::fromMap(n.toObject()));
    return notes;
}

// The organisation's "Surgical" tag groups: Priority/Turnaround (STAT 9001, Rush 9002) and
// Research/Study (Trial A 9011, Trial B 9012).
QJsonArray surgicalTags()
{
    for (const QJsonValue& entry : fake::FakeBackend::fixture(u"masterdata/orgtags.json"_s).toArray())
        if (entry[u"caseType"_s] == u"Surgical"_s)
            return entry[u"tags"_s].toArray();
    return {};
}

QJsonObject tagValue(qint64 organizationTagId)
{
    for (const auto& e : CaseTagsRules::entries(surgicalTags()))
        if (e.value.value(u"OrganizationTagId"_s).toInteger() == organizationTagId)
            return e.value;
    return {};
}

CaseTagModel savedTag(qint64 caseTagId, qint64 orgId, const QString& value, bool active)
{
    CaseTagModel t;
    t.caseTagId = caseTagId;
    t.caseId = kCase;
    t.organizationTagId = orgId;
    t.tagValue = value;
    t.isActive = active;
    t.userId = 40;
    t.sourceApp = u"LIS"_s;
    t.createdBy = 40;
    return t;
}

// The save reply for a case load's stored tags: the tags the fake holds for the case.
QJsonArray storedTagsOfCase(fake::FakeBackend& backend, qint64 caseId, const QList<CaseTagModel>& tags)
{
    QJsonArray list;
    for (const CaseTagModel& t : tags)
        list.append(QJsonObject{{"caseTagId", t.caseTagId},
                                {"caseId", t.caseId},
                                {"organizationTagId", t.organizationTagId},
                                {"tagValue", t.tagValue},
                                {"isActive", t.isActive},
                                {"userId", t.userId},
                                {"sourceApp", t.sourceApp},
                                {"createdBy", t.createdBy}});
    QJsonObject all = backend.store().value(u"casepanels/tags"_s).toObject();
    all.insert(QString::number(caseId), list);
    backend.store().insert(u"casepanels/tags"_s, all);
    return list;
}

struct Done {
    std::optional<bool> saved;
    std::optional<NoteSave> note; // how a note's save ended
    std::function<void(bool)> callback()
    {
        return [this](bool ok) { saved = ok; };
    }
    std::function<void(NoteSave)> noteCallback()
    {
        return [this](NoteSave result) {
            note = result;
            saved = result == NoteSave::Saved;
        };
    }
};

} // namespace

class TestCasePanels : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    AlwaysOnline m_online;
    MemoryStorage m_storage;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    template <class T> T& get() { return m_composition->get<T>(); }

    // Serves every request of the session's tenant from "scripted/" for the rest of the test.
    void script(const QByteArray& method, const QString& path, fake::FakeBackend::Handler handler)
    {
        AppConfig config = m_fixture->config();
        config.baseUrls.insert(FakeBackendFixture::kApplicationId, backend().baseUrl() + kScripted);
        AppConfig::setCurrent(config);
        backend().route(method, "/" + kScripted + path, std::move(handler));
    }
    void scriptReply(const QString& path, const QString& status, const QJsonValue& content)
    {
        script("POST", path, [=](const fake::Request&) {
            return fake::Response::json(fake::envelope(status, "", content, 200));
        });
    }

    void loadNotes(qint64 caseId = kCase)
    {
        get<CasenotesBloc>().add(EmitCaseNoteEvent{caseId, fixtureNotes()});
    }
    const CaseNotesLoaded& notesState() { return std::get<CaseNotesLoaded>(get<CasenotesBloc>().state()); }
    void loadTags(QList<CaseTagModel> tags, qint64 caseId = kCase)
    {
        get<CasetagsBloc>().add(EmitCasetagsEvent{caseId, std::move(tags), surgicalTags()});
    }
    const CaseTagsLoaded& tagsState() { return std::get<CaseTagsLoaded>(get<CasetagsBloc>().state()); }
    void toggle(qint64 orgId, qint64 caseId = kCase)
    {
        const QJsonObject value = tagValue(orgId);
        const auto& s = tagsState();
        const bool active =
            CaseTagsRules::isActive(CaseTagsRules::workingList(s.caseTags, s.newCaseTags), value);
        const QList<CaseTagModel> before = s.newCaseTags;
        get<CasetagsBloc>().add(ToggleCaseTags{value, active, caseId});
        QTRY_VERIFY(tagsState().newCaseTags != before);
    }

    // What the fake now stores for the case, as a station's load of it would bring.
    template <class Model> QList<Model> storedOf(const QString& key)
    {
        QList<Model> out;
        for (const QJsonValue& v :
             backend().store().value(key).toObject().value(QString::number(kCase)).toArray())
            out.append(Model::fromMap(v.toObject()));
        return out;
    }
    // One save the client cannot confirm: applied with its reply lost, lost on the way, or (with
    // `content`) stored and answered with records the client cannot read.
    static fake::Fault unconfirmed(bool applied, const QJsonValue& content)
    {
        fake::Fault f;
        if (!content.isNull())
            f.appliedWithContent = content;
        else if (applied)
            f.appliedReplyLost = true;
        else
            f.closeWithoutReply = true;
        f.remaining = 1;
        return f;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        resetToSignedIn(&m_storage, storedUser());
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

    // ---- notes --------------------------------------------------------------------------

    void noteSaveSendsItsBodyAndShowsTheCasesNotes_data()
    {
        QTest::addColumn<QString>("workStation");
        QTest::addColumn<QJsonValue>("sentWorkStation");
        QTest::newRow("no workstation: null") << QString() << QJsonValue(QJsonValue::Null);
        QTest::newRow("workstation set") << u"WS-07"_s << QJsonValue(u"WS-07"_s);
    }
    void noteSaveSendsItsBodyAndShowsTheCasesNotes()
    {
        QFETCH(QString, workStation);
        QFETCH(QJsonValue, sentWorkStation);
        if (!workStation.isEmpty())
            SharedPref::instance().setWorkStationId(workStation);
        loadNotes();
        QCOMPARE(notesState().caseNotes.size(), 2);
        Done done;
        get<CasenotesBloc>().add(
            SaveCaseNoteCommonEvent{u"Margins <b>inked</b>"_s, kCase, done.noteCallback()});
        QVERIFY(notesState().isSaving);
        QTRY_VERIFY(done.saved);
        QVERIFY(*done.saved);
        const auto sent = backend().lastRequestTo(kNotesPath);
        QCOMPARE(sent->bodyKeys(), QStringList({"caseId", "userId", "notes", "workStationId"}));
        QCOMPARE(sent->json().value("caseId"), QJsonValue(kCase));
        QCOMPARE(sent->json().value("userId"), QJsonValue(kUserId));
        QCOMPARE(sent->json().value("workStationId"), sentWorkStation);
        const auto stored = backend().store().value(u"casepanels/notes"_s)[QString::number(kCase)].toArray();
        QCOMPARE(notesState().caseNotes.size(), stored.size());
        QVERIFY(stored.size() > 2);
        QCOMPARE(notesState().caseNotes.last().notes, u"Margins <b>inked</b>"_s);
        QVERIFY(!notesState().isSaving);
        QVERIFY(screen().snackBars.isEmpty());
    }

    void failedNoteSaveKeepsTheNotes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("no reply") << u"500"_s;
        QTest::newRow("failure status") << u"failure"_s;
        QTest::newRow("nobody signed in") << u"signed out"_s;
    }
    void failedNoteSaveKeepsTheNotes()
    {
        QFETCH(QString, how);
        if (how == u"500")
            backend().setFault(kNotesPath, fake::Fault{500});
        else if (how == u"failure")
            scriptReply(u"api/v2/savecasenotes"_s, u"Failure"_s, QJsonArray());
        else
            result(SessionManager::instance().deleteUserDetail());
        loadNotes();
        const CaseNotesLoaded before = notesState();
        Done done;
        get<CasenotesBloc>().add(SaveCaseNoteCommonEvent{u"kept"_s, kCase, done.noteCallback()});
        QTRY_VERIFY(done.saved);
        QCOMPARE(done.note.value(), NoteSave::NotSaved);
        QCOMPARE(notesState(), before);
        QCOMPARE(screen().snackBarMessages(), QStringList{u"Failed to Save Data."_s});
    }

    // A note sent without a readable reply may be stored. It is not sent again until the case is
    // read anew; then it is sent only when the case lacks it: one note either way.
    void unconfirmedNoteIsStoredOnce_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QJsonValue>("reply"); // the content of a success reply; none when null
        QTest::newRow("applied, reply lost") << true << QJsonValue();
        QTest::newRow("request lost") << false << QJsonValue();
        QTest::newRow("stored, reply not a list") << true << QJsonValue(QJsonObject{{"notes", "x"}});
    }
    void unconfirmedNoteIsStoredOnce()
    {
        QFETCH(bool, applied);
        QFETCH(QJsonValue, reply);
        const QString note = u"Margins inked"_s;
        const auto copies = [&] {
            const QList<CaseNoteModel> stored = storedOf<CaseNoteModel>(u"casepanels/notes"_s);
            return std::count_if(stored.begin(), stored.end(),
                                 [&](const CaseNoteModel& n) { return n.notes == note; });
        };
        get<CasenotesBloc>().add(EmitCaseNoteEvent{kCase, storedOf<CaseNoteModel>(u"casepanels/notes"_s)});
        backend().setFault(kNotesPath, unconfirmed(applied, reply));
        Done done;
        get<CasenotesBloc>().add(SaveCaseNoteCommonEvent{note, kCase, done.noteCallback()});
        QTRY_VERIFY(done.saved);
        QCOMPARE(done.note.value(), NoteSave::Unconfirmed);
        QCOMPARE(screen().snackBarMessages(), QStringList{Written::kNotConfirmed});
        QCOMPARE(copies(), applied ? 1 : 0);

        done = {};
        get<CasenotesBloc>().add(SaveCaseNoteCommonEvent{note, kCase, done.noteCallback()});
        QTRY_VERIFY(done.saved);
        QCOMPARE(done.note.value(), NoteSave::Unconfirmed); // still may be stored
        QCOMPARE(backend().requestsTo(kNotesPath).size(), 1);
        QCOMPARE(screen().snackBarMessages().last(), Written::kNotConfirmed);

        // The station loads the case again.
        get<CasenotesBloc>().add(EmitCaseNoteEvent{kCase, storedOf<CaseNoteModel>(u"casepanels/notes"_s)});
        done = {};
        get<CasenotesBloc>().add(SaveCaseNoteCommonEvent{note, kCase, done.noteCallback()});
        QTRY_VERIFY(done.saved);
        QVERIFY(*done.saved);
        QCOMPARE(backend().requestsTo(kNotesPath).size(), applied ? 1 : 2);
        QCOMPARE(copies(), 1);
    }

    // A save reply for the case left behind changes nothing once another case is loaded.
    // A late reply for the case left changes nothing on the case shown now, but a note that was
    // not stored is still reported: the user typed it and may have left only its dialog.
    void lateNoteReplyForAnotherCaseChangesNothing_data()
    {
        QTest::addColumn<int>("outcome"); // 0 stored, 1 refused, 2 reply lost
        QTest::addColumn<QString>("message");
        QTest::newRow("stored") << 0 << QString();
        QTest::newRow("refused") << 1 << CasenotesBloc::kSaveFailed;
        QTest::newRow("reply lost") << 2 << Written::kNotConfirmed;
    }
    void lateNoteReplyForAnotherCaseChangesNothing()
    {
        QFETCH(int, outcome);
        QFETCH(QString, message);
        fake::Fault fault{.delayMs = 400, .remaining = 1};
        if (outcome == 1)
            fault.status = 500;
        if (outcome == 2)
            fault.appliedReplyLost = true;
        backend().setFault(kNotesPath, fault);
        loadNotes();
        Done done;
        get<CasenotesBloc>().add(
            SaveCaseNoteCommonEvent{u"for the first case"_s, kCase, done.noteCallback()});
        get<CasenotesBloc>().add(EmitCaseNoteEvent{4711, {}});
        const CasenotesState other = get<CasenotesBloc>().state();
        QTRY_VERIFY(done.saved);
        QCOMPARE(*done.saved, outcome == 0); // stored, or not known to be
        QCOMPARE(get<CasenotesBloc>().state(), other);
        QCOMPARE(screen().snackBarMessages(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void noteInputAndSearchRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("leading blanks dropped") << u"   "_s << QString();
        QTest::newRow("leading line breaks dropped") << u"\n\n note "_s << u"note "_s;
        QTest::newRow("trailing blanks stay") << u"a  "_s << u"a  "_s;
        QTest::newRow("accents and tabs dropped") << u"caf\u00e9\tok"_s << u"cafok"_s;
        QTest::newRow("signs and line breaks kept") << u"<b>x</b> & {y}\nz"_s << u"<b>x</b> & {y}\nz"_s;
        QTest::newRow("at most 2000") << QString(2100, u'a') << QString(2000, u'a');
    }
    void noteInputAndSearchRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(CaseNotesRules::cleanNoteInput(typed), kept);
    }

    void searchMatchesTextOrAuthor_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("authors");
        QTest::newRow("empty: all") << QString() << QStringList{"Pat Tech", "null"};
        QTest::newRow("text, any case") << u"DR. ROE"_s << QStringList{"Pat Tech"};
        QTest::newRow("author") << u"pat"_s << QStringList{"Pat Tech"};
        QTest::newRow("trailing blank must be in the text") << u"note "_s << QStringList{};
        QTest::newRow("inner blank") << u"second note"_s << QStringList{"null"};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{};
    }
    void searchMatchesTextOrAuthor()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, authors);
        QStringList found;
        for (const CaseNoteModel& n : CaseNotesRules::matching(fixtureNotes(), search))
            found.append(n.userName);
        QCOMPARE(found, authors);
    }

    void isHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("html");
        QTest::newRow("bold") << u"a <b>b</b>"_s << true;
        QTest::newRow("less-than only") << u"PSA < 4"_s << false;
        QTest::newRow("greater-than before less-than") << u"x > y < z"_s << false;
        QTest::newRow("any pair") << u"<not a tag>"_s << true;
        QTest::newRow("empty pair") << u"<>"_s << true;
        QTest::newRow("plain") << u"plain"_s << false;
    }
    void isHtml()
    {
        QFETCH(QString, text);
        QFETCH(bool, html);
        QCOMPARE(Utils::isHTML(text), html);
    }

    // A refused link is logged by its scheme and host alone: its path, query and user part may
    // carry patient data or a token.
    void noteLinksOpenOnlyAllowedSchemes_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("logged");
        QTest::newRow("https") << u"https://lab.example.org/case?id=1"_s << true << QString();
        QTest::newRow("http") << u"http://lab.example.org"_s << true << QString();
        QTest::newRow("mailto") << u"mailto:pat@example.org"_s << true << QString();
        QTest::newRow("tel") << u"tel:+15555550100"_s << true << QString();
        QTest::newRow("sms") << u"sms:+15555550100"_s << true << QString();
        QTest::newRow("file") << u"file:///home/lab/Patient%20Jane%20Roe.pdf"_s << false << u"file://"_s;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false << u"javascript://"_s;
        QTest::newRow("custom handler")
            << u"labtool://tech:s3cret@run.local/wipe?mrn=123456#all"_s << false << u"labtool://run.local"_s;
        QTest::newRow("no scheme") << u"case/123"_s << false << u"(no scheme)"_s;
    }
    void noteLinksOpenOnlyAllowedSchemes()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QFETCH(QString, logged);
        RecordingBrowser browser;
        Utils::setSystemBrowser(&browser);
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(u"Could not launch: "_s + logged));
        QCOMPARE(NoteLinks::launch(link), opens);
        Utils::setSystemBrowser(nullptr);
        QCOMPARE(browser.opened, opens ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        QVERIFY(!NoteLinks::launch(QString())); // a link without target does nothing
    }

    // ---- tags ---------------------------------------------------------------------------

    // Toggle sequences (organisation tag ids) over a case whose STAT (9001) is saved active and
    // Trial A (9011) saved inactive; what the save then sends.
    void tagSaveSendsOnlyChanges_data()
    {
        QTest::addColumn<QList<qint64>>("toggles");
        QTest::addColumn<QStringList>("sent"); // "id|org|value|active"
        QTest::newRow("saved tag off") << QList<qint64>{9001} << QStringList{"501|9001|STAT|false"};
        QTest::newRow("new tag on") << QList<qint64>{9002} << QStringList{"null|9002|Rush|true"};
        QTest::newRow("saved inactive on") << QList<qint64>{9011} << QStringList{"502|9011|Trial A|true"};
        QTest::newRow("switched back: not sent")
            << QList<qint64>{9001, 9001, 9002} << QStringList{"null|9002|Rush|true"};
        QTest::newRow("new tag on and off: sent inactive")
            << QList<qint64>{9012, 9012} << QStringList{"null|9012|Trial B|false"};
        QTest::newRow("two changes in list order")
            << QList<qint64>{9011, 9001} << QStringList{"501|9001|STAT|false", "502|9011|Trial A|true"};
    }
    void tagSaveSendsOnlyChanges()
    {
        QFETCH(QList<qint64>, toggles);
        QFETCH(QStringList, sent);
        SharedPref::instance().setWorkStationId(u"WS-07"_s);
        const QList<CaseTagModel> saved{savedTag(501, 9001, u"STAT"_s, true),
                                        savedTag(502, 9011, u"Trial A"_s, false)};
        storedTagsOfCase(backend(), kCase, saved);
        loadTags(saved);
        for (qint64 id : toggles)
            toggle(id);
        Done done;
        get<CasetagsBloc>().add(SaveCaseTagsCommonEvent{done.callback()});
        QTRY_VERIFY(done.saved);
        QVERIFY(*done.saved);
        const auto request = backend().lastRequestTo(kTagsPath);
        QVERIFY(request);
        QCOMPARE(request->bodyKeys(),
                 QStringList({"caseId", "userId", "sourceApp", "caseTagList", "workStationId"}));
        const QJsonObject body = request->json();
        QCOMPARE(body.value("caseId"), QJsonValue(kCase));
        QCOMPARE(body.value("userId"), QJsonValue(kUserId));
        QCOMPARE(body.value("sourceApp"), QJsonValue(u"QuorvexPlus"_s));
        QCOMPARE(body.value("workStationId"), QJsonValue(u"WS-07"_s));
        QStringList got;
        const OrderedJson list = OrderedJson::parse(request->body).value(u"caseTagList"_s);
        for (qsizetype i = 0; i < list.size(); ++i) {
            QCOMPARE(list.at(i).keys(), QStringList({"CaseTagId", "CaseId", "OrganizationTagId", "TagValue",
                                                     "IsActive", "UserId", "SourceApp", "CreatedBy "}));
            const QJsonObject t = list.at(i).toObject();
            QCOMPARE(t.value("UserId"), QJsonValue(kUserId));
            QCOMPARE(t.value("CreatedBy "), QJsonValue(kUserId));
            QCOMPARE(t.value("SourceApp"), QJsonValue(u"QuorvexPlus"_s));
            got.append(QStringList{
                t.value("CaseTagId").isNull() ? u"null"_s : QString::number(t.value("CaseTagId").toInteger()),
                QString::number(t.value("OrganizationTagId").toInteger()), t.value("TagValue").toString(),
                t.value("IsActive").toBool() ? u"true"_s : u"false"_s}
                           .join(u'|'));
        }
        QCOMPARE(got, sent);
        // The state now holds the back end's tags and no edits.
        QVERIFY(tagsState().newCaseTags.isEmpty());
        QVERIFY(!tagsState().isCaseTagLoading);
        const auto added =
            std::count_if(sent.begin(), sent.end(), [](const QString& s) { return s.startsWith(u"null|"); });
        QCOMPARE(tagsState().caseTags.size(), 2 + added);
        QCOMPARE(screen().loadersShown, 1);
        QVERIFY(!screen().isLoaderVisible());
    }

    // Tags sent without a reply may be stored. Nothing is sent for the case until it is read
    // anew; then the edits stay and only what the stored tags lack goes out: one new tag.
    void unconfirmedTagsAreStoredOnce_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QJsonValue>("reply"); // the content of a success reply; none when null
        QTest::newRow("applied, reply lost") << true << QJsonValue();
        QTest::newRow("request lost") << false << QJsonValue();
        QTest::newRow("stored, reply not a list") << true << QJsonValue(u"[]"_s);
        QTest::newRow("stored, a tag without ids")
            << true
            << QJsonValue(QJsonArray{QJsonObject{{"caseTagId", QJsonValue::Null}, {"caseId", kCase}}});
    }
    void unconfirmedTagsAreStoredOnce()
    {
        QFETCH(bool, applied);
        QFETCH(QJsonValue, reply);
        const QList<CaseTagModel> saved{savedTag(501, 9001, u"STAT"_s, true)};
        storedTagsOfCase(backend(), kCase, saved);
        loadTags(saved);
        toggle(9002); // a new tag
        backend().setFault(kTagsPath, unconfirmed(applied, reply));
        Done done;
        get<CasetagsBloc>().add(SaveCaseTagsCommonEvent{done.callback()});
        QTRY_VERIFY(done.saved);
        QVERIFY(!*done.saved);
        QCOMPARE(screen().snackBarMessages(), QStringList{Written::kNotConfirmed});
        QVERIFY(!tagsState().newCaseTags.isEmpty());
        QTRY_VERIFY(!screen().isLoaderVisible());

        done = {};
        get<CasetagsBloc>().add(SaveCaseTagsCommonEvent{done.callback()});
        QTRY_VERIFY(done.saved);
        QVERIFY(!*done.saved);
        QCOMPARE(backend().requestsTo(kTagsPath).size(), 1);

        loadTags(storedOf<CaseTagModel>(u"casepanels/tags"_s));
        done = {};
        get<CasetagsBloc>().add(SaveCaseTagsCommonEvent{done.callback()});
        QTRY_VERIFY(done.saved);
        QVERIFY(*done.saved);
        QCOMPARE(backend().requestsTo(kTagsPath).size(), applied ? 1 : 2);
        const QList<CaseTagModel> stored = storedOf<CaseTagModel>(u"casepanels/tags"_s);
        QCOMPARE(std::count_if(stored.begin(), stored.end(),
                               [](const CaseTagModel& t) { return t.organizationTagId == 9002; }),
                 1);
        QVERIFY(tagsState().newCaseTags.isEmpty()); // nothing left unsaved
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

    void emptyDiffSendsNothing()
    {
        loadTags({savedTag(501, 9001, u"STAT"_s, true)});
        toggle(9001);
        toggle(9001);
        Done done;
        get<CasetagsBloc>().add(SaveCaseTagsCommonEvent{done.callback()});
        QTRY_VERIFY(done.saved);
        QVERIFY(*done.saved);
        QVERIFY(backend().requestsTo(kTagsPath).isEmpty());
        QVERIFY(!tagsState().isCaseTagLoading);
        QCOMPARE(screen().loadersShown, 1);
        QVERIFY(!screen().isLoaderVisible());
    }

    void toggleWithoutValueDropsEdits()
    {
        loadTags({savedTag(501, 9001, u"STAT"_s, true)});
        toggle(9002);
        QCOMPARE(tagsState().newCaseTags.size(), 2);
        get<CasetagsBloc>().add(ToggleCaseTags{std::nullopt, false, kCase});
        QVERIFY(tagsState().newCaseTags.isEmpty());
        QCOMPARE(tagsState().caseTags.size(), 1);
    }

    void failedTagSaveKeepsEdits_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("no reply") << u"500"_s;
        QTest::newRow("failure status") << u"failure"_s;
    }
    void failedTagSaveKeepsEdits()
    {
        QFETCH(QString, how);
        if (how == u"500")
            backend().setFault(kTagsPath, fake::Fault{500});
        else
            scriptReply(u"api/v2/savecasetags"_s, u"Failure"_s, QJsonArray());
        loadTags({savedTag(501, 9001, u"STAT"_s, true)});
        toggle(9002);
        const CaseTagsLoaded edited = tagsState();
        Done done;
        get<CasetagsBloc>().add(SaveCaseTagsCommonEvent{done.callback()});
        QVERIFY(tagsState().isCaseTagLoading);
        QTRY_VERIFY(done.saved);
        QVERIFY(!*done.saved);
        QCOMPARE(tagsState(), edited); // both lists kept, loading cleared
        QCOMPARE(screen().snackBarMessages(), QStringList{u"Failed to Save Data."_s});
        QVERIFY(!screen().isLoaderVisible());
    }

    void lateTagReplyForAnotherCaseChangesNothing()
    {
        backend().setFault(kTagsPath, fake::Fault{std::nullopt, 400, false, false, 1});
        loadTags({});
        toggle(9002);
        Done done;
        get<CasetagsBloc>().add(SaveCaseTagsCommonEvent{done.callback()});
        loadTags({}, 4711);
        const CasetagsState other = get<CasetagsBloc>().state();
        QTRY_VERIFY(done.saved);
        QCOMPARE(get<CasetagsBloc>().state(), other);
        QVERIFY(!screen().isLoaderVisible());
        // A switch sent for the case left behind is not applied to the new one either.
        get<CasetagsBloc>().add(ToggleCaseTags{tagValue(9001), false, kCase});
        settle();
        QCOMPARE(get<CasetagsBloc>().state(), other);
    }

    void tagColours_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("ownFont");
        QTest::addColumn<bool>("active");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("text");
        QTest::newRow("own colour") << "red"
                                    << "#00FF00"
                                    << "blue"
                                    << "#FFFFFF" << true << 0xFFFF0000u << 0xFFFFFFFFu;
        QTest::newRow("empty own: sub-group") << ""
                                              << "#00FF00"
                                              << "blue"
                                              << "" << true << 0xFF00FF00u << 0xFF000000u;
        QTest::newRow("unreadable own and sub: group") << "#zz"
                                                       << "nocolour"
                                                       << "blue"
                                                       << "x" << true << 0xFF0000FFu << 0xFF000000u;
        QTest::newRow("none: yellow on black") << ""
                                               << ""
                                               << ""
                                               << "" << true << 0xFFFFF000u << 0xFF000000u;
        QTest::newRow("inactive: white") << "red"
                                         << ""
                                         << ""
                                         << "#FFFFFF" << false << 0xFFFFFFFFu << 0xFF000000u;
    }
    void tagColours()
    {
        QFETCH(QString, own);
        QFETCH(QString, sub);
        QFETCH(QString, group);
        QFETCH(QString, ownFont);
        QFETCH(bool, active);
        QFETCH(quint32, background);
        QFETCH(quint32, text);
        const auto c =
            CaseTagsRules::colours(QJsonObject{{"groupColor", group}}, QJsonObject{{"groupColor", sub}},
                                   QJsonObject{{"color", own}, {"fontColor", ownFont}}, active);
        QCOMPARE(c.background, background);
        QCOMPARE(c.text, text);
    }

    // ---- patient ------------------------------------------------------------------------

    void patientLoads()
    {
        PatientInformationBloc& bloc = get<PatientInformationBloc>();
        bloc.add(GetPatientInfo{kPatient, 58213});
        QCOMPARE(bloc.state(), PatientInformationState(PatientInformationLoadingState{}));
        QTRY_VERIFY(std::holds_alternative<PatientInformationLoadedState>(bloc.state()));
        QCOMPARE(std::get<PatientInformationLoadedState>(bloc.state()).patientInformation.patientLastName,
                 u"Marlow"_s);
        const auto sent = backend().lastRequestTo(kPatientPath);
        QCOMPARE(sent->bodyKeys(), QStringList({"patientId", "caseId"}));
        QCOMPARE(sent->json(), QJsonObject({{"patientId", kPatient}, {"caseId", 58213}}));
        QCOMPARE(screen().loadersShown, 1);
        QVERIFY(!screen().isLoaderVisible());
    }

    void patientReply_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("content");
        QTest::addColumn<bool>("loaded");
        const QJsonObject patient = content(u"records/patient_info.json"_s).toObject();
        QJsonObject noInsurance = patient;
        noInsurance.remove("insurance");
        QTest::newRow("SUCCESS") << "SUCCESS" << QJsonValue(patient) << true;
        QTest::newRow("Success") << "Success" << QJsonValue(patient) << true;
        QTest::newRow("other status") << "Failure" << QJsonValue(patient) << false;
        QTest::newRow("insurance missing") << "Success" << QJsonValue(noInsurance) << false;
        QTest::newRow("content not an object") << "Success" << QJsonValue(u"text"_s) << false;
    }
    void patientReply()
    {
        QFETCH(QString, status);
        QFETCH(QJsonValue, content);
        QFETCH(bool, loaded);
        scriptReply(u"api/v2/getpatientinfo"_s, status, content);
        get<PatientInformationBloc>().add(GetPatientInfo{kPatient, 1});
        QTRY_VERIFY(!screen().isLoaderVisible());
        if (loaded)
            QVERIFY(
                std::holds_alternative<PatientInformationLoadedState>(get<PatientInformationBloc>().state()));
        else
            QCOMPARE(
                get<PatientInformationBloc>().state(),
                PatientInformationState(PatientInformationErrorState{u"Patient Information not found"_s}));
    }

    void patientLayout()
    {
        using namespace PatientInformationLayout;
        PatientInformationModel p =
            PatientInformationModel::fromJson(content(u"records/patient_info.json"_s).toObject());
        QCOMPARE(demographics(p)[1][2].value, u"123-45-6789"_s); // the SSN shows as sent
        p.middleInitials = u"J"_s;
        p.suffix = u"Jr"_s;
        p.ssn = u"null"_s;
        p.pmspws = u"  "_s;
        const QList<Row> rows = demographics(p);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0][2], (Field{u"Middle Name"_s, u"J Jr"_s, Icon::none, 1, false}));
        QCOMPARE(rows[1][1].value, u"N/A"_s);
        QCOMPARE(rows[1][2], (Field{u"SSN #"_s, u"N/A"_s, Icon::none, 1, false}));
        QCOMPARE(rows[3][0].icon, Icon::home);
        QCOMPARE(rows[3][1], (Field{QString(), u"N/A"_s, Icon::work, 1, false})); // work phone empty
        QCOMPARE(rows[3][2].icon, Icon::cellPhone);
        QCOMPARE(rows[4].size(), 1);
        QCOMPARE(rows[4][0].icon, Icon::address);
        p.middleInitials.clear();
        p.suffix.clear();
        QCOMPARE(demographics(p)[0][2].value, u"N/A"_s);

        auto headings = [](const QList<Row>& rows) {
            QStringList out;
            for (const Row& r : rows)
                for (const Field& f : r)
                    if (!f.spacer)
                        out.append(f.heading);
            return out;
        };
        QVERIFY(!headings(insurance(p.insurance.primaryInsurance, false)).contains(u"Insurance Type Code"_s));
        QVERIFY(headings(insurance(p.insurance.secondaryInsurance, true)).contains(u"Insurance Type Code"_s));
        for (bool withCode : {false, true}) { // five shares in every insurance row but the address
            const QList<Row> ins = insurance(p.insurance.primaryInsurance, withCode);
            for (int r = 0; r < 3; ++r)
                QCOMPARE(std::accumulate(ins[r].begin(), ins[r].end(), 0,
                                         [](int s, const Field& f) { return s + f.share; }),
                         5);
        }
        const QList<Row> g = guarantor(p);
        QCOMPARE(g[0][3].heading, u"Middle Initial"_s);
        QCOMPARE(g[0][3].share, 2);
        QCOMPARE(g[0][3].value, u"J"_s);
    }

    // ---- case information ---------------------------------------------------------------

    void orderLoads()
    {
        CaseInformationBloc& bloc = get<CaseInformationBloc>();
        bloc.add(InitCaseInformation{58213});
        QTRY_VERIFY(std::holds_alternative<CaseInformationLoaded>(bloc.state()));
        QCOMPARE(std::get<CaseInformationLoaded>(bloc.state()).orderInfo.orderingFacility,
                 u"Northside Clinic"_s);
        QCOMPARE(backend().lastRequestTo(kOrderPath)->json(), QJsonObject({{"caseId", 58213}}));
        QCOMPARE(screen().loadersShown, 1);
        QVERIFY(!screen().isLoaderVisible());
    }

    void orderReply_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("content");
        QTest::newRow("other status") << "Failure" << QJsonValue(content(u"records/case_information.json"_s));
        QTest::newRow("success without content") << "Success" << QJsonValue(QJsonValue::Null);
        QTest::newRow("success with a list") << "Success" << QJsonValue(QJsonArray{1});
        QTest::newRow("copyReport not a flag") << "Success" << QJsonValue(QJsonObject{{"copyReport", "yes"}});
    }
    void orderReply()
    {
        QFETCH(QString, status);
        QFETCH(QJsonValue, content);
        scriptReply(u"api/v2/fetchcaseinformation"_s, status, content);
        get<CaseInformationBloc>().add(InitCaseInformation{1});
        QTRY_VERIFY(!screen().isLoaderVisible());
        QCOMPARE(get<CaseInformationBloc>().state(),
                 CaseInformationState(CaseInformationError{u"Failed To Load Case Information"_s}));
    }

    void caseInformationFields()
    {
        using namespace CaseInformationLayout;
        OrderInfoModel o = OrderInfoModel::fromMap(content(u"records/case_information.json"_s).toObject());
        o.jars = 0;
        o.copyReport = true;
        auto cell = [](const auto& card, int r, int c) { return card[r][c].value(); };
        auto card = firstCard(o, u"Dermatology"_s);
        QCOMPARE(card.size(), 6);
        QCOMPARE(cell(card, 1, 2), (Field{u"Jars"_s, u"0"_s, {}}));
        QCOMPARE(cell(card, 1, 1).value, u"N/A"_s); // referring physician null
        QCOMPARE(cell(card, 2, 2).heading, u"Collection Method"_s);
        QCOMPARE(cell(card, 3, 2).value, u"Yes"_s);
        o.copyReport = false;
        QCOMPARE(cell(firstCard(o, u"Dermatology"_s), 3, 2).value, u"No"_s);
        QCOMPARE(cell(firstCard(o, u"  BREAST Biopsy "_s), 2, 2).heading, u"Extraction Procedure"_s);
        QCOMPARE(cell(firstCard(o, u"gyn histology_MAIN"_s), 2, 2).heading, u"Extraction Procedure"_s);
        QVERIFY(!card[5][2]);
    }

    void casePriority_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("circle");
        QTest::newRow("red") << "Stat|Red" << true << "Stat" << true;
        QTest::newRow("white in capitals") << "Routine|WHITE" << true << "Routine" << false;
        QTest::newRow("no bar: whole text, no circle") << "Routine" << true << "Routine" << false;
        QTest::newRow("empty") << "" << false << "" << false;
        QTest::newRow("null") << "null" << false << "" << false;
        QTest::newRow("Null in capitals: a block showing N/A") << "Null" << true << "N/A" << false;
    }
    void casePriority()
    {
        QFETCH(QString, priority);
        QFETCH(bool, shown);
        QFETCH(QString, name);
        QFETCH(bool, circle);
        OrderInfoModel o;
        o.priority = priority;
        const auto field = CaseInformationLayout::firstCard(o, QString())[5][1];
        QCOMPARE(bool(field), shown);
        if (shown) {
            QCOMPARE(field->value, name);
            QCOMPARE(CaseInformationLayout::showsCircle(field->colourName), circle);
        }
    }

    void clinicalInfo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain: bold") << "Epigastric pain"
                                     << "<b>Epigastric pain</b>";
        QTest::newRow("absent: bold N/A") << "null"
                                          << "<b>N/A</b>";
        QTest::newRow("blank: bold N/A") << "  "
                                         << "<b>N/A</b>";
        QTest::newRow("bold with an empty last break: cut") << "<b>Hx</b> pain</br> </br>  "
                                                            << "<b>Hx</b> pain</br> ";
        QTest::newRow("text after the last break: whole") << "<b>Hx</b></br>more"
                                                          << "<b>Hx</b></br>more";
        QTest::newRow("bold without break") << "<b>Hx</b> x"
                                            << "<b>Hx</b> x";
    }
    void clinicalInfo()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(CaseInformationLayout::clinicalInfoHtml(text), html);
    }

    void secondCardByCaseType_data()
    {
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("dermatology") << "Dermatology"
                                     << "Clinical Information" << QStringList{"Special Instructions"};
        QTest::newRow("prostate in capitals and blanks")
            << "  PROSTATE Histology "
            << "Clinical Information"
            << QStringList{"Special Instructions", "Clinical Stage", "PSA Value (ng/mL)"};
        QTest::newRow("GI plus") << "GI Histology_PLUS"
                                 << "Clinical History" << QStringList{"Surveillance", "Special Instructions"};
        QTest::newRow("upper GI") << "upper gastrointestinal"
                                  << "Clinical History" << QStringList{"Special Instructions"};
    }
    void secondCardByCaseType()
    {
        QFETCH(QString, caseType);
        QFETCH(QString, heading);
        QFETCH(QStringList, fields);
        QCOMPARE(CaseInformationLayout::clinicalHeading(caseType), heading);
        QStringList got;
        for (const auto& f : CaseInformationLayout::secondCardFields(OrderInfoModel{}, caseType))
            got.append(f.heading);
        QCOMPARE(got, fields);
    }

    // ---- audit trail --------------------------------------------------------------------

    void auditGroupsAreRunsOfOnePerformer()
    {
        QList<CaseAuditDetailsModel> rows;
        for (const char* who : {"A", "A", "B", "A"})
            rows.append(CaseAuditDetailsModel{1, 0, {}, {}, QString::fromLatin1(who)});
        const QList<AuditGroup> groups = CaseAuditDetailsBloc::group(rows);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].rows.size(), 2);
        QCOMPARE(groups[1].performedBy, u"B"_s);
        QCOMPARE(groups[2].performedBy, u"A"_s);
    }

    void caseAuditLoads()
    {
        CaseAuditDetailsBloc& bloc = get<CaseAuditDetailsBloc>();
        QList<CaseAuditDetailsState> seen;
        connect(&bloc, &BlocBase::stateChanged, this, [&] { seen.append(bloc.state()); });
        bloc.add(GetCaseAuditDetails{58213});
        QTRY_VERIFY(std::holds_alternative<CaseAuditDetailsLoadedState>(bloc.state()));
        const auto rows = std::get<CaseAuditDetailsLoadedState>(bloc.state()).caseAuditDetails;
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[2].actionPerformed, u"Previous state validation overridden"_s);
        QCOMPARE(backend().lastRequestTo(kAuditPath)->json(), QJsonObject({{"caseId", 58213}}));
        // A second case: straight from the first result to the next, no loading state.
        bloc.add(GetCaseAuditDetails{4711});
        QTRY_COMPARE(bloc.state(), CaseAuditDetailsState(CaseAuditDetailsLoadedState{}));
        QCOMPARE(seen.size(), 3);
        QVERIFY(std::holds_alternative<CaseAuditDetailsLoadingState>(seen[0]));
        QCOMPARE(screen().loadersShown, 2);
        QVERIFY(!screen().isLoaderVisible());
    }

    void auditReply_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("content");
        QTest::addColumn<QString>("error"); // empty: the empty table
        QTest::newRow("empty text: empty table") << "SUCCESS" << QJsonValue(QString()) << QString();
        QTest::newRow("empty list: empty table") << "success" << QJsonValue(QJsonArray()) << QString();
        QTest::newRow("other status") << "Failure" << QJsonValue(QJsonArray()) << "No Audit Details Found";
        QTest::newRow("unreadable") << "Success" << QJsonValue(QJsonObject())
                                    << "Failed to load Audit Details";
        QTest::newRow("row of the wrong kind")
            << "Success" << QJsonValue(QJsonArray{QJsonObject{{"auditId", "x"}}})
            << "Failed to load Audit Details";
    }
    void auditReply()
    {
        QFETCH(QString, status);
        QFETCH(QJsonValue, content);
        QFETCH(QString, error);
        scriptReply(u"api/v2/getcaseauditdetails"_s, status, content);
        if (error.startsWith(u"Failed"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Error loading audit details: "_s));
        get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{1});
        QTRY_VERIFY(!std::holds_alternative<CaseAuditDetailsInitial>(get<CaseAuditDetailsBloc>().state()) &&
                    !screen().isLoaderVisible());
        const CaseAuditDetailsState expected = error.isEmpty()
                                                   ? CaseAuditDetailsState(CaseAuditDetailsLoadedState{})
                                                   : CaseAuditDetailsState(CaseAuditDetailsErrorState{error});
        QCOMPARE(get<CaseAuditDetailsBloc>().state(), expected);
    }

    void packageAudit_data()
    {
        QTest::addColumn<QString>("packageId");
        QTest::addColumn<bool>("noReply");
        QTest::addColumn<int>("rows"); // -1: the error "No Audit Details Found"
        QTest::newRow("package rows") << "6610" << false << 2;
        QTest::newRow("unsaved package without reply: empty table") << "0" << true << 0;
        QTest::newRow("other package without reply: error") << "77" << true << -1;
        QTest::newRow("an id is sent encoded") << "1&x=2" << false << -1;
    }
    void packageAudit()
    {
        QFETCH(QString, packageId);
        QFETCH(bool, noReply);
        QFETCH(int, rows);
        if (noReply)
            backend().setFault(kPackageAuditPath, fake::Fault{503});
        get<CaseAuditDetailsBloc>().add(GetCaseAuditDetailsForReceiving{packageId});
        QTRY_VERIFY(!std::holds_alternative<CaseAuditDetailsInitial>(get<CaseAuditDetailsBloc>().state()) &&
                    !screen().isLoaderVisible());
        const auto sent = backend().lastRequestTo(kPackageAuditPath);
        QVERIFY(sent);
        QCOMPARE(sent->method, QByteArray("GET"));
        QCOMPARE(sent->query.queryItemValue(u"packageid"_s, QUrl::FullyDecoded), packageId);
        QCOMPARE(sent->query.queryItems().size(), 1);
        if (rows < 0) {
            QCOMPARE(get<CaseAuditDetailsBloc>().state(),
                     CaseAuditDetailsState(CaseAuditDetailsErrorState{u"No Audit Details Found"_s}));
            return;
        }
        const auto& loaded = std::get<CaseAuditDetailsLoadedState>(get<CaseAuditDetailsBloc>().state());
        QCOMPARE(loaded.caseAuditDetails.size(), rows);
        if (rows > 0)
            QCOMPARE(loaded.caseAuditDetails[0].caseId, 6610); // a row with only "packageId"
    }

    // ---- replies to requests that are no longer the latest -------------------------------

    void staleReplies_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::newRow("patient") << "patient";
        QTest::newRow("case information") << "order";
        QTest::newRow("audit") << "audit";
    }
    void staleReplies()
    {
        QFETCH(QString, panel);
        const QString path = panel == u"patient" ? kPatientPath : panel == u"order" ? kOrderPath : kAuditPath;
        // The first request is answered late, after the second; only the second shows.
        backend().setFault(path, fake::Fault{std::nullopt, 600, false, false, 1});
        if (panel == u"patient") {
            auto& bloc = get<PatientInformationBloc>();
            bloc.add(GetPatientInfo{kPatient, 1});
            QTest::qWait(50);
            bloc.add(GetPatientInfo{999, 2});
            QTRY_COMPARE(bloc.state(), PatientInformationState(
                                           PatientInformationErrorState{u"Patient Information not found"_s}));
        } else if (panel == u"order") {
            auto& bloc = get<CaseInformationBloc>();
            bloc.add(InitCaseInformation{58213});
            QTest::qWait(50);
            bloc.add(InitCaseInformation{-5});
            QTRY_COMPARE(bloc.state(),
                         CaseInformationState(CaseInformationError{u"Failed To Load Case Information"_s}));
        } else {
            auto& bloc = get<CaseAuditDetailsBloc>();
            bloc.add(GetCaseAuditDetails{58213});
            QTest::qWait(50);
            bloc.add(GetCaseAuditDetails{4711});
            QTRY_COMPARE(bloc.state(), CaseAuditDetailsState(CaseAuditDetailsLoadedState{}));
        }
        const auto settled = [&] {
            return backend().requestsTo(path).size() == 2 && !screen().isLoaderVisible();
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
        QCOMPARE(screen().loadersShown, 2); // each request closed its own overlay
        settle(100);
        if (panel == u"patient")
            QVERIFY(
                std::holds_alternative<PatientInformationErrorState>(get<PatientInformationBloc>().state()));
        else if (panel == u"order")
            QVERIFY(std::holds_alternative<CaseInformationError>(get<CaseInformationBloc>().state()));
        else
            QCOMPARE(get<CaseAuditDetailsBloc>().state(),
                     CaseAuditDetailsState(CaseAuditDetailsLoadedState{}));
    }

    // A panel's reply that lands after the session ended writes nothing of it into the next one.
    void replyAfterSignOutIsDropped_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::newRow("patient") << "patient";
        QTest::newRow("case information") << "order";
        QTest::newRow("audit") << "audit";
        QTest::newRow("jar") << "jar";
    }
    void replyAfterSignOutIsDropped()
    {
        QFETCH(QString, panel);
        const QString path = panel == u"patient" ? kPatientPath
                             : panel == u"order" ? kOrderPath
                             : panel == u"audit" ? kAuditPath
                                                 : u"/"_s + JarDetailsRepo::kPath;
        backend().setFault(path, {.remaining = 1, .hold = true});
        if (panel == u"patient")
            get<PatientInformationBloc>().add(GetPatientInfo{kPatient, 1});
        else if (panel == u"order")
            get<CaseInformationBloc>().add(InitCaseInformation{58213});
        else if (panel == u"audit")
            get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{58213});
        else
            get<JarInformationBloc>().add(GetJarDetailsEvent{0, 58213, 1, 1, 1});
        QTRY_COMPARE(backend().heldCount(path), 1);

        SessionHooks::resetWorkState();
        backend().releaseHeld(path);
        QTRY_VERIFY(!screen().isLoaderVisible());
        settle(100);
        if (panel == u"patient")
            QCOMPARE(get<PatientInformationBloc>().state(),
                     PatientInformationState(PatientInformationInitial{}));
        else if (panel == u"order")
            QCOMPARE(get<CaseInformationBloc>().state(), CaseInformationState(CaseInformationInitial{}));
        else if (panel == u"audit")
            QCOMPARE(get<CaseAuditDetailsBloc>().state(), CaseAuditDetailsState(CaseAuditDetailsInitial{}));
        else
            QCOMPARE(get<JarInformationBloc>().state(), JarInformationState(JarInformationInitial{}));
        QCOMPARE(screen().loadersShown, 1);
    }

    // A print left unconfirmed is the session's: the next user is not asked about it, and the
    // labels go to the printer when printed again.
    void unconfirmedPrintsEndWithTheSession()
    {
        UnconfirmedPrints& unconfirmed = get<PrintStations>().unconfirmed;
        const QString scope = UnconfirmedPrints::jarScope(4711);
        unconfirmed.add(scope, {u"1"_s, u"2"_s});
        SessionHooks::resetWorkState();
        QVERIFY(unconfirmed.isEmpty());
        const UnconfirmedPrints::Answer answer =
            result(unconfirmed.askBeforePrinting(scope, {u"1"_s, u"2"_s}));
        QCOMPARE(answer.toSend, QStringList({u"1"_s, u"2"_s}));
        QVERIFY(screen().popups.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCasePanels)
#include "tst_case_panels.moc"
