// Decoding sound files with libsndfile into mono float samples.
#include "sound_file.h"

#include "regular_file.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace sound {

namespace {

constexpr const char *kCall = "ReadSoundFile";

/// Why the file named cannot be used, in words that follow "cannot read 'name': ".
base::Error Problem(const std::string &name, const std::string &problem)
{
    return base::Error { kCall, problem, base::ErrorKind::BadFile, name };
}

FileStamp StampFrom(const struct stat &fileStatus)
{
    return { static_cast<long long>(fileStatus.st_size),
             static_cast<long long>(fileStatus.st_mtim.tv_sec) * 1'000'000'000LL
                     + fileStatus.st_mtim.tv_nsec };
}

struct SndfileCloser
{
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

/// The format the file states. Compressed encodings are described as the float samples
/// they decode to.
base::Result<WAVEFORMATEX> DescribeFormat(const SF_INFO &info, const std::string &name)
{
    WAVEFORMATEX format;
    format.formatTag = WAVE_FORMAT_PCM;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        format.bitsPerSample = 8;
        break;
    case SF_FORMAT_PCM_16:
        format.bitsPerSample = 16;
        break;
    case SF_FORMAT_PCM_24:
        format.bitsPerSample = 24;
        break;
    case SF_FORMAT_PCM_32:
        format.bitsPerSample = 32;
        break;
    case SF_FORMAT_DOUBLE:
        format.formatTag = WAVE_FORMAT_IEEE_FLOAT;
        format.bitsPerSample = 64;
        break;
    default:
        format.formatTag = WAVE_FORMAT_IEEE_FLOAT;
        format.bitsPerSample = 32;
        break;
    }
    if (info.channels <= 0 || info.channels > SHRT_MAX / 8)
        return Problem(name,
                       "it is malformed: it states " + std::to_string(info.channels) + " channels");
    if (info.samplerate <= 0)
        return Problem(name,
                       "it is malformed: it states a sample rate of "
                               + std::to_string(info.samplerate) + " Hz");
    format.channels = static_cast<std::int16_t>(info.channels);
    format.samplesPerSec = info.samplerate;
    format.blockAlign = static_cast<std::int16_t>(info.channels * format.bitsPerSample / 8);
    const long long bytesPerSecond = static_cast<long long>(info.samplerate) * format.blockAlign;
    if (bytesPerSecond > INT32_MAX)
        return Problem(name,
                       "its sample rate is too high to describe: " + std::to_string(info.samplerate)
                               + " Hz");
    format.avgBytesPerSec = static_cast<std::int32_t>(bytesPerSecond);
    return format;
}

/// libsndfile's words, without the full stop most of them end with: they go in brackets.
std::string Said(const char *text)
{
    std::string said = text ? text : "no reason given";
    if (said.ends_with('.'))
        said.pop_back();
    return said;
}

/// The format of an open file, if its header promises a sound that can be played.
base::Result<WAVEFORMATEX> PlayableFormat(const SF_INFO &info, const std::string &name)
{
    base::Result<WAVEFORMATEX> format = DescribeFormat(info, name);
    if (!format)
        return format.error();
    if (info.frames <= 0)
        return Problem(name, "it holds no sound (0 frames)");
    if (info.frames > kMaxSoundFrames)
        return Problem(name,
                       "it is too long: " + std::to_string(info.frames) + " frames, at most "
                               + std::to_string(kMaxSoundFrames));
    return format;
}

/// Reads every frame of an open file, averaging its channels.
base::Result<SoundData> Decode(SNDFILE *file, const SF_INFO &info, const std::string &name)
{
    base::Result<WAVEFORMATEX> format = PlayableFormat(info, name);
    if (!format)
        return format.error();

    // Float reads are scaled to -1..1 for integer files and left as they are for float
    // files; integer reads of float files would not be scaled at all.
    SoundData sound { format.value(), {}, std::nullopt };
    // A header may promise more than the file holds: reserve no more than a few seconds.
    sound.mono.reserve(static_cast<std::size_t>(std::min<sf_count_t>(info.frames, 1 << 20)));
    const int channels = info.channels;
    constexpr sf_count_t kChunk = 4096;
    std::vector<float> interleaved(static_cast<std::size_t>(kChunk * channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, interleaved.data(), kChunk);
        if (got <= 0)
            break;
        if (static_cast<long long>(sound.mono.size()) + got > kMaxSoundFrames)
            return Problem(name,
                           "it is too long: more than " + std::to_string(kMaxSoundFrames)
                                   + " frames");
        for (sf_count_t frame = 0; frame < got; ++frame) {
            const float *first = interleaved.data() + frame * channels;
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += first[c];
            const float mono = sum / static_cast<float>(channels);
            // A float file can hold NaN or infinity, which is no sound: the mixer would pass
            // it on to the output (HRTF smears it over its filter length). Play silence.
            sound.mono.push_back(std::isfinite(mono) ? mono : 0.0f);
        }
    }
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return Problem(name, "it cannot be decoded (" + Said(sf_strerror(file)) + ")");
    if (sound.mono.empty())
        return Problem(name, "it holds no sound (0 frames)");
    return sound;
}

/// Why libsndfile would not open a file that is there: it is not a sound libsndfile can read.
/// Its MPEG decoder reports a stream it cannot open as a file that does not exist or is no
/// regular file, which is untrue here (the file was found and checked, or is in memory) and would
/// send the user after the wrong fault; libsndfile has no error code for it, only the text.
std::string OpenRefusal()
{
    const std::string said = Said(sf_strerror(nullptr));
    if (said.starts_with("File does not exist or is not a regular file"))
        return "it is not a sound file it knows (libsndfile: \"" + said
                + "\", of a file that is there)";
    return "it is not a sound file it knows (" + said + ")";
}

/// A byte span read through libsndfile's virtual I/O, as a file read through lseek(2) and
/// read(2): the fuzzer must walk the parsers the way a user's file makes them walk.
struct MemoryFile
{
    std::span<const std::byte> bytes;
    sf_count_t position = 0;

