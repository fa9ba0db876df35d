// Reading a sound file into mono float samples, keeping the format the file states.
#pragma once

#include "status.h"
#include "wave_format.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sound {

/// Longest sound accepted, in frames: ten minutes at 192 kHz. Longer files are refused
/// rather than allowed to exhaust memory.
inline constexpr long long kMaxSoundFrames = 10LL * 60 * 192000;

/// Which version of a file was read: its size and its last modification.
struct FileStamp
{
    long long size = 0;
    long long modifiedNs = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

/// A decoded sound: the file's own format and its samples, downmixed to one channel.
struct SoundData
{
    WAVEFORMATEX format;
    std::vector<float> mono;
    /// The file as it was when read; empty for a sound read from memory.
    std::optional<FileStamp> stamp;
};

/// Reads the file at path. Failures name the file and the problem.
base::Result<SoundData> ReadSoundFile(const std::string &path);

/// The file at path as it is now; empty if it cannot be looked at.
std::optional<FileStamp> StampOf(const std::string &path);

/// Reads a sound file held in memory; name is used in failure reasons.
base::Result<SoundData> ReadSoundMemory(std::span<const std::byte> bytes, const std::string &name);

} // namespace sound
