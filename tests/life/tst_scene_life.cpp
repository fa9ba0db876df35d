// The scene's life through each state and event: the real engine renders on loopback devices,
// while the test decides what the system's outputs do (a server that stops and comes back, a
// named output that goes) and drives the watch by hand.
#include "scene_life.h"
#include "sound_module.h"
#include "sound_scene.h"
#include "sound_test_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using life::SceneLife;
using life::Warning;
using State = SceneLife::State;

namespace {

// These names exist just within the test: TestScene clears the name before the real scene sees it,
// so no such device has to be present on the machine.
constexpr const char *kHeadphones = "Headphones";
constexpr const char *kSpeakers = "Speakers";

/// What the system's outputs do, as the test has them.
struct Outputs
{
    /// A sound server answers: without it no output opens.
    bool server = true;
    /// The outputs offered by name besides the default.
    std::vector<std::string> named { kHeadphones, kSpeakers };
    /// The output of the device in use has gone.
    bool lost = false;
    /// Devices opened so far, and the name the last one was opened by.
    int opened = 0;
    // Holds the name asked for in the settings, not the cleared one the real scene was given;
    // empty means the default output.
    std::string device;

    // An empty name stands for the default output, which counts as offered even when the named
    // list is empty. Whether it can be opened is a matter for server.
    bool Offers(const std::string &name) const
    {
        return name.empty() || std::find(named.begin(), named.end(), name) != named.end();
    }
};

// One error for every call on a lost device. Its kind, OutputLost, is what leads to waiting; the
// call and the reason are just text for the reader.
base::Error Lost()
{
    return { "alcGetIntegerv(ALC_CONNECTED)",
             "the sound output was lost: the sound server stopped or the device was removed",
             base::ErrorKind::OutputLost };
}

/// The real scene on loopback devices, opened and lost as the test's outputs say.
class TestScene final : public sound::Scene
{
public:
    // Takes over the real scene but merely refers to the outputs, which must therefore outlive
    // every scene made from them.
    TestScene(std::unique_ptr<sound::Scene> real, Outputs &outputs)
        : real_(std::move(real)), outputs_(outputs)
    { }

    // Gives the checks access to the handles that sound::Scene does not offer. The cast is to a
    // reference, so a scene of another type throws std::bad_cast instead of giving null.
    const sound::SoundScene &Real() const
    {
        return dynamic_cast<const sound::SoundScene &>(*real_);
    }

