#pragma once

// What every benchmark prints: one line per measure, the project's figure beside its floor (the
// least the platform itself needs for the same work, timed in the same process or loop), so that
// only the ratio counts on a noisy machine. scripts/bench.sh reads these lines.

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

// "BENCH <name>|<project>|<floor>|<goal>|<unit>"; the goal is the largest acceptable ratio.
inline void report(const QString& name, double project, double floor, double goal, const QString& unit)
{
    std::printf("BENCH %s|%.3f|%.3f|%.2f|%s\n", qPrintable(name), project, floor, goal, qPrintable(unit));
    std::fflush(stdout);
}

// Fewer rounds with --quick.
inline int rounds(int argc, char** argv, int normal)
{
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--quick"))
            return std::max(1, normal / 3);
    return normal;
}

// The fastest of `rounds` runs, in milliseconds; `prepare` runs untimed before each.
inline double bestMs(int rounds, const std::function<void()>& work, const std::function<void()>& prepare = {})
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace bench
