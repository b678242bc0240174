// Start to first frame and memory idle at the login screen: the application against a bare
// window with the same set-up, started in turn under the same display.
// Usage: bench_start <quorvex> <settings.json> <bench_floor_window> [--quick]
#include "BenchReport.h"
#include "ProcessProbe.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench_start <quorvex> <settings.json> <bench_floor_window> [--quick]\n");
        return 2;
    }
    const int rounds = bench::rounds(argc, argv, 6);
    QList<double> appStart, floorStart, appRss, floorRss;
    for (int i = 0; i < rounds; ++i) {
        const auto floor = bench::probe(args.at(3), {});
        const auto project = bench::probe(args.at(1), {QStringLiteral("--config"), args.at(2)});
        if (!floor || !project) {
            std::fprintf(stderr, "bench_start: a program did not report ready\n");
            return 1;
        }
        floorStart << floor->firstFrameMs;
        floorRss << floor->rssAtLoginMiB;
        appStart << project->firstFrameMs;
        appRss << project->rssAtLoginMiB;
    }
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    bench::report(QStringLiteral("start to first frame"), median(appStart), median(floorStart), 2.0,
                  QStringLiteral("ms"));
    bench::report(QStringLiteral("memory idle at login"), median(appRss), median(floorRss), 2.0,
                  QStringLiteral("MiB"));
    return 0;
}
