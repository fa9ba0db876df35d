// The engine the module hands the program: the levels' own functions behind the interface.
#include "sound_engine.h"

#include "hrtf_data_set.h"
#include "output_choice.h"
#include "sound_file.h"
#include "sound_scene.h"

namespace sound {

namespace {

// Forwards each engine call to the free function of the same name in the sound levels and holds no
// state of its own, so scenes share nothing through it. Two calls do more than forward: the HRTF
// list is filtered, and making a data set reports only its outcome.
class LevelsEngine final : public Engine
{
public:
    LevelsEngine() = default;

    base::Result<std::vector<std::string>> ListOutputDevices() override
    {
        // The sound:: qualifier is needed here and below: the bare name would find this member and
        // recurse without end.
        return sound::ListOutputDevices();
    }
    base::Result<bool> OutputOffered(const std::string &name) override
    {
        return sound::OutputOffered(name);
    }
    base::Result<std::vector<std::string>> ListHrtfDataSets() override
    {
        base::Result<std::vector<std::string>> sets = sound::ListHrtfDataSets();
        // A failed listing has no vector to filter, so its error is returned unchanged; otherwise
        // the remaining names keep their order.
        if (sets)
            std::erase_if(sets.value(),
                          [](const std::string &name) { return IsMadeHrtfSetName(name); });
        return sets;
    }
    base::Status MakeHrtfDataSet(const std::string &sofaPath, int sampleRate) override
    {
        // Drops the value of a successful result; a failure keeps its error.
        return sound::MakeHrtfDataSet(sofaPath, sampleRate).status();
    }
    base::Result<std::unique_ptr<OutputEvents>> StartOutputEvents() override
    {
        return sound::StartOutputEvents();
    }
    base::Status ExamineSoundFile(const std::string &path) override
    {
        return sound::ExamineSoundFile(path);
    }
    std::vector<std::string> ReadableSoundExtensions() override
    {
        return sound::ReadableSoundExtensions();
    }
    // The caller owns the scene; the engine keeps no pointer to it.
    std::unique_ptr<Scene> NewScene() override { return std::make_unique<SoundScene>(); }
};

} // namespace

} // namespace sound

// The module's one exported symbol; everything else it holds is hidden.
extern "C" __attribute__((visibility("default"))) sound::Engine *VIRELDA_SOUND_ENGINE_FUNCTION()
{
    // Static storage, so callers must not delete the returned pointer; the language makes
    // simultaneous first calls construct it once.
    static sound::LevelsEngine engine;
    return &engine;
}
