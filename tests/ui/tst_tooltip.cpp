/*
 * Checks where a notched help bubble lands beside its target, how its text wraps, how its outline
 * runs and when it closes. A TooltipManager shows a bubble as a child of the target's window and
 * holds it until a newer one, a press, its timer or hide() ends it. A closed bubble is hidden at
 * once but deleted only later from the event loop, so the tests follow it through QPointer and
 * look for visible entries. The outline tests need no manager and call NotchedTooltip::outline()
 * directly.
 */
#include "ui/UiTestSupport.h"
#include "utils/widgets/TooltipOverlay.h"

#include <QPainterPath>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kShort = QStringLiteral("Hi");
const QString kIsolation = QStringLiteral(
    "Isolation is used to set aside scanned slides of a case without including them in active workflow.");

} // namespace

class TestTooltip : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Both buttons belong to m_window and go with it in cleanup().
    QPushButton* m_target = nullptr;
    QPushButton* m_other = nullptr;

    // A closed bubble stays a child of the window until it is deleted, so only the visible ones
    // count.
    QList<TooltipOverlayEntry*> visibleEntries() const
    {
        QList<TooltipOverlayEntry*> out;
        for (auto* e : m_window->findChildren<TooltipOverlayEntry*>())
            if (e->isVisible())
                out << e;
        return out;
    }

