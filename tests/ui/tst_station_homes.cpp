// What every station home shows alike through the shared frame: the user block in the middle of
// the app bar, the station title and its card at one place, a home button that keeps its icon
// when the pointer is over it, and an answer to a scan whose look-up breaks.
#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyAreaRepo.h"
#include "data/repository/EmbeddingHomeRepo.h"
#include "data/services/ApiServices.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/shell/Navigator.h"
#include "view/widgets/StationHomeFrame.h"

#include <QClipboard>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// Answers yes to both connectivity questions, so no result hangs on the network of the machine
// that runs the tests.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The signed-in user. Organisation 101 and account 5101 stand at the top level, again in the one
// location, and once more in the laboratory open() stores; change them together, or the chosen
// laboratory is no longer one of the user's locations.
UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"lastName", "Okafor"},
                    {"title", ""},
                    {"formattedDisplayName", "Okafor, Ines"},
                    {"organizationName", "Lab One Pathology"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"roles", QJsonArray{QJsonObject{{"roleName", "Technician"}, {"isPrimary", true}}}},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

// One station as the tests address it. `names` goes before a widget's own part of the object name:
// "embeddingHome" + "UserName" finds the label embeddingHomeUserName. `title` and `card` are whole
// object names, because the stations differ in how they call them.
struct Home {
    ModuleName station;
    QString route;
    QString names; // the frame's object-name prefix
    QString title; // the station title above the card
    QString card;
};

// The order matters: the data rows below pick a station by its index here, 0 grossing, 1
// embedding, 3 microtomy, 4 case assembly. A new station goes at the end, or those numbers have to
// move with it. The first entry is also what titleAndCardAtOnePlace() measures the others against.
const QList<Home>& homes()
{
    static const QList<Home> all{
        {ModuleName::grossing, Routes::home, u"grossingHome"_s, u"grossingHomeHeading"_s,
         u"grossingScanCard"_s},
        {ModuleName::embedding, Routes::embeddingHome, u"embeddingHome"_s, u"embeddingHomeHeading"_s,
         u"embeddingScanCard"_s},
        {ModuleName::verification, Routes::verificationHome, u"verificationHome"_s,
         u"verificationHomeStationTitle"_s, u"verificationScanPanel"_s},
        {ModuleName::microtomy, Routes::microtomyHome, u"microtomyHome"_s, u"microtomyHomeStationTitle"_s,
         u"microtomyScanCard"_s},
        {ModuleName::caseassembly, Routes::caseAssemblyHome, u"caseAssemblyHome"_s, u"caseAssemblyHeading"_s,
         u"caseAssemblyScanCard"_s},
        {ModuleName::receiving, Routes::receivingHome, u"receivingHome"_s, u"receivingHomeStationTitle"_s,
         u"receivingScanPanel"_s},
    };
    return all;
}

// Look-ups whose coroutine throws, as one would on a reply it cannot read or a lost connection.
class ThrowingEmbeddingHomeRepo final : public EmbeddingHomeRepo {
public:
    // Counts into the test object's own counter, since the repository belongs to the app's
    // composition and the test has no handle on it. The counter has to outlive the repository.
    explicit ThrowingEmbeddingHomeRepo(int& calls) : m_calls(calls) {}
    QCoro::Task<std::optional<QList<CassetteDetailsModel>>> getCassetteDetails(QString) override
    {
        ++m_calls;
        throw std::runtime_error("connection reset by peer");
        // Not reached, but it makes the function a coroutine. Without it the exception would leave
        // the call itself instead of being kept in the task and thrown where the caller awaits it.
        co_return std::nullopt;
    }

private:
    int& m_calls;
};

// The same for case assembly. Both classes can count into m_thrownLookUps because a data row
// registers only one of them.
class ThrowingCaseassemblyAreaRepo final : public CaseassemblyAreaRepo {
public:
    explicit ThrowingCaseassemblyAreaRepo(int& calls) : m_calls(calls) {}
    QCoro::Task<std::optional<CaseModel>> getCassetteDetails(QString, qint64, QString) override
    {
        ++m_calls;
        throw std::runtime_error("connection reset by peer");
        co_return std::nullopt;
    }

private:
    int& m_calls;
};

