// Whatever blip.wav holds, setup either builds a playable scene from it or fails with a reason
// that names the file and the problem, and leaves nothing half-made behind.
#include "sound_file.h"
#include "sound_scene.h"
#include "sound_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace sound;

namespace {

// At 48 kHz this is a tenth of a second. The rows for other rates pass their own counts, such as
// 800 frames at 8 kHz and 19200 at 192 kHz, to keep that length.
constexpr int kFrames = 4800;

/// Writes blip.wav at the given path (or arranges what stands there); false if it could not.
using MakeFile = std::function<bool(const QString &path)>;

// True only if every byte was accepted, so a short write fails the row's setup instead of testing
// the wrong file. An empty array still creates the file: write returns 0, which equals its size.
// The file is closed on return, before any caller loads it or changes its mode.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Appends a little-endian whole number of the given type.
template<typename T> void Put(QByteArray &bytes, T value)
{
    // Callers name T explicitly, because it fixes the field's width: an int passed to Put<quint16>
    // is narrowed to the two bytes the header wants. The append gives a length since zero bytes
    // are ordinary data here.
    char le[sizeof(T)];
    qToLittleEndian<T>(value, le);
    bytes.append(le, sizeof(T));
}

/// A canonical 44-byte PCM WAV header that states dataBytes of samples, whatever follows.
QByteArray WavHeader(int channels, int rate, int bits, quint32 dataBytes)
{
    // Bytes per frame: 2 for 16-bit mono, 1 for 8-bit mono, and 0 when a row asks for no channels.
    const int blockAlign = channels * bits / 8;
    QByteArray header("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. Even the
    // largest size used here, 0x7ffffff0, stays within 32 bits after the addition.
    Put<quint32>(header, 36 + dataBytes);
    header.append("WAVEfmt ");
    Put<quint32>(header, 16);
    Put<quint16>(header, 1);
    Put<quint16>(header, channels);
    Put<quint32>(header, rate);
    // The cast makes the product unsigned, so an extreme rate cannot overflow a signed int.
    Put<quint32>(header, static_cast<quint32>(rate) * blockAlign);
    Put<quint16>(header, blockAlign);
    Put<quint16>(header, bits);
    header.append("data");
    Put<quint32>(header, dataBytes);
    return header;
}

/// frames of a 16-bit mono 440 Hz tone at 48 kHz, as raw little-endian samples.
QByteArray ToneSamples(int frames)
{
    // Each frame adds two bytes, so kFrames gives 9600, the 2 * kFrames that the matching headers
    // state. A tone between -1 and 1 scales to at most 32767 either way, which fits a qint16.
    QByteArray samples;
    const auto tone = soundtest::Sine(440, 48000);
    for (int f = 0; f < frames; ++f)
        Put<qint16>(samples, static_cast<qint16>(tone(f, 0) * 32767));
    return samples;
}

// Succeeds without touching the path, so the row goes on to load from a folder that exists but
// holds no blip.wav.
MakeFile Nothing()
{
    return [](const QString &) { return true; };
}

MakeFile Bytes(const QByteArray &bytes)
{
    // The bytes are captured by value because the maker runs in the test function, after the data
    // function that built them has returned.
    return [bytes](const QString &path) { return WriteBytes(path, bytes); };
}

MakeFile Folder()
{
    return [](const QString &path) { return QDir().mkdir(path); };
}

MakeFile Unreadable()
{
    return [](const QString &path) {
        // The content is a complete, valid sound, so the permissions alone can cause the refusal.
        // The mode is cleared last, once the bytes are written.
        return WriteBytes(path, WavHeader(1, 48000, 16, 2 * kFrames) + ToneSamples(kFrames))
                && ::chmod(QFile::encodeName(path).constData(), 0) == 0;
    };
}

/// A valid file written by libsndfile: a 440 Hz tone on every channel.
MakeFile Tone(int subtype, int rate, int channels, int frames = kFrames)
{
    return [=](const QString &path) {
        return soundtest::WriteWav(path.toStdString(), subtype, rate, channels, frames,
                                   soundtest::Sine(440, rate));
    };
}

/// A header stating more frames than any sound may have, over a sparse file of that size:
/// the refusal must come before anything is read or allocated.
MakeFile TooLong()
{
    return [](const QString &path) {
        // One frame past the limit. In 8-bit mono a frame is one byte, so the same number serves
        // as the frame count, the stated data size and the length added after the 44-byte header.
        const qint64 frames = kMaxSoundFrames + 1;
        QFile file(path);
        return file.open(QIODevice::WriteOnly)
                && file.write(WavHeader(1, 192000, 8, static_cast<quint32>(frames))) == 44
                && file.resize(44 + frames);
    };
}

} // namespace

// Lets a MakeFile travel through a data table column, from addColumn to QFETCH. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeFile)

class TestBadSoundFiles : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests and removed with the test object. Each row works in a subfolder
    // named after its tag, so tags must differ between tests too, or one row would find another's
    // blip.wav.
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void loads_data();
    void loads();
    void refused_data();
    void refused();
    void nonFiniteSamples_data();
    void nonFiniteSamples();
    void namedPipe();
};

