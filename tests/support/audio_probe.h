// Listening to a loopback device in tests: render, measure levels and pitch, write test sounds.
#pragma once

#include "audio_platform.h"

#include <string>
#include <vector>

namespace probe {

/// Interleaved stereo floats, left first.
using Stereo = std::vector<float>;

/// Mixes the next frames of a loopback device; fails the calling test through QVERIFY-free
/// means (an empty result) if rendering fails.
Stereo Render(sound::DirectSound8 &device, int frames);

enum Channel { Left = 0, Right = 1 };

double Rms(const Stereo &audio, Channel channel);
/// Level of a against b in decibels.
double DbRatio(double a, double b);
/// Frequency of a steady tone, from the interpolated positions of its upward zero crossings.
double ToneFrequency(const Stereo &audio, Channel channel, int sampleRate);

/// Writes a sine tone of whole periods (so it loops seamlessly) with libsndfile.
/// format is a libsndfile major|subtype, e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16.
bool WriteTone(const std::string &path, int channels, int sampleRate, double frequency,
               double seconds, int format);

} // namespace probe
