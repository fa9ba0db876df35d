// One looping source in plain OpenAL Soft calls, on a loopback device or the default output:
// the baseline that the benchmarks hold our layer against.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <span>
#include <string>
#include <vector>

struct RawScene
{
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    ALuint buffer = 0;
    ALuint source = 0;

    RawScene() = default;
    RawScene(const RawScene &) = delete;
    RawScene &operator=(const RawScene &) = delete;

    /// A loopback device rendering stereo float at rate, with HRTF on or off.
    bool OpenLoopback(int rate, bool hrtf)
    {
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        const ALCint attributes[] = { ALC_FREQUENCY,
                                      rate,
                                      ALC_FORMAT_CHANNELS_SOFT,
                                      ALC_STEREO_SOFT,
                                      ALC_FORMAT_TYPE_SOFT,
                                      ALC_FLOAT_SOFT,
                                      ALC_HRTF_SOFT,
                                      hrtf ? ALC_TRUE : ALC_FALSE,
                                      0 };
        return MakeContext(attributes);
    }

    /// The default output, with HRTF asked for.
    bool OpenDefault()
    {
        device = alcOpenDevice(nullptr);
        const ALCint attributes[] = { ALC_HRTF_SOFT, ALC_TRUE, 0 };
        return MakeContext(attributes);
    }

    /// Plays a mono float tone in a loop at (3, 0, 0); resampler "" keeps the engine's default.
    bool Play(const std::vector<float> &tone, int rate, const std::string &resampler,
              float velocityX = 0, float doppler = 1)
    {
        alSpeedOfSound(343.3f);
        alDopplerFactor(doppler);
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, tone.data(),
                     static_cast<ALsizei>(tone.size() * sizeof(float)), rate);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSource3f(source, AL_POSITION, 3, 0, 0);
        alSource3f(source, AL_VELOCITY, velocityX, 0, 0);
        const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        for (ALint i = 0; i < count; ++i) {
            if (std::string(alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i)) == resampler)
                alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, i);
        }
        alSourcePlay(source);
        return alGetError() == AL_NO_ERROR;
    }

    /// Mixes the next frames into interleaved stereo floats.
    void Render(std::span<float> stereo)
    {
        alcRenderSamplesSOFT(device, stereo.data(), static_cast<ALCsizei>(stereo.size() / 2));
    }

    ~RawScene()
    {
        alcMakeContextCurrent(context);
        if (source)
            alDeleteSources(1, &source);
        if (buffer)
            alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
    }

private:
    bool MakeContext(const ALCint *attributes)
    {
        context = device ? alcCreateContext(device, attributes) : nullptr;
        return context && alcMakeContextCurrent(context);
    }
};
