// Shared by the sound tests: writing sound files, rendering a loopback device, measuring.
#pragma once

#include "audio_platform.h"
#include "sound_scene.h"
#include "start_settings.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace soundtest {

inline constexpr int kRate = 48000;

/// One sample of a file to write, by frame and channel.
using SampleAt = std::function<float(int frame, int channel)>;

/// Writes a WAV file (libsndfile subtype, e.g. SF_FORMAT_PCM_16); false on failure.
bool WriteWav(const std::string &path, int subtype, int rate, int channels, int frames,
              const SampleAt &sample);
/// A full-scale-ish sine of the given frequency, the same on every channel.
SampleAt Sine(double frequency, int rate, double amplitude = 0.5);
/// Reproducible white noise.
SampleAt Noise(double amplitude = 0.5);

/// What a listener heard, one vector per ear.
struct Heard
{
    std::vector<float> left;
    std::vector<float> right;
};

/// Renders frames in small chunks, as a mixer would, and splits the ears.
base::Status Render(sound::DirectSound8 &device, int frames, Heard &heard);

/// How long a stopped sound may still be heard. OpenAL Soft 1.19 cuts it at once; 1.24 fades it
/// out to spare the listener a click, over at most 0.5 ms panned and 2.7 ms through HRTF (whose
/// filters ring on) as measured here. Anything heard later is a sound that did not stop.
inline constexpr int kStopFadeFrames = kRate / 100; // 10 ms

/// What a listener hears once a stop has taken effect: renders the engine's fade, then frames.
base::Status RenderAfterStop(sound::DirectSound8 &device, int frames, Heard &heard);

double RmsDb(const std::vector<float> &samples);
/// How far the right ear lags the left, in milliseconds (negative: it leads), from the peak
/// of the cross-correlation within maxLagMs.
double LagMs(const Heard &heard, int rate, double maxLagMs);
/// The frequency of a steady tone, from its rising zero crossings.
double FrequencyHz(const std::vector<float> &samples, int rate);
/// The energy of the frequencies from fromHz up to (not including) toHz, in dB: the power
/// spectrum averaged over Hann-windowed stretches of 4096 samples, half overlapping.
double BandDb(const std::vector<float> &samples, int rate, double fromHz, double toHz);

/// What OpenAL Soft itself reports of a device the test opens on its own, as any program would:
/// the names and numbers that differ between its releases, for tests to compare with.
struct EngineReport
{
    std::string device; // ALC_ALL_DEVICES_SPECIFIER
    int rate = 0; // ALC_FREQUENCY
    int hrtfStatus = -1; // ALC_HRTF_STATUS_SOFT
    std::string hrtfSet; // ALC_HRTF_SPECIFIER_SOFT, empty while HRTF is off
};
/// The default output (loopbackRate 0) or a stereo float loopback device at loopbackRate, made
/// with HRTF asked for or not. Ends the test program when OpenAL Soft cannot make it.
EngineReport AskTheEngine(int loopbackRate, bool hrtf);

/// Runs the whole setup with settings on a loopback device at kRate.
base::Status InitialiseOnLoopback(sound::SoundScene &scene, const sound::SceneSettings &settings);

/// Builds the start settings (blip.wav in folder, the source at 3 m to the right) at that
/// quality and HRTF data set on a loopback device, plays it, lets the gain ramps and the
/// engine's HRTF fade-in settle, and listens for half a second.
base::Status HearTheStart(sound::SoundScene &scene, const std::string &folder,
                          const sound::QualityOptions &quality, const std::string &hrtf,
                          Heard &heard);

/// A loopback device at 48 kHz (or rate) with one looping 3D source and the listener.
struct LoopbackScene
{
    /// Set before Build: the device's rate, and the HRTF data set chosen on it ("": the
    /// engine's).
    int rate = kRate;
    std::string hrtfSet;

    std::shared_ptr<sound::DirectX8> root;
    std::shared_ptr<sound::DirectSound8> device;
    std::shared_ptr<sound::DirectSoundSecondaryBuffer8> buffer;
    std::shared_ptr<sound::DirectSound3DBuffer8> source;
    std::shared_ptr<sound::DirectSound3DListener8> listener;

    /// Builds it all from the file; the failure, if any, is in the result.
    base::Status Build(const std::string &path, const std::string &algorithm);
    /// Lets gain ramps and HRTF fades settle, then listens for frames.
    base::Status Listen(int frames, Heard &heard);
};

} // namespace soundtest
