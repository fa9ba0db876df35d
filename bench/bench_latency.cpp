// Latency from a control change to the changed output, in frames: the angle scroll bar of the
// real window (handler, redraw, scene, layer) against the same move made in plain OpenAL Soft
// calls (raw_openal, a process of its own). Both render on a loopback device in small mixes;
// the change lands between two.
#include "child.h"
#include "latency_probe.h"
#include "main_window.h"
#include "sound_scene.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

int ThroughTheWindow()
{
    window::WindowServices services;
    services.makeRoot = [] { return sound::DirectX8::CreateLoopback(bench::kLatencyRate); };
    services.programFolder = [] { return QStringLiteral(VIRELDA_BIN_DIR); };
    services.reportFatal = [](QWidget *, const base::Error &error) {
        std::fprintf(stderr, "%s\n", error.Describe().c_str());
    };
    window::frmMain program(services);
    program.findChild<QRadioButton *>("optLow")->setChecked(true); // plain panning
    program.findChild<QPushButton *>("cmdLoad")->click();
    program.findChild<QPushButton *>("cmdBegin")->click();
    if (program.Failed())
        return -1;
    const auto *scene = dynamic_cast<const sound::SoundScene *>(program.Life().Scene());
    if (!scene || !scene->SoundDevice())
        return -1;
    auto device = scene->SoundDevice();
    return bench::FramesUntilLeftLouder(
            [&](std::span<float> out) {
                if (!device->RenderLoopback(out))
                    std::abort();
            },
            [&] { program.findChild<QScrollBar *>("scrlAngle")->setValue(180); });
}

int ThroughOpenAl()
{
    const auto run = bench::RunChild(VIRELDA_RAW_OPENAL, { "latency" });
    int frames = -1;
    if (!run || std::sscanf(run->output.c_str(), "%d", &frames) != 1)
        return -1;
    return frames;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int window = ThroughTheWindow();
    const int raw = ThroughOpenAl();
    if (window < 0 || raw < 0)
        return 1;
    const auto ms = [](int frames) { return frames * 1000.0 / bench::kLatencyRate; };
    std::printf("| change to output, Low (plain panning), %d-frame mixes at 48 kHz | window | "
                "raw OpenAL Soft | goal | |\n",
                bench::kLatencyChunk);
    std::printf("|---|---|---|---|---|\n");
    // The change must reach the very mix that OpenAL Soft itself would put it in.
    std::printf("| angle scroll bar to a changed output | %d frames (%.2f ms) | %d frames (%.2f "
                "ms) | no later than raw OpenAL Soft | %s |\n",
                window, ms(window), raw, ms(raw), window <= raw ? "met" : "missed");
    return 0;
}