    base::Result<sound::LoadedSound> LoadSound(const sound::SceneSettings &settings,
                                               const sound::RootMaker &makeRoot) override
    {
        // The server is asked about before the name: with the server down, a named output that has
        // also gone gives NoOutput, which can be waited out, and not Gone, which would drop the
        // user's choice.
        if (!outputs_.server)
            return base::Error { "alcOpenDevice", "no audio output device could be opened",
                                 base::ErrorKind::NoOutput };
        if (!outputs_.Offers(settings.output.device))
            return base::Error { "alcOpenDevice", "the output device is gone",
                                 base::ErrorKind::Gone };
        // A loopback root has only its default device.
        sound::SceneSettings here = settings;
        // Cleared in a copy, as the caller's settings are const and their name is still needed
        // below for the record.
        here.output.device.clear();
        base::Result<sound::LoadedSound> loaded = real_->LoadSound(here, makeRoot);
        // Only a successful load counts as an opening and ends the loss. After a failed one lost
        // stays as it was, so calls on the old device go on failing.
        if (loaded) {
            outputs_.lost = false;
            ++outputs_.opened;
            outputs_.device = settings.output.device;
        }
        return loaded;
    }
    base::Status CompleteSetup(const sound::SceneSettings &settings) override
    {
        // The loss is looked at on each call, so a test can lose the output between LoadSound and
        // this second half of setup.
        return outputs_.lost ? Lost() : real_->CompleteSetup(settings);
    }
    base::Status BeginPlay() override { return outputs_.lost ? Lost() : real_->BeginPlay(); }
    base::Status StopPlay() override { return outputs_.lost ? Lost() : real_->StopPlay(); }
    // A lost device is let go all the same.
    base::Status Shutdown() override { return real_->Shutdown(); }
    base::Status Release() override { return real_->Release(); }
    base::Status MoveSource(std::int16_t angle, std::int16_t distance,
                            std::int16_t elevation) override
    {
        return outputs_.lost ? Lost() : real_->MoveSource(angle, distance, elevation);
    }
    base::Status SetSourceVelocity(std::int16_t x, std::int16_t y, std::int16_t z) override
    {
        return outputs_.lost ? Lost() : real_->SetSourceVelocity(x, y, z);
    }
    base::Status SetDopplerFactor(std::int16_t factor) override
    {
        return outputs_.lost ? Lost() : real_->SetDopplerFactor(factor);
    }
    base::Status SetRolloffFactor(std::int16_t factor) override
    {
        return outputs_.lost ? Lost() : real_->SetRolloffFactor(factor);
    }
    base::Status SetVolume(std::int16_t hundredthsOfDb) override
    {
        return outputs_.lost ? Lost() : real_->SetVolume(hundredthsOfDb);
    }
    // A loss set by the test answers at once; otherwise the real device is still asked, so a true
    // loss of the loopback device would show too.
    bool LookForLoss() override { return outputs_.lost || real_->LookForLoss(); }
    base::Result<sound::PlayPosition> ReadPlayPosition() const override
    {
        if (outputs_.lost)
            return Lost();
        return real_->ReadPlayPosition();
    }
    base::Status ResumePlay(const sound::PlayPosition &position) override
    {
        return real_->ResumePlay(position);
    }
    base::Result<sound::SceneReport> Report() const override
    {
        if (outputs_.lost)
            return Lost();
        // The real report describes a loopback device. Only this copy is altered, so the scene
        // itself keeps its true state.
        base::Result<sound::SceneReport> report = real_->Report();
        // An output of the system's, which the watch keeps an eye on.
        if (report)
            report.value().device.loopback = false;
        return report;
    }

private:
    std::unique_ptr<sound::Scene> real_;
    Outputs &outputs_;
};

/// The real engine, offering the test's outputs.
class TestEngine final : public sound::Engine
{
public:
    // Both are held by reference: the real engine is shared by all fixtures, while the outputs
    // belong to one.
    TestEngine(sound::Engine &real, Outputs &outputs) : real_(real), outputs_(outputs) { }

    // Lists the named outputs alone; the default is never among them, though OutputOffered says
    // yes to its empty name.
    base::Result<std::vector<std::string>> ListOutputDevices() override { return outputs_.named; }
    base::Result<bool> OutputOffered(const std::string &name) override
    {
        return outputs_.Offers(name);
    }
    base::Result<std::vector<std::string>> ListHrtfDataSets() override
    {
        return real_.ListHrtfDataSets();
    }
    // Succeeds with an empty pointer: no events come from the system, and a test delivers its own
    // through Hear.
    base::Result<std::unique_ptr<sound::OutputEvents>> StartOutputEvents() override
    {
        return std::unique_ptr<sound::OutputEvents>();
    }
    base::Status MakeHrtfDataSet(const std::string &sofaPath, int sampleRate) override
    {
        return real_.MakeHrtfDataSet(sofaPath, sampleRate);
    }
    base::Status ExamineSoundFile(const std::string &path) override
    {
        return real_.ExamineSoundFile(path);
    }
    std::vector<std::string> ReadableSoundExtensions() override
    {
        return real_.ReadableSoundExtensions();
    }
    // Each new scene wraps a real one of its own, but all share the same outputs, so the count of
    // openings and a loss carry over from one scene to the next.
    std::unique_ptr<sound::Scene> NewScene() override
    {
        return std::make_unique<TestScene>(real_.NewScene(), outputs_);
    }

private:
    sound::Engine &real_;
    Outputs &outputs_;
};

/// A watch the test looks and listens with by hand.
class TestWatch final : public life::OutputWatch
{
public:
    // Whether events are heard is settled when the watch is made and cannot change later.
    explicit TestWatch(bool hears) : hears_(hears) { }
    // Starts no timer and no thread: it only notes that it was asked to run, so a look happens
    // just when a step calls Look, and the results do not depend on timing.
    base::Status Start() override
    {
        running_ = true;
        return base::Status::Ok();
    }
    void Stop() override { running_ = false; }
    bool Running() const override { return running_; }
    bool HearsEvents() const override { return hears_; }

private:
    bool running_ = false;
    bool hears_;
};

// Without the engine no test here can run, so a failed load aborts the whole program with the
// reason instead of failing one test.
sound::Engine &RealEngine()
{
    const base::Result<sound::Engine *> engine = sound::LoadEngine();
    if (!engine)
        qFatal("%s", engine.error().Describe().c_str());
    return *engine.value();
}

/// One life with its outputs, its controls and its watch.
struct Fixture
{
    // The life is made in the body, once the outputs, engine and controls it reaches through this
    // exist. The lambdas hold this pointer, so a fixture must stay where it was built and not be
    // copied or moved.
    explicit Fixture(const std::string &folder) : controls(soundtest::StartSettings(folder))
    {
        life.emplace(SceneLife::Services {
                [this]() -> base::Result<sound::Engine *> { return &engine; },
                [this]() -> sound::Engine * { return &engine; },
                [] { return sound::DirectX8::CreateLoopback(soundtest::kRate); },
                controls.soundFile, [this] { return controls; },
                [this] {
                    // Read when the life asks for its watch, so hearsEvents has to be set before
                    // that. The life owns the watch; the fixture keeps a plain pointer to look at
                    // it.
                    auto made = std::make_unique<TestWatch>(hearsEvents);
                    watch = made.get();
                    return made;
                } });
    }

