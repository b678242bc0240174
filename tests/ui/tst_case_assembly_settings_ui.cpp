// "General Settings" of the case-assembly station through its real widgets against the fake
// back end: In-house/External groups, searches (none under three characters), adding a
// location and a pathologist with the colour dialog, deletes with and without the question,
// Save/Back and the card icon colour.
#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "data/Constants.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_settings/AddPathologistDialog.h"
#include "view/case_assembly_module/case_assembly_settings/CaseAssemblySettingsView.h"
#include "view/shell/Navigator.h"
#include "view/widgets/CommonPopup.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace test;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"roles", QJsonArray{QJsonObject{{"roleName", "Technician"}, {"isPrimary", true}}}},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

const QString kPaths = QStringLiteral("/api/v2/masterdata/getpathologistsandaccounts");
const QString kSave = QStringLiteral("/api/v1/caseassembly/savesettings");

} // namespace

class TestCaseAssemblySettingsUi : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    CaseAssemblySettingsView* view()
    {
        return m_app->find<CaseAssemblySettingsView>("caseAssemblySettingsView");
    }
    QPushButton* button() { return view()->findChild<QPushButton*>("settingsSaveButton"); }
    QJsonArray saves() { return backend().store().value("caseassembly/settingsSaves").toArray(); }
    // The visible card labels under a group's grid.
    QStringList cards(const QString& grid)
    {
        QStringList out;
        QWidget* g = view()->findChild<QWidget*>(grid);
        if (!g)
            return out;
        for (auto* card : g->findChildren<CaseAssemblySettingsCard*>())
            out << card->findChild<QLabel*>("settingsCardLabel")->text();
        return out;
    }
    CaseAssemblySettingsCard* card(const QString& grid, const QString& label)
    {
        QWidget* g = view()->findChild<QWidget*>(grid);
        for (auto* c : g ? g->findChildren<CaseAssemblySettingsCard*>() : QList<CaseAssemblySettingsCard*>{})
            if (c->findChild<QLabel*>("settingsCardLabel")->text() == label)
                return c;
        return nullptr;
    }
    // Over the station home, as its settings menu opens it.
    void open()
    {
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        m_app->window().navigator().replaceAll(Routes::caseAssemblyHome);
        m_app->window().navigator().push(Routes::caseAssemblySettings);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTRY_VERIFY(view());
        QTRY_COMPARE(cards("externalGroupGrid"), QStringList{"Dr. Cleo Park"});
    }
    // Types into a search field and picks the result with that text.
    void pick(const QString& field, const QString& typed, const QString& item)
    {
        auto* search = view()->findChild<DynamicSearchField*>(field);
        QLineEdit* edit = search->lineEdit();
        tap(edit);
        QTest::keyClicks(edit, typed);
        QPushButton* row = nullptr;
        QTRY_VERIFY([&] {
            if (!search->overlay())
                return false;
            for (auto* b : search->overlay()->findChildren<QPushButton*>())
                if (b->objectName().startsWith("searchResult") && b->text() == item)
                    row = b;
            return row != nullptr;
        }());
        tap(row);
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>();
        resetToSignedOut();
        clearPreferences();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        SharedPref::instance().setLaboratory(
            UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
    }
    void cleanup()
    {
        while (OverlayDialog* route = top())
            route->closeRoute();
        settle(300);
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    void groupsAndBackButton()
    {
        open();
        QCOMPARE(cards("inHouseGroupGrid"), QStringList{"Dr. Ada Lind"});
        QCOMPARE(cards("locationGrid"), QStringList{"North Lab"});
        QCOMPARE(button()->text(), QStringLiteral("Back"));
        // Light and dark backgrounds get a dark and a light remove icon.
        QVERIFY(CaseAssemblySettingsCard::darkIconOn("#FFD09C"));
        QVERIFY(!CaseAssemblySettingsCard::darkIconOn("#2962FF"));
        QVERIFY(CaseAssemblySettingsCard::darkIconOn("#D7EBFB"));
        QVERIFY(!CaseAssemblySettingsCard::darkIconOn("#000000"));
    }

    void twoCharactersSearchNothing()
    {
        open();
        auto* edit = view()->findChild<DynamicSearchField*>("locationSearch")->lineEdit();
        tap(edit);
        QTest::keyClicks(edit, "Li");
        settle(800);
        QVERIFY(backend().requestsTo(kPaths).isEmpty());
        QTest::keyClicks(edit, "n");
        QTRY_COMPARE(backend().requestsTo(kPaths).size(), 1);
        QCOMPARE(backend().lastRequestTo(kPaths)->json().value("searchString").toString(),
                 QStringLiteral("Lin"));
    }

    void addLocationSaveThenBack()
    {
        open();
        pick("locationSearch", "lin", "Lind Pathology");
        QTRY_COMPARE(cards("locationGrid"), (QStringList{"North Lab", "Lind Pathology"}));
        QCOMPARE(view()->findChild<DynamicSearchField*>("locationSearch")->text(), QString());
        QCOMPARE(button()->text(), QStringLiteral("Save"));
        tap(button());
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(backend().lastRequestTo(kSave)->bodyKeys(),
                 (QStringList{"modifiedBy", "labOrgId", "readingLocationList"}));
        QTRY_COMPARE(button()->text(), QStringLiteral("Back"));
        QCOMPARE(cards("locationGrid"), (QStringList{"North Lab", "Lind Pathology"}));
        tap(button());
        QTRY_COMPARE(m_app->window().navigator().currentRoute(), Routes::caseAssemblyHome);
    }

    void addPathologistWithColours()
    {
        open();
        pick("pathologistSearch", "EVA", "Dr. Eva Moss");
        QTRY_VERIFY(qobject_cast<AddPathologistDialog*>(top()));
        auto* dialog = qobject_cast<AddPathologistDialog*>(top());
        QCOMPARE(dialog->backgroundColor(), QStringLiteral("#FFFFFF"));
        QCOMPARE(dialog->fontColor(), QStringLiteral("#000000"));
        // The same colour both ways is refused.
        tap(dialog->findChild<QPushButton*>("fontDotFFFFFF"));
        tap(dialog->findChild<QPushButton*>("dialogSaveButton"));
        QVERIFY(!dialog->findChild<QLabel*>("addPathologistError")->text().isEmpty());
        QCOMPARE(top(), dialog);
        tap(dialog->findChild<QPushButton*>("backgroundDotFFD09C"));
        tap(dialog->findChild<QPushButton*>("fontDot2962FF"));
        tap(dialog->findChild<QPushButton*>("dialogSaveButton"));
        QTRY_VERIFY(!top());
        // Dr. Eva Moss's organisation is not given by the look-up: External.
        QTRY_COMPARE(cards("externalGroupGrid"), (QStringList{"Dr. Cleo Park", "Dr. Eva Moss"}));
        // Deleting the unsaved entry asks nothing and sends nothing.
        tap(card("externalGroupGrid", "Dr. Eva Moss")->removeButton());
        QTRY_COMPARE(cards("externalGroupGrid"), QStringList{"Dr. Cleo Park"});
        QVERIFY(!top());
        QCOMPARE(button()->text(), QStringLiteral("Back"));
        QVERIFY(saves().isEmpty());
    }

    void chosenTwiceEditsTheEntry()
    {
        open();
        pick("pathologistSearch", "cle", "Dr. Cleo Park");
        QTRY_VERIFY(qobject_cast<AddPathologistDialog*>(top()));
        auto* dialog = qobject_cast<AddPathologistDialog*>(top());
        QCOMPARE(dialog->findChild<QLabel*>("addPathologistTitle")->text(),
                 QStringLiteral("Edit Pathologist"));
        QCOMPARE(dialog->backgroundColor(), QStringLiteral("#FFD09C"));
        QCOMPARE(dialog->fontColor(), QStringLiteral("#000000"));
        tap(dialog->findChild<QPushButton*>("dialogSaveButton"));
        QTRY_COMPARE(button()->text(), QStringLiteral("Save"));
        QCOMPARE(cards("externalGroupGrid"), QStringList{"Dr. Cleo Park"});
    }

    void savedDeleteAsksFirst()
    {
        open();
        tap(card("locationGrid", "North Lab")->removeButton());
        QTRY_VERIFY(qobject_cast<CommonPopup*>(top()));
        auto* popup = qobject_cast<CommonPopup*>(top());
        QVERIFY(popup->findChildren<QLabel*>().size() > 0);
        // "No" keeps it.
        tap(popup->actionButtons().at(1));
        QTRY_VERIFY(!top());
        QCOMPARE(cards("locationGrid"), QStringList{"North Lab"});
        tap(card("locationGrid", "North Lab")->removeButton());
        QTRY_VERIFY(qobject_cast<CommonPopup*>(top()));
        tap(qobject_cast<CommonPopup*>(top())->actionButtons().at(0));
        QTRY_COMPARE(saves().size(), 1);
        const QJsonArray sent = saves().at(0).toObject().value("readingLocationList").toArray();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.at(0).toObject().value("isDeleted").toBool());
        QTRY_VERIFY(cards("locationGrid").isEmpty());
    }

    void closedWhileLoading()
    {
        fake::Fault slow;
        slow.delayMs = 400;
        backend().setFault("/api/v1/caseassembly/fetchsettings", slow);
        m_app->window().navigator().replaceAll(Routes::caseAssemblySettings);
        QTRY_VERIFY(view());
        m_app->window().navigator().replaceAll(Routes::caseAssemblyHome);
        QTRY_VERIFY(!view());
        settle(600);
        backend().clearFaults();
    }
};

QTEST_MAIN(TestCaseAssemblySettingsUi)
#include "tst_case_assembly_settings_ui.moc"
