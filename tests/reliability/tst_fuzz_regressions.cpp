// Replays every input the fuzzer once tripped on, against the system's libsndfile, through the
// program's own path: setup loads it as blip.wav, and it then plays, or setup is refused with
// the reason a user would read. Nothing may crash or hang.
#include "sound_file.h"
#include "sound_scene.h"
#include "sound_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>

using namespace sound;

namespace {

/// What each kept input must do: play (no reason), or be refused with a reason that begins with
/// this text. Every input in the folder needs its line here. Each tripped a
/// sanitizer inside libsndfile's parsers (see fuzz/sndfile-ignorelist.txt), inside the codec
/// libraries it reads through (fuzz/codecs-ignorelist.txt) or in our reader.
const std::map<QString, QString> kOutcomes = {
    // The frame count, from a data offset pushed far past the end, overflows.
    { "aiff-ima-adpcm-frame-count-overflow.aiff", "it is not a sound file it knows (" },
    // The data offset plus the data size overflows.
    { "au-data-size-overflow.au", "it is not a sound file it knows (" },
    // A FLAC comment of no length, passed to memchr as a null pointer and a length of 0; the
    // frames after it are damaged.
    { "flac-empty-comment-memchr.flac", "it cannot be decoded (" },
    // FLAC subframes whose samples, rebuilt from a fixed or a linear predictor in 32 bits,
    // overflow: the frames decode to noise, fail their check and are dropped.
    { "flac-fixed-restore-overflow.flac", "it cannot be decoded (" },
    { "flac-lpc-restore-overflow.flac", "it cannot be decoded (" },
    // Headers that fail to decode; libsndfile 1.2.0 leaks their stream description.
    { "ogg-vorbis-bad-setup-header-leak.ogg", "it is not a sound file it knows (" },
    // Bytes per sample times a negative channel count overflows.
    { "mat4-channel-count-overflow.mat", "it is not a sound file it knows (" },
    // Channels times frames times bytes per sample overflows.
    { "mat4-data-size-overflow.mat", "it is not a sound file it knows (" },
    // Vorbis codebooks, read from the packet and built into lookup tables with shifts that
    // overflow an int but keep the bits meant, as in every Vorbis file: it plays.
    { "vorbis-codebook-shifts.ogg", "" },
    // A-law and mu-law data whose end, from a ds64 data size near the largest 64-bit number,
    // wraps twice: the frame count stated is absurd.
    { "rf64-alaw-data-end-overflow.rf64", "it is too long: " },
    { "rf64-ulaw-data-end-overflow.rf64", "it is too long: " },
    // RIFF size or data size near the largest 64-bit number: the samples there play.
    { "rf64-riff-size-overflow.rf64", "" },
    { "rf64-seek-past-the-end-overflow.rf64", "" },
    // A data chunk size that overflows when rounded up: the samples there play.
    { "w64-data-chunk-size-overflow.w64", "" },
    // A format chunk size that overflows when its header is taken off.
    { "w64-fmt-chunk-size-overflow.w64", "it is not a sound file it knows (" },
    // An MPEG format chunk, read with a misaligned store, and no MPEG frame: libsndfile calls
    // that a missing or irregular file. The reason says what is true and keeps its words.
    { "wav-mpeg-layer-3-no-frames.wav",
      "it is not a sound file it knows (libsndfile: \"File does not exist or is not a regular file "
      "(possibly a pipe?)\", of a file that is there)" },
};

} // namespace

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void replay_data();
    void replay();
};

void TestFuzzRegressions::replay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("refusal");
    const QDir folder(QStringLiteral(VIRELDA_FUZZ_REGRESSIONS));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    QVERIFY2(!names.isEmpty(), qPrintable("no inputs in " + folder.path()));
    for (const QString &name : names) {
        const auto outcome = kOutcomes.find(name);
        QVERIFY2(outcome != kOutcomes.end(),
                 qPrintable(name + ": say in kOutcomes whether it plays or why it is refused"));
        QTest::newRow(qPrintable(name)) << folder.filePath(name) << outcome->second;
    }
}

void TestFuzzRegressions::replay()
{
    QFETCH(QString, path);
    QFETCH(QString, refusal);
    // Named before the read, so a sanitizer that stops the run shows which input it was.
    qInfo("%s", qPrintable(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // Read from memory and from disk, the two ways in come to the same verdict.
    const base::Result<SoundData> fromMemory
            = ReadSoundMemory(std::as_bytes(std::span(bytes.constData(), bytes.size())), "input");
    const base::Result<SoundData> fromFile = ReadSoundFile(path.toStdString());
    QCOMPARE(fromMemory.ok(), fromFile.ok());
    if (fromFile.ok()) {
        // A sample that is no number is the same sample both ways, though not equal to itself.
        const auto same
                = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        QVERIFY(std::equal(fromFile.value().mono.begin(), fromFile.value().mono.end(),
                           fromMemory.value().mono.begin(), fromMemory.value().mono.end(), same));
    } else {
        QCOMPARE(fromMemory.error().reason, fromFile.error().reason);
    }

    // The program's path: setup loads it as blip.wav.
    const QString folder = dir_.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString blip = folder + "/blip.wav";
    QVERIFY(QFile::copy(path, blip));
    {
        const SceneSettings settings = soundtest::StartSettings(folder.toStdString());
        SoundScene scene;
        const base::Status status = soundtest::InitialiseOnLoopback(scene, settings);
        if (refusal.isEmpty()) {
            QVERIFY2(status.ok(), status.ok() ? "" : status.error().Describe().c_str());
            QVERIFY(scene.BeginPlay().ok());
            soundtest::Heard heard;
            const base::Status rendered = soundtest::Render(*scene.SoundDevice(), 4096, heard);
            QVERIFY2(rendered.ok(), rendered.ok() ? "" : rendered.error().Describe().c_str());
            QVERIFY(scene.Shutdown().ok());
        } else {
            QVERIFY(!status.ok());
            QCOMPARE(status.error().call, std::string("CreateSoundBufferFromFile"));
            const QString reason = QString::fromStdString(status.error().reason);
            QCOMPARE(QString::fromStdString(status.error().subject), blip);
            QVERIFY2(reason.startsWith(refusal), qPrintable(reason));
        }
    }
    QCOMPARE(CountLiveObjects(), LiveObjects {});
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