private slots:
    void init()
    {
        m_window = test::exposedWindow({1000, 600});
        m_target = new QPushButton(QStringLiteral("What's This?"), m_window.get());
        m_target->setGeometry(400, 100, 100, 30);
        m_target->show();
        m_other = new QPushButton(QStringLiteral("Other"), m_window.get());
        m_other->setGeometry(50, 400, 100, 30);
        m_other->show();
    }

    void cleanup() { m_window.reset(); }

    void placement_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("left");
        QTest::addColumn<qreal>("notch");

        // The left edge is the target's centre less half the bubble's 200, less the shift; the
        // notch is the centre less that edge. Here 450 - 100 = 350 and 450 - 350 = 100. The third
        // row gives 450 - 100 - 110 = 240 and a notch of 210, held at 189.
        QTest::newRow("centred under the target") << 1000 << QRect(400, 100, 100, 30) << 0 << 350 << 100.0;
        QTest::newRow("positive shift moves left") << 1000 << QRect(400, 100, 100, 30) << 50 << 300 << 150.0;
        QTest::newRow("notch stays 11 from the right corner")
            << 1000 << QRect(400, 100, 100, 30) << 110 << 240 << 189.0;
        QTest::newRow("negative shift moves right, notch 11 from the left corner")
            << 1000 << QRect(400, 100, 100, 30) << -180 << 530 << 11.0;
        // Centre 975 would put the edge at 875; the window allows 1000 - 200 - 12 = 788, and 975 -
        // 788 = 187.
        QTest::newRow("near the right edge: 12 from it, notch on the target")
            << 1000 << QRect(960, 100, 30, 30) << 0 << 788 << 187.0;
        QTest::newRow("at the left edge") << 1000 << QRect(0, 100, 20, 30) << 0 << 12 << 11.0;
        // The right margin would ask for 200 - 200 - 12 = -12, so 12 is kept and the notch is 120
        // - 12 = 108.
        QTest::newRow("window narrower than the bubble: left margin wins")
            << 200 << QRect(100, 100, 40, 30) << 0 << 12 << 108.0;
    }

    void placement()
    {
        QFETCH(int, windowWidth);
        QFETCH(QRect, target);
        QFETCH(int, shift);
        QFETCH(int, left);
        QFETCH(qreal, notch);
        m_window->resize(windowWidth, 600);
        m_target->setGeometry(target);

        TooltipManager manager;
        manager.show(m_target, kShort, 550, shift);
        TooltipOverlayEntry* bubble = manager.current();
        QVERIFY(bubble);
        QCOMPARE(bubble->parentWidget(), m_window.get());
        // QRect::bottom() is the last row inside, 129 for a target at 100 with height 30; one more
        // is the first row below it and 4 the gap, so the bubble starts at 134.
        QCOMPARE(bubble->geometry(), QRect(left, target.bottom() + 1 + 4, 200, 50)); // one line: 19.6 + 30
        QCOMPARE(bubble->notchOffset(), notch);
        QCOMPARE(bubble->text(), kShort);
    }

    void longTextWrapsShortOfTheMaximumWidth()
    {
        TooltipManager manager;
        // (1000 - 24) x 0.6 is above the caller's 550, so lines wrap at 550 - 200.
        manager.show(m_target, kIsolation, 550, 110);
        TooltipOverlayEntry* bubble = manager.current();
        QVERIFY(bubble);
        QVERIFY(bubble->width() > 200 && bubble->width() <= 350 + 20);
        // One line gives (50 - 30) / 19.6, about 1.02, and two give about 2.04 after rounding up,
        // so 1.5 tells them apart.
        const qreal lines = (bubble->height() - 30) / NotchedTooltip::kLineHeight;
        QVERIFY2(lines > 1.5, qPrintable(QString::number(lines)));

        // A narrow window lowers the maximum to 200 wide: the bubble never gets narrower.
        m_window->resize(300, 600);
        m_target->setGeometry(100, 100, 100, 30);
        manager.show(m_target, kShort, 550, 0);
        // (300 - 24) x 0.6 = 165.6 is below 200, which holds as the least width.
        QCOMPARE(manager.current()->width(), 200);
    }

    void outline_data()
    {
        QTest::addColumn<NotchSide>("side");
        QTest::addColumn<QPointF>("insideTip");
        QTest::addColumn<QPointF>("besideTip");
        // Bubble 200 x 80, notch at 50 along its side.
        QTest::newRow("top") << NotchSide::top << QPointF(50, 2) << QPointF(62, 2);
        QTest::newRow("bottom") << NotchSide::bottom << QPointF(50, 78) << QPointF(62, 78);
        QTest::newRow("left") << NotchSide::left << QPointF(2, 50) << QPointF(2, 62);
        QTest::newRow("right") << NotchSide::right << QPointF(198, 50) << QPointF(198, 62);
    }

    void outline()
    {
        QFETCH(NotchSide, side);
        QFETCH(QPointF, insideTip);
        QFETCH(QPointF, besideTip);
        const QPainterPath path = NotchedTooltip::outline(QSizeF(200, 80), 50, side);
        // The notch counts as part of the given size; it does not stick out of it.
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 200, 80));
        QVERIFY(path.contains(insideTip));
        QVERIFY(!path.contains(besideTip));
    }

    void notchBaseKeepsClearOfTheCorners_data()
    {
        QTest::addColumn<qreal>("notch");
        QTest::addColumn<QPointF>("baseStart");
        QTest::addColumn<QPointF>("baseEnd");
        QTest::newRow("middle") << 100.0 << QPointF(95, 10) << QPointF(105, 10);
        QTest::newRow("near the left corner") << 11.0 << QPointF(6, 10) << QPointF(16, 10);
        QTest::newRow("near the right corner") << 189.0 << QPointF(184, 10) << QPointF(194, 10);
        // The tip follows the notch to 199 while the base stops at 194, so the notch leans instead
        // of cutting into the corner.
        QTest::newRow("past the right corner") << 199.0 << QPointF(184, 10) << QPointF(194, 10);
    }

    void notchBaseKeepsClearOfTheCorners()
    {
        QFETCH(qreal, notch);
        QFETCH(QPointF, baseStart);
        QFETCH(QPointF, baseEnd);
        const QPainterPath path = NotchedTooltip::outline(QSizeF(200, 60), notch, NotchSide::top);
        QList<QPointF> points;
        for (int i = 0; i < path.elementCount(); ++i)
            points << QPointF(path.elementAt(i));
        // The outline runs left to right along the top, so the points before and after the tip are
        // the two ends of the base. The check below also catches a tip that was not found, which
        // is -1.
        const qsizetype tip = points.indexOf(QPointF(notch, 0));
        QVERIFY(tip > 0 && tip + 1 < points.size());
        QCOMPARE(points[tip - 1], baseStart);
        QCOMPARE(points[tip + 1], baseEnd);
    }

    void targetOffScreenShowsNothing()
    {
        TooltipManager manager;
        m_target->hide();
        manager.show(m_target, kShort, 550, 0);
        QVERIFY(!manager.current());
        manager.show(nullptr, kShort, 550, 0);
        QVERIFY(!manager.current());
        QVERIFY(visibleEntries().isEmpty());
    }

    void secondBubbleClosesTheFirstAtOnce()
    {
        TooltipManager manager;
        manager.show(m_target, "first", 550, 0);
        QPointer<TooltipOverlayEntry> first = manager.current();
        manager.show(m_target, "second", 550, 0);
        // The first bubble must still exist here, hidden; its deletion comes later and is waited
        // for at the end.
        QVERIFY(first && !first->isVisible());
        QCOMPARE(visibleEntries().size(), 1);
        QCOMPARE(visibleEntries().first()->text(), QString("second"));
        QTRY_VERIFY(!first);
    }

    void aPressAnywhereClosesTheBubbleAndStillLands()
    {
        TooltipManager manager;
        manager.show(m_target, kShort, 550, 0);
        QVERIFY(manager.current());
        QSignalSpy clicked(m_other, &QPushButton::clicked);
        QTest::mouseClick(m_other, Qt::LeftButton);
        // The press that closes the bubble also reaches the button under it.
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!manager.current());
        QVERIFY(visibleEntries().isEmpty());
    }

    void timerClosesOnlyItsOwnBubble()
    {
        TooltipManager manager;
        manager.show(m_target, "first", 550, 0);
        QPointer<TooltipOverlayEntry> first = manager.current();
        // A plain pointer, good only while the first bubble exists: it is read once more before
        // the event loop gets to delete it.
        auto* firstTimer = first->findChild<QTimer*>("tooltipAutoClose");
        QVERIFY(firstTimer);
        QCOMPARE(firstTimer->interval(), 5000);
        QVERIFY(firstTimer->isActive());

        manager.show(m_target, "second", 550, 0);
        QVERIFY(!firstTimer->isActive()); // the first bubble's timer went with it
        QPointer<TooltipOverlayEntry> second = manager.current();
        QTRY_VERIFY(!first);
        QVERIFY(second && second->isVisible());

        // The second bubble's own timer closes it and clears the manager.
        auto* secondTimer = second->findChild<QTimer*>("tooltipAutoClose");
        QVERIFY(secondTimer && secondTimer->isActive());
        // Restarted with 1 ms so the test takes the timer's real way of closing without waiting
        // five seconds.
        secondTimer->start(1);
        QTRY_VERIFY(!manager.current());
        QTRY_VERIFY(!second);
    }

    void twoManagersKeepTheirOwnBubbles()
    {
        TooltipManager isolation;
        TooltipManager settings;
        isolation.show(m_target, "isolation", 550, 110);
        settings.show(m_other, "settings", 500, -180);
        QCOMPARE(visibleEntries().size(), 2);
        isolation.hide();
        QCOMPARE(visibleEntries().size(), 1);
        QCOMPARE(settings.current()->text(), QString("settings"));
        isolation.hide(); // nothing held: harmless
    }
};

QTEST_MAIN(TestTooltip)
#include "tst_tooltip.moc"
