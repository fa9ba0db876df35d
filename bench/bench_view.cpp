// Times one redraw of the scene view: drawing alone, and with the yield running waiting events.
#include "picture_box.h"
#include "scene_view.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Sweeps the source round the listener, one step per redraw.
class SweepingHost : public view::SceneViewHost
{
public:
    explicit SweepingHost(bool runEvents) : runEvents_(runEvents) { }
    void Step()
    {
        angle_ = std::int16_t((angle_ + 3) % 361);
        distance_ = std::int16_t(distance_ % 10 + 1);
    }
    std::int16_t Angle() const override { return angle_; }
    std::int16_t Distance() const override { return distance_; }
    void RunPendingEvents() override
    {
        if (runEvents_)
            QCoreApplication::processEvents();
    }

private:
    bool runEvents_;
    std::int16_t angle_ = 0;
    std::int16_t distance_ = 3;
};

// Median, 10th and 90th percentile of one redraw, in microseconds; false if a redraw failed.
bool Measure(const char *label, view::PictureBox &box, bool runEvents, int rounds)
{
    SweepingHost host(runEvents);
    std::vector<double> micros;
    micros.reserve(std::size_t(rounds));
    for (int i = 0; i < rounds + rounds / 10; ++i) {
        host.Step();
        const auto start = std::chrono::steady_clock::now();
        const sound::Status drawn = view::Update_Display(box, host);
        const auto end = std::chrono::steady_clock::now();
        if (!drawn) {
            std::fprintf(stderr, "%s\n", drawn.error().Describe().c_str());
            return false;
        }
        // The first tenth warms up caches and is not counted.
        if (i >= rounds / 10)
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    std::printf("%-34s median %8.1f us   p10 %8.1f us   p90 %8.1f us   (%d redraws)\n", label,
                at(0.5), at(0.1), at(0.9), rounds);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    view::PictureBox box;
    box.show();
    QCoreApplication::processEvents();
    std::printf("Update_Display on a %dx%d picture box, platform %s, pixel ratio %.2f\n",
                box.width(), box.height(), qPrintable(QGuiApplication::platformName()),
                box.devicePixelRatioF());
    if (!Measure("drawing only", box, false, rounds)
        || !Measure("drawing, yield repaints the box", box, true, rounds))
        return 1;
    return 0;
}