// How far `widget`'s top lies below `ancestor`'s.
int topIn(const QWidget* widget, const QWidget* ancestor)
{
    // mapTo() needs `ancestor` to be a parent, direct or not, of `widget`. The result does not
    // depend on where the window stands.
    return widget->mapTo(ancestor, QPoint(0, 0)).y();
}

} // namespace

// Each test, and each data row, runs in a harness of its own made by init(). Inside a test the
// stations follow one another in that same window through open().
class TestStationHomes : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;
    int m_thrownLookUps = 0;

    Navigator& nav() { return m_app->window().navigator(); }
    // Gives the first visible widget of that name, or null. Looking at visible ones only matters
    // while screens change, when a hidden widget of the same name may still exist; null lets
    // QTRY_VERIFY go on asking.
    template <class T> T* shown(const QString& name)
    {
        for (T* w : m_app->window().findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Shows a home and waits until it is ready for use. A failed check returns from this helper
    // only and the caller runs on, which is why the tests check their own pointers before using
    // them.
    void open(const Home& home)
    {
        // Station, workstation and laboratory are stored before the route is opened, so the new
        // screen finds them however early it reads them.
        SharedPref::instance().setModuleName(home.station);
        SharedPref::instance().setWorkStationId(u"WS-HOME-01"_s);
        SharedPref::instance().setLaboratory(
            UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
        nav().replaceAll(home.route);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTRY_VERIFY(shown<QLabel>(home.names + u"UserName"_s));
        QTRY_VERIFY(!shown<QLabel>(home.names + u"UserName"_s)->text().isEmpty());
        QTRY_VERIFY(shown<QWidget>(home.card));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

private slots:
    // The connectivity answer is in place before the app is built. The session is reset before the
    // application id and the user are stored, as a reset afterwards could take them away again.
    void init()
    {
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>();
        resetToSignedOut();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
    }
    // Lets sounds, the loader and late events run out before the app is destroyed, so that nothing
    // from this test reaches into the next. The connectivity service goes last, after the app that
    // may still ask it.
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        settle(300);
        m_app.reset();
        m_thrownLookUps = 0;
        Utils::setConnectivityService(nullptr);
    }

    // Each home opens the connections the next scan's requests go over, also when the server
    // closed them while another screen showed.
    void connectionsReadyAtEachHome()
    {
        fake::FakeBackend& backend = m_app->backend().backend();
        backend.setKeepAlive(true);
        for (const Home& home : homes()) {
            open(home);
            QTRY_COMPARE(connectionsTo(backend.port()).size(), ApiServices::kPreparedConnections);
            // A connection still carrying a request is not idle and would be left open by the next
            // call.
            QVERIFY(waitUntilNoRequests());
            backend.closeIdleConnections();
            // All sockets must be gone before the next home opens; otherwise its count could be
            // met by connections the previous home made.
            QTRY_VERIFY(socketsTo(backend.port()).isEmpty());
        }
    }

    // The name and the organisation sit in the middle of the bar, as on station selection, each
    // line as tall as its text.
    void userBlockInTheMiddleOfTheBar()
    {
        for (const Home& home : homes()) {
            open(home);
            const QWidget* bar = shown<QWidget>(home.names + u"AppBar"_s);
            const QLabel* name = shown<QLabel>(home.names + u"UserName"_s);
            const QLabel* org = shown<QLabel>(home.names + u"Organization"_s);
            QVERIFY2(bar && name && org, qPrintable(home.names));
            QCOMPARE(name->height(), name->sizeHint().height());
            QCOMPARE(org->height(), org->sizeHint().height());
            const int top = topIn(name, bar);
            const int bottom = topIn(org, bar) + org->height();
            // Twice the block's middle is compared with twice the bar's, which avoids halving. In
            // a bar of 60, lines from 11 to 49 add up to 60 and are exact; 12 to 50 give 62, one
            // pixel low, and still pass; 13 to 51 give 64 and fail.
            QVERIFY2(std::abs((top + bottom) - bar->height()) <= 2,
                     qPrintable(u"%1: lines %2..%3 in a bar of %4"_s.arg(home.names)
                                    .arg(top)
                                    .arg(bottom)
                                    .arg(bar->height())));
        }
    }

    // Every station's title and card stand at the same place on its scan page.
    void titleAndCardAtOnePlace()
    {
        QList<int> titleTops;
        QList<int> cardTops;
        for (const Home& home : homes()) {
            open(home);
            const QWidget* title = shown<QLabel>(home.title);
            const QWidget* card = shown<QWidget>(home.card);
            QVERIFY2(title && card, qPrintable(home.names));
            const QWidget* content = title->parentWidget();
            titleTops << topIn(title, content);
            cardTops << topIn(card, content);
            // QRect::center() works in whole pixels: a width of 100 gives 49, a width of 101 gives
            // 50. One pixel of difference is therefore rounding, not a shift.
            QVERIFY2(
                std::abs(card->mapTo(content, card->rect().center()).x() - content->rect().center().x()) <= 1,
                qPrintable(home.names + u": the card is off the middle"_s));
        }
        for (int i = 1; i < homes().size(); ++i) {
            QVERIFY2(titleTops.at(i) == titleTops.first(),
                     qPrintable(u"%1 title at %2, %3 at %4"_s.arg(homes().at(i).names)
                                    .arg(titleTops.at(i))
                                    .arg(homes().first().names)
                                    .arg(titleTops.first())));
            QVERIFY2(cardTops.at(i) == cardTops.first(),
                     qPrintable(u"%1 card at %2, %3 at %4"_s.arg(homes().at(i).names)
                                    .arg(cardTops.at(i))
                                    .arg(homes().first().names)
                                    .arg(cardTops.first())));
        }
    }

    // A scan whose look-up fails by an error, not by an answer, is answered with the message that
    // station gives a failed look-up, and the field takes the next scan.
    void aScanWhoseLookUpBreaksIsAnswered_data()
    {
        QTest::addColumn<int>("home");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("route"); // the look-up's route answering with no JSON; empty: it throws
        QTest::addColumn<QString>("message");
        QTest::newRow("grossing jar")
            << 0 << u"grossingScanField"_s << u"/api/v2/scanjarlabel"_s << HomeBloc::kInvalidMaterial;
        QTest::newRow("embedding cassette")
            << 1 << u"embeddingScanField"_s << QString() << EmbeddingHomeBloc::kInvalidMaterial;
        QTest::newRow("microtomy cassette")
            << 3 << u"microtomyScanField"_s << u"/api/v1/microtomy/scanacassette"_s
            << MicrotomyAreaBloc::kInvalidMaterial;
        QTest::newRow("case assembly accession")
            << 4 << u"caseAssemblyScanField"_s << QString() << CaseAssemblyAreaBloc::kNoRecords;
    }
    // Breaks the look-up in one of two ways: the server answers the row's route with something
    // that is not JSON, or, where the row has no route, a repository that throws takes the place
    // of the real one. The replacement has to be registered before open() builds the home.
    void aScanWhoseLookUpBreaksIsAnswered()
    {
        QFETCH(int, home);
        QFETCH(QString, field);
        QFETCH(QString, route);
        QFETCH(QString, message);
        const Home& at = homes().at(home);
        fake::FakeBackend& backend = m_app->backend().backend();
        if (!route.isEmpty()) {
            backend.setFault(route, fake::Fault{.malformed = true});
        } else if (at.station == ModuleName::embedding) {
            // Checks that the repository has not been made yet: a factory registered after that
            // would come too late to be used.
            QVERIFY(!m_app->composition().isCreated<EmbeddingHomeRepo>());
            m_app->composition().registerFactory<EmbeddingHomeRepo>(
                [this](CorvaLog&) { return std::make_unique<ThrowingEmbeddingHomeRepo>(m_thrownLookUps); });
        } else {
            QVERIFY(!m_app->composition().isCreated<CaseassemblyAreaRepo>());
            m_app->composition().registerFactory<CaseassemblyAreaRepo>([this](CorvaLog&) {
                return std::make_unique<ThrowingCaseassemblyAreaRepo>(m_thrownLookUps);
            });
        }
        const auto lookUps = [&] {
            return route.isEmpty() ? m_thrownLookUps : int(backend.requestsTo(route).size());
        };
        SharedPref::instance().setCaseAssemblyScanMode(true);
        open(at);
        auto* scanField = shown<QLineEdit>(field);
        QVERIFY(scanField);
        // The second scan shows that the first left the field usable. It must also bring its own
        // message, because `texts` starts anew on each pass.
        for (int scan = 1; scan <= 2; ++scan) {
            ShownTexts texts;
            tap(scanField);
            QTRY_VERIFY(scanField->hasFocus());
            QTest::keyClicks(scanField, u"S24-404"_s);
            QTest::keyClick(scanField, Qt::Key_Return);
            // One look-up for one scan: had the first scan been looked up twice, the second pass
            // would expect 2 and find 3.
            QTRY_COMPARE(lookUps(), scan);
            QTRY_VERIFY2(texts.seen(message), qPrintable(at.names + u": no message"_s));
            QTRY_VERIFY(!m_app->screen().isLoaderVisible());
            QCOMPARE(nav().currentRoute(), at.route);
            QCOMPARE(scanField->text(), QString());
            QVERIFY(scanField->isEnabled());
        }
    }

    // A pasted label keeps what the field allows of it, as typing would: a copied line break
    // goes, the rest stays.
    void aPastedLabelKeepsWhatTheFieldAllows_data()
    {
        QTest::addColumn<int>("home");
        QTest::addColumn<QString>("field");
        QTest::newRow("grossing") << 0 << u"grossingScanField"_s;
        QTest::newRow("embedding") << 1 << u"embeddingScanField"_s;
        QTest::newRow("microtomy") << 3 << u"microtomyScanField"_s;
    }
    void aPastedLabelKeepsWhatTheFieldAllows()
    {
        QFETCH(int, home);
        QFETCH(QString, field);
        open(homes().at(home));
        auto* scanField = shown<QLineEdit>(field);
        QVERIFY(scanField);
        tap(scanField);
        QTRY_VERIFY(scanField->hasFocus());
        // Nine characters, of which the field should keep the first seven.
        QApplication::clipboard()->setText(u"S24-404\r\n"_s);
        QTest::keySequence(scanField, QKeySequence::Paste);
        QCOMPARE(scanField->text(), u"S24-404"_s);
        QApplication::clipboard()->clear();
    }

    // Under the pointer the home button takes a hover colour and still shows its white icon.
    void homeButtonKeepsItsIconUnderThePointer()
    {
        for (const Home& home : homes()) {
            open(home);
            auto* button = shown<QToolButton>(home.names + u"Home"_s);
            QVERIFY2(button, qPrintable(home.names));
            const QImage plain = button->grab().toImage();
            // The attribute is what Qt's style options read for the mouse-over state, so setting
            // it gives the hovered look without moving a real pointer.
            button->setAttribute(Qt::WA_UnderMouse, true);
            const QImage hovered = button->grab().toImage();
            button->setAttribute(Qt::WA_UnderMouse, false);
            // Inside the round button, left of the icon: the background.
            const QPoint edge(button->width() / 6, button->height() / 2);
            // The image is in device pixels, the point in logical ones: at a ratio of 2 the point
            // (8, 24) is the pixel (16, 48).
            const QColor background = hovered.pixelColor(edge * hovered.devicePixelRatio());
            QVERIFY2(background != plain.pixelColor(edge * plain.devicePixelRatio()),
                     qPrintable(home.names + u": no hover colour"_s));
            // Keeps the count below meaningful: on a near-white background the background itself
            // would be counted as icon.
            QVERIFY2(background.lightness() < 200, qPrintable(home.names + u": a white background"_s));
            int white = 0;
            for (int y = 0; y < hovered.height(); ++y)
                for (int x = 0; x < hovered.width(); ++x)
                    white += hovered.pixelColor(x, y).lightness() > 240 ? 1 : 0;
            QVERIFY2(white > 20, qPrintable(home.names + u": the icon is gone"_s));
        }
    }
};

QTEST_MAIN(TestStationHomes)
#include "tst_station_homes.moc"
