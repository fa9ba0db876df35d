// Handing a filled buffer on to the next load of the same, unchanged file.
#include "kept_buffer.h"

#include "openal_buffer.h"

#include <utility>

namespace sound {

void KeptBuffer::Keep(const std::string &path, FileStamp stamp,
                      std::shared_ptr<const OpenAlBuffer> buffer)
{
    path_ = path;
    stamp_ = stamp;
    buffer_ = std::move(buffer);
}

std::shared_ptr<const OpenAlBuffer> KeptBuffer::Take(const std::string &path)
{
    std::shared_ptr<const OpenAlBuffer> taken = std::exchange(buffer_, nullptr);
    if (!taken || path != path_ || StampOf(path) != stamp_)
        return nullptr;
    return taken;
}

} // namespace sound
