// Writes the build's own sound files: mono 16-bit WAV, as the program loads them.
#pragma once

#include <sndfile.h>

#include <cstdio>
#include <vector>

/// Writes samples to path at rate; on failure says why on standard error, as tool, and
/// returns false.
inline bool WriteMonoWav(const char *tool, const char *path, int rate,
                         const std::vector<short> &samples)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", tool, path, sf_strerror(nullptr));
        return false;
    }
    const auto frames = static_cast<sf_count_t>(samples.size());
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    const int closed = sf_close(file);
    if (written != frames || closed != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
        return false;
    }
    return true;
}
