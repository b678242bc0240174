// The QA and flags checklists: the repository and the app-wide state holder against the fake
// back end, with the session store underneath.
#include "AlwaysOnline.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/QARepo.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/qa_flags/bloc/QAChecklist.h"

#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace test;

namespace {

const QString kMasterPath = QStringLiteral("/api/v2/masterdata/getqualityattributes");
const QString kValuesPath = QStringLiteral("/api/v2/getcasequalityattributes");
const QString kSavePath = QStringLiteral("/api/v2/savecasequalityattributes");
const QString kCountsPath = QStringLiteral("/api/v2/getcaseattributecounts");

UserModel storedUser()
{
    return UserModel::fromMap({{"userId", 5012},
                               {"commonKey", "CK-5012"},
                               {"firstName", "Ines"},
                               {"lastName", "Moreau"},
                               {"email", "ines.moreau@example.org"},
                               {"organizationId", 1001},
                               {"organizationName", "North Lab"},
                               {"error", ""}});
}

// "Gross QA:701,703|:707" — the shown categories with their attribute ids.
QString describe(const QList<QualityAttributeCategory>& categories)
{
    QStringList out;
    for (const QualityAttributeCategory& c : categories) {
        QStringList ids;
        for (const QualityAttributeItem& i : c.items)
            ids << QString::number(i.attributeId);
        out << c.category + ':' + ids.join(',');
    }
    return out.join('|');
}

QString ids(const QList<QualityAttributeItem>& items)
{
    QStringList out;
    for (const QualityAttributeItem& i : items)
        out << QString::number(i.attributeId);
    return out.join(',');
}

const QualityAttributeItem* itemOf(const QList<QualityAttributeCategory>& categories, qint64 id)
{
    for (const QualityAttributeCategory& c : categories)
        for (const QualityAttributeItem& i : c.items)
            if (i.attributeId == id)
                return &i;
    return nullptr;
}

} // namespace

