// The README's walks, driven with the README's own labels against the fake back end: each
// function is one paragraph of "A first run against the fake back end", and fails when a label,
// message or step that paragraph gives stops working. Change the README and its function together.
#include "AppHarness.h"
#include "TestSupport.h"
#include "data/Constants.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "view/case_assembly_module/case_assembly_settings/CaseAssemblySettingsView.h"
#include "view/shell/Navigator.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

QByteArray sourceFile(const QString& path)
{
    QFile file(QStringLiteral(QUORVEX_SOURCE_DIR "/") + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The README's text with its line breaks folded, so a phrase split over two lines is found.
QString readme()
{
    return QString::fromUtf8(sourceFile(u"README.md"_s)).simplified();
}

UserModel caseAssemblyUser()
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

} // namespace

class TestReadmeRoads : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;

    Navigator& nav() { return m_app->window().navigator(); }
    void tap(QWidget* w)
    {
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // A visible search field by the hint it shows.
    DynamicSearchField* searchField(const QString& hint)
    {
        for (auto* f : m_app->window().findChildren<DynamicSearchField*>())
            if (f->isVisible() && f->lineEdit()->placeholderText() == hint)
                return f;
        return nullptr;
    }
    QStringList visibleTexts()
    {
        QStringList out;
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                out << label->text();
        return out;
    }
    QPushButton* buttonReading(const QString& text)
    {
        for (auto* b : m_app->window().findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == text)
                return b;
        return nullptr;
    }
    // Types into the field with that hint, as a user does, and picks the row with that text.
    void typeAndPick(const QString& hint, const QString& typed, const QString& item)
    {
        QTRY_VERIFY(searchField(hint));
        DynamicSearchField* field = searchField(hint);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        tap(field->lineEdit());
        QTest::keyClicks(field->lineEdit(), typed);
        QPushButton* row = nullptr;
        QTRY_VERIFY([&] {
            for (auto* b :
                 field->overlay() ? field->overlay()->findChildren<QPushButton*>() : QList<QPushButton*>{})
                if (b->text() == item)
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
    }
    void cleanup()
    {
        settle(300);
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    // "Build and run": the CA that config/example.json trusts is the one the README names.
    void exampleConfigTrustsTheCaTheReadmeNames()
    {
        const QJsonObject config = QJsonDocument::fromJson(sourceFile(u"config/example.json"_s)).object();
        const QJsonArray cas = config.value("trustedCaCertificates").toArray();
        QCOMPARE(cas.size(), 1);
        QString trusted = cas.first().toString();
        QVERIFY(trusted.startsWith(u"../"_s)); // relative to the config folder
        trusted = trusted.mid(3);
        const QString text = readme();
        QVERIFY2(text.contains(u"`%1`"_s.arg(trusted)), qPrintable(trusted));
        // Every CA path the README gives for the fake back end is that one or a Debug build's own.
        const QRegularExpression caPath(u"`([^`]*certs/ca\\.pem)`"_s);
        for (auto it = caPath.globalMatch(text); it.hasNext();)
            QCOMPARE(it.next().captured(1), trusted);
        QVERIFY(sourceFile(u"scripts/run-local.sh"_s).contains(trusted.section('/', 0, 0).toUtf8()));
    }

    // "General Settings (the home's settings menu) lists ..."
    void generalSettingsRoad()
    {
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(caseAssemblyUser()));
        SharedPref::instance().setLaboratory(
            UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTRY_VERIFY(m_app->find<QLineEdit>("caseAssemblyScanField") &&
                    m_app->find<QLineEdit>("caseAssemblyScanField")->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        nav().push(Routes::caseAssemblySettings);

        QTRY_VERIFY(visibleTexts().contains(u"Dr. Cleo Park"_s));
        const QStringList shown = visibleTexts();
        for (const QString& text : {u"Dr. Ada Lind"_s, u"In-house"_s, u"External"_s, u"North Lab"_s})
            QVERIFY2(shown.contains(text), qPrintable(text));
        QVERIFY(buttonReading(u"Back"_s));

        typeAndPick(u"Search Location"_s, u"lin"_s, u"Lind Pathology"_s);
        QTRY_VERIFY(visibleTexts().contains(u"Lind Pathology"_s));
        QTRY_VERIFY(buttonReading(u"Save"_s));
        tap(buttonReading(u"Save"_s));
        QTRY_VERIFY(buttonReading(u"Back"_s));
        QVERIFY(visibleTexts().contains(u"Lind Pathology"_s));

        typeAndPick(u"Search Pathologist"_s, u"eva"_s, u"Dr. Eva Moss"_s);
        QTRY_VERIFY(buttonReading(u"Add"_s)); // the colour dialog
        tap(buttonReading(u"Add"_s));
        QTRY_VERIFY(visibleTexts().contains(u"Dr. Eva Moss"_s));
        QTRY_VERIFY(buttonReading(u"Save"_s));
        tap(buttonReading(u"Save"_s));
        QTRY_VERIFY(buttonReading(u"Back"_s));

        // The README points at where the saved settings live.
        QVERIFY(readme().contains(u"`tools/fake-backend/data/caseassembly/settings.json`"_s));
        QVERIFY(!sourceFile(u"tools/fake-backend/data/caseassembly/settings.json"_s).isEmpty());
    }
};

QTEST_MAIN(TestReadmeRoads)
#include "tst_readme_roads.moc"
