// Making the HRTF data sets a SOFA file gives, away from the window's thread.
#pragma once

#include "status.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace window {

/// Makes a SOFA file's data sets for the mixing rates a scene may use, on a thread of its own:
/// the engine reads the file in a process of its own, which takes a quarter of a second for a
/// typical file and may take far longer for a damaged one. The window meanwhile goes on; done
/// comes on its thread.
class HrtfFileJob : public QObject
{
    Q_OBJECT
public:
    /// file and what making its sets came to: ok, or why it cannot be used.
    using Done = std::function<void(const QString &file, const base::Status &made)>;

    HrtfFileJob(QObject *parent, Done done);
    /// Waits for a job under way: it writes only into the cache folder.
    ~HrtfFileJob() override;

    /// Makes file's sets for each rate. While a job is under way the last file asked for waits
    /// for it, and the ones before it are dropped.
    void Start(const QString &file, const std::vector<int> &rates);
    /// The file whose sets are being made; empty when none is.
    const QString &Making() const { return making_; }

private:
    struct Request
    {
        QString file;
        std::vector<int> rates;
    };
    void run(const Request &request);
    void finished(const QString &file, const base::Status &made);

    Done done_;
    std::thread thread_;
    QString making_;
    std::optional<Request> waiting_;
};

} // namespace window
