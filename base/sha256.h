// SHA-256 (FIPS 180-4), for naming a file by its content; no secret depends on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace base {

/// A running SHA-256 over bytes given in pieces of any size.
class Sha256
{
public:
    Sha256();

    void Add(std::span<const unsigned char> bytes);
    /// The digest of everything added; the object is spent afterwards.
    std::array<std::uint8_t, 32> Finish();

private:
    void compress(const std::uint8_t *block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_ {};
    std::size_t filled_ = 0;
    std::uint64_t length_ = 0;
};

/// The digest in lower-case hexadecimal, 64 digits.
std::string HexDigest(const std::array<std::uint8_t, 32> &digest);

} // namespace base
