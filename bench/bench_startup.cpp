// Start-up of the shipped program (bin/virelda) against a plain Qt program that builds the same
// controls from the window's own layout table (plain_form): time from the start of the process
// to its first painted window and peak memory at that moment, each run a fresh process. The two
// run in pairs, one right after the other, taking turns to go first; each pair gives a ratio, and
// the ratios' median, with its 95% interval, and their interquartile range are the figures. A
// goal 5% away needs hundreds of pairs on a desktop machine: scripts/bench.sh runs 601, whose
// median is known to about 1%. For context, in the same rounds: a
// plain window of three controls (bare_window), and that one linked against OpenAL Soft and
// libsndfile, which shows what loading the sound libraries at start costs.
//   bench_startup [PAIRS [PROGRAM]]   PROGRAM in place of bin/virelda, e.g. an older build
#include "child.h"
#include "goal.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kTimeGoal = 1.05;
constexpr double kMemoryGoal = 1.05;

struct Sample
{
    double ms = 0;
    double peakMb = 0;
};

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

/// Runs program, telling it the start time, and reads the line it prints at its first paint.
Sample RunChild(const char *program)
{
    const auto run
            = bench::RunChild(program, {}, { "VIRELDA_FIRST_PAINT_NS=" + std::to_string(NowNs()) });
    Sample sample;
    long kb = 0;
    if (!run || std::sscanf(run->output.c_str(), "%lf %ld", &sample.ms, &kb) != 2) {
        std::fprintf(stderr, "bench_startup: %s reported no first paint\n", program);
        std::exit(1);
    }
    sample.peakMb = static_cast<double>(kb) / 1024.0;
    // The X server's clean-up after a window closes should not fall into the next run.
    usleep(50 * 1000);
    return sample;
}

/// The distribution-free 95% confidence interval of the median of values: the order statistics
/// whose ranks lie 1.96 standard deviations of a binomial count either side of the middle.
std::pair<double, double> MedianInterval(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    const double spread = 1.96 * std::sqrt(n);
    // Ranks from 1, as the interval is usually given, clamped to the values there are.
    const auto rank = [&values](double at) {
        return values[static_cast<std::size_t>(
                              std::clamp(at, 1.0, static_cast<double>(values.size())))
                      - 1];
    };
    return { rank(std::floor((n - spread) / 2)), rank(std::ceil(1 + (n + spread) / 2)) };
}

/// A program's runs and, run for run, the ratio of each to its partner's.
struct Series
{
    std::vector<double> ms;
    std::vector<double> mb;
};

struct Ratios
{
    std::vector<double> ms;
    std::vector<double> mb;
    void Add(const Sample &own, const Sample &reference)
    {
        ms.push_back(own.ms / reference.ms);
        mb.push_back(own.peakMb / reference.peakMb);
    }
};

void Add(Series &series, const Sample &sample)
{
    series.ms.push_back(sample.ms);
    series.mb.push_back(sample.peakMb);
}

/// One row: both medians, the paired ratios' median with its 95% interval and their interquartile
/// range, and the goal. A goal is met or missed only when the whole interval says so: a median
/// within its own noise of the goal decides nothing.
void Row(const char *what, const std::vector<double> &own, const std::vector<double> &reference,
         const std::vector<double> &ratios, const char *unit, double goal)
{
    const auto [low, high] = MedianInterval(ratios);
    std::printf("| %s | %.1f %s | %.1f %s | %.3f | %.3f to %.3f | %.3f to %.3f |", what,
                bench::Quantile(own, 0.5), unit, bench::Quantile(reference, 0.5), unit,
                bench::Quantile(ratios, 0.5), low, high, bench::Quantile(ratios, 0.25),
                bench::Quantile(ratios, 0.75));
    if (goal > 0) {
        const char *const verdict = high <= goal ? "met" : low > goal ? "missed" : "not decided";
        std::printf(" at most %.2f | %s |\n", goal, verdict);
    } else {
        std::printf(" | |\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int pairs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    const char *const virelda = argc > 2 ? argv[2] : VIRELDA_PROGRAM;
    const std::string loadBefore = bench::LoadAverage();
    Series program, plain, bare, withSound;
    Ratios programToPlain, programToBare, plainToBare, withSoundToBare;
    for (int i = 0; i < pairs; ++i) {
        // Each pair's two runs back to back, taking turns to go first, so that a slow moment of
        // the machine falls on both and neither always follows the other.
        const bool programFirst = i % 2 == 0;
        const Sample a = RunChild(programFirst ? virelda : VIRELDA_PLAIN_FORM);
        const Sample b = RunChild(programFirst ? VIRELDA_PLAIN_FORM : virelda);
        const Sample &own = programFirst ? a : b;
        const Sample &reference = programFirst ? b : a;
        const Sample c = RunChild(programFirst ? VIRELDA_BARE_WINDOW : VIRELDA_BARE_WITH_SOUND);
        const Sample d = RunChild(programFirst ? VIRELDA_BARE_WITH_SOUND : VIRELDA_BARE_WINDOW);
        const Sample &plainBare = programFirst ? c : d;
        const Sample &sound = programFirst ? d : c;
        Add(program, own);
        Add(plain, reference);
        Add(bare, plainBare);
        Add(withSound, sound);
        programToPlain.Add(own, reference);
        programToBare.Add(own, plainBare);
        plainToBare.Add(reference, plainBare);
        withSoundToBare.Add(sound, plainBare);
    }

    std::printf("load average before %s, after %s\n\n", loadBefore.c_str(),
                bench::LoadAverage().c_str());
    std::printf(
            "| start-up, %d pairs of fresh processes | virelda: median | plain, same controls: "
            "median | paired ratio: median | its 95%% interval | interquartile range | goal | |\n",
            pairs);
    std::printf("|---|---|---|---|---|---|---|---|\n");
    Row("start to first paint", program.ms, plain.ms, programToPlain.ms, "ms", kTimeGoal);
    Row("peak memory at first paint", program.mb, plain.mb, programToPlain.mb, "MB", kMemoryGoal);

    std::printf("\n| the same rounds, against a plain window of three controls | own: median | "
                "plain window: median | paired ratio: median | its 95%% interval | interquartile "
                "range | | |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    Row("virelda: start to first paint", program.ms, bare.ms, programToBare.ms, "ms", 0);
    Row("virelda: peak memory", program.mb, bare.mb, programToBare.mb, "MB", 0);
    Row("plain, same controls: start to first paint", plain.ms, bare.ms, plainToBare.ms, "ms", 0);
    Row("plain, same controls: peak memory", plain.mb, bare.mb, plainToBare.mb, "MB", 0);
    Row("plain window + sound libraries: start to first paint", withSound.ms, bare.ms,
        withSoundToBare.ms, "ms", 0);
    Row("plain window + sound libraries: peak memory", withSound.mb, bare.mb, withSoundToBare.mb,
        "MB", 0);
    return 0;
}