    // The order of these members matters: they are destroyed in reverse, so the life and its
    // scenes go before the engine and the outputs they refer to.
    Outputs outputs;
    TestEngine engine { RealEngine(), outputs };
    sound::SceneSettings controls;
    bool hearsEvents = false;
    TestWatch *watch = nullptr;
    // An optional, so that it can start empty and be filled in the constructor's body.
    std::optional<SceneLife> life;
    /// The first error that ended the work, if one did.
    std::optional<base::Error> failed;

    // Keeps the first error and ignores later ones, which may merely follow from it. Steps never
    // stop the test themselves; the test looks at failed afterwards.
    void Expect(const base::Status &status)
    {
        if (!status && !failed)
            failed = status.error();
    }
    // Runs both halves back to back, as when no warning box comes between them. The second half
    // runs only if the first returned true; a false is no error, but leaves nothing to complete.
    void Initialise()
    {
        const base::Result<bool> loaded = life->Initialise();
        Expect(loaded.status());
        if (loaded && loaded.value())
            Expect(life->CompleteInitialise());
    }
    // Null while the life has no scene, since casting a null pointer gives null.
    const TestScene *Scene() const { return dynamic_cast<const TestScene *>(life->Scene()); }
    /// What a listener hears now, once the gains have settled; nothing without a device.
    bool Audible() const
    {
        // No scene, no device and a failed render all count as silence, so waiting states can be
        // checked with the same call as playing ones.
        const TestScene *scene = Scene();
        if (!scene || !scene->Real().SoundDevice())
            return false;
        soundtest::Heard heard;
        if (!soundtest::Render(*scene->Real().SoundDevice(), 4096, heard))
            return false;
        // The louder ear decides, so a source far to one side is still heard; -60 dB is the line
        // between sound and silence.
        return std::max(soundtest::RmsDb(heard.left), soundtest::RmsDb(heard.right)) > -60;
    }
};

using Steps = std::function<void(Fixture &)>;

// Joins steps into one that runs them in order on the same fixture. The result is itself a Steps,
// so sequences can be nested, as in a row that puts Choose after waiting.
Steps Do(std::initializer_list<Steps> steps)
{
    // The steps are copied into a vector because the array behind an initializer_list is gone by
    // the time the returned function is called.
    return [all = std::vector<Steps>(steps)](Fixture &f) {
        for (const Steps &step : all)
            step(f);
    };
}

// The steps hold no state of their own: all they change is in the fixture passed in, so the same
// step can serve in many rows.
const Steps kInitialise = [](Fixture &f) { f.Initialise(); };
const Steps kPlay = [](Fixture &f) { f.Expect(f.life->BeginPlay()); };
const Steps kStop = [](Fixture &f) { f.Expect(f.life->StopPlay()); };
const Steps kLook = [](Fixture &f) { f.Expect(f.life->Look()); };
// Sets the flag and tells the life nothing: it finds out at its next look or its next call on the
// scene.
const Steps kLoseOutput = [](Fixture &f) { f.outputs.lost = true; };
// Both flags are needed: server stops new devices from opening, while lost makes the one in use
// fail.
const Steps kServerDown = [](Fixture &f) {
    f.outputs.server = false;
    f.outputs.lost = true;
};
// Leaves lost set, since the old device does not come back to life; the next successful LoadSound
// clears it.
const Steps kServerBack = [](Fixture &f) { f.outputs.server = true; };
// Takes effect only before the watch is made, so it comes first in a row's given steps.
const Steps kHearsEvents = [](Fixture &f) { f.hearsEvents = true; };
// Takes the name off the list but does not mark the device lost, so the life can learn of it only
// by asking what is offered.
const Steps kUnplugHeadphones
        = [](Fixture &f) { std::erase(f.outputs.named, std::string(kHeadphones)); };
const Steps kClose = [](Fixture &f) { f.Expect(f.life->Close()); };

// The names are captured by value, because the step runs long after the table was built and its
// arguments are gone.
Steps Choose(const std::string &device, const std::string &hrtf = {})
{
    return [device, hrtf](Fixture &f) { f.Expect(f.life->ChooseOutput({ device, hrtf })); };
}

Steps Hear(sound::OutputEvent event)
{
    return [event](Fixture &f) { f.Expect(f.life->Hear({ event })); };
}

// Goes through Apply, the way a control reaches the scene, so on a lost output it is MoveSource's
// error that brings the loss to light. Distance and elevation stay at 3 and 0.
Steps Move(std::int16_t angle)
{
    return [angle](Fixture &f) {
        f.Expect(f.life->Apply([angle](sound::Scene &s) { return s.MoveSource(angle, 3, 0); }));
    };
}

/// No warning.
constexpr int kNone = -1;
// Warnings are compared as plain integers, so that one table column can hold either a kind or
// kNone.
constexpr int Told(Warning::Kind kind)
{
    return static_cast<int>(kind);
}

} // namespace

