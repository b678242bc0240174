/*
 * Checks the menu that LandingPageUtils::showCustomOverlay opens from an anchor button: where its
 * card lies, what a press inside or outside it does, and when it goes away. Before each test a
 * 1000 by 600 window is built with an app bar that holds the anchor, plus a plain button outside
 * the bar. The tests open a menu on that anchor, click widgets looked up by object name, and
 * follow the overlay through a QPointer. The pointer turns null only on deletion, so a menu that
 * is merely hidden does not count as closed.
 */
#include "ui/UiTestSupport.h"
#include "utils/widgets/LandingPageOverlay.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest>

class TestLandingPageMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Both buttons belong to the widget tree under m_window, so these pointers are valid only from
    // init() until the window, or the bar around the anchor, is deleted.
    QToolButton* m_settings = nullptr;
    QPushButton* m_underneath = nullptr;

    QList<QPushButton*> items(QWidget* overlay) const
    {
        return overlay->findChildren<QPushButton*>("settingsMenuItem");
    }

private slots:
    void init()
    {
        m_window = test::exposedWindow({1000, 600});
        auto* appBar = new QWidget(m_window.get());
        appBar->setGeometry(0, 0, 1000, 60);
        m_settings = new QToolButton(appBar);
        m_settings->setGeometry(600, 8, 40, 40);
        m_underneath = new QPushButton("Scan", m_window.get());
        m_underneath->setGeometry(20, 400, 100, 40);
        // A child added to a window already on show stays hidden until shown itself; showing the
        // bar brings up the anchor inside it too.
        appBar->show();
        m_underneath->show();
    }

    void cleanup() { m_window.reset(); }

    void cardSitsUnderTheAnchor()
    {
        QWidget* overlay = LandingPageUtils::showCustomOverlay(
            m_settings, {{"Device Settings", {}}, {"Select Process", {}}, {"General Settings", {}}});
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->geometry(), m_window->rect()); // the barrier covers the window

        auto* card = overlay->findChild<QWidget*>("settingsMenuCard");
        QVERIFY(card);
        // Left edge at the anchor's, 52 below its top, right edge 20 short of the window's.
        QCOMPARE(card->mapTo(m_window.get(), QPoint(0, 0)), QPoint(600, 8 + 52));
        // That is 380, wider than the 200 of an item, which leaves the strip of bare card that
        // tappingOutsideClosesWithoutAction presses.
        QCOMPARE(card->width(), 1000 - 20 - 600);
        QCOMPARE(card->height(), 3 * 50);

        const auto entries = items(overlay);
        QCOMPARE(entries.size(), 3);
        QStringList labels;
        for (QPushButton* item : entries) {
            labels << item->text();
            QCOMPARE(item->size(), QSize(200, 50));
        }
        QCOMPARE(labels, QStringList({"Device Settings", "Select Process", "General Settings"}));
        QVERIFY(entries[0]->y() < entries[1]->y());
    }

    void tappingAnItemRunsItsActionThenCloses()
    {
        // Declared before the call because the second action captures it by reference and reads it
        // only when the item is clicked, after the assignment.
        QPointer<QWidget> overlay;
        bool menuOpenDuringAction = false;
        int otherRuns = 0;
        overlay = LandingPageUtils::showCustomOverlay(
            m_settings,
            {{"Device Settings", [&] { ++otherRuns; }},
             {"Grossing Templates", [&] { menuOpenDuringAction = overlay && overlay->isVisible(); }}});
        QTest::mouseClick(items(overlay)[1], Qt::LeftButton);
        QVERIFY(menuOpenDuringAction);
        QCOMPARE(otherRuns, 0);
        QTRY_VERIFY(!overlay);
    }

    void tappingOutsideClosesWithoutAction()
    {
        int runs = 0;
        QSignalSpy underneathClicked(m_underneath, &QPushButton::clicked);
        QPointer<QWidget> overlay =
            LandingPageUtils::showCustomOverlay(m_settings, {{"Device Settings", [&] { ++runs; }}});

        // A press on the card beside its item is still inside the menu.
        auto* card = overlay->findChild<QWidget*>("settingsMenuCard");
        // With a card 380 wide this is x = 375, beyond the 200 of the item, and y = 25 is the
        // middle of the single 50 high row.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 5, 25));
        QVERIFY(overlay && overlay->isVisible());

        // The barrier takes a press outside: the control below gets nothing.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, m_underneath->geometry().center());
        QTRY_VERIFY(!overlay);
        QCOMPARE(runs, 0);
        QCOMPARE(underneathClicked.count(), 0);
    }

    // A scan that leaves the home while its menu is open: the menu goes with the screen instead
    // of floating over the next one.
    void menuLeavesWithItsScreen_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("screen hidden by the next route") << false;
        QTest::newRow("screen deleted") << true;
    }
    void menuLeavesWithItsScreen()
    {
        QFETCH(bool, deleted);
        QWidget* screen = m_settings->parentWidget();
        QPointer<QWidget> overlay =
            LandingPageUtils::showCustomOverlay(m_settings, {{"Device Settings", {}}});
        QVERIFY(overlay && overlay->isVisible());
        if (deleted)
            delete screen;
        else
            screen->hide();
        // Checked before the event loop runs again: the menu must be out of sight at once, while
        // its deletion may follow later.
        QVERIFY(!overlay || !overlay->isVisible());
        QTRY_VERIFY(!overlay);
    }

    void eachCallOpensItsOwnMenu()
    {
        QPointer<QWidget> first = LandingPageUtils::showCustomOverlay(m_settings, {{"A", {}}});
        QPointer<QWidget> second = LandingPageUtils::showCustomOverlay(m_settings, {{"B", {}}});
        QVERIFY(first && second && first != second);
        QTest::mouseClick(items(second)[0], Qt::LeftButton);
        QTRY_VERIFY(!second);
        QVERIFY(first && first->isVisible());
    }
};

QTEST_MAIN(TestLandingPageMenu)
#include "tst_landingpagemenu.moc"