void TestBadSoundFiles::loads_data()
{
    QTest::addColumn<MakeFile>("make");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frames"); // as loaded

    const QByteArray header = WavHeader(1, 48000, 16, 2 * kFrames);
    // The header states 9600 bytes but 4801 follow: 2400 whole frames and one odd byte. The odd
    // byte must be dropped, which leaves kFrames / 2.
    QTest::newRow("truncated sample data, mid-sample")
            << Bytes(header + ToneSamples(kFrames).left(kFrames + 1)) << 1 << 16 << 48000
            << kFrames / 2;
    // The stated size is close to 2 GB while 9600 bytes follow, so the expected length comes from
    // what is there and not from the header.
    QTest::newRow("data chunk larger than the file")
            << Bytes(WavHeader(1, 48000, 16, 0x7ffffff0) + ToneSamples(kFrames)) << 1 << 16 << 48000
            << kFrames;
    QTest::newRow("2 channels") << Tone(SF_FORMAT_PCM_16, 48000, 2) << 2 << 16 << 48000 << kFrames;
    QTest::newRow("6 channels") << Tone(SF_FORMAT_FLOAT, 48000, 6) << 6 << 32 << 48000 << kFrames;
    QTest::newRow("8-bit") << Tone(SF_FORMAT_PCM_U8, 48000, 1) << 1 << 8 << 48000 << kFrames;
    QTest::newRow("24-bit") << Tone(SF_FORMAT_PCM_24, 48000, 1) << 1 << 24 << 48000 << kFrames;
    QTest::newRow("32-bit integer")
            << Tone(SF_FORMAT_PCM_32, 48000, 1) << 1 << 32 << 48000 << kFrames;
    QTest::newRow("32-bit float") << Tone(SF_FORMAT_FLOAT, 48000, 1) << 1 << 32 << 48000 << kFrames;
    QTest::newRow("8 kHz") << Tone(SF_FORMAT_PCM_16, 8000, 1, 800) << 1 << 16 << 8000 << 800;
    QTest::newRow("192 kHz") << Tone(SF_FORMAT_PCM_16, 192000, 1, 19200) << 1 << 16 << 192000
                             << 19200;
    // At this rate 4800 frames would last 80 minutes; the test renders a fixed number of output
    // frames, so it does not wait for them.
    QTest::newRow("1 Hz") << Bytes(WavHeader(1, 1, 16, 2 * kFrames) + ToneSamples(kFrames)) << 1
                          << 16 << 1 << kFrames;
    // With 8-bit mono the byte rate equals the sample rate and still fits its field. The samples
    // are unsigned with their middle at 128, so a steady 0x20 is not silence.
    QTest::newRow("2147483647 Hz")
            << Bytes(WavHeader(1, 0x7fffffff, 8, kFrames) + QByteArray(kFrames, '\x20')) << 1 << 8
            << 0x7fffffff << kFrames;
}

