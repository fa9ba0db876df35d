// The buffer a load filled from a file, kept for the next load of the same file.
#pragma once

#include "sound_file.h"

#include <memory>
#include <string>

namespace sound {

class OpenAlBuffer;

/// Holds the buffer one load filled, so that loading one file twice in a row decodes and
/// uploads it once; the two loads' sources then play the same buffer.
class KeptBuffer
{
public:
    /// Keeps buffer, filled from path as it was at stamp, in place of anything kept before.
    void Keep(const std::string &path, FileStamp stamp, std::shared_ptr<const OpenAlBuffer> buffer);
    /// The kept buffer, if it was filled from path and the file has the same size and
    /// modification time now. Nothing is kept afterwards, whether it was taken or not.
    std::shared_ptr<const OpenAlBuffer> Take(const std::string &path);

private:
    std::string path_;
    FileStamp stamp_;
    std::shared_ptr<const OpenAlBuffer> buffer_;
};

} // namespace sound