class TestQAFlags : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    AlwaysOnline m_online;
    MemoryStorage m_storage;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    QABloc& bloc() { return m_composition->get<QABloc>(); }
    const QALoadedState& state() { return *bloc().loaded(); }

    // Loads a panel and waits until it shows that case with the overlay closed.
    bool load(qint64 caseId, const QString& panel, ModuleName station = ModuleName::grossing)
    {
        SharedPref::instance().setModuleName(station);
        bloc().add(FetchData{caseId, panel});
        return QTest::qWaitFor([&] {
            return bloc().loaded() && state().caseId == caseId && state().panelType == panel &&
                   !screen().isLoaderVisible();
        });
    }

    // Adds an edit and waits until the state holder has applied it.
    template <class E> bool edit(E event)
    {
        const QAState before = bloc().state();
        bloc().add(event);
        return QTest::qWaitFor([&] { return !(bloc().state() == before); });
    }
    bool tick(qint64 id, const QString& panel = "qa")
    {
        return edit(MultiSelection{0, 0, id, state().caseId, panel});
    }

    bool saveAndWait(std::function<void()> onComplete = {})
    {
        const int closed = screen().loadersClosed;
        bloc().add(SaveQAEvent{std::move(onComplete)});
        return QTest::qWaitFor(
            [&] { return screen().loadersClosed > closed && !screen().isLoaderVisible(); });
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        resetToSignedIn(&m_storage, storedUser());
        SharedPref::instance().setWorkStationId("WS-7");
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
    }

    void cleanup()
    {
        m_composition.reset();
        SessionHooks::clear();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- what a station shows ---------------------------------------------------------------

    void checklistPerStation_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("all");
        // Grossing: parents never shown yet in the baseline; a child with a blank column, under an
        // inactive parent or under a parent whose column is "0" is left out; " Gross QA " joins
        // "Gross QA"; a category of blanks is the empty name.
        QTest::newRow("qa at grossing") << ModuleName::grossing << "qa"
                                        << "Gross QA:701,703,704,705,706|:707|Others:731,732,733"
                                        << "700,730,701,703,704,705,706,707,731,732,733";
        QTest::newRow("qa at embedding") << ModuleName::embedding << "qa"
                                         << "Gross QA:701,702|Embedding QA:721,722|Others:731,732,733"
                                         << "700,720,730,701,702,721,722,731,732,733";
        QTest::newRow("qa at receiving: every active definition passes")
            << ModuleName::receiving << "qa"
            << "Gross QA:701,702,703,704,705,706|:707|Embedding QA:721,722|Others:731,732,733"
            << "700,720,730,701,702,703,704,705,706,707,721,722,731,732,733";
        QTest::newRow("flags: no station filter, no category only in the baseline")
            << ModuleName::grossing << "flags"
            << "Priority:801,802|Others:805"
            << "801,802,803,805";
    }
    void checklistPerStation()
    {
        QFETCH(ModuleName, station);
        QFETCH(QString, panel);
        QFETCH(QString, shown);
        QFETCH(QString, all);
        QVERIFY(load(5002, panel, station));
        QCOMPARE(describe(state().masterQualityAttributes), shown);
        QCOMPARE(state().fillteredQualityAttribute, state().masterQualityAttributes);
        QCOMPARE(ids(state().initialQAitems), all);
        QVERIFY(state().changedQAitems.isEmpty());
        QVERIFY(!state().isQAEdited);

        const auto sent = backend().lastRequestTo(kValuesPath);
        QCOMPARE(sent->json().value("caseId"), QJsonValue("5002"));
        QCOMPARE(sent->json().value("attributeType"),
                 QJsonValue(panel == "qa" ? "qualityattributes" : "flags"));
        QCOMPARE(backend().lastRequestTo(kMasterPath)->json().value("organizationId"), QJsonValue(1001));
        QCOMPARE(screen().loadersShown, 1);
        QCOMPARE(screen().loadersClosed, 1);
    }

    void savedValues()
    {
        // Case 5001: a comment kept; "Unchecked" in "others" shows empty yet stays selected;
        // the parent's saved value is never taken.
        QVERIFY(load(5001, "qa"));
        const auto& master = state().masterQualityAttributes;
        QVERIFY(itemOf(master, 701)->isSelected);
        QCOMPARE(itemOf(master, 701)->attrComments, QString("Labelled twice"));
        QVERIFY(itemOf(master, 731)->isSelected);
        QCOMPARE(state().othersText, QString());
        QVERIFY(!state().initialQAitems.first().isSelected); // 700
        QVERIFY(!itemOf(master, 704)->isSelected);

        // Case 5003: an empty saved "others" value is not selected; any other shows as stored.
        QVERIFY(load(5003, "qa"));
        QVERIFY(!itemOf(state().masterQualityAttributes, 731)->isSelected);
        QVERIFY(itemOf(state().masterQualityAttributes, 733)->isSelected);
        QCOMPARE(state().othersText, QString("Fixed in NBF"));
        QVERIFY(!itemOf(state().masterQualityAttributes, 701)->isSelected); // another case starts clean

        QVERIFY(load(5001, "flags"));
        QVERIFY(itemOf(state().masterQualityAttributes, 801)->isSelected);
        QVERIFY(!itemOf(state().masterQualityAttributes, 802)->isSelected);
    }

    // A case without saved values loads a clean checklist.
    void noSavedValues_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonValue>("content");
        QTest::newRow("204 no content") << "Failure"
                                        << "204 No Content" << QJsonValue("");
        QTest::newRow("204 no content, null content") << "Failure"
                                                      << "204 no content" << QJsonValue();
        QTest::newRow("success, empty text") << "Success"
                                             << "Success" << QJsonValue("");
        QTest::newRow("success, empty list") << "Success"
                                             << "Success" << QJsonValue(QJsonArray());
    }
    void noSavedValues()
    {
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QJsonValue, content);
        backend().route("POST", kValuesPath, [=](const fake::Request&) {
            return fake::Response::json(fake::envelope(status, message, content, 200));
        });
        QVERIFY(load(5001, "qa"));
        QVERIFY(!qa::anySelected(state().masterQualityAttributes));
        QCOMPARE(state().othersText, QString());
    }

    // Values that cannot be read are not "nothing saved": the panel says it failed, so that no
    // edit is made and saved over values the user never saw. No definitions is the same error.
    // The overlay closes either way.
    void failedLoads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("panel");
        QTest::newRow("values: no reply") << kValuesPath << "drop"
                                          << "qa";
        QTest::newRow("values: server error") << kValuesPath << "500"
                                              << "flags";
        QTest::newRow("values: other status") << kValuesPath << "Failure"
                                              << "qa";
        QTest::newRow("values: unreadable reply") << kValuesPath << "malformed"
                                                  << "qa";
        QTest::newRow("values: content not a list") << kValuesPath << "object"
                                                    << "qa";
        QTest::newRow("values: a record that cannot be read") << kValuesPath << "bad record"
                                                              << "qa";
        QTest::newRow("definitions: unreadable reply") << kMasterPath << "malformed"
                                                       << "qa";
        QTest::newRow("definitions: server error") << kMasterPath << "500"
                                                   << "flags";
    }
    void failedLoads()
    {
        QFETCH(QString, path);
        QFETCH(QString, reply);
        QFETCH(QString, panel);
        if (reply == "drop")
            backend().setFault(path, fake::Fault{.drop = true});
        else if (reply == "500")
            backend().setFault(path, fake::Fault{500});
        else if (reply == "malformed")
            backend().setFault(path, fake::Fault{.malformed = true});
        else
            backend().route("POST", path, [reply](const fake::Request&) {
                const QJsonValue content = reply == "object" ? QJsonValue(QJsonObject{{"caseId", 5001}})
                                           : reply == "bad record"
                                               ? QJsonValue(QJsonArray{QJsonObject{{"caseId", "x"}}})
                                               : QJsonValue("");
                return fake::Response::json(fake::envelope(reply == "Failure" ? "Failure" : "Success",
                                                           "Something went wrong", content, 200));
            });
        SharedPref::instance().setModuleName(ModuleName::grossing);
        const QAState failed = QAErrorState{"Failed To Load " + panel.toUpper()};
        bloc().add(FetchData{5001, panel});
        QTRY_COMPARE(bloc().state(), failed);
        QTRY_VERIFY(!screen().isLoaderVisible());
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
        bloc().add(ResetPageEvent{});
        QCOMPARE(bloc().state(), failed);
        // Nothing to edit, nothing sent.
        bloc().add(MultiSelection{0, 0, 704, 5001, panel});
        bloc().add(SaveQAEvent{});
        QCOMPARE(bloc().state(), failed);
        QVERIFY(backend().requestsTo(kSavePath).isEmpty());
    }

    // A reload of the same case that fails keeps the unsaved edits on the values last read.
    void failedReloadKeepsTheEdits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("values") << kValuesPath;
        QTest::newRow("definitions") << kMasterPath;
    }
    void failedReloadKeepsTheEdits()
    {
        QFETCH(QString, path);
        QVERIFY(load(5001, "qa"));
        QVERIFY(tick(704));
        const QAState edited = bloc().state();
        backend().setFault(path, fake::Fault{500});
        const int closed = screen().loadersClosed;
        bloc().add(FetchData{5001, "qa"});
        QTRY_VERIFY(screen().loadersClosed > closed && !screen().isLoaderVisible());
        QCOMPARE(backend().requestsTo(path).size(), 2);
        QCOMPARE(bloc().state(), edited);
        QCOMPARE(itemOf(state().masterQualityAttributes, 701)->attrComments, QString("Labelled twice"));
    }

    // ---- edits --------------------------------------------------------------------------------

    void tickThenUntickIsOneUncheckedChange()
    {
        QVERIFY(load(5002, "qa"));
        QVERIFY(tick(704));
        QVERIFY(state().isQAEdited);
        QVERIFY(tick(704));
        QCOMPARE(state().changedQAitems.size(), 1);
        const QualityAttributeItem& item = state().changedQAitems.first();
        QVERIFY(!item.isSelected);
        QCOMPARE(item.attrFinalValue, QString("unchecked"));
        QCOMPARE(item.caseId, qint64(5002));
        QCOMPARE(item.createdBy, qint64(5012));
        QCOMPARE(item.updatedBy, QString("5012"));

        QVERIFY(saveAndWait());
        const auto sent = backend().lastRequestTo(kSavePath);
        QVERIFY(sent);
        const QJsonArray body = sent->jsonValue().toArray();
        QCOMPARE(body.size(), 1);
        QCOMPARE(body.at(0)["attributeId"], QJsonValue(704));
        QCOMPARE(body.at(0)["attrFinalValue"], QJsonValue("unchecked"));
    }

    void comments()
    {
        QVERIFY(load(5002, "qa"));
        // A comment on an unselected attribute selects it; a comment alone marks the panel edited.
        QVERIFY(edit(AddCommentEvent{0, 0, "Re-labelled", false, 705, 5002}));
        const QualityAttributeItem* item = itemOf(state().masterQualityAttributes, 705);
        QVERIFY(item->isSelected);
        QCOMPARE(item->attrFinalValue, QString("checked"));
        QCOMPARE(item->attrComments, QString("Re-labelled"));
        QVERIFY(state().isQAEdited);
        // An empty comment on a selected attribute keeps it selected.
        QVERIFY(edit(AddCommentEvent{0, 0, "", true, 705, 5002}));
        item = itemOf(state().masterQualityAttributes, 705);
        QVERIFY(item->isSelected);
        QCOMPARE(item->attrFinalValue, QString("checked"));
        QCOMPARE(item->attrComments, QString());
        // Unticking drops the comment.
        QVERIFY(edit(AddCommentEvent{0, 0, "Again", true, 705, 5002}));
        QVERIFY(tick(705));
        QCOMPARE(itemOf(state().masterQualityAttributes, 705)->attrComments, QString());
        QCOMPARE(state().changedQAitems.size(), 1);
    }

    // Taps in quick succession each build on the other.
    void quickEditsKeepEachOther()
    {
        QVERIFY(load(5002, "qa"));
        bloc().add(MultiSelection{0, 0, 704, 5002, "qa"});
        bloc().add(MultiSelection{0, 1, 705, 5002, "qa"});
        bloc().add(AddOtherEvent{2, 0, "Dust", 731, 5002});
        QTRY_COMPARE(state().changedQAitems.size(), 3);
        QVERIFY(itemOf(state().masterQualityAttributes, 704)->isSelected);
        QVERIFY(itemOf(state().masterQualityAttributes, 705)->isSelected);
        QCOMPARE(state().othersText, QString("Dust"));
        QCOMPARE(itemOf(state().masterQualityAttributes, 731)->attrFinalValue, QString("Dust"));
    }

    void filtersAndSearch()
    {
        QVERIFY(load(5002, "qa"));
        // Nothing selected: the selected-only view is refused.
        QSignalSpy changes(&bloc(), &BlocBase::stateChanged);
        bloc().add(FillterChanged{QAFilterEnum::selectedOnly, false});
        QCOMPARE(changes.size(), 0);

        QVERIFY(tick(704));
        QVERIFY(edit(FillterChanged{QAFilterEnum::selectedOnly, false}));
        QCOMPARE(state().fillterValue, QAFilterEnum::selectedOnly);
        QCOMPARE(describe(state().fillteredQualityAttribute), QString("Gross QA:704"));
        QVERIFY(!state().isLengthSame);
        // Unticking the last selected one returns to every category.
        QVERIFY(edit(MultiSelection{0, 0, 704, 5002, "qa"}));
        QCOMPARE(state().fillterValue, QAFilterEnum::all);
        QCOMPARE(state().fillteredQualityAttribute, state().masterQualityAttributes);

        QVERIFY(edit(SearchEvent{"LABEL"}));
        QCOMPARE(state().fillterValue, QAFilterEnum::search);
        QCOMPARE(describe(state().fillteredQualityAttribute), QString("Gross QA:706|:707"));
        QVERIFY(edit(SearchEvent{"nothing like it"}));
        QVERIFY(state().fillteredQualityAttribute.isEmpty());
        // An empty search shows everything again, still marked as a search.
        QVERIFY(edit(SearchEvent{""}));
        QCOMPARE(state().fillterValue, QAFilterEnum::all);
        QVERIFY(state().isSearch);
        QCOMPARE(state().fillteredQualityAttribute, state().masterQualityAttributes);
        QVERIFY(edit(FillterChanged{QAFilterEnum::all, true}));
        QVERIFY(!state().isSearch);
    }

    // ---- saving -------------------------------------------------------------------------------

    void pageTypePerStation_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<QString>("pageType");
        QTest::newRow("grossing") << ModuleName::grossing << "Grossing";
        QTest::newRow("embedding") << ModuleName::embedding << "Processing";
        QTest::newRow("microtomy") << ModuleName::microtomy << "Processing";
        QTest::newRow("verification") << ModuleName::verification << "Accession";
        QTest::newRow("case assembly") << ModuleName::caseassembly << "";
    }
    void pageTypePerStation()
    {
        QFETCH(ModuleName, station);
        QFETCH(QString, pageType);
        QVERIFY(load(5002, "qa", station));
        QVERIFY(tick(701)); // shown at every station of this table
        QVERIFY(saveAndWait());
        const QJsonObject record = backend().lastRequestTo(kSavePath)->jsonValue().toArray().at(0).toObject();
        QCOMPARE(record.value("pageType"), QJsonValue(pageType));
        QCOMPARE(record.value("workstationId"), QJsonValue("WS-7"));
        QCOMPARE(record.value("attributeType"), QJsonValue("qualityattributes"));
        QCOMPARE(record.value("caseId"), QJsonValue(5002));
    }

    void saveMovesTheBaselineAndReloadsCounts()
    {
        QVERIFY(load(5002, "flags"));
        // The case is open on a station screen: its badges show it.
        m_composition->get<NavbarBloc>().add(GetCaseAttributeCount{5002});
        QTRY_VERIFY(std::holds_alternative<NavbarLoaded>(m_composition->get<NavbarBloc>().state()));
        QVERIFY(tick(802, "flags"));
        QVERIFY(edit(AddOtherEvent{1, 0, "Dust", 805, 5002})); // a QA "others" entry on the flags panel
        const QList<QualityAttributeItem> changed = state().changedQAitems;
        bool completed = false;
        backend().clearLog();
        QVERIFY(saveAndWait([&] { completed = true; }));
        QVERIFY(completed);

        const QJsonArray body = backend().lastRequestTo(kSavePath)->jsonValue().toArray();
        QCOMPARE(body.size(), 1); // the "others" entry is not a flag
        QCOMPARE(body.at(0)["attributeId"], QJsonValue(802));
        QCOMPARE(body.at(0)["attributeType"], QJsonValue("flags"));
        QCOMPARE(state().initialQAitems, changed);
        QVERIFY(state().changedQAitems.isEmpty());
        QVERIFY(!state().isQAEdited);
        // The badges of the panel's case are reloaded after the save.
        QTRY_VERIFY(backend().lastRequestTo(kCountsPath));
        QCOMPARE(backend().lastRequestTo(kCountsPath)->json().value("caseId"), QJsonValue(5002));
        QTRY_COMPARE(m_composition->get<NavbarBloc>().state(), NavbarState(NavbarLoaded{0, 1, 0}));
        const QList<fake::Request> log = backend().requests();
        QCOMPARE(log.first().path, kSavePath);

        // Ticked off and on again: equal to the baseline, so nothing goes out, yet the panel
        // is as after a save and the completion runs.
        QVERIFY(tick(802, "flags"));
        QVERIFY(tick(802, "flags"));
        QVERIFY(state().isQAEdited);
        backend().clearLog();
        completed = false;
        QVERIFY(saveAndWait([&] { completed = true; }));
        QVERIFY(completed);
        QVERIFY(backend().requestsTo(kSavePath).isEmpty());
        QVERIFY(!state().isQAEdited);
        QVERIFY(state().changedQAitems.isEmpty());
    }

    // Only entries the panel does not save: nothing is sent, the completion still runs.
    void nothingLeftToSend()
    {
        QVERIFY(load(5002, "flags"));
        QVERIFY(edit(AddOtherEvent{1, 0, "Dust", 805, 5002}));
        bool completed = false;
        QVERIFY(saveAndWait([&] { completed = true; }));
        QVERIFY(completed);
        QVERIFY(backend().requestsTo(kSavePath).isEmpty());
        QVERIFY(backend().requestsTo(kCountsPath).isEmpty());
        QVERIFY(!state().isQAEdited);
    }

    void failedSaveKeepsTheEdits()
    {
        QVERIFY(load(5002, "qa"));
        QVERIFY(tick(704));
        backend().setFault(kSavePath, fake::Fault{500});
        bool completed = false;
        QVERIFY(saveAndWait([&] { completed = true; }));
        QVERIFY(!completed);
        QVERIFY(state().isQAEdited);
        QCOMPARE(ids(state().changedQAitems), QString("704"));
        QCOMPARE(screen().snackBarMessages(), QStringList{"Failed to Save Data."});
        QVERIFY(backend().requestsTo(kCountsPath).isEmpty());

        // The server refusing the body counts as a failure too.
        backend().clearFaults();
        backend().setFault(kSavePath, fake::Fault{{}, 0, false, true});
        QVERIFY(saveAndWait());
        QVERIFY(state().isQAEdited);
        backend().clearFaults();
        QVERIFY(saveAndWait());
        QVERIFY(!state().isQAEdited);
    }

    // ---- loads ----------------------------------------------------------------------------------

    void reloadKeepsEditsOnlyForTheSameCase()
    {
        QVERIFY(load(5001, "qa"));
        QVERIFY(tick(704));
        QVERIFY(edit(AddOtherEvent{2, 0, "Dust", 731, 5001}));
        QVERIFY(edit(SearchEvent{"label"}));
        // Someone else saved a value meanwhile: the reload shows it, with the edits over it.
        QJsonArray saved = backend().store().value("qa/saved").toArray();
        QJsonObject other = saved.at(1).toObject();
        other.insert("attributeId", 706);
        saved.append(other);
        backend().store().insert("qa/saved", saved);
        bloc().add(FetchData{5001, "qa"});
        QTRY_VERIFY(itemOf(state().masterQualityAttributes, 706)->isSelected);
        QTRY_VERIFY(!screen().isLoaderVisible());
        QVERIFY(itemOf(state().masterQualityAttributes, 704)->isSelected);
        QCOMPARE(itemOf(state().masterQualityAttributes, 731)->attrFinalValue, QString("Dust"));
        QCOMPARE(state().othersText, QString("Dust"));
        QCOMPARE(ids(state().changedQAitems), QString("704,731"));
        QVERIFY(state().isQAEdited);
        QCOMPARE(state().fillterValue, QAFilterEnum::all);
        QCOMPARE(describe(state().fillteredQualityAttribute), describe(state().masterQualityAttributes));

        QVERIFY(load(5003, "qa"));
        QVERIFY(state().changedQAitems.isEmpty());
        QVERIFY(!state().isQAEdited);
        QVERIFY(!itemOf(state().masterQualityAttributes, 704)->isSelected);
    }

    // A load answered late, after another case was asked for, never shows.
    void staleLoadIsDropped()
    {
        backend().setFault(kMasterPath, fake::Fault{{}, 400, false, false, 1});
        SharedPref::instance().setModuleName(ModuleName::grossing);
        bloc().add(FetchData{5001, "qa"});
        QTRY_COMPARE(backend().requestsTo(kMasterPath).size(), 1);
        bloc().add(FetchData{5003, "qa"});
        QTRY_VERIFY(bloc().loaded() && state().caseId == 5003);
        QTRY_COMPARE(backend().requestsTo(kValuesPath).size(), 2);
        QTRY_COMPARE(screen().loadersClosed, 2);
        test::settle(50);
        QCOMPARE(state().caseId, qint64(5003));
        QCOMPARE(state().othersText, QString("Fixed in NBF"));
        QVERIFY(!screen().isLoaderVisible());
    }

    void resetAndModifiedMark()
    {
        QVERIFY(load(5002, "qa"));
        QSignalSpy reported(&bloc(), &QABloc::modifiedReported);
        const QAState before = bloc().state();
        bloc().add(IsQAModifiedEvent{true, nullptr});
        QCOMPARE(bloc().state(), before);
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first().first().toBool(), true);
        bloc().add(ResetPageEvent{});
        QCOMPARE(bloc().state(), QAState(QAInitial{}));
    }
};

QTEST_GUILESS_MAIN(TestQAFlags)
#include "tst_qa_flags.moc"
