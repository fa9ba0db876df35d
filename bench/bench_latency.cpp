// Latency from a control change to the changed output, in frames: the angle scroll bar of the
// real window (handler, redraw, scene, layer) against the same move made with OpenAL Soft
// directly. Both render on a loopback device in small chunks; the change lands between two.
#include "main_window.h"

#include "raw_openal.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <span>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunk = 16;
constexpr int kSettle = 4800;
constexpr int kLimit = 4800;

using Render = std::function<void(std::span<float>)>;

/// Frames after the change until the left ear is louder than the right (the source moved from
/// the right side to the left).
int FramesUntilLeftLouder(const Render &render, const std::function<void()> &change)
{
    std::vector<float> chunk(2 * kChunk);
    for (int done = 0; done < kSettle; done += kChunk)
        render(chunk);
    change();
    for (int done = 0; done < kLimit; done += kChunk) {
        render(chunk);
        double left = 0, right = 0;
        for (int i = 0; i < kChunk; ++i) {
            left += chunk[2 * i] * chunk[2 * i];
            right += chunk[2 * i + 1] * chunk[2 * i + 1];
        }
        if (left > right)
            return done + kChunk;
    }
    return -1;
}

int ThroughTheWindow()
{
    window::WindowServices services;
    services.makeRoot = [] { return sound::DirectX8::CreateLoopback(kRate); };
    services.programFolder = [] { return QStringLiteral(VIRELDA_BIN_DIR); };
    services.reportFatal = [](QWidget *, const sound::Error &error) {
        std::fprintf(stderr, "%s\n", error.Describe().c_str());
    };
    window::frmMain program(services);
    program.findChild<QRadioButton *>("optLow")->setChecked(true); // plain panning
    program.findChild<QPushButton *>("cmdLoad")->click();
    program.findChild<QPushButton *>("cmdBegin")->click();
    if (program.Failed())
        return -1;
    auto device = program.Scene().soundDevice;
    return FramesUntilLeftLouder(
            [&](std::span<float> out) {
                if (!device->RenderLoopback(out))
                    std::abort();
            },
            [&] { program.findChild<QScrollBar *>("scrlAngle")->setValue(180); });
}

int ThroughOpenAl()
{
    // The same kind of sound as blip.wav would give: a steady tone is enough to tell the ears.
    std::vector<float> tone(kRate / 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(i) / kRate));
    RawScene raw;
    if (!raw.Build(tone, kRate, false, ""))
        return -1;
    return FramesUntilLeftLouder([&](std::span<float> out) { raw.Render(out); },
                                 [&] { alSource3f(raw.source, AL_POSITION, -3, 0, 0); });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int window = ThroughTheWindow();
    const int raw = ThroughOpenAl();
    std::printf("| change to output, plain panning, %d-frame mixes | frames | ms at 48 kHz |\n",
                kChunk);
    std::printf("|---|---|---|\n");
    std::printf("| angle scroll bar of the window | %d | %.2f |\n", window,
                window * 1000.0 / kRate);
    std::printf("| OpenAL Soft directly | %d | %.2f |\n", raw, raw * 1000.0 / kRate);
    return window < 0 || raw < 0 ? 1 : 0;
}
