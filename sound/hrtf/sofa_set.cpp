// Reading a SOFA file with libmysofa: load, check the convention, resample, and look up.
#include "sofa_set.h"

#include "file_descriptor.h"

#include <mysofa.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sound::hrtf {

namespace {

// Names the operation in refusals of the file itself; a failed memfd_create or write names that
// system call instead.
constexpr const char *kCall = "ReadSofaFile";

// The problem is a phrase that begins with its verb, because "it " goes before it: "has no source
// position away from the listener" becomes "it has no source position away from the listener".
base::Error Refusal(const std::string &name, const std::string &problem)
{
    return { kCall, "it " + problem, base::ErrorKind::BadFile, name };
}

/// libmysofa's codes in words: why the file is not a set it can read.
std::string LoadProblem(int code)
{
    switch (code) {
    case MYSOFA_INVALID_FORMAT:
    case MYSOFA_UNSUPPORTED_FORMAT:
        return "is not a SOFA file, or is damaged or cut short (libmysofa: invalid format)";
    case MYSOFA_READ_ERROR:
        return "could not be read to its end: it is damaged or cut short (libmysofa: read error)";
    case MYSOFA_NO_MEMORY:
        return "needs more memory than there is (libmysofa: no memory)";
    default:
        return "cannot be read (libmysofa: error " + std::to_string(code) + ")";
    }
}

// A missing attribute and an empty one both come back as "", so callers cannot tell them apart.
std::string Attribute(MYSOFA_HRTF *hrtf, const char *name)
{
    // The library takes the name as char * but does not change it.
    std::string key(name);
    const char *value = mysofa_getAttribute(hrtf->attributes, key.data());
    return value ? value : "";
}

/// Whether the array holds values, exactly size of them or else exactly other (if not 0).
bool Holds(const MYSOFA_ARRAY &array, std::uint64_t size, std::uint64_t other = 0)
{
    // The test for zero elements also keeps an empty array from matching other when that is left
    // at 0.
    return array.values != nullptr && array.elements != 0
            && (array.elements == size || array.elements == other);
}

/// The arrays of the convention, there and as large as the file's dimensions say.
base::Status CheckArrays(const MYSOFA_HRTF &hrtf)
{
    // Carries only the reason, with no operation; Read puts it into a Refusal with the file's
    // name.
    const auto fail = [](std::string what) { return base::Error { "", std::move(what) }; };
    if (hrtf.C != 3 || hrtf.I != 1 || hrtf.E != 1 || hrtf.R != 2)
        return fail("has dimensions other than the SimpleFreeFieldHRIR convention's (two ears, "
                    "one source)");
    // Widened so that the products below are formed in 64 bits: M = 70000, R = 2 and N = 40000
    // make 5.6 billion, which would wrap in 32 bits.
    const std::uint64_t m = hrtf.M;
    if (m == 0 || hrtf.N == 0 || !Holds(hrtf.DataIR, m * hrtf.R * hrtf.N))
        return fail("holds no responses (Data.IR)");
    // Delays come once per ear for the whole set, or once per ear for each measurement: with M =
    // 100 that is 2 or 200 values.
    if (!Holds(hrtf.DataDelay, hrtf.R, m * hrtf.R))
        return fail("holds no delays (Data.Delay), which its convention requires");
    if (!Holds(hrtf.DataSamplingRate, 1))
        return fail("states no sample rate (Data.SamplingRate)");
    if (!Holds(hrtf.SourcePosition, m * hrtf.C))
        return fail("holds no source positions (SourcePosition)");
    // One position per ear, 6 values, or the same again for each measurement.
    if (!Holds(hrtf.ReceiverPosition, std::uint64_t(hrtf.R) * hrtf.C,
               std::uint64_t(hrtf.R) * hrtf.C * m))
        return fail("holds no ear positions (ReceiverPosition)");
    if (!Holds(hrtf.EmitterPosition, hrtf.C, hrtf.C * m))
        return fail("holds no emitter position (EmitterPosition)");
    return {};
}

struct HrtfFree
{
    void operator()(MYSOFA_HRTF *hrtf) const { mysofa_free(hrtf); }
};

} // namespace

