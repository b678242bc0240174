// The root composition, the state-holder base and detached coroutines.
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "utils/Bloc.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Counts constructions in a static, so a test can tell exactly when an instance is made.
struct Repo {
    static inline int made = 0;
    Repo() { ++made; }
};

struct Holder {
    explicit Holder(Repo& r) : repo(r) {}
    Repo& repo;
};

struct CounterState {
    int value = 0;
    QString note;
    // The defaulted comparison covers value and note, so a change to either one makes a different
    // state.
    bool operator==(const CounterState&) const = default;
};
struct Increment {
    int by = 1;
};
struct Same {};
struct SlowSet {
    int value;
};
struct Boom {};
using CounterEvent = std::variant<Increment, Same, SlowSet, Boom>;

class CounterBloc : public Bloc<CounterBloc, CounterState, CounterEvent> {
public:
    CounterBloc() : Bloc(CounterState{}) {}
    void on(Increment e) { emitState({state().value + e.by, state().note}); }
    void on(Same) { emitState(state()); }
    // Takes the event by value: the coroutine frame keeps its own copy, so e.value is still valid
    // after the wait.
    QCoro::Task<> on(SlowSet e)
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
        // Re-read the state after the wait: another handler may have changed it meanwhile.
        CounterState next = state();
        next.note = QString::number(e.value);
        emitState(next);
    }
    QCoro::Task<> on(Boom)
    {
        // Suspends before throwing, so the failure comes up later, on resumption, and not inside
        // the first run of the handler.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("repository exploded");
    }
};

} // namespace

class TestComposition : public QObject {
    Q_OBJECT
private slots:
    void createsOnFirstUseAndSharesOneInstance()
    {
        // The static count outlives any one container, so it is set back before this one is built.
        Repo::made = 0;
        CorvaLog c;
        c.registerDefault<Repo>();
        c.registerFactory<Holder>([](CorvaLog& c) { return std::make_unique<Holder>(c.get<Repo>()); });
        QCOMPARE(Repo::made, 0); // nothing is created while the root is built
        QVERIFY(!c.isCreated<Repo>());
        Holder& h = c.get<Holder>(); // creating the holder creates its repository first
        QCOMPARE(Repo::made, 1);
        QCOMPARE(&h.repo, &c.get<Repo>());
        QCOMPARE(&h, &c.get<Holder>());
        QCOMPARE(Repo::made, 1);
    }

    void unregisteredTypeIsAnError()
    {
        CorvaLog c;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, c.get<Repo>());
    }

    // Increment{2} takes 0 to 2 and signals once; Same and Increment{0} both emit a state equal to
    // the current one, so the count stays at 1.
    void emitsOnlyChangedStates()
    {
        CounterBloc bloc;
        QSignalSpy spy(&bloc, &BlocBase::stateChanged);
        bloc.add(Increment{2});
        bloc.add(Same{});
        bloc.add(Increment{0});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(bloc.state().value, 2);
    }

    // SlowSet changes only note, on the state it reads after its wait, so the value 5 set
    // meanwhile survives beside the note "7".
    void overlappingHandlersKeepEachOthersChanges()
    {
        CounterBloc bloc;
        bloc.add(SlowSet{7});
        bloc.add(Increment{5}); // lands while SlowSet waits
        QTRY_COMPARE(bloc.state().note, QString("7"));
        QCOMPARE(bloc.state().value, 5);
    }

    void detachedFailureIsOneConsoleLine()
    {
        CounterBloc bloc;
        // Announced before the event is added, because QtTest fails the test if the expected line
        // never arrives; the anchors allow no text around it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^CounterBloc: repository exploded$"));
        bloc.add(Boom{});
        // Keeps bloc alive and waits past the handler's 1 ms sleep.
        test::settle(30);
    }
};

QTEST_GUILESS_MAIN(TestComposition)
#include "tst_composition.moc"
