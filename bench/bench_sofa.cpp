// Cost of making a user's SOFA file into the engine's data set (MakeHrtfDataSet: read, hash,
// check, resample, sample the grid, write into an empty cache folder), against reading the same
// file alone with libmysofa (mysofa_open at the same rate: load, check, resample, the lookup
// built). Each run is a fresh process, the two alternating, so a slow moment hits both alike.
//   bench_sofa [ROUNDS]
#include "child.h"
#include "goal.h"
#include "hrtf_data_set.h"

#include <mysofa.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/// Well under a second on the development machine: half of one.
constexpr double kTimeGoalMs = 500;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

int RunMake(const std::string &file, int rate, const std::string &cache)
{
    // An empty cache each run: the set is made, not found.
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const double start = NowMs();
    const base::Result<sound::MadeHrtfSet> made = sound::MakeHrtfDataSet(file, rate);
    const double ms = NowMs() - start;
    if (!made || !made.value().madeNow) {
        std::fprintf(stderr, "%s\n", made ? "found, not made" : made.error().Describe().c_str());
        return 1;
    }
    std::printf("%.3f\n", ms);
    return 0;
}

int RunRead(const std::string &file, int rate)
{
    const double start = NowMs();
    int taps = 0;
    int error = 0;
    MYSOFA_EASY *easy = mysofa_open(file.c_str(), float(rate), &taps, &error);
    const double ms = NowMs() - start;
    if (!easy) {
        std::fprintf(stderr, "mysofa_open: error %d\n", error);
        return 1;
    }
    mysofa_close(easy);
    std::printf("%.3f\n", ms);
    return 0;
}

bool Sample(const char *self, const std::vector<std::string> &arguments, double &ms)
{
    const auto run = bench::RunChild(self, arguments);
    return run && std::sscanf(run->output.c_str(), "%lf", &ms) == 1;
}

struct Spread
{
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return { values.front(), values[values.size() / 2], values.back() };
}

int Run(int argc, char **argv)
{
    if (argc == 5 && std::string(argv[1]) == "make")
        return RunMake(argv[2], std::atoi(argv[3]), argv[4]);
    if (argc == 4 && std::string(argv[1]) == "read")
        return RunRead(argv[2], std::atoi(argv[3]));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    bench::StayOnThisCore();

    char pattern[] = "/tmp/virelda-bench-sofa-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) {
        std::perror("bench_sofa: mkdtemp");
        return 1;
    }
    const std::string folder = made;
    const std::string file = VIRELDA_SOFA_DIR "/model-head.sofa";
    std::printf("| %s, %d pairs of fresh processes | make the set | libmysofa reads it | ratio "
                "| goal | |\n|---|---|---|---|---|---|\n",
                "model head: 1,538 directions, 256 taps at 48 kHz", rounds);
    bool ok = true;
    for (const int rate : { 48000, 44100 }) {
        std::vector<double> own, reference, ratios;
        for (int i = 0; ok && i < rounds; ++i) {
            const std::string cache = folder + "/" + std::to_string(rate) + "-" + std::to_string(i);
            double makeMs = 0;
            double readMs = 0;
            ok = Sample(argv[0], { "make", file, std::to_string(rate), cache }, makeMs)
                    && Sample(argv[0], { "read", file, std::to_string(rate) }, readMs);
            own.push_back(makeMs);
            reference.push_back(readMs);
            ratios.push_back(makeMs / readMs);
        }
        if (!ok)
            break;
        const Spread a = SpreadOf(own);
        const Spread b = SpreadOf(reference);
        const Spread r = SpreadOf(ratios);
        std::printf("| at %d Hz: time, min / median / max | %.1f / %.1f / %.1f ms | %.1f / %.1f "
                    "/ %.1f ms | %.2f / %.2f / %.2f | median under %.0f ms | %s |\n",
                    rate, a.min, a.median, a.max, b.min, b.median, b.max, r.min, r.median, r.max,
                    kTimeGoalMs, a.median < kTimeGoalMs ? "met" : "missed");
    }
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "bench_sofa: a run failed\n");
        return 1;
    }
    std::printf("\nThe ratio is of each pair's own two runs; the goal is the making's median.\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception &exception) {
        std::fprintf(stderr, "bench_sofa: %s\n", exception.what());
        return 1;
    }
}
