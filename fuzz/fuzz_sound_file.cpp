// libFuzzer target: any bytes given as blip.wav decode to a sound or fail with a reason.
#include "sound_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto bytes = std::as_bytes(std::span(data, size));
    const base::Result<sound::SoundData> read = sound::ReadSoundMemory(bytes, "blip.wav");
    if (read.ok()) {
        // A decoded sound is one the buffer upload can take as it is.
        const sound::SoundData &sound = read.value();
        if (sound.mono.empty() || static_cast<long long>(sound.mono.size()) > sound::kMaxSoundFrames
            || sound.format.channels < 1 || sound.format.samplesPerSec < 1
            || sound.format.blockAlign < 1)
            std::abort();
    } else {
        // Every refusal is of the file named, as a bad file, with a reason.
        const base::Error &error = read.error();
        if (error.subject != "blip.wav" || error.kind != base::ErrorKind::BadFile
            || error.reason.empty())
            std::abort();
    }
    return 0;
}
