// The root and the device: opening outputs, loading sound files into buffers, rendering.
#include "audio_device.h"

#include "checked_calls.h"
#include "hrtf_data_set.h"
#include "layer_calls.h"
#include "openal_buffer.h"
#include "openal_context.h"
#include "openal_device.h"
#include "openal_source.h"
#include "sound_file.h"

#include <AL/alext.h>

#include <climits>
#include <optional>

namespace sound {

namespace {

// The 3D algorithms: whether the device renders through HRTF and the resampler each source
// pitches its sound with. Every one names its resampler: the engine's default changed from
// "Linear" (1.19) to "Cubic Spline" (1.24), and a quality must sound the same on both. The
// service's default ("") leaves the device rendering as it does, panning unless it was opened
// for HRTF: setup's first load, whose buffer only tells the file's format, changes nothing.
struct Algorithm
{
    std::optional<bool> hrtf;
    // Applies to one source only: it is passed to OpenAlSource::Create, so buffers with different
    // resamplers can share a device.
    const char *resampler = "";
};

base::Result<Algorithm> FindAlgorithm(const std::string &name)
{
    if (name.empty())
        return Algorithm { std::nullopt, "Linear" };
    if (name == DS3DALG_NO_VIRTUALIZATION)
        return Algorithm { false, "Linear" };
    if (name == DS3DALG_HRTF_LIGHT)
        return Algorithm { true, "Linear" };
    if (name == DS3DALG_HRTF_FULL)
        return Algorithm { true, "23rd order Sinc" };
    return base::Error { "CreateSoundBufferFromFile", "unknown 3D algorithm \"" + name + "\"" };
}

// A status value outside the listed ones becomes Unknown instead of an error, so an unfamiliar
// engine answer does not spoil the whole device report.
HrtfStatus HrtfStatusOf(ALCint status)
{
    switch (status) {
    case ALC_HRTF_DISABLED_SOFT:
        return HrtfStatus::Disabled;
    case ALC_HRTF_ENABLED_SOFT:
        return HrtfStatus::Enabled;
    case ALC_HRTF_DENIED_SOFT:
        return HrtfStatus::Denied;
    case ALC_HRTF_REQUIRED_SOFT:
        return HrtfStatus::Required;
    case ALC_HRTF_HEADPHONES_DETECTED_SOFT:
        return HrtfStatus::HeadphonesDetected;
    case ALC_HRTF_UNSUPPORTED_FORMAT_SOFT:
        return HrtfStatus::UnsupportedFormat;
    default:
        return HrtfStatus::Unknown;
    }
}

// alcGetString can return null on an error, and building a std::string from null is undefined;
// null becomes the empty string here.
std::string Text(const ALCchar *text)
{
    return text ? std::string(text) : std::string();
}

} // namespace

// Root

std::shared_ptr<DirectX8> DirectX8::Create()
{
    // The constructor is private, so std::make_shared cannot reach it. The empty rate is what
    // makes IsLoopback() false.
    return std::shared_ptr<DirectX8>(new DirectX8(std::nullopt));
}

std::shared_ptr<DirectX8> DirectX8::CreateLoopback(int sampleRate)
{
    // Any rate makes a loopback root; DirectSoundCreate rejects one the engine cannot render.
    return std::shared_ptr<DirectX8>(new DirectX8(sampleRate));
}

base::Result<std::shared_ptr<DirectSound8>>
DirectX8::DirectSoundCreate(const std::string &guid, const std::string &algorithm3D)
{
    constexpr const char *operation = "DirectSoundCreate";
    base::Result<Algorithm> algorithm = FindAlgorithm(algorithm3D);
    if (!algorithm)
        return algorithm.error().ForOperation(operation);
    const bool hrtf = algorithm.value().hrtf.value_or(false);
    if (IsLoopback() && !guid.empty())
        return base::Error { operation,
                             "a root that renders into memory has only the default device (guid "
                             "\"\"), not \""
                                     + guid + "\"" };
    base::Result<std::shared_ptr<OpenAlDevice>> device = loopbackRate_
            ? OpenAlDevice::OpenLoopback(*loopbackRate_, hrtf)
            : OpenAlDevice::OpenOutput(guid, hrtf);
    if (!device)
        return device.error().ForOperation(operation);
    return std::make_shared<DirectSound8>(std::move(device.value()));
}

// Device

DirectSound8::DirectSound8(std::shared_ptr<OpenAlDevice> device) : device_(std::move(device)) { }

// Only validates: neither the window handle nor the level is stored or passed on to the device.
base::Status DirectSound8::SetCooperativeLevel(std::uintptr_t windowHandle, std::int32_t level)
{
    if (windowHandle == 0)
        return base::Error { "SetCooperativeLevel", "no window: the window handle is 0" };
    // Levels 3 and 4 pass although only 1 and 2 have named constants; 0 and 5 are refused.
    if (level < DSSCL_NORMAL || level > 4)
        return base::Error { "SetCooperativeLevel",
                             "cooperative level " + std::to_string(level) + " is not one of 1..4" };
    if (base::Status status = CheckOutput("SetCooperativeLevel", *device_); !status)
        return status;
    // OpenAL shares the output with every other program: there is nothing to arrange.
    return base::Status::Ok();
}

base::Status DirectSound8::ChooseHrtfDataSet(const std::string &name)
{
    constexpr const char *operation = "ChooseHrtfDataSet";
    if (base::Status status = CheckOutput(operation, *device_); !status)
        return status;
    if (!NamesHrtfFile(name)) {
        hrtfFile_.clear();
        madeSet_.clear();
        return device_->ChooseHrtfDataSet(name);
    }
    ALCint rate = 0;
    if (base::Status status = openal::GetIntegerv(device_->Handle(), ALC_FREQUENCY, rate); !status)
        return status.error().ForOperation(operation);
    // A file that cannot be made into a set is a data set the engine cannot have: its own plays.
    const base::Result<MadeHrtfSet> made = MakeHrtfDataSet(name, rate);
    if (!made) {
        base::Error refused = made.error().ForOperation(operation);
        refused.kind = base::ErrorKind::Refused;
        refused.subject = name;
        return refused;
    }
    if (base::Status status = device_->ChooseHrtfDataSet(made.value().name); !status)
        return status;
    hrtfFile_ = name;
    madeSet_ = made.value().name;
    return base::Status::Ok();
}

base::Result<std::shared_ptr<DirectSoundSecondaryBuffer8>>
DirectSound8::CreateSoundBufferFromFile(const std::string &path, DSBUFFERDESC &desc)
{
    constexpr const char *operation = "CreateSoundBufferFromFile";
    if (!(desc.flags & DSBCAPS_CTRL3D))
        return base::Error { operation,
                             "the description lacks DSBCAPS_CTRL3D: only 3D buffers are offered" };
    if (desc.flags & DSBCAPS_PRIMARYBUFFER)
        return base::Error { operation,
                             "DSBCAPS_PRIMARYBUFFER asks for the primary buffer, not a file's" };
    base::Result<Algorithm> algorithm = FindAlgorithm(desc.algorithm3D);
    if (!algorithm)
        return algorithm.error();
    if (base::Status status = CheckOutput(operation, *device_); !status)
        return status.error();

    // Setup loads one file twice in a row: the second load plays what the first uploaded.
    std::shared_ptr<const OpenAlBuffer> buffer = lastLoad_.Take(path);
    std::optional<FileStamp> uploadedFrom;
    if (!buffer) {
        base::Result<SoundData> sound = ReadSoundFile(path);
        if (!sound)
            return sound.error().ForOperation(operation);
        const WAVEFORMATEX &format = sound.value().format;
        if (static_cast<long long>(sound.value().mono.size()) * format.blockAlign > INT32_MAX)
            return base::Error {
                operation, "'" + path + "' is too large: its size in bytes does not fit a buffer"
            };
        base::Result<std::shared_ptr<const OpenAlBuffer>> uploaded
                = OpenAlBuffer::Create(device_, sound.value().mono, format);
        if (!uploaded)
            return uploaded.error().ForOperation(operation);
        buffer = std::move(uploaded.value());
        uploadedFrom = sound.value().stamp;
    } // the decoded samples go here, as soon as they are uploaded

    // HRTF is a property of the whole device: the newest buffer that names an algorithm
    // decides it.
    if (const std::optional<bool> hrtf = algorithm.value().hrtf) {
        if (base::Status status = device_->RequestHrtf(*hrtf); !status)
            return status.error().ForOperation(operation);
    }
    base::Result<std::shared_ptr<OpenAlSource>> source
            = OpenAlSource::Create(buffer, algorithm.value().resampler);
    if (!source)
        return source.error().ForOperation(operation);
    desc.format = buffer->Format();
    // A buffer is handed on once: one that this load took from the previous one is not kept.
    if (uploadedFrom)
        lastLoad_.Keep(path, *uploadedFrom, std::move(buffer));
    return std::make_shared<DirectSoundSecondaryBuffer8>(std::move(source.value()),
                                                         desc.algorithm3D);
}

base::Result<std::shared_ptr<DirectSoundPrimaryBuffer8>>
DirectSound8::CreatePrimarySoundBuffer(const DSBUFFERDESC &desc)
{
    if (!(desc.flags & DSBCAPS_PRIMARYBUFFER))
        return base::Error { "CreatePrimarySoundBuffer",
                             "the description lacks DSBCAPS_PRIMARYBUFFER" };
    if (base::Status status = CheckOutput("CreatePrimarySoundBuffer", *device_); !status)
        return status.error();
    return std::make_shared<DirectSoundPrimaryBuffer8>(device_, desc.flags);
}

base::Status DirectSound8::RenderLoopback(std::span<float> interleavedStereo)
{
    constexpr const char *operation = "RenderLoopback";
    if (!device_->IsLoopback())
        return base::Error { operation,
                             "the device plays on an output; only loopback devices render" };
    if (interleavedStereo.size() % 2 != 0)
        return base::Error { operation,
                             "the span holds " + std::to_string(interleavedStereo.size())
                                     + " floats, not whole stereo frames" };
    const std::size_t frames = interleavedStereo.size() / 2;
    if (frames > static_cast<std::size_t>(INT_MAX))
        return base::Error { operation, "too many frames for one render" };
    if (base::Status status = CheckOutput(operation, *device_); !status)
        return status;
    return AsOperation(operation,
                       openal::RenderSamples(device_->Handle(), interleavedStereo.data(),
                                             static_cast<ALCsizei>(frames)));
}

bool DirectSound8::HrtfEnabled() const
{
    // A device that cannot tell renders without it, as far as anyone can hear.
    ALCint enabled = ALC_FALSE;
    return openal::GetIntegerv(device_->Handle(), ALC_HRTF_SOFT, enabled).ok()
            && enabled == ALC_TRUE;
}

bool DirectSound8::LookForLoss()
{
    return device_->LookForLoss();
}

base::Result<DeviceReport> DirectSound8::GetDeviceReport() const
{
    ALCdevice *alc = device_->Handle();
    if (base::Status status = CheckOutput("GetDeviceReport", *device_); !status)
        return status.error();
    constexpr const char *operation = "GetDeviceReport";
    DeviceReport report;
    // The full name: through a sound server it is the sink's own description.
    report.name = Text(alcGetString(alc, ALC_ALL_DEVICES_SPECIFIER));
    if (base::Status status = openal::GetIntegerv(alc, ALC_FREQUENCY, report.sampleRate); !status)
        return status.error().ForOperation(operation);
    report.hrtfRequested = device_->HrtfRequested().value_or(false);
    report.asked
            = { device_->OpenedAs(), hrtfFile_.empty() ? device_->ChosenHrtfDataSet() : hrtfFile_ };
    report.loopback = device_->IsLoopback();
    report.defaultMayMove = !report.loopback && device_->OpenedAs().empty();
    if (alcIsExtensionPresent(alc, "ALC_SOFT_HRTF") == ALC_TRUE) {
        ALCint hrtf = ALC_HRTF_DISABLED_SOFT;
        if (base::Status status = openal::GetIntegerv(alc, ALC_HRTF_STATUS_SOFT, hrtf); !status)
            return status.error().ForOperation(operation);
        report.hrtf = HrtfStatusOf(hrtf);
        report.hrtfName = Text(alcGetString(alc, ALC_HRTF_SPECIFIER_SOFT));
        if (!madeSet_.empty() && report.hrtfName == madeSet_)
            report.hrtfFile = hrtfFile_;
    }
    return report;
}

} // namespace sound