// What a loaded set owns in libmysofa. Copying is deleted because two copies would free the same
// raw pointers.
struct SofaSet::Handles
{
    std::unique_ptr<MYSOFA_HRTF, HrtfFree> hrtf;
    // Null until Read has built it, so an early return there leaves nothing extra for the
    // destructor to free.
    MYSOFA_LOOKUP *lookup = nullptr;
    MYSOFA_NEIGHBORHOOD *neighborhood = nullptr;

    Handles() = default;
    Handles(const Handles &) = delete;
    Handles &operator=(const Handles &) = delete;
    // This body runs before the members are destroyed, so the neighbourhood and the look-up go
    // before the responses they were built from.
    ~Handles()
    {
        if (neighborhood)
            mysofa_neighborhood_free(neighborhood);
        if (lookup)
            mysofa_lookup_free(lookup);
    }
};

// Each step relies on those before it: load, check the convention and the array sizes, resample,
// turn positions Cartesian, then build the search structures and the list of directions. An
// unusable file gives a BadFile refusal, a failed system call a plain error.
base::Result<SofaSet> SofaSet::Read(std::span<const unsigned char> bytes, const std::string &name,
                                    int rate)
{
    // libmysofa's reader of memory (1.3.1) reads past the buffer's end where a file seeks past
    // it; its reader of files does not. The bytes become a file in memory, read by its name.
    const int fd = ::memfd_create("sofa", MFD_CLOEXEC);
    if (fd < 0)
        return base::Error { "memfd_create", std::strerror(errno) };
    std::unique_ptr<MYSOFA_HRTF, HrtfFree> loaded;
    int code = MYSOFA_OK;
    const int writeError = base::WriteAll(fd, bytes);
    if (writeError == 0) {
        // Opening this path gives a fresh file offset, so the library reads from the start
        // although the write left fd's offset at the end. The descriptor must stay open until the
        // load returns.
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        loaded.reset(mysofa_load(path.c_str(), &code));
    }
    ::close(fd);
    if (writeError != 0)
        return base::Error { "write", std::strerror(writeError) };
    if (!loaded || code != MYSOFA_OK)
        return Refusal(name, LoadProblem(code));
    auto handles = std::make_unique<Handles>();
    handles->hrtf = std::move(loaded);
    // Stays valid when handles moves into the set below: moving a unique_ptr does not move the
    // object it owns.
    MYSOFA_HRTF *hrtf = handles->hrtf.get();

    // The convention first: a file of another one fails the next check for its own reasons.
    const std::string conventions = Attribute(hrtf, "Conventions");
    const std::string convention = Attribute(hrtf, "SOFAConventions");
    if (conventions != "SOFA")
        return Refusal(name, "is not a SOFA file (an HDF5 file of another kind)");
    if (convention != "SimpleFreeFieldHRIR")
        return Refusal(name,
                       "holds " + (convention.empty() ? std::string("no convention") : convention)
                               + " measurements, not head responses (SimpleFreeFieldHRIR)");
    // libmysofa's check and look-ups read these arrays at the sizes the dimensions give, and
    // do not all ask first whether the file held them.
    if (base::Status held = CheckArrays(*hrtf); !held)
        return Refusal(name, held.error().reason);
    if (const int checked = mysofa_check(hrtf); checked != MYSOFA_OK)
        return Refusal(name,
                       "does not keep the SimpleFreeFieldHRIR convention's rules (libmysofa: "
                       "check error "
                               + std::to_string(checked) + ")");
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (!(hrtf->DataSamplingRate.values[0] > 0))
        return Refusal(name, "states no sample rate");
    // Resampling changes the filter length N, so Taps and At must see the set only after this.
    if (const int resampled = mysofa_resample(hrtf, float(rate)); resampled != MYSOFA_OK)
        return Refusal(name,
                       "cannot be converted from "
                               + std::to_string(std::lround(hrtf->DataSamplingRate.values[0]))
                               + " Hz to " + std::to_string(rate) + " Hz (libmysofa: error "
                               + std::to_string(resampled) + ")");

    // The lengths computed below and the positions At looks up are x, y, z, so this has to come
    // before both.
    mysofa_tocartesian(hrtf);
    // A position that is no number never ends libmysofa's search of its tree.
    const float *positions = hrtf->SourcePosition.values;
    if (!std::all_of(positions, positions + hrtf->SourcePosition.elements,
                     [](float value) { return std::isfinite(value); }))
        return Refusal(name, "has source positions that are not numbers");
    handles->lookup = mysofa_lookup_init(hrtf);
    if (!handles->lookup)
        return Refusal(name, "has source positions that cannot be searched");
    // Built from the look-up, so it comes second.
    handles->neighborhood = mysofa_neighborhood_init(hrtf, handles->lookup);
    if (!handles->neighborhood)
        return Refusal(name, "has source positions whose neighbours cannot be found");

    SofaSet set(std::move(handles));
    // The member starts at 1; without this reset, a set measured at 0.8 would keep 1 as its
    // farthest distance.
    set.radius_ = 0;
    for (unsigned m = 0; m < hrtf->M; ++m) {
        const float *p = hrtf->SourcePosition.values + std::size_t(m) * 3;
        // Squared in double because a float overflows early: 1e20 squared is 1e40, beyond the
        // largest float.
        const double length
                = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        // A position at the listener has no direction, and dividing by its length would give NaN.
        // It is left out of measured_ only; the look-up still holds it.
        if (!(length > 0) || !std::isfinite(length))
            continue;
        // For example (0, 2, 0) has length 2, is stored as (0, 1, 0) and raises radius_ to at
        // least 2.
        set.measured_.push_back({ p[0] / length, p[1] / length, p[2] / length });
        set.radius_ = std::max(set.radius_, length);
    }
    if (set.measured_.empty())
        return Refusal(name, "has no source position away from the listener");
    return set;
}

