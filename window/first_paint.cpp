// The first paint's report, an event filter on the window.
#include "first_paint.h"

#include "standard_error.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace window {

namespace {

// Measures the time from a start given in an environment variable to the window's first paint,
// prints it and ends the program. The first paint event starts a zero timer, whose timeout prints
// the figures and asks the event loop to quit. The start must be read from the same steady clock
// as SteadyNowNs(), since only the difference between two of its readings means anything.
class FirstPaintReport : public QObject
{
public:
    FirstPaintReport(QWidget *window, long long startNs) : QObject(window), startNs_(startNs)
    {
        // Once the window and its children are drawn and flushed: after the paint's events.
        after_.setSingleShot(true);
        after_.setInterval(0);
        connect(&after_, &QTimer::timeout, this, &FirstPaintReport::report);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Later paints must not restart the timer, which would put off the report.
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            after_.start();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report() const
    {
        const double ms = static_cast<double>(SteadyNowNs() - startNs_) / 1e6;
        rusage usage {};
        if (getrusage(RUSAGE_SELF, &usage) != 0) {
            PrintError(QStringLiteral("getrusage: ")
                       + QString::fromLocal8Bit(std::strerror(errno)));
            // Ends with status 1, so a failed measurement differs from quit(), which gives 0.
            QCoreApplication::exit(1);
            return;
        }
        // Milliseconds, then the peak resident memory, which Linux counts in kilobytes.
        std::printf("%.3f %ld\n", ms, usage.ru_maxrss);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    long long startNs_;
    QTimer after_;
    bool seen_ = false;
};

} // namespace

long long SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

void ReportFirstPaintIfAsked(QWidget *window)
{
    if (!qEnvironmentVariableIsSet(kFirstPaintVariable))
        return;
    bool number = false;
    const long long startNs = qEnvironmentVariable(kFirstPaintVariable).toLongLong(&number);
    if (!number) {
        PrintError(QStringLiteral("%1 is not a time in nanoseconds: it is ignored")
                           .arg(QLatin1String(kFirstPaintVariable)));
        return;
    }
    // The window is the parent and deletes the report.
    new FirstPaintReport(window, startNs);
}

} // namespace window
