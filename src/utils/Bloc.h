#pragma once

#include "utils/Async.h"
#include "utils/ReplyBinding.h"

#include <QObject>
#include <type_traits>
#include <typeinfo>
#include <variant>

// Every state holder's base: events in through add(), states out through state()/stateChanged().
// The event that empties a screen's state holder, shared by the stations that have one.
struct ResetBloc {};

class BlocBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void stateChanged();

protected:
    // A new load (another case, jar or package, a reload): replies bound before it no longer apply.
    void beginLoad() { m_loads.next(); }
    // Binds a reply to this holder and its current load.
    BoundReply bindReply() const { return BoundReply(const_cast<BlocBase*>(this), m_loads); }
    // ... and to the identity `subject()` reads now (a case id, a jar, a package).
    template <class Subject> BoundReply bindReply(Subject subject) const
    {
        return BoundReply(const_cast<BlocBase*>(this), m_loads, std::move(subject));
    }

private:
    LoadGeneration m_loads;
};

// "GrossingBloc: ", the console prefix of a state holder's failed handler.
QString blocLogPrefix(const std::type_info& type);

template <class T> struct IsTask : std::false_type {
};
template <class T> struct IsTask<QCoro::Task<T>> : std::true_type {
};

// Derived implements one on(E) per event type E of the Event variant; a handler may be a
// coroutine (QCoro::Task<>), which then runs detached with its errors logged. Coroutine handlers
// must take their event by value: the event is gone once add() returns.
template <class Derived, class State, class Event> class Bloc : public BlocBase {
public:
    using StateType = State;
    using EventType = Event;

    explicit Bloc(State initial, QObject* parent = nullptr)
        : BlocBase(parent), m_initial(initial), m_state(std::move(initial))
    {
    }

    const State& state() const { return m_state; }

    // Back to the state the holder was made with (a sign-out): replies bound before it no longer
    // apply.
    void resetToInitial()
    {
        beginLoad();
        emitState(m_initial);
    }

    void add(Event event)
    {
        std::visit(
            [this](auto&& e) {
                auto* self = static_cast<Derived*>(this);
                using E = std::decay_t<decltype(e)>;
                using Result = decltype(self->on(std::declval<E>()));
                if constexpr (IsTask<Result>::value)
                    detach(self->on(std::move(e)), blocLogPrefix(typeid(Derived)));
                else
                    self->on(std::move(e));
            },
            std::move(event));
    }

protected:
    // Stores the new state and signals only when it differs from the current one.
    void emitState(State next)
    {
        if (next == m_state)
            return;
        m_state = std::move(next);
        emit stateChanged();
    }

private:
    const State m_initial;
    State m_state;
};
