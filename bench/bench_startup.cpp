// Start-up of the program's window against a bare Qt window of the same size: time from exec to
// first paint and peak memory, each run in a fresh process; and the time of one "Initialise".
#include "main_window.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

long PeakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// Reports the first paint of a window, then ends the program.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(long long startNs) : startNs_(startNs) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            const double ms = (NowNs() - startNs_) / 1e6;
            QMetaObject::invokeMethod(
                    qApp,
                    [ms] {
                        std::printf("%.3f %ld\n", ms, PeakRssKb());
                        std::fflush(stdout);
                        QCoreApplication::quit();
                    },
                    Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long startNs_;
    bool seen_ = false;
};

int ShowOnce(int argc, char **argv, bool bare, long long startNs)
{
    QApplication app(argc, argv);
    FirstPaint firstPaint(startNs);
    QWidget bareWindow;
    std::unique_ptr<window::frmMain> program;
    QWidget *shown = &bareWindow;
    if (bare) {
        bareWindow.setWindowTitle("Bare");
        bareWindow.setFixedSize(535, 424);
    } else {
        program = std::make_unique<window::frmMain>();
        shown = program.get();
    }
    shown->installEventFilter(&firstPaint);
    shown->show();
    return app.exec();
}

struct Sample
{
    double ms = 0;
    long rssKb = 0;
};

Sample RunChild(const char *self, const char *mode)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    const std::string start = std::to_string(NowNs());
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execl(self, self, mode, start.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char text[128] = {};
    const ssize_t got = read(pipeFds[0], text, sizeof text - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Sample sample;
    if (got <= 0 || std::sscanf(text, "%lf %ld", &sample.ms, &sample.rssKb) != 2) {
        std::fprintf(stderr, "bench_startup: the %s child reported nothing\n", mode);
        std::exit(1);
    }
    return sample;
}

template<typename T> T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double InitialiseMs(int argc, char **argv, int rounds)
{
    QApplication app(argc, argv);
    window::WindowServices services;
    services.makeRoot = [] { return sound::DirectX8::CreateLoopback(); };
    services.programFolder = [] { return QStringLiteral(VIRELDA_BIN_DIR); };
    services.reportFatal = [](QWidget *, const sound::Error &error) {
        std::fprintf(stderr, "%s\n", error.Describe().c_str());
    };
    window::frmMain program(services);
    auto *initialise = program.findChild<QPushButton *>("cmdLoad");
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const long long begin = NowNs();
        initialise->click();
        times.push_back((NowNs() - begin) / 1e6);
    }
    return program.Failed() ? -1 : Median(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3)
        return ShowOnce(argc, argv, std::string(argv[1]) == "bare", std::atoll(argv[2]));

    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    std::vector<double> bareMs, ownMs;
    std::vector<long> bareKb, ownKb;
    // Alternate, so that a slow moment of the machine hits both alike.
    for (int i = 0; i < rounds; ++i) {
        const Sample bare = RunChild(argv[0], "bare");
        const Sample own = RunChild(argv[0], "virelda");
        bareMs.push_back(bare.ms);
        bareKb.push_back(bare.rssKb);
        ownMs.push_back(own.ms);
        ownKb.push_back(own.rssKb);
    }
    const double initialise = InitialiseMs(argc, argv, rounds);

    std::printf("| start-up, median of %d fresh processes | bare Qt window | virelda | ratio |\n",
                rounds);
    std::printf("|---|---|---|---|\n");
    std::printf("| exec to first paint | %.1f ms | %.1f ms | %.2f |\n", Median(bareMs),
                Median(ownMs), Median(ownMs) / Median(bareMs));
    std::printf("| peak memory at first paint | %.1f MB | %.1f MB | %.2f |\n",
                Median(bareKb) / 1024.0, Median(ownKb) / 1024.0,
                double(Median(ownKb)) / Median(bareKb));
    std::printf("| one Initialise (loopback device) | | %.2f ms | |\n", initialise);
    return initialise < 0 ? 1 : 0;
}