// The table stores whole step sequences as cells, which means std::function must be a metatype as
// well.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(State)

class TestSceneLife : public QObject
{
    Q_OBJECT

    std::string folder_ = qEnvironmentVariable("VIRELDA_BIN_DIR").toStdString();
    // Shared by all the tests and removed with its contents when the test object is destroyed.
    QTemporaryDir dir_;

private slots:
    // Qt Test runs this once before the others and skips them if it fails, so they need not check
    // the folder again.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Each row: how the life got where it is, then one event, and what it is afterwards.
    void stateAfterEvent_data()
    {
        QTest::addColumn<Steps>("given");
        QTest::addColumn<Steps>("event");
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("audible");
        QTest::addColumn<int>("warning");
        QTest::addColumn<QString>("device");
        // True when a device was opened during the event; those opened by the given steps do not
        // count.
        QTest::addColumn<bool>("rebuilt");
        QTest::addColumn<bool>("watching");
        const auto row = [](const char *name, const Steps &given, const Steps &event, State state,
                            bool playing, bool audible, int warning, const char *device,
                            bool rebuilt, bool watching) {
            QTest::newRow(name) << given << event << state << playing << audible << warning
                                << QString(device) << rebuilt << watching;
        };
        using Kind = Warning::Kind;
        // For rows whose event is the first thing to happen to a fresh life.
        const Steps nothing = [](Fixture &) { };
        const Steps playing = Do({ kInitialise, kPlay });
        // The look is what takes the life to Waiting; the server going down changes only the
        // outputs. Play was begun before, so the wish to play is still on.
        const Steps waiting = Do({ kInitialise, kPlay, kServerDown, kLook });
        // Chosen before Initialise, so the first device is already opened by that name and no
        // rebuild is needed to get there.
        const Steps onHeadphones = Do({ Choose(kHeadphones), kInitialise, kPlay });

        // The first opening counts as rebuilt: the count goes from 0 to 1 during the event.
        row("Initialise builds a silent scene and watches it", nothing, kInitialise, State::Built,
            false, false, kNone, "", true, true);
        row("Begin Play plays", kInitialise, kPlay, State::Built, true, true, kNone, "", false,
            true);
        row("Stop Play silences", playing, kStop, State::Built, false, false, kNone, "", false,
            true);
        row("a choice before Initialise is only kept", nothing, Choose(kSpeakers), State::NotBuilt,
            false, false, kNone, kSpeakers, false, false);

        // The server is up all along, yet one look ends in Waiting with nothing opened: finding
        // the loss and building again take separate looks. Playing stays true though nothing is
        // heard, as it records what was asked for.
        row("an output lost, found by a look, is waited for", playing, Do({ kLoseOutput, kLook }),
            State::Waiting, true, false, kNone, "", false, true);
        // No look is involved: Apply meets the error, starts the wait and reports no failure, or
        // the check on failed would stop the row.
        row("an output lost, found by a control, is waited for", playing,
            Do({ kLoseOutput, Move(90) }), State::Waiting, true, false, kNone, "", false, true);
        row("while the server is down, the wait goes on", waiting, kLook, State::Waiting, true,
            false, kNone, "", false, true);
        row("the server back: built again, playing on", waiting, Do({ kServerBack, kLook }),
            State::Built, true, true, kNone, "", true, true);
        row("the server back for a stopped scene: built again, silent",
            Do({ kInitialise, kServerDown, kLook }), Do({ kServerBack, kLook }), State::Built,
            false, false, kNone, "", true, true);
        row("Begin Play while waiting plays once the server is back",
            Do({ kInitialise, kServerDown, kLook, kPlay }), Do({ kServerBack, kLook }),
            State::Built, true, true, kNone, "", true, true);
        // Initialise takes back the wish to play, true in the given state, but not the wait:
        // NoOutput is fatal only when no wait is on.
        row("Initialise while no server answers keeps waiting, silent", waiting, kInitialise,
            State::Waiting, false, false, kNone, "", false, true);
        row("a choice while waiting is taken up when the server is back",
            Do({ waiting, Choose(kSpeakers) }), Do({ kServerBack, kLook }), State::Built, true,
            true, kNone, kSpeakers, true, true);
        // The server is back before the last look, so only the close keeps a device from being
        // opened. The state stays Waiting.
        row("closed while waiting: the watch stops", waiting, Do({ kClose, kServerBack, kLook }),
            State::Waiting, true, false, kNone, "", false, false);

        // The name stays empty throughout; what shows that the new default was taken up is that
        // the device was opened again.
        row("a new default output is followed", playing, Hear(sound::OutputEvent::DefaultChanged),
            State::Built, true, true, kNone, "", true, true);
        row("a new default leaves an output chosen by name", onHeadphones,
            Hear(sound::OutputEvent::DefaultChanged), State::Built, true, true, kNone, kHeadphones,
            false, true);
        // The device in use still works here. The look finds the name missing from what is
        // offered, and the choice itself goes back to the default.
        row("a named output gone, found by a look: the default plays", onHeadphones,
            Do({ kUnplugHeadphones, kLook }), State::Built, true, true, Told(Kind::OutputGone), "",
            true, true);
        // kHearsEvents stands before onHeadphones because Initialise makes the watch, and the flag
        // is read at that moment.
        row("a named output gone, heard: the default plays", Do({ kHearsEvents, onHeadphones }),
            Do({ kUnplugHeadphones, Hear(sound::OutputEvent::Removed) }), State::Built, true, true,
            Told(Kind::OutputGone), "", true, true);
        // The counterpart of the row above: without the Removed event the life goes on as before,
        // with the choice kept and nothing reopened.
        row("where events are heard, a look lists no outputs", Do({ kHearsEvents, onHeadphones }),
            Do({ kUnplugHeadphones, kLook }), State::Built, true, true, kNone, kHeadphones, false,
            true);

        row("an output chosen while playing plays at once", playing, Choose(kSpeakers),
            State::Built, true, true, kNone, kSpeakers, true, true);
        // This name was never in the list, so LoadSound answers Gone and the default is opened in
        // its place. Playing goes on and the choice reads empty.
        row("an output chosen that is not there: the default plays", playing, Choose("Unplugged"),
            State::Built, true, true, Told(Kind::OutputGone), "", true, true);
        // The device name is empty, so the test's outputs let it through and it is the real engine
        // that turns the data set down.
        row("a data set chosen that is not offered: the engine's plays", playing,
            Choose("", "No such set"), State::Built, true, true, Told(Kind::NotDone), "", true,
            true);
        row("a warning pending goes at the next Initialise", Do({ playing, Choose("Unplugged") }),
            kInitialise, State::Built, false, false, kNone, "", true, true);
        row("a warning pending goes with the next choice", Do({ playing, Choose("Unplugged") }),
            Choose(kSpeakers), State::Built, true, true, kNone, kSpeakers, true, true);
    }
    void stateAfterEvent()
    {
        QFETCH(Steps, given);
        QFETCH(Steps, event);
        QFETCH(State, state);
        QFETCH(bool, playing);
        QFETCH(bool, audible);
        QFETCH(int, warning);
        QFETCH(QString, device);
        QFETCH(bool, rebuilt);
        QFETCH(bool, watching);

        // Every row gets a fresh life and outputs; only the real engine is shared, so rows can run
        // alone or in any order.
        Fixture f(folder_);
        given(f);
        // Checked before the event, so that a failure in the setup is not taken for a result of
        // it. The message is guarded too, as failed is empty when all is well.
        QVERIFY2(!f.failed, f.failed ? f.failed->Describe().c_str() : "");
        // Read after the given steps, so that the comparison below sees openings by the event
        // alone.
        const int opened = f.outputs.opened;
        event(f);
        QVERIFY2(!f.failed, f.failed ? f.failed->Describe().c_str() : "");

        QCOMPARE(f.life->CurrentState(), state);
        QCOMPARE(f.life->Playing(), playing);
        // Renders real sound from the device and so moves the play position on; the state is read
        // before it.
        QCOMPARE(f.Audible(), audible);
        const std::optional<Warning> &told = f.life->PendingWarning();
        QCOMPARE(told ? static_cast<int>(told->kind) : kNone, warning);
        QCOMPARE(QString::fromStdString(f.life->ChosenOutput().device), device);
        QCOMPARE(f.outputs.opened > opened, rebuilt);
        // What plays is on the output chosen.
        if (state == State::Built)
            QCOMPARE(QString::fromStdString(f.outputs.device), device);
        // The pointer is null until the life has asked for a watch, as in the row that only makes
        // a choice.
        QCOMPARE(f.watch && f.watch->Running(), watching);
    }