void TestBadSoundFiles::loads()
{
    QFETCH(MakeFile, make);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(int, rate);
    QFETCH(int, frames);
    const QString folder = dir_.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(make(folder + "/blip.wav"));

    {
        // The inner block destroys the scene before the last count of live objects, which must
        // then be back to none.
        const SceneSettings settings = soundtest::StartSettings(folder.toStdString());
        SoundScene scene;
        const base::Status status = soundtest::InitialiseOnLoopback(scene, settings);
        // The message may be evaluated even when the check passes, so error() is only asked of a
        // status that failed.
        QVERIFY2(status.ok(), status.ok() ? "" : status.error().Describe().c_str());

        const WAVEFORMATEX &format = scene.SourceBuffer()->Format();
        QCOMPARE(format.channels, channels);
        QCOMPARE(format.bitsPerSample, bits);
        QCOMPARE(format.samplesPerSec, rate);
        // The buffer holds exactly the frames the file has: its last one can be reached.
        QVERIFY(scene.SourceBuffer()->SetCurrentPosition((frames - 1) * format.blockAlign).ok());
        // For 4800 frames of 16-bit mono, offset 9598 is accepted and 9600, one past the last
        // frame, is refused. Together the two checks pin the length exactly.
        QVERIFY(!scene.SourceBuffer()->SetCurrentPosition(frames * format.blockAlign).ok());
        // Back to the start, since the check above left the position on the last frame and playing
        // would begin there.
        QVERIFY(scene.SourceBuffer()->SetCurrentPosition(0).ok());

        auto position = scene.Source3D()->GetPosition();
        QVERIFY(position.ok());
        QCOMPARE(position.value(), (Vector3 { 3, 0, 0 }));
        QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 1, 1 }));

        // And it plays: mixed without a fault, whatever its rate.
        QVERIFY(scene.BeginPlay().ok());
        soundtest::Heard heard;
        const base::Status rendered = soundtest::Render(*scene.SoundDevice(), 2048, heard);
        QVERIFY2(rendered.ok(), rendered.ok() ? "" : rendered.error().Describe().c_str());
        // Shut down explicitly, so that an error in the release is seen; a destructor could not
        // report it.
        QVERIFY(scene.Shutdown().ok());
    }
    QCOMPARE(CountLiveObjects(), LiveObjects {});
}

void TestBadSoundFiles::refused_data()
{
    QTest::addColumn<MakeFile>("make");
    // A piece of text the reason must contain, not the whole of it.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("needsPermissions"); // meaningless as root, who reads anything

    QTest::newRow("missing") << Nothing() << "no such file" << false;
    QTest::newRow("empty") << Bytes({}) << "empty (0 bytes)" << false;
    QTest::newRow("a folder named blip.wav") << Folder() << "is a folder" << false;
    QTest::newRow("no read permission") << Unreadable() << "Permission denied" << true;
    // Thirty bytes end inside the byte rate field of the format chunk, before any data chunk
    // begins.
    QTest::newRow("truncated header")
            << Bytes(WavHeader(1, 48000, 16, 2 * kFrames).left(30)) << "not a sound file" << false;
    QTest::newRow("zero frames") << Tone(SF_FORMAT_PCM_16, 48000, 1, 0) << "0 frames" << false;
    // The header promises 9600 bytes and none follow, so the count must again come from the file's
    // real content.
    QTest::newRow("header and no samples")
            << Bytes(WavHeader(1, 48000, 16, 2 * kFrames)) << "0 frames" << false;
    QTest::newRow("not a sound file")
            << Bytes(QByteArray("This is not a sound file at all.\n").repeated(100))
            << "not a sound file" << false;
    QTest::newRow("no channels") << Bytes(WavHeader(0, 48000, 16, 2 * kFrames)
                                          + ToneSamples(kFrames))
                                 << "not a sound file" << false;
    QTest::newRow("longer than any sound may be") << TooLong() << "too long" << false;
}

void TestBadSoundFiles::refused()
{
    QFETCH(MakeFile, make);
    QFETCH(QString, problem);
    QFETCH(bool, needsPermissions);
    if (needsPermissions && ::geteuid() == 0)
        QSKIP("running as root, which may read any file whatever its permissions");
    const QString folder = dir_.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/blip.wav";
    QVERIFY(make(path));

    {
        const SceneSettings settings = soundtest::StartSettings(folder.toStdString());
        SoundScene scene;
        const base::Status status = soundtest::InitialiseOnLoopback(scene, settings);
        QVERIFY(!status.ok());
        QCOMPARE(status.error().call, std::string("CreateSoundBufferFromFile"));
        const QString reason = QString::fromStdString(status.error().reason);
        // The subject must be the full path, while the reason need only contain the row's text.
        QVERIFY2(QString::fromStdString(status.error().subject) == path && reason.contains(problem),
                 status.error().Describe().c_str());

        // The run ended at the load: the new device stays, no buffer was kept or left behind.
        QVERIFY(scene.SoundDevice());
        QVERIFY(!scene.SourceBuffer() && !scene.Source3D() && !scene.Listener3D());
        QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 0, 0 }));
    }
    QCOMPARE(CountLiveObjects(), LiveObjects {});
}

