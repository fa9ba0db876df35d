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

/// Reads the file at path. Failures are of kind BadFile, with the file as their subject and the
/// problem as their reason.
base::Result<SoundData> ReadSoundFile(const std::string &path);

/// Whether the file at path looks like a sound that can be played, from its header alone:
/// libsndfile reads it, it states a usable format, and it is neither empty nor too long. Fails
/// as ReadSoundFile does; a file that passes may still fail to decode further on.
base::Status ExamineSoundFile(const std::string &path);

/// The file name extensions ("wav", "flac", "ogg", ...: without the dot, each once) of the sound
/// files the libsndfile in use reads, as it lists its formats itself; header-less formats, which
/// it reads only when told their layout, are left out.
std::vector<std::string> ReadableSoundExtensions();

/// The file at path as it is now; empty if it cannot be looked at.
std::optional<FileStamp> StampOf(const std::string &path);

/// Reads a sound file held in memory; name is used in failure reasons.
base::Result<SoundData> ReadSoundMemory(std::span<const std::byte> bytes, const std::string &name);

} // namespace sound