    // A sound file of the user's that cannot be used is refused with the reason; the scene goes
    // on as it was, and the program's own sound unreadable is the end.
    void soundRefused_data()
    {
        QTest::addColumn<bool>("built");
        // When false, the file is bad from the start and it is the choice that is refused; when
        // true, the choice succeeds and Initialise meets the loss.
        QTest::addColumn<bool>("gone"); // the file was good when chosen, and gone at Initialise
        QTest::addColumn<bool>("initialise");
        QTest::newRow("no sound, chosen before any scene: the choice before stays")
                << false << false << false;
        QTest::newRow("no sound, chosen while playing: the sound plays on")
                << true << false << false;
        QTest::newRow("gone by the first Initialise: nothing is built") << false << true << true;
        QTest::newRow("gone by a later Initialise: the sound plays on") << true << true << true;
    }
    void soundRefused()
    {
        QFETCH(bool, built);
        QFETCH(bool, gone);
        QFETCH(bool, initialise);
        // Has the extension of a sound file but holds plain text, so a check of the name alone
        // would let it pass.
        const QString bad = dir_.filePath(QStringLiteral("bad.wav"));
        QFile text(bad);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no sound in here\n") > 0);
        text.close();
        const std::string good = dir_.filePath(QStringLiteral("good.wav")).toStdString();
        // Half a second of a mono 440 Hz tone. It is written anew for every row, since the rows
        // with gone delete it.
        QVERIFY(soundtest::WriteWav(good, SF_FORMAT_PCM_16, soundtest::kRate, 1,
                                    soundtest::kRate / 2, soundtest::Sine(440, soundtest::kRate)));
        Fixture f(folder_);
        if (built)
            Do({ kInitialise, kPlay })(f);
        const std::string before = f.life->ChosenSound();
        // The file must be readable while it is chosen, or the choice would already be refused.
        // The count of openings is taken after this block, because choosing a sound while one
        // plays may build again.
        if (gone) {
            QVERIFY(f.life->ChooseSound(good));
            QCOMPARE(f.life->ChosenSound(), good);
            QVERIFY(QFile::remove(QString::fromStdString(good)));
        }
        // Refused before the scene is touched: no output is opened again.
        const int opened = f.outputs.opened;
        // The call succeeds even though the file is refused: a refusal is told by the pending
        // warning and not by the status.
        if (!gone)
            QVERIFY(f.life->ChooseSound(bad.toStdString()));
        if (initialise)
            kInitialise(f);
        QCOMPARE(f.outputs.opened, opened);
        QVERIFY2(!f.failed, f.failed ? f.failed->Describe().c_str() : "");
        const std::optional<Warning> &told = f.life->PendingWarning();
        QVERIFY(told);
        QCOMPARE(static_cast<int>(told->kind), Told(Warning::Kind::SoundRefused));
        QCOMPARE(told->error.kind, base::ErrorKind::BadFile);
        // The warning names the file that was turned down, which with a bad choice differs from
        // the sound still chosen.
        QCOMPARE(QString::fromStdString(told->subject), gone ? QString::fromStdString(good) : bad);
        // The choice is the sound that plays: the one before, or one that plays from memory.
        QCOMPARE(f.life->ChosenSound(), gone && built ? good : before);
        QCOMPARE(f.life->CurrentState(), built ? State::Built : State::NotBuilt);
        // A life that was playing must still be heard after the refusal, and one never built has
        // no device to hear.
        QCOMPARE(f.Audible(), built);
    }