    static MemoryFile &Of(void *user) { return *static_cast<MemoryFile *>(user); }
    static sf_count_t Length(void *user) { return static_cast<sf_count_t>(Of(user).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void *user)
    {
        MemoryFile &m = Of(user);
        sf_count_t base = 0;
        if (whence == SEEK_CUR)
            base = m.position;
        else if (whence == SEEK_END)
            base = Length(user);
        else if (whence != SEEK_SET)
            return -1;
        // The offset comes from the file's own header and can be anything. As lseek refuses a
        // position before the start or past the largest one, and leaves the position where it
        // was; past the end is a position, where reads find nothing. base is never negative, so
        // neither test can overflow.
        if (offset < -base || offset > std::numeric_limits<sf_count_t>::max() - base)
            return -1;
        m.position = base + offset;
        return m.position;
    }
    static sf_count_t Read(void *target, sf_count_t count, void *user)
    {
        MemoryFile &m = Of(user);
        const sf_count_t size = Length(user);
        if (count <= 0 || m.position >= size)
            return 0;
        const sf_count_t n = std::min(count, size - m.position);
        std::memcpy(target, m.bytes.data() + m.position, static_cast<std::size_t>(n));
        m.position += n;
        return n;
    }
    static sf_count_t Write(const void *, sf_count_t, void *) { return 0; }
    static sf_count_t Tell(void *user) { return Of(user).position; }
};

/// A file opened by libsndfile, with what it states of itself and of the file.
struct OpenedSound
{
    SndfilePtr file;
    SF_INFO info {};
    struct stat status {};
};

base::Result<OpenedSound> OpenSound(const std::string &path)
{
    // Opened without blocking and checked before libsndfile sees it: a pipe or a device named
    // like the sound file would otherwise wait for a writer, or never end.
    base::RegularFile opened = base::RegularFile::Open(path.c_str());
    switch (opened.Problem()) {
    case base::FileProblem::None:
        break;
    case base::FileProblem::CannotOpen:
        return Problem(path,
                       opened.error() == ENOENT ? std::string("there is no such file")
                                                : std::string("it cannot be opened (")
                                       + std::strerror(opened.error()) + ")");
    case base::FileProblem::Directory:
        return Problem(path, "it is a folder, not a sound file");
    case base::FileProblem::CannotExamine:
        return Problem(path, "it cannot be examined (" + opened.Why().Describe() + ")");
    case base::FileProblem::NotRegular:
        return Problem(path, "it is not a regular file (a pipe, a device or a socket)");
    }
    OpenedSound sound;
    sound.status = opened.status();
    if (sound.status.st_size == 0)
        return Problem(path, "it is empty (0 bytes)");
    // libsndfile closes the descriptor, on failure too.
    sound.file.reset(sf_open_fd(opened.Release(), SFM_READ, &sound.info, SF_TRUE));
    if (!sound.file)
        return Problem(path, OpenRefusal());
    return sound;
}

} // namespace

base::Result<SoundData> ReadSoundFile(const std::string &path)
{
    base::Result<OpenedSound> opened = OpenSound(path);
    if (!opened)
        return opened.error();
    base::Result<SoundData> sound = Decode(opened.value().file.get(), opened.value().info, path);
    if (sound)
        sound.value().stamp = StampFrom(opened.value().status);
    return sound;
}

base::Status ExamineSoundFile(const std::string &path)
{
    base::Result<OpenedSound> opened = OpenSound(path);
    if (!opened)
        return opened.error();
    return PlayableFormat(opened.value().info, path).status();
}

std::vector<std::string> ReadableSoundExtensions()
{
    std::vector<std::string> extensions;
    const auto add = [&extensions](int countCommand, int formatCommand) {
        int count = 0;
        if (sf_command(nullptr, countCommand, &count, sizeof count) != 0)
            return;
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info {};
            info.format = i;
            if (sf_command(nullptr, formatCommand, &info, sizeof info) != 0 || !info.extension
                || (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW)
                continue;
            const std::string extension = info.extension;
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                extensions.push_back(extension);
        }
    };
    // The containers, and the common kinds of each ("ogg" and "opus" besides "oga", "mp3").
    add(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR);
    add(SFC_GET_SIMPLE_FORMAT_COUNT, SFC_GET_SIMPLE_FORMAT);
    return extensions;
}

std::optional<FileStamp> StampOf(const std::string &path)
{
    struct stat fileStatus {};
    if (::stat(path.c_str(), &fileStatus) != 0)
        return std::nullopt;
    return StampFrom(fileStatus);
}

base::Result<SoundData> ReadSoundMemory(std::span<const std::byte> bytes, const std::string &name)
{
    if (bytes.empty())
        return Problem(name, "it is empty (0 bytes)");
    MemoryFile memory { bytes, 0 };
    SF_VIRTUAL_IO io { &MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read,
                       &MemoryFile::Write, &MemoryFile::Tell };
    SF_INFO info {};
    SndfilePtr file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file)
        return Problem(name, OpenRefusal());
    return Decode(file.get(), info, name);
}

} // namespace sound
