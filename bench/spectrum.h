// The spectrum's transform, and how clean a rendered tone is: the power outside its own peak.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace bench {

/// In place, radix 2; the size a power of two. The tests measure their spectra with it too.
inline void Fft(std::vector<std::complex<double>> &x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step
                = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> even = x[start + k];
                const std::complex<double> odd = w * x[start + k + length / 2];
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

/// Power outside the tone's own peak, relative to the tone, in dB (lower is cleaner), and
/// the peak's frequency.
inline std::pair<double, double> Spurious(const std::vector<float> &samples, int rate)
{
    constexpr std::size_t kSize = 1 << 16;
    const std::size_t offset = samples.size() - kSize; // past any ramp at the start
    std::vector<std::complex<double>> spectrum(kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kSize - 1));
        spectrum[i] = samples[offset + i] * hann;
    }
    Fft(spectrum);
    std::vector<double> power(kSize / 2);
    for (std::size_t i = 0; i < kSize / 2; ++i)
        power[i] = std::norm(spectrum[i]);
    const std::size_t peak = std::max_element(power.begin() + 1, power.end()) - power.begin();
    double tone = 0;
    double rest = 0;
    for (std::size_t i = 1; i < power.size(); ++i)
        (i + 8 >= peak && i <= peak + 8 ? tone : rest) += power[i];
    return { 10 * std::log10(rest / tone), static_cast<double>(peak) * rate / kSize };
}

} // namespace bench
