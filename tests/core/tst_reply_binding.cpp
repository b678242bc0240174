// How a state holder binds a reply to what it was sent for, and the loading overlay's guard.
#include "TestSupport.h"
#include "utils/Bloc.h"
#include "utils/LoadingGuard.h"
#include "utils/NextEmission.h"

#include <QCoroTimer>
#include <QtTest>
#include <stdexcept>

using namespace test;

namespace {

struct Shown {
    QString caseId;
    QString note;
    bool operator==(const Shown&) const = default;
};
struct Open {
    QString caseId;
};
struct Note {
    QString text;
    std::shared_ptr<QTimer> reply; // fires when the back end answers
};
using Event = std::variant<Open, Note>;

// A holder that opens cases and writes a reply into the case it was sent for.
class Holder : public Bloc<Holder, Shown, Event> {
public:
    Holder() : Bloc(Shown{}) {}
    void on(Open e)
    {
        beginLoad();
        emitState({e.caseId, {}});
    }
    QCoro::Task<> on(Note e)
    {
        const BoundReply reply = bindReply([this] { return state().caseId; });
        co_await e.reply.get(); // the back end answers when the timer fires
        if (!reply.holds())
            co_return;
        emitState({state().caseId, e.text});
    }
};

std::shared_ptr<QTimer> replyIn(int ms)
{
    auto t = std::make_shared<QTimer>();
    t->setSingleShot(true);
    t->start(ms);
    return t;
}

QCoro::Task<> guarded(bool fail)
{
    LoadingGuard loading;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    if (fail)
        throw std::runtime_error("lost");
}

} // namespace

class TestReplyBinding : public QObject {
    Q_OBJECT
private slots:
    void replyLandsOnlyOnWhatItWasSentFor_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("note");
        QTest::newRow("nothing changed") << ""
                                         << "fixed";
        QTest::newRow("another case opened") << "C-2"
                                             << "";
        QTest::newRow("same case opened again") << "C-1"
                                                << "";
    }
    void replyLandsOnlyOnWhatItWasSentFor()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, note);
        Holder holder;
        holder.add(Open{"C-1"});
        auto reply = replyIn(20);
        holder.add(Note{"fixed", reply});
        if (!meanwhile.isEmpty())
            holder.add(Open{meanwhile});
        QTRY_VERIFY(!reply->isActive());
        settle(10);
        QCOMPARE(holder.state().note, note);
    }

    // A sign-out puts the holder back where it started; a reply sent before lands on nothing.
    void resetDropsRepliesSentBefore()
    {
        Holder holder;
        holder.add(Open{"C-1"});
        auto reply = replyIn(20);
        holder.add(Note{"fixed", reply});
        holder.resetToInitial();
        QCOMPARE(holder.state(), Shown{});
        QTRY_VERIFY(!reply->isActive());
        settle(10);
        QCOMPARE(holder.state(), Shown{});
    }

    void holderGoneWhileTheReplyIsOut()
    {
        auto holder = std::make_unique<Holder>();
        holder->add(Open{"C-1"});
        auto reply = replyIn(10);
        holder->add(Note{"fixed", reply});
        holder.reset();
        QTRY_VERIFY(!reply->isActive());
        settle(10); // the handler resumes, finds its holder gone and touches nothing
    }

    void overlayClosesHoweverTheOperationEnds_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("returns") << false;
        QTest::newRow("throws") << true;
    }
    // Several state changes in one turn wake a waiter once. The waiter may end at once: nothing
    // is left to wake it a second time after its frame is gone.
    void aWaitForChangesWakesOnceForSeveralInOneTurn()
    {
        Holder holder;
        int woke = 0;
        auto waiting = [](Holder* holder, int* woke) -> QCoro::Task<> {
            auto changed = nextEmission(holder, &BlocBase::stateChanged);
            co_await changed;
            ++*woke;
        };
        QCoro::Task<> first = waiting(&holder, &woke);
        QCoro::Task<> second = waiting(&holder, &woke);
        holder.add(Open{"C-1"});
        holder.add(Open{"C-2"});
        holder.add(Open{"C-3"});
        QTRY_VERIFY(first.isReady() && second.isReady());
        settle(50);
        QCOMPARE(woke, 2);
        // A change after the waits ended reaches nothing.
        holder.add(Open{"C-4"});
        settle(50);
        QCOMPARE(woke, 2);
    }

    void overlayClosesHoweverTheOperationEnds()
    {
        QFETCH(bool, fail);
        ScopedScreen screen;
        const auto out = await(guarded(fail));
        QVERIFY(out.finished);
        QCOMPARE(bool(out.error), fail);
        QCOMPARE(screen->loadersShown, 1);
        QCOMPARE(screen->loadersClosed, 1);
    }

    void overlayClosedEarlyClosesOnce()
    {
        ScopedScreen screen;
        {
            LoadingGuard loading;
            loading.done();
            QVERIFY(!screen->isLoaderVisible());
            screen->showLoader(); // another operation's overlay
        }
        QVERIFY(screen->isLoaderVisible());
    }
};

QTEST_MAIN(TestReplyBinding)
#include "tst_reply_binding.moc"