SofaSet::SofaSet(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) { }
// Defaulted here and not in the header, where Handles is only declared: destroying the unique_ptr
// needs the complete type. A moved-from set has no handles, so Taps and At must not be called on
// it.
SofaSet::SofaSet(SofaSet &&other) noexcept = default;
SofaSet &SofaSet::operator=(SofaSet &&other) noexcept = default;
SofaSet::~SofaSet() = default;

int SofaSet::Taps() const
{
    return int(handles_->hrtf->N);
}

// Finds the measurement nearest the direction, then has libmysofa blend it with its neighbours
// into one filter and one delay per ear.
base::Result<EarPair> SofaSet::At(const GridPoint &point) const
{
    MYSOFA_HRTF *hrtf = handles_->hrtf.get();
    const Vector direction = SofaDirection(point);
    // The search compares positions, not angles, so the direction is scaled out to the
    // measurements' distance: (0, 1, 0) with radius_ 1.5 looks up (0, 1.5, 0).
    std::array<float, 3> position = { float(direction[0] * radius_), float(direction[1] * radius_),
                                      float(direction[2] * radius_) };
    const int nearest = mysofa_lookup(handles_->lookup, position.data());
    // The index goes on to select neighbours and responses, so one outside 0 to M - 1 must stop
    // here.
    if (nearest < 0 || unsigned(nearest) >= hrtf->M)
        return base::Error { "mysofa_lookup", "no measurement near a direction" };
    // Points into the neighbourhood's own table, so it is not freed here.
    int *neighbours = mysofa_neighborhood(handles_->neighborhood, nearest);
    const auto taps = std::size_t(hrtf->N);
    // The library writes the two ears' filters one after the other: with 256 taps, the first ear
    // fills 0 to 255 and the second 256 to 511.
    std::vector<float> both(taps * 2);
    std::array<float, 2> delays {};
    mysofa_interpolate(hrtf, position.data(), nearest, neighbours, both.data(), delays.data());
    EarPair pair;
    pair.filters[0].assign(both.begin(), both.begin() + std::ptrdiff_t(taps));
    pair.filters[1].assign(both.begin() + std::ptrdiff_t(taps), both.end());
    pair.delays = { delays[0], delays[1] };
    return pair;
}

} // namespace sound::hrtf
