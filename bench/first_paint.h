// Reports a window's first drawn frame to the benchmark that started the process, then ends it.
// The process prints one line: milliseconds since the given start on the steady clock (taken
// by the parent just before it started this process) and its peak resident memory in KB.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(long long startNs) : startNs_(startNs) { }

    static long long NowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Queued: it runs once the window and its children are drawn and flushed.
            QMetaObject::invokeMethod(this, &FirstPaint::Report, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Report()
    {
        const double ms = static_cast<double>(NowNs() - startNs_) / 1e6;
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%.3f %ld\n", ms, usage.ru_maxrss);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    long long startNs_;
    bool seen_ = false;
};
