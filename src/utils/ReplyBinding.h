#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

// A holder's loads, counted: each new load (another case, jar or package opened, a reload)
// makes every reply sent for an earlier one stale.
class LoadGeneration {
public:
    quint64 next() { return ++m_value; }
    quint64 value() const { return m_value; }

private:
    quint64 m_value = 0;
};

// What an async reply was sent for, captured before the await: the holder, its load generation
// and, where given, the identity of the case, jar or package it concerns. After the await the
// reply is applied only while holds() is true; otherwise the handler completes its caller and
// changes nothing. Test fixtures drop the composition while replies are out, so the holder's
// life is part of it.
class BoundReply {
public:
    BoundReply(QObject* holder, const LoadGeneration& loads)
        : m_holder(holder), m_loads(&loads), m_generation(loads.value())
    {
    }
    // `subject` reads the identity the holder shows now; it is read once here and again in
    // holds(), only while the holder lives.
    template <class Subject>
    BoundReply(QObject* holder, const LoadGeneration& loads, Subject subject) : BoundReply(holder, loads)
    {
        m_sameSubject = [subject, sentFor = subject()] { return subject() == sentFor; };
    }

    // The holder lives (a caller waiting on this reply can still be completed through it).
    bool alive() const { return !m_holder.isNull(); }
    // The holder lives, no newer load began, and it still shows what the reply was sent for.
    bool holds() const
    {
        return alive() && m_loads->value() == m_generation && (!m_sameSubject || m_sameSubject());
    }
    quint64 generation() const { return m_generation; }

private:
    QPointer<QObject> m_holder;
    const LoadGeneration* m_loads; // owned by the holder: read only while it lives
    quint64 m_generation;
    std::function<bool()> m_sameSubject;
};
