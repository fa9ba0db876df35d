// How long the window stops answering while a SOFA file becomes its HRTF data set, against the
// same window choosing one of the engine's own sets: the longest gap between the ticks of a 2 ms
// timer on the window's thread, from the choice until the set plays, while the sound plays on a
// loopback device. Each round is a fresh process with a fresh cache folder, so the set is made
// from the file every time; the two kinds of round take turns.
//   bench_hrtf_choice [ROUNDS]        the rounds and the table
//   bench_hrtf_choice --round KIND    one round, KIND "file" or "set": prints its gap in ms
#include "audio_device.h"
#include "child.h"
#include "engine_settings.h"
#include "goal.h"
#include "main_window.h"
#include "sound_module.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTickMs = 2;
// The engine's second built-in name on both releases is another set than its first.
constexpr int kTimeoutMs = 20000;

int Round(const char *kind, char *argv0)
{
    QTemporaryDir cache;
    if (!cache.isValid())
        return 1;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    if (!sound::LayerEngineSettings())
        return 1;
    int argc = 1;
    char *argv[] = { argv0, nullptr };
    QApplication app(argc, argv);
    window::WindowServices services;
    services.makeRoot = [] { return sound::DirectX8::CreateLoopback(48000); };
    services.programFolder = [] { return QStringLiteral(VIRELDA_BIN_DIR); };
    services.reportFatal = [](QWidget *, const base::Error &error) {
        std::fprintf(stderr, "%s\n", error.Describe().c_str());
    };
    window::frmMain program(services);
    program.findChild<QPushButton *>("cmdLoad")->click();
    program.findChild<QPushButton *>("cmdBegin")->click();
    if (program.Failed())
        return 1;
    const base::Result<sound::Engine *> engine = sound::LoadEngine();
    if (!engine)
        return 1;
    const auto sets = engine.value()->ListHrtfDataSets();
    if (!sets || sets.value().size() < 2)
        return 1;

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(kTickMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    const std::string file = VIRELDA_SOFA_DIR "/model-head.sofa";
    const auto inUse = [&] {
        const std::string &hrtf = program.Life().ChosenOutput().hrtf;
        return std::strcmp(kind, "file") == 0 ? hrtf == file && program.MakingHrtfFrom().isEmpty()
                                              : hrtf == sets.value()[1];
    };
    clock.start();
    ticks.start();
    // The choice is made from the event loop, as a menu's is.
    QTimer::singleShot(20, &program, [&] {
        last = clock.nsecsElapsed();
        if (std::strcmp(kind, "file") == 0)
            program.SetHrtfFile(QString::fromStdString(file));
        else
            program.SetOutputChoice({ {}, sets.value()[1] });
    });
    QElapsedTimer waited;
    waited.start();
    while (!inUse() && waited.elapsed() < kTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // A few ticks more, for the tick after the last step.
    QTimer done;
    done.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
    done.start(10 * kTickMs);
    loop.exec();
    if (!inUse() || program.Failed())
        return 1;
    std::printf("%.3f\n", longest / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--round") == 0)
        return Round(argv[2], argv[0]);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    std::vector<double> file;
    std::vector<double> set;
    for (int i = 0; i < rounds; ++i) {
        for (const char *kind :
             (i % 2 == 0 ? std::vector { "file", "set" } : std::vector { "set", "file" })) {
            const auto run = bench::RunChild(argv[0], { "--round", kind });
            double ms = 0;
            if (!run || std::sscanf(run->output.c_str(), "%lf", &ms) != 1) {
                std::fprintf(stderr, "a %s round failed\n", kind);
                return 1;
            }
            (std::strcmp(kind, "file") == 0 ? file : set).push_back(ms);
        }
    }
    std::sort(file.begin(), file.end());
    std::sort(set.begin(), set.end());
    std::printf("| longest stall of the window's thread, %d rounds of fresh processes, min / "
                "median / max "
                "| a SOFA file made and chosen | one of the engine's sets chosen | goal | |\n",
                rounds);
    std::printf("|---|---|---|---|---|\n");
    const double median = bench::Median(file);
    // No stall a user would notice: within a frame of a 60 Hz screen over the set's own.
    const double goal = bench::Median(set) + 17;
    std::printf("| %d ms ticks, sound playing | %.1f / %.1f / %.1f ms | %.1f / %.1f / %.1f ms "
                "| median under the set's + 17 ms (%.1f) | %s |\n",
                kTickMs, file.front(), median, file.back(), set.front(), bench::Median(set),
                set.back(), goal, median <= goal ? "met" : "missed");
    return 0;
}