void TestBadSoundFiles::nonFiniteSamples_data()
{
    QTest::addColumn<int>("subtype");
    QTest::addColumn<float>("sample");
    // The cast matches the column's declared type, float, which QTest checks for every value.
    QTest::newRow("32-bit float, NaN") << int(SF_FORMAT_FLOAT) << float(qQNaN());
    QTest::newRow("32-bit float, infinity") << int(SF_FORMAT_FLOAT) << float(qInf());
    QTest::newRow("32-bit float, minus infinity") << int(SF_FORMAT_FLOAT) << -float(qInf());
    QTest::newRow("64-bit float, NaN") << int(SF_FORMAT_DOUBLE) << float(qQNaN());
}

void TestBadSoundFiles::nonFiniteSamples()
{
    // A float file may hold values that are no numbers; they must never reach the output.
    QFETCH(int, subtype);
    QFETCH(float, sample);
    const QString folder = dir_.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/blip.wav";
    const auto tone = soundtest::Sine(440, soundtest::kRate);
    // A single bad sample at frame 100 sits in an otherwise ordinary tone, so anything not finite
    // in the output stems from it.
    QVERIFY(soundtest::WriteWav(
            path.toStdString(), subtype, soundtest::kRate, 1, kFrames,
            [&](int frame, int channel) { return frame == 100 ? sample : tone(frame, channel); }));

    const SceneSettings settings = soundtest::StartSettings(folder.toStdString());
    SoundScene scene;
    const base::Status status = soundtest::InitialiseOnLoopback(scene, settings);
    if (!status.ok()) {
        // Refusing the file is as good, if the reason names it.
        QVERIFY2(status.error().subject == path.toStdString(), status.error().Describe().c_str());
        return;
    }
    QVERIFY(scene.BeginPlay().ok());
    soundtest::Heard heard;
    // Rendering four times the file's length carries on well past the bad frame, so a value that
    // lingered in the mixer's running state would show as well.
    QVERIFY(soundtest::Render(*scene.SoundDevice(), 4 * kFrames, heard).ok());
    int nonFinite = 0;
    for (const std::vector<float> *ear : { &heard.left, &heard.right })
        nonFinite += int(
                std::count_if(ear->begin(), ear->end(), [](float s) { return !std::isfinite(s); }));
    QVERIFY2(nonFinite == 0,
             qPrintable(QStringLiteral("%1 of %2 output samples are not finite (%3)")
                                .arg(nonFinite)
                                .arg(2 * 4 * kFrames)
                                .arg(QString::fromStdString(scene.SourceBuffer()->Algorithm3D()))));
}

void TestBadSoundFiles::namedPipe()
{
    // Opening a pipe waits for a writer: no writer ever comes in the program. Here one comes
    // after a while, so that a load that waits shows as slow rather than as a hung test.
    const QString folder = dir_.filePath("pipe");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray path = QFile::encodeName(folder + "/blip.wav");
    QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    // Twice the limit checked at the end: a load that blocks until the writer comes takes about
    // 2000 ms and clearly fails the 1000 ms check.
    constexpr auto kPatience = std::chrono::seconds(2);
    std::mutex mutex;
    std::condition_variable loaded;
    bool done = false;
    std::thread writer([&] {
        std::unique_lock lock(mutex);
        // The predicate covers a load that finishes before this thread starts waiting, as well as
        // spurious wake-ups. The result is false only if the time ran out with done still unset.
        if (!loaded.wait_for(lock, kPatience, [&] { return done; })) {
            // Without O_NONBLOCK this open would itself wait for a reader. With it, the open fails
            // at once if nobody is reading; if a load is blocked, it gets its writer and then,
            // after the close, the end of the file.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });

    const SceneSettings settings = soundtest::StartSettings(folder.toStdString());
    SoundScene scene;
    QElapsedTimer clock;
    clock.start();
    const base::Status status = soundtest::InitialiseOnLoopback(scene, settings);
    // Taken before the join, so it measures the load alone.
    const qint64 waited = clock.elapsed();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    loaded.notify_one();
    // Joined before any check, because a failing QVERIFY returns at once and destroying a thread
    // that is still joinable ends the program. The writer also refers to locals of this function,
    // so it must finish first.
    writer.join();

    QVERIFY(!status.ok());
    QVERIFY2(status.error().subject == path.toStdString(), status.error().Describe().c_str());
    QVERIFY2(waited < 1000,
             qPrintable(QStringLiteral("the load waited %1 ms for a writer to the pipe: %2")
                                .arg(waited)
                                .arg(QString::fromStdString(status.error().Describe()))));
}

QTEST_GUILESS_MAIN(TestBadSoundFiles)
#include "tst_bad_sound_files.moc"
