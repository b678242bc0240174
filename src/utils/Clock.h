#pragma once

#include <QtGlobal>

// A monotonic millisecond clock: wall-clock or daylight-saving changes never move it, and it
// keeps counting while the workstation is suspended. Tests install their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
};

// A clock that only moves when told to.
class ManualClock : public Clock {
public:
    qint64 nowMs() const override { return m_now; }
    void set(qint64 ms) { m_now = ms; }
    void advance(qint64 ms) { m_now += ms; }

private:
    qint64 m_now = 1'000'000;
};

namespace Utils {
Clock& clock();
void setClock(Clock* clock); // nullptr restores the steady clock
} // namespace Utils