    void ownSoundUnreadableFails()
    {
        // The folder is never created, so the program's own sound cannot be read. BadFile is then
        // fatal, where for a file of the user's it would be a warning.
        Fixture f(dir_.filePath(QStringLiteral("nowhere")).toStdString());
        f.Initialise();
        QVERIFY(f.failed);
        QCOMPARE(f.failed->kind, base::ErrorKind::BadFile);
    }

    // No output at all at the first Initialise ends the program's work.
    void noOutputAtTheStartFails()
    {
        Fixture f(folder_);
        // Run before any Initialise, so no wait is on and NoOutput ends the work. It sets lost as
        // well, but LoadSound asks about the server first.
        kServerDown(f);
        f.Initialise();
        QVERIFY(f.failed);
        QCOMPARE(f.failed->kind, base::ErrorKind::NoOutput);
        QCOMPARE(f.life->CurrentState(), State::NotBuilt);
    }

    // A scene built again on another output carries on from where the sound stood.
    void rebuildKeepsThePlace()
    {
        Fixture f(folder_);
        Do({ kInitialise, kPlay })(f);
        soundtest::Heard heard;
        // A quarter of a second moves the position off the start. At 0, a rebuild that began the
        // sound again would pass unnoticed.
        QVERIFY(soundtest::Render(*f.Scene()->Real().SoundDevice(), soundtest::kRate / 4, heard));
        const base::Result<sound::PlayPosition> before = f.Scene()->ReadPlayPosition();
        QVERIFY(before && before.value().bytes > 0);
        Choose(kSpeakers)(f);
        QVERIFY2(!f.failed, f.failed ? f.failed->Describe().c_str() : "");
        // The scene is asked for again, since the rebuild may have replaced it. Nothing is
        // rendered between the two readings, so the byte positions can be compared for equality.
        const base::Result<sound::PlayPosition> after = f.Scene()->ReadPlayPosition();
        QVERIFY(after);
        QCOMPARE(after.value().bytes, before.value().bytes);
        QVERIFY(after.value().playing);
    }

