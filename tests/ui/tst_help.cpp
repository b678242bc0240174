// The help screen: questions that fold and unfold, and the support contact.
#include "AppHarness.h"
#include "utils/Routes.h"
#include "view/help/HelpView.h"
#include "view/shell/Navigator.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

class TestHelp : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AppHarness> m_app;

    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    QDialog* contactDialog() { return m_app->window().findChild<QDialog*>("contactUsDialog"); }

    void openHelp()
    {
        m_app->window().navigator().push(Routes::login);
        m_app->window().navigator().push(Routes::help);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
    }

private slots:
    void init()
    {
        m_app = std::make_unique<test::AppHarness>();
        AppConfig config = AppConfig::current();
        config.supportPhone = "+1 555 0100";
        config.supportEmail = "help.desk@lab-support.example";
        AppConfig::setCurrent(config);
        openHelp();
    }
    void cleanup() { m_app.reset(); }

    void entriesStartOpenAndFoldOneByOne()
    {
        m_app->saveScreenshot("help");
        QCOMPARE(find<QLabel>("helpTitle")->text(), QString("Frequently Asked Questions"));
        QCOMPARE(find<QLabel>("faqQuestion_0")->text(), QString("Unable to log in?"));
        QCOMPARE(find<QLabel>("faqQuestion_1")->text(), QString("Unable to Open Attachments?"));
        QCOMPARE(find<QLabel>("faqAnswer_1")->text(),
                 QString("This could be one of the following:\na) Your Internet Speed is causing a lag.\n"
                         "b) Your login credentials are expired and you might need to re-login.\n"
                         "c) The system might be temporarily expecting a snag."));
        QVERIFY(
            find<QLabel>("faqAnswer_0")->text().startsWith("There might be multiple reasons for this:\na) "));
        for (int i : {0, 1}) {
            // A white card with a thin dark border: its edge is darker than its inside.
            const QImage card = find<QWidget>(QString("faqTile_%1").arg(i))->grab().toImage();
            QVERIFY(qGray(card.pixel(0, card.height() / 2)) < 250);
            QCOMPARE(card.pixelColor(card.width() / 2, card.height() - 4), QColor(Qt::white));
            QVERIFY(find<QLabel>(QString("faqAnswer_%1").arg(i))->isVisible());
            QCOMPARE(find<QLabel>(QString("faqIcon_%1").arg(i))->property("asset").toString(),
                     QString("assets/common/remove.svg"));
        }

        QTest::mouseClick(find<QWidget>("faqHeader_0"), Qt::LeftButton);
        QCOMPARE(find<QLabel>("faqIcon_0")->property("asset").toString(), QString("assets/common/add.svg"));
        QVERIFY(!find<QLabel>("faqAnswer_0")->isVisible());
        QVERIFY(find<QLabel>("faqAnswer_1")->isVisible());
        QCOMPARE(find<QLabel>("faqIcon_1")->property("asset").toString(),
                 QString("assets/common/remove.svg"));

        QTest::mouseClick(find<QWidget>("faqHeader_0"), Qt::LeftButton);
        QVERIFY(find<QLabel>("faqAnswer_0")->isVisible());
        QCOMPARE(find<QLabel>("faqIcon_0")->property("asset").toString(),
                 QString("assets/common/remove.svg"));
    }

    void backArrowReturnsToTheScreenBelow()
    {
        QTest::mouseClick(find<QToolButton>("helpBackButton"), Qt::LeftButton);
        QCOMPARE(m_app->window().navigator().routeNames(), QStringList({Routes::login}));
    }

    void contactUsStaysOpenOnAClickBesideIt()
    {
        QTest::mouseClick(find<QPushButton>("contactUsButton"), Qt::LeftButton);
        QTRY_VERIFY(contactDialog() && contactDialog()->isVisible());
        QCOMPARE(find<QPushButton>("contactUsPhone")->text(), QString("+1 555 0100"));
        QCOMPARE(find<QPushButton>("contactUsEmail")->text(), QString("help.desk@lab-support.example"));
        // The close icon is drawn white on the blue header, not black.
        const QImage close = find<QToolButton>("contactUsClose")->grab().toImage();
        int white = 0;
        int dark = 0;
        for (int y = 0; y < close.height(); ++y)
            for (int x = 0; x < close.width(); ++x) {
                const QColor c = close.pixelColor(x, y);
                white += c.alpha() > 200 && c.lightness() > 240;
                dark += c.alpha() > 200 && c.lightness() < 60;
            }
        QVERIFY2(white > 20 && dark == 0,
                 qPrintable(QStringLiteral("%1 white, %2 dark").arg(white).arg(dark)));

        QTest::mouseClick(&m_app->window(), Qt::LeftButton, {}, QPoint(5, m_app->window().height() - 5));
        QVERIFY(contactDialog()->isVisible());

        QTest::mouseClick(find<QToolButton>("contactUsClose"), Qt::LeftButton);
        QTRY_VERIFY(!contactDialog());
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
