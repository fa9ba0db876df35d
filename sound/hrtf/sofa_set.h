// A SOFA file's head responses (AES69, SimpleFreeFieldHRIR), read with libmysofa at one sample
// rate: the filter and the delay of each ear for any direction.
#pragma once

#include "hrtf_grid.h"
#include "status.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sound::hrtf {

class SofaSet
{
public:
    /// The file's bytes, read as the file named (for the errors), resampled to rate by
    /// libmysofa. A file that is not one (not HDF5, truncated, another convention, no
    /// responses) is refused with kind BadFile and the reason; so is a rate libmysofa cannot
    /// resample to.
    static base::Result<SofaSet> Read(std::span<const unsigned char> bytes, const std::string &name,
                                      int rate);

    SofaSet(SofaSet &&other) noexcept;
    SofaSet &operator=(SofaSet &&other) noexcept;
    SofaSet(const SofaSet &) = delete;
    SofaSet &operator=(const SofaSet &) = delete;
    ~SofaSet();

    /// The length of its filters at the rate read.
    int Taps() const;
    /// The directions measured, as unit vectors in SOFA's axes (x ahead, y left, z up).
    const std::vector<Vector> &Measured() const { return measured_; }
    /// The responses towards a direction, blended from the measurements nearest it, with their
    /// delays in frames at the rate read. Fails only when libmysofa finds no measurement.
    base::Result<EarPair> At(const GridPoint &point) const;

private:
    struct Handles;
    explicit SofaSet(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> handles_;
    std::vector<Vector> measured_;
    /// How far away the measurements were made (the farthest, for a set of several distances).
    double radius_ = 1;
};

} // namespace sound::hrtf