    // The mono warning runs the event loop: what happens meanwhile is taken into the setup.
    void whileTheMonoWarningIsUp_data()
    {
        QTest::addColumn<bool>("loseOutput");
        QTest::newRow("controls moved") << false;
        QTest::newRow("the output lost") << true;
    }
    void whileTheMonoWarningIsUp()
    {
        QFETCH(bool, loseOutput);
        const std::string stereo = dir_.filePath("stereo").toStdString();
        QVERIFY(QDir().mkpath(QString::fromStdString(stereo)));
        // Two channels, so that setup has cause for the mono warning. The folder is the fixture's
        // own, which makes this the program's own sound.
        QVERIFY(soundtest::WriteWav(stereo + "/blip.wav", SF_FORMAT_PCM_16, soundtest::kRate, 2,
                                    soundtest::kRate / 2, soundtest::Sine(1000, soundtest::kRate)));
        Fixture f(stereo);
        // Called on the life directly: the fixture's Initialise would complete the setup at once,
        // and this test needs the gap between the halves.
        const base::Result<bool> loaded = f.life->Initialise();
        QVERIFY(loaded && loaded.value());
        QVERIFY(f.life->Initialising());
        // A look while the box is up waits for the setup.
        QVERIFY(f.life->Look());
        if (loseOutput) {
            kLoseOutput(f);
            // The call fails on the lost output, but Apply returns success because the loss is
            // taken as the start of a wait.
            QVERIFY(f.life->Apply([](sound::Scene &s) { return s.SetVolume(-2500); }));
            QCOMPARE(f.life->CurrentState(), State::Waiting);
        }
        // Changed after the first half, so these values can reach the scene only if the controls
        // are read again when setup is completed or built anew.
        f.controls.quality = { false, false, true };
        f.controls.angle = 90;
        f.controls.distance = 10;
        f.controls.volume = -2500;
        f.controls.velocityX = 15;
        f.controls.doppler = 10;
        f.controls.rolloff = 0;
        // The file is the one named before the box.
        f.controls.soundFile = dir_.filePath("none/blip.wav").toStdString();
        QVERIFY(f.life->CompleteInitialise());
        QVERIFY(!f.life->Initialising());
        if (loseOutput) {
            // Built once an output is back, from the controls as they stand then.
            QCOMPARE(f.life->CurrentState(), State::Waiting);
            // The server was up all along, so this look opens a device, which clears the loss, and
            // builds the scene.
            QVERIFY(f.life->Look());
        }
        QCOMPARE(f.life->CurrentState(), State::Built);
        const sound::SoundScene &scene = f.Scene()->Real();
        QCOMPARE(scene.SourceBuffer()->Algorithm3D(), std::string(sound::DS3DALG_HRTF_FULL));
        // Two channels show that the stereo file was loaded, and not the path put into the
        // controls while the box was up.
        QCOMPARE(scene.SourceBuffer()->Format().channels, std::int16_t(2));
        // Angle 90 at distance 10 lies along z. The tiny x is what rounding leaves of zero, and it
        // is written out because the comparison is with that very value.
        QCOMPARE(scene.Source3D()->GetPosition().value(),
                 (sound::Vector3 { 1.2167965e-07f, 0, 10 }));
        QCOMPARE(scene.SourceBuffer()->GetVolume().value(), -2500);
        // Velocities are given in tenths: 15 becomes 1.5. The other two were not touched and show
        // the start settings.
        QCOMPARE(scene.Source3D()->GetVelocity().value(), (sound::Vector3 { 1.5f, 0.1f, 0.1f }));
        QCOMPARE(scene.Listener3D()->GetDopplerFactor().value(), 10.0f);
        // Zero is a value in its own right here and must arrive as it is, not be taken for a
        // control left unset.
        QCOMPARE(scene.Listener3D()->GetRolloffFactor().value(), 0.0f);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSceneLife)
#include "tst_scene_life.moc"
