// From a SOFA file to the engine's data set: sampled on a regular grid, each ear's delay kept
// as a delay and its filter at its length, as far as the engine holds it.
#include "hrtf_data_set.h"

#include "hrtf_grid.h"
#include "mhr_format.h"
#include "regular_file.h"
#include "sha256.h"
#include "sofa_set.h"
#include "user_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

namespace sound {

namespace {

using namespace hrtf;

constexpr const char *kCall = "MakeHrtfDataSet";

/// Every 5 degrees of elevation and, at eye level, of azimuth: finer than most measurements.
constexpr int kGridElevations = 37;
constexpr int kGridAzimuthsAtEyeLevel = 72;
static_assert(kGridElevations <= kMaxElevations && kGridAzimuthsAtEyeLevel <= kMaxAzimuths);

/// The measurements must reach every direction from this far below the horizon up to straight
/// above within kWidestGapDegrees; lower directions, which many measured sets leave out, take
/// the nearest measured response.
constexpr double kLowestCoveredElevation = -30;
constexpr double kWidestGapDegrees = 20;

/// A response starts where it first reaches this share of its peak; the filter keeps a few
/// taps before that, where its sound rises.
constexpr double kOnsetFraction = 0.25;
constexpr int kGuardTaps = 2;

/// A SOFA file past this size is not one a user measured.
constexpr std::size_t kLargestSofaFile = std::size_t(1) << 30U;

/// Changes with what a set made from the same file would hold: part of the hash its name has.
constexpr std::string_view kConversion = "virelda-hrtf-set-1\n";

base::Error Refusal(const std::string &name, const std::string &problem)
{
    return { kCall, "'" + name + "' " + problem, base::ErrorKind::BadFile };
}

base::Error SystemFailure(std::string call, int error)
{
    return { std::move(call), std::strerror(error) };
}

std::string Degrees(double value)
{
    return std::to_string(std::lround(value)) + " degrees";
}

/// A descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Fd() const { return fd_; }

private:
    int fd_;
};

/// The whole file, opened only when it is a regular file (base::RegularFile).
base::Result<std::vector<unsigned char>> ReadWholeFile(const std::string &path)
{
    base::RegularFile file = base::RegularFile::Open(path.c_str());
    if (file.Problem() != base::FileProblem::None) {
        const base::Error why = file.Why();
        return Refusal(path, "cannot be read: " + why.reason);
    }
    const auto size = std::size_t(std::max<off_t>(0, file.status().st_size));
    if (size > kLargestSofaFile)
        return Refusal(path, "is larger than 1 GiB");
    const Descriptor fd(file.Release());
    std::vector<unsigned char> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd.Fd(), bytes.data() + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refusal(path, std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

base::Status MakeFolders(const std::string &folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return SystemFailure("mkdir(\"" + part + "\")", errno);
        if (slash == std::string::npos)
            return {};
    }
}

/// Writes the file whole or not at all: into a new file beside it, renamed over it at the end.
base::Status WriteAtomically(const std::string &path, std::span<const unsigned char> bytes)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return SystemFailure("mkostemp(\"" + temporary + "\")", errno);
    base::Status status;
    for (std::size_t done = 0; status && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            status = SystemFailure("write(\"" + temporary + "\")", errno);
        else
            done += std::size_t(n);
    }
    if (status && ::fchmod(fd, 0644) != 0)
        status = SystemFailure("fchmod(\"" + temporary + "\")", errno);
    if (::close(fd) != 0 && status)
        status = SystemFailure("close(\"" + temporary + "\")", errno);
    if (status && ::rename(temporary.c_str(), path.c_str()) != 0)
        status = SystemFailure("rename(\"" + temporary + "\")", errno);
    if (!status)
        ::unlink(temporary.c_str());
    return status;
}

} // namespace

