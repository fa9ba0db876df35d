// Start-up of the program's window against a plain Qt program of the same size (bare_window,
// which loads only Qt): time from exec to the first drawn frame and peak memory, each run a
// fresh process. A third program, the plain one linked against OpenAL Soft and libsndfile,
// shows what loading the sound libraries at start costs.
//   bench_startup [ROUNDS]
#include "child.h"
#include "first_paint.h"
#include "goal.h"
#include "main_window.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kTimeGoal = 1.15;
constexpr double kMemoryGoal = 1.2;

/// The program's own start, as its main runs it, reporting the first paint.
int ShowProgram(int argc, char **argv, long long startNs)
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.virelda.Virelda"));
    FirstPaint firstPaint(startNs);
    window::frmMain frmMain;
    if (frmMain.Failed())
        return 1;
    frmMain.installEventFilter(&firstPaint);
    frmMain.show();
    return app.exec();
}

struct Sample
{
    double ms = 0;
    double peakMb = 0;
};

/// Runs program [mode] START_NS and reads the line it prints at its first paint.
Sample RunChild(const char *program, const char *mode)
{
    std::vector<std::string> arguments;
    if (mode)
        arguments.emplace_back(mode);
    arguments.push_back(std::to_string(FirstPaint::NowNs()));
    const auto run = bench::RunChild(program, arguments);
    Sample sample;
    long kb = 0;
    if (!run || std::sscanf(run->output.c_str(), "%lf %ld", &sample.ms, &kb) != 2) {
        std::fprintf(stderr, "bench_startup: %s reported nothing\n", program);
        std::exit(1);
    }
    sample.peakMb = static_cast<double>(kb) / 1024.0;
    return sample;
}

struct Samples
{
    std::vector<double> ms;
    std::vector<double> mb;
    void Add(const Sample &sample)
    {
        ms.push_back(sample.ms);
        mb.push_back(sample.peakMb);
    }
};

int Run(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "virelda")
        return ShowProgram(argc, argv, std::atoll(argv[2]));

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    Samples bare, withSound, program;
    // Interleaved, each taking its turn first, so that a slow moment of the machine and the
    // X server's clean-up after the run before hit all alike; a pause lets that clean-up end.
    const std::function<void()> runs[] = {
        [&] { bare.Add(RunChild(VIRELDA_BARE_WINDOW, nullptr)); },
        [&] { withSound.Add(RunChild(VIRELDA_BARE_WITH_SOUND, nullptr)); },
        [&] { program.Add(RunChild(argv[0], "virelda")); },
    };
    for (int i = 0; i < rounds; ++i) {
        for (std::size_t k = 0; k < std::size(runs); ++k) {
            runs[(std::size_t(i) + k) % std::size(runs)]();
            usleep(50 * 1000);
        }
    }

    const std::string title = "start-up, median of " + std::to_string(rounds) + " fresh processes";
    bench::Table table(title, "virelda", "plain Qt program");
    table.Row("exec to first paint", bench::Median(program.ms), bench::Median(bare.ms), "ms",
              kTimeGoal);
    table.Row("peak memory at first paint", bench::Median(program.mb), bench::Median(bare.mb), "MB",
              kMemoryGoal);
    table.Print();

    std::printf("\n");
    bench::Table sound(title, "plain + OpenAL Soft, libsndfile linked", "plain Qt program");
    sound.Row("exec to first paint", bench::Median(withSound.ms), bench::Median(bare.ms), "ms");
    sound.Row("peak memory at first paint", bench::Median(withSound.mb), bench::Median(bare.mb),
              "MB");
    sound.Print();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception &exception) {
        std::fprintf(stderr, "bench_startup: %s\n", exception.what());
        return 1;
    }
}
