// Time of one redraw of the scene view, drawing alone and with the yield running waiting events,
// against the same picture drawn with plain QPainter calls on a plain widget in a process of
// its own (this program with "plain": it loads only Qt).
//   bench_view [ROUNDS]
#include "child.h"
#include "goal.h"
#include "picture_box.h"
#include "scene_view.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Half again of plain drawing: room for the picture box's checked calls, one painter each.
constexpr double kGoal = 1.5;
constexpr int kRepeats = 5;

/// Sweeps the source round the listener, one step per redraw.
struct Sweep
{
    std::int16_t angle = 0;
    std::int16_t distance = 3;
    void Step()
    {
        angle = std::int16_t((angle + 3) % 361);
        distance = std::int16_t(distance % 10 + 1);
    }
};

class SweepingHost : public view::SceneViewHost
{
public:
    explicit SweepingHost(bool runEvents) : runEvents_(runEvents) { }
    Sweep sweep;
    std::int16_t Angle() const override { return sweep.angle; }
    std::int16_t Distance() const override { return sweep.distance; }
    void RunPendingEvents() override
    {
        if (runEvents_)
            QCoreApplication::processEvents();
    }

private:
    bool runEvents_;
};

/// Median time of one redraw in microseconds, the first tenth of the rounds not counted;
/// negative if a redraw failed.
double MedianMicros(int rounds, const std::function<bool()> &redraw)
{
    std::vector<double> micros;
    for (int i = 0; i < rounds + rounds / 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!redraw())
            return -1;
        const auto end = std::chrono::steady_clock::now();
        if (i >= rounds / 10)
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    return bench::Median(micros);
}

/// The same picture in plain Qt: a sunken frame showing an image that QPainter draws into.
class PlainPicture : public QFrame
{
public:
    PlainPicture() : image_(250, 250, QImage::Format_RGB32)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
        setFixedSize(254, 254);
    }

    void Redraw(const Sweep &sweep, bool runEvents)
    {
        {
            QPainter painter(&image_);
            painter.fillRect(image_.rect(), Qt::white);
            painter.setPen(QColor(255, 0, 0));
            painter.drawLine(125, 125, 125, 145);
            painter.drawLine(125, 145, 130, 139);
            painter.drawLine(125, 145, 120, 139);
        }
        update();
        if (runEvents)
            QCoreApplication::processEvents();
        const double theta = sweep.angle * std::numbers::pi / 180;
        const QPointF centre(125 + 10 * sweep.distance * std::cos(theta),
                             125 + 10 * sweep.distance * std::sin(theta));
        {
            QPainter painter(&image_);
            painter.setPen(QColor(0, 0, 255));
            painter.setBrush(QColor(200, 200, 255));
            painter.drawEllipse(centre, 10, 10);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.drawImage(2, 2, image_);
    }

private:
    QImage image_;
};

int RunPlain(int argc, char **argv, bool runEvents, int rounds)
{
    QApplication app(argc, argv);
    PlainPicture picture;
    picture.show();
    QCoreApplication::processEvents();
    Sweep sweep;
    std::printf("%.3f\n", MedianMicros(rounds, [&] {
                    sweep.Step();
                    picture.Redraw(sweep, runEvents);
                    return true;
                }));
    return 0;
}

double Plain(const char *self, bool runEvents, int rounds)
{
    const auto run
            = bench::RunChild(self, { "plain", runEvents ? "1" : "0", std::to_string(rounds) });
    double micros = -1;
    if (!run || std::sscanf(run->output.c_str(), "%lf", &micros) != 1)
        return -1;
    return micros;
}

int Run(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "plain")
        return RunPlain(argc, argv, std::string(argv[2]) == "1", std::atoi(argv[3]));
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

    bench::StayOnThisCore();
    QApplication app(argc, argv);
    view::PictureBox box;
    box.show();
    QCoreApplication::processEvents();
    bench::Table table("one redraw of the " + std::to_string(box.width()) + "x"
                               + std::to_string(box.height()) + " view, "
                               + QGuiApplication::platformName().toStdString() + ", best of "
                               + std::to_string(kRepeats) + " medians of " + std::to_string(rounds),
                       "Update_Display", "plain QPainter");
    // The best of a few rounds, each a median, the plain one in a fresh process every time:
    // a busy moment of the machine or a slow core then touches neither figure.
    for (const bool runEvents : { false, true }) {
        SweepingHost host(runEvents);
        double own = 1e300;
        double plain = 1e300;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            own = std::min(own, MedianMicros(rounds, [&] {
                               host.sweep.Step();
                               const base::Status drawn = view::Update_Display(box, host);
                               if (!drawn)
                                   std::fprintf(stderr, "%s\n", drawn.error().Describe().c_str());
                               return drawn.ok();
                           }));
            plain = std::min(plain, Plain(argv[0], runEvents, rounds));
        }
        if (own < 0 || plain < 0)
            return 1;
        table.Row(runEvents ? "drawing, the yield repaints the box" : "drawing only", own, plain,
                  "us", kGoal);
    }
    table.Print();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return Run(argc, argv);
}
