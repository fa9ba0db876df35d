// CPU of the window's thread for Initialise clicked in the real window (offscreen, blip.wav, the
// start settings, OpenAL Soft's null output as the default one), against the same scene set up
// in plain OpenAL Soft and libsndfile calls (raw_openal initialise). Each process does two: a
// fresh process's first, and a second on the built scene, which both replace, closing the first
// one's device. The two programs run in pairs of fresh processes, taking turns to go first;
// the figures are the medians of the paired ratios with their interquartile ranges.
//   bench_initialise_cpu [PAIRS]
//   bench_initialise_cpu trial   one window: prints the CPU ms of its two Initialises
#include "child.h"
#include "goal.h"
#include "main_window.h"

#include <QApplication>
#include <QPushButton>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 1.3;

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

int Trial()
{
    window::WindowServices services;
    services.programFolder = [] { return QStringLiteral(VIRELDA_BIN_DIR); };
    services.reportFatal = [](QWidget *, const base::Error &error) {
        std::fprintf(stderr, "%s\n", error.Describe().c_str());
    };
    window::frmMain program(services);
    program.show();
    QCoreApplication::processEvents();
    auto *load = program.findChild<QPushButton *>("cmdLoad");
    double ms[2] = {};
    for (double &each : ms) {
        const double start = ThreadCpuMs();
        load->click();
        each = ThreadCpuMs() - start;
        // What the click posted (the repaints) is not Initialise's.
        QCoreApplication::processEvents();
    }
    if (program.Failed())
        return 1;
    std::printf("%.3f %.3f\n", ms[0], ms[1]);
    return 0;
}

struct Pair
{
    double first = 0;
    double second = 0;
};

Pair Run(const std::string &program, const std::vector<std::string> &arguments)
{
    const auto run = bench::RunChild(program, arguments, { "QT_QPA_PLATFORM=offscreen" });
    Pair figures;
    if (!run || std::sscanf(run->output.c_str(), "%lf %lf", &figures.first, &figures.second) != 2) {
        std::fprintf(stderr, "bench_initialise_cpu: %s gave no figures\n", program.c_str());
        std::exit(1);
    }
    return figures;
}

void Row(const char *what, const std::vector<double> &own, const std::vector<double> &raw)
{
    std::vector<double> ratios(own.size());
    for (std::size_t i = 0; i < own.size(); ++i)
        ratios[i] = own[i] / raw[i];
    const double ratio = bench::Quantile(ratios, 0.5);
    std::printf("| %s | %.2f ms | %.2f ms | %.2f | %.2f to %.2f | at most %.1f | %s |\n", what,
                bench::Quantile(own, 0.5), bench::Quantile(raw, 0.5), ratio,
                bench::Quantile(ratios, 0.25), bench::Quantile(ratios, 0.75), kGoal,
                ratio <= kGoal ? "met" : "missed");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "trial") {
        QApplication app(argc, argv);
        return Trial();
    }
    const int pairs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 21;
    const std::string loadBefore = bench::LoadAverage();
    const std::vector<std::string> raw { "initialise", VIRELDA_BIN_DIR "/blip.wav" };
    std::vector<double> ownFirst, ownSecond, rawFirst, rawSecond;
    for (int i = 0; i < pairs; ++i) {
        const bool ownFirstInPair = i % 2 == 0;
        Pair own, reference;
        if (ownFirstInPair) {
            own = Run("/proc/self/exe", { "trial" });
            reference = Run(VIRELDA_RAW_OPENAL, raw);
        } else {
            reference = Run(VIRELDA_RAW_OPENAL, raw);
            own = Run("/proc/self/exe", { "trial" });
        }
        ownFirst.push_back(own.first);
        ownSecond.push_back(own.second);
        rawFirst.push_back(reference.first);
        rawSecond.push_back(reference.second);
    }
    std::printf("load average before %s, after %s\n\n", loadBefore.c_str(),
                bench::LoadAverage().c_str());
    std::printf("| Initialise, blip.wav, Medium, null output: CPU of the window's thread, %d pairs "
                "of fresh processes | Initialise clicked | raw OpenAL Soft | paired ratio: median "
                "| interquartile range | goal | |\n",
                pairs);
    std::printf("|---|---|---|---|---|---|---|\n");
    Row("a fresh process's first", ownFirst, rawFirst);
    Row("again, on the built scene", ownSecond, rawSecond);
    return 0;
}
