// The root object and the output devices it opens.
#pragma once

#include "audio_listener.h"
#include "audio_source.h"
#include "audio_types.h"
#include "device_report.h"
#include "kept_buffer.h"
#include "status.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace sound {

class OpenAlDevice;
class DirectSound8;

/// The root object; it decides what "the default output" is for the devices it creates.
class DirectX8
{
public:
    /// A root whose devices play on the user's default output.
    static std::shared_ptr<DirectX8> Create();
    /// A root whose devices render into memory (stereo float at the given rate), for
    /// measuring what a listener would hear.
    static std::shared_ptr<DirectX8> CreateLoopback(int sampleRate = 48000);

    /// A device on an output: guid "" is the default output, any other the output device of
    /// that name (ListOutputDevices). A loopback root has only its default. It renders from
    /// the start as a buffer of the 3D algorithm named would have it (panning for ""), so that
    /// setup, which knows the algorithm its second load asks for, costs the device no reset.
    base::Result<std::shared_ptr<DirectSound8>>
    DirectSoundCreate(const std::string &guid, const std::string &algorithm3D = {});

    bool IsLoopback() const { return loopbackRate_.has_value(); }

private:
    explicit DirectX8(std::optional<int> loopbackRate) : loopbackRate_(loopbackRate) { }
    /// The rate its devices render at; empty for a root on the outputs.
    std::optional<int> loopbackRate_;
};

/// One output device with its mixing context.
class DirectSound8
{
public:
    explicit DirectSound8(std::shared_ptr<OpenAlDevice> device);

    base::Status SetCooperativeLevel(std::uintptr_t windowHandle, std::int32_t level);

    /// The HRTF data set (ListHrtfDataSets) that rendering through HRTF asks for from the next
    /// buffer on; "" leaves it to the engine. A SOFA file's path (NamesHrtfFile) asks for the
    /// set made from it at this device's rate (MakeHrtfDataSet, at once when it was made
    /// before). Refused for a set the engine does not offer here and for a file that cannot be
    /// made into one.
    base::Status ChooseHrtfDataSet(const std::string &name);

    /// Loads a sound file into a new buffer and writes the file's format into desc.format.
    /// desc.algorithm3D picks the rendering: "" and DS3DALG_NO_VIRTUALIZATION pan between
    /// the speakers and pitch with a linear resampler; DS3DALG_HRTF_LIGHT renders through HRTF
    /// with the linear resampler, DS3DALG_HRTF_FULL with the 23rd order sinc one. HRTF is a
    /// property of the whole device, so the newest buffer sets it for all; where the engine refuses
    /// HRTF the buffer is still made and panned. A load of the file that the previous load read,
    /// unchanged since, plays the sound that load uploaded instead of reading it again.
    base::Result<std::shared_ptr<DirectSoundSecondaryBuffer8>>
    CreateSoundBufferFromFile(const std::string &path, DSBUFFERDESC &desc);

    base::Result<std::shared_ptr<DirectSoundPrimaryBuffer8>>
    CreatePrimarySoundBuffer(const DSBUFFERDESC &desc);

    /// Loopback devices only: mixes the next frames into interleaved stereo floats.
    base::Status RenderLoopback(std::span<float> interleavedStereo);

    /// Whether the engine renders this device through HRTF right now (it may refuse a
    /// request for HRTF: user settings, output format).
    bool HrtfEnabled() const;
    /// True once the output has gone away (sound server stopped, device removed): from then
    /// on every other call on the device and on what was made on it fails. It takes a look
    /// at the device's mixing clock, as every call does.
    bool LookForLoss();
    /// The device's name, mixing rate and HRTF state, as the engine reports them now.
    base::Result<DeviceReport> GetDeviceReport() const;

private:
    std::shared_ptr<OpenAlDevice> device_;
    KeptBuffer lastLoad_;
    /// The SOFA file the data set chosen was made from, and that set's name.
    std::string hrtfFile_;
    std::string madeSet_;
};

} // namespace sound
