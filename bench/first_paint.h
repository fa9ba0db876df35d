// The first drawn frame of a reference program, reported as the program itself reports it
// (window/first_paint.h): when VIRELDA_FIRST_PAINT_NS holds the benchmark's start time on the
// steady clock, the process prints one line, the milliseconds since then and its peak resident
// memory in KB, and ends.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(long long startNs) : startNs_(startNs)
    {
        // As the program does it: once the window and its children are drawn and flushed.
        after_.setSingleShot(true);
        after_.setInterval(0);
        connect(&after_, &QTimer::timeout, this, &FirstPaint::report);
    }

    static long long NowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
    }

    /// The report on window when the benchmark asks for it, else nothing.
    static std::unique_ptr<FirstPaint> IfAsked(QObject *window)
    {
        const char *start = std::getenv("VIRELDA_FIRST_PAINT_NS");
        if (!start)
            return nullptr;
        auto report = std::make_unique<FirstPaint>(std::atoll(start));
        window->installEventFilter(report.get());
        return report;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            after_.start();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report()
    {
        const double ms = static_cast<double>(NowNs() - startNs_) / 1e6;
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%.3f %ld\n", ms, usage.ru_maxrss);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    long long startNs_;
    QTimer after_;
    bool seen_ = false;
};
