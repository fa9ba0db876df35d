// Frames from a change of the source's side to the changed output, rendered in small mixes.
#pragma once

#include <functional>
#include <span>
#include <vector>

namespace bench {

constexpr int kLatencyRate = 48000;
constexpr int kLatencyChunk = 16;

using Render = std::function<void(std::span<float>)>;

/// Frames after the change until the left ear is louder than the right (the source moved from
/// the right side to the left); -1 if it never is within a tenth of a second.
inline int FramesUntilLeftLouder(const Render &render, const std::function<void()> &change)
{
    constexpr int kSettle = kLatencyRate / 10;
    constexpr int kLimit = kLatencyRate / 10;
    std::vector<float> chunk(std::size_t(2 * kLatencyChunk));
    for (int done = 0; done < kSettle; done += kLatencyChunk)
        render(chunk);
    change();
    for (int done = 0; done < kLimit; done += kLatencyChunk) {
        render(chunk);
        double left = 0, right = 0;
        for (std::size_t i = 0; i < std::size_t(kLatencyChunk); ++i) {
            left += chunk[2 * i] * chunk[2 * i];
            right += chunk[2 * i + 1] * chunk[2 * i + 1];
        }
        if (left > right)
            return done + kLatencyChunk;
    }
    return -1;
}

} // namespace bench