base::Result<std::vector<unsigned char>>
ConvertSofaToDataSet(std::span<const unsigned char> sofa, const std::string &name, int sampleRate)
{
    if (sampleRate < kLowestHrtfRate || sampleRate > kHighestHrtfRate)
        return Refusal(name,
                       "cannot be made into a set for " + std::to_string(sampleRate)
                               + " Hz: the engine mixes at " + std::to_string(kLowestHrtfRate)
                               + " to " + std::to_string(kHighestHrtfRate) + " Hz");
    base::Result<SofaSet> read = SofaSet::Read(sofa, name, sampleRate);
    if (!read)
        return read.error();
    const SofaSet &set = read.value();

    const Grid grid = MakeGrid(kGridElevations, kGridAzimuthsAtEyeLevel);
    const Gap gap = WidestGap(grid, set.Measured(), kLowestCoveredElevation);
    if (gap.degrees > kWidestGapDegrees)
        return Refusal(name,
                       "has too few directions to build a set from ("
                               + std::to_string(set.Measured().size())
                               + " measured): the nearest to elevation "
                               + Degrees(gap.where.elevation) + ", azimuth "
                               + Degrees(gap.where.azimuth) + " is " + Degrees(gap.degrees)
                               + " away (at most " + Degrees(kWidestGapDegrees) + ")");

    const std::vector<GridPoint> points = grid.Points();
    std::vector<EarPair> pairs;
    pairs.reserve(points.size());
    for (const GridPoint &point : points) {
        base::Result<EarPair> pair = set.At(point);
        if (!pair)
            return Refusal(name, "has no measurement libmysofa can find near a direction");
        for (const auto &filter : pair.value().filters)
            if (!std::all_of(filter.begin(), filter.end(),
                             [](float x) { return std::isfinite(x); }))
                return Refusal(name, "holds responses that are not numbers");
        if (!std::isfinite(pair.value().delays[0]) || !std::isfinite(pair.value().delays[1]))
            return Refusal(name, "holds delays that are not numbers");
        pairs.push_back(std::move(pair.value()));
    }
    MoveOnsetsIntoDelays(pairs, kOnsetFraction, kGuardTaps);
    const std::vector<int> delays = EngineDelays(pairs);
    const int longest = *std::max_element(delays.begin(), delays.end());
    if (longest > kMaxDelayFrames)
        return Refusal(name,
                       "has delays between its directions of up to " + std::to_string(longest)
                               + " frames at " + std::to_string(sampleRate)
                               + " Hz, more than the engine's " + std::to_string(kMaxDelayFrames));

    MinPhrSet out;
    out.rate = std::uint32_t(sampleRate);
    out.taps = EngineTaps(set.Taps(), kTapStep, kMaxTaps);
    out.twoEars = true;
    out.azimuthCounts = grid.azimuthCounts;
    out.coefficients.reserve(pairs.size() * std::size_t(out.taps) * 2);
    float peak = 0;
    for (const EarPair &pair : pairs) {
        for (int tap = 0; tap < out.taps; ++tap) {
            for (const auto &filter : pair.filters) {
                const float value = std::size_t(tap) < filter.size() ? filter[std::size_t(tap)] : 0;
                out.coefficients.push_back(value);
                peak = std::max(peak, std::abs(value));
            }
        }
    }
    // Past full scale the whole set is made softer alike: the ears keep their difference.
    if (peak > 1)
        for (float &value : out.coefficients)
            value /= peak;
    out.delays.assign(delays.begin(), delays.end());
    base::Result<std::vector<unsigned char>> encoded = EncodeMinPhr02(out);
    if (!encoded)
        return encoded.error().ForOperation(kCall);
    return encoded;
}

base::Result<MadeHrtfSet> MakeHrtfDataSet(const std::string &sofaPath, int sampleRate)
{
    const std::string folder = base::HrtfCacheFolder();
    if (folder.empty())
        return base::Error { kCall, "no cache folder: neither XDG_CACHE_HOME nor HOME names one" };
    base::Result<std::vector<unsigned char>> sofa = ReadWholeFile(sofaPath);
    if (!sofa)
        return sofa.error();

    base::Sha256 hash;
    hash.Add({ reinterpret_cast<const unsigned char *>(kConversion.data()), kConversion.size() });
    hash.Add(sofa.value());
    MadeHrtfSet made;
    made.name = "SOFA " + base::HexDigest(hash.Finish()).substr(0, 16) + " "
            + std::to_string(sampleRate) + " Hz";
    made.path = folder + "/" + made.name + ".mhr";
    struct stat existing {};
    if (::stat(made.path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
        && existing.st_size > 0)
        return made;

    base::Result<std::vector<unsigned char>> set
            = ConvertSofaToDataSet(sofa.value(), sofaPath, sampleRate);
    if (!set)
        return set.error();
    if (base::Status folders = MakeFolders(folder); !folders)
        return folders.error();
    if (base::Status written = WriteAtomically(made.path, set.value()); !written)
        return written.error();
    made.madeNow = true;
    return made;
}

} // namespace sound
