// Begin Play by its access key (Alt+B) against Begin Play clicked with the mouse: the time from
// the input to the first sound the scene makes, on a loopback device mixed in 1 ms pieces on the
// window's own event loop, as a sound card would ask for them. Each trial is a fresh process
// (offscreen, the real window, Initialise clicked first); the two run in pairs, taking turns to
// go first, and the figure is the median of the paired differences with their interquartile
// range.
//   bench_keys [PAIRS]           the pairs, and the table
//   bench_keys trial key|click   one trial: prints the milliseconds to the first sound
#include "child.h"
#include "goal.h"
#include "main_window.h"
#include "sound_scene.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
// What the device asks for at a time: 1 ms, so the figure is known to about that.
constexpr int kPieceFrames = kRate / 1000;
// A key is as fast as a click when it is no more than this later.
constexpr double kGoalMs = 5.0;
// No sound after this long is a failed trial.
constexpr int kGiveUpMs = 2000;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

int Trial(bool byKey)
{
    window::WindowServices services;
    services.makeRoot = [] { return sound::DirectX8::CreateLoopback(kRate); };
    services.programFolder = [] { return QStringLiteral(VIRELDA_BIN_DIR); };
    services.reportFatal = [](QWidget *, const base::Error &error) {
        std::fprintf(stderr, "%s\n", error.Describe().c_str());
    };
    window::frmMain program(services);
    program.show();
    program.activateWindow();
    if (!QTest::qWaitForWindowActive(&program)) {
        std::fprintf(stderr, "bench_keys: the window did not become active\n");
        return 1;
    }
    auto *begin = program.findChild<QPushButton *>("cmdBegin");
    program.findChild<QPushButton *>("cmdLoad")->click();
    const auto *scene = dynamic_cast<const sound::SoundScene *>(program.Life().Scene());
    if (program.Failed() || !begin || !scene || !scene->SoundDevice())
        return 1;
    const auto device = scene->SoundDevice();
    std::vector<float> piece(std::size_t(2 * kPieceFrames));

    double sent = 0;
    double heard = -1;
    QTimer mixer;
    mixer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mixer, &QTimer::timeout, [&] {
        if (!device->RenderLoopback(piece))
            std::abort();
        if (sent == 0)
            return;
        const bool sounding = std::any_of(piece.begin(), piece.end(),
                                          [](float sample) { return sample != 0.0f; });
        if (sounding || NowMs() - sent > kGiveUpMs) {
            heard = sounding ? NowMs() - sent : -1;
            QCoreApplication::quit();
        }
    });
    // The input arrives while the device is already asking for sound.
    QTimer::singleShot(20, [&] {
        sent = NowMs();
        if (byKey)
            QTest::keyClick(&program, Qt::Key_B, Qt::AltModifier);
        else
            QTest::mouseClick(begin, Qt::LeftButton);
    });
    mixer.start(1);
    QApplication::exec();
    if (heard < 0 || program.Failed()) {
        std::fprintf(stderr, "bench_keys: no sound after Begin Play\n");
        return 1;
    }
    std::printf("%.3f\n", heard);
    return 0;
}

// This program, started again for each trial.
constexpr const char *kSelf = "/proc/self/exe";

double TrialInChild(const char *self, const char *how)
{
    const auto run = bench::RunChild(self, { "trial", how }, { "QT_QPA_PLATFORM=offscreen" });
    double ms = 0;
    if (!run || std::sscanf(run->output.c_str(), "%lf", &ms) != 1) {
        std::fprintf(stderr, "bench_keys: a trial by %s failed\n", how);
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "trial") {
        QApplication app(argc, argv);
        return Trial(std::string(argv[2]) == "key");
    }
    const int pairs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 21;
    const std::string loadBefore = bench::LoadAverage();
    std::vector<double> keys, clicks, later;
    for (int i = 0; i < pairs; ++i) {
        const bool keyFirst = i % 2 == 0;
        const double a = TrialInChild(kSelf, keyFirst ? "key" : "click");
        const double b = TrialInChild(kSelf, keyFirst ? "click" : "key");
        const double key = keyFirst ? a : b;
        const double click = keyFirst ? b : a;
        keys.push_back(key);
        clicks.push_back(click);
        later.push_back(key - click);
    }
    const double median = bench::Quantile(later, 0.5);
    std::printf("load average before %s, after %s\n\n", loadBefore.c_str(),
                bench::LoadAverage().c_str());
    std::printf("| Begin Play to the first sound, loopback mixed in 1 ms pieces, %d pairs of fresh "
                "processes | Alt+B: median | clicked: median | key later than the click: median "
                "| interquartile range | goal | |\n",
                pairs);
    std::printf("|---|---|---|---|---|---|---|\n");
    std::printf("| Begin Play | %.1f ms | %.1f ms | %.1f ms | %.1f to %.1f ms | at most %.0f ms "
                "| %s |\n",
                bench::Quantile(keys, 0.5), bench::Quantile(clicks, 0.5), median,
                bench::Quantile(later, 0.25), bench::Quantile(later, 0.75), kGoalMs,
                median <= kGoalMs ? "met" : "missed");
    return 0;
}
