// The SOFA file's sets made on a thread of their own, handed back through the event loop.
#include "hrtf_file_job.h"

#include "sound_module.h"

#include <QFile>
#include <QMetaObject>

#include <utility>

namespace window {

HrtfFileJob::HrtfFileJob(QObject *parent, Done done) : QObject(parent), done_(std::move(done)) { }

HrtfFileJob::~HrtfFileJob()
{
    if (thread_.joinable())
        thread_.join();
}

void HrtfFileJob::Start(const QString &file, const std::vector<int> &rates)
{
    if (!making_.isEmpty()) {
        waiting_ = Request { file, rates };
        return;
    }
    run({ file, rates });
}

void HrtfFileJob::run(const Request &request)
{
    // The engine is loaded here, on the window's thread; the thread only makes the sets.
    const base::Result<sound::Engine *> engine = sound::LoadEngine();
    if (!engine) {
        done_(request.file, engine.error());
        return;
    }
    if (thread_.joinable())
        thread_.join();
    making_ = request.file;
    thread_ = std::thread([this, engine = engine.value(), request] {
        const std::string path = QFile::encodeName(request.file).toStdString();
        base::Status made = base::Status::Ok();
        for (const int rate : request.rates) {
            made = engine->MakeHrtfDataSet(path, rate);
            if (!made)
                break;
        }
        // Queued: it runs on the window's thread, unless the job has gone by then. The analyser
        // loses the slot object Qt makes for the call and frees with the event.
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
        QMetaObject::invokeMethod(
                this, [this, file = request.file, made] { finished(file, made); },
                Qt::QueuedConnection);
    });
}

void HrtfFileJob::finished(const QString &file, const base::Status &made)
{
    making_.clear();
    done_(file, made);
    if (waiting_) {
        const Request next = std::move(*waiting_);
        waiting_.reset();
        run(next);
    }
}

} // namespace window
