// Reading sound files: the formats libsndfile writes, the downmix, and what is refused.
#include "sound_file.h"
#include "sound_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <sndfile.h>

using namespace sound;

// Writes sound files into a temporary folder and reads them back, checking the reported format and
// the mono samples, or the error where reading must fail. The reads and refuses tests are driven
// by their data rows, while nonFiniteSamplesAreSilence stands alone. Accepted files are compared
// with the formula that made them, and refused ones by subject, reason and kind. All tests share
// the one folder, so initTestCase must find it valid before any of them writes.
class TestSoundFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void nonFiniteSamplesAreSilence();
};

// The last two columns are what the reader must report: format tag 1 is integer PCM and 3 is
// floating point, with the bits of one sample of one channel. Both the mono rows and the rows with
// more channels must come back as a single channel of samples.
void TestSoundFile::reads_data()
{
    QTest::addColumn<int>("subtype"); // libsndfile subtype
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("formatTag");
    QTest::addColumn<int>("bits");
    QTest::newRow("8-bit PCM, 8 kHz") << int(SF_FORMAT_PCM_U8) << 8000 << 1 << 1 << 8;
    QTest::newRow("16-bit PCM, 44.1 kHz") << int(SF_FORMAT_PCM_16) << 44100 << 1 << 1 << 16;
    QTest::newRow("24-bit PCM, 48 kHz") << int(SF_FORMAT_PCM_24) << 48000 << 1 << 1 << 24;
    QTest::newRow("32-bit PCM, 192 kHz") << int(SF_FORMAT_PCM_32) << 192000 << 1 << 1 << 32;
    QTest::newRow("32-bit float, 48 kHz") << int(SF_FORMAT_FLOAT) << 48000 << 1 << 3 << 32;
    QTest::newRow("64-bit float, 22.05 kHz") << int(SF_FORMAT_DOUBLE) << 22050 << 1 << 3 << 64;
    QTest::newRow("16-bit PCM stereo") << int(SF_FORMAT_PCM_16) << 48000 << 2 << 1 << 16;
    QTest::newRow("float, 6 channels") << int(SF_FORMAT_FLOAT) << 48000 << 6 << 3 << 32;
}

void TestSoundFile::reads()
{
    QFETCH(int, subtype);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, formatTag);
    QFETCH(int, bits);
    // A tenth of a second: 800 frames at 8 kHz, 19200 at 192 kHz.
    const int frames = rate / 10;
    // Each channel its own level, so the downmix shows as their average.
    auto sample = [&](int frame, int channel) {
        // The loudest channel of the six-channel row peaks at 0.6, so no integer format clips.
        return static_cast<float>(0.1 * (channel + 1) * std::sin(frame * 0.05));
    };
    const std::string path = dir_.filePath("sound.wav").toStdString();
    QVERIFY(soundtest::WriteWav(path, subtype, rate, channels, frames, sample));

    base::Result<SoundData> read = ReadSoundFile(path);
    QVERIFY2(read.ok(), read.ok() ? "" : read.error().Describe().c_str());
    // The format describes the file, not the downmix: 16-bit stereo at 48 kHz must give a block of
    // 4 bytes and 192000 bytes a second, though the samples come back as mono.
    const WAVEFORMATEX &format = read.value().format;
    QCOMPARE(format.formatTag, formatTag);
    QCOMPARE(format.channels, channels);
    QCOMPARE(format.samplesPerSec, rate);
    QCOMPARE(format.bitsPerSample, bits);
    QCOMPARE(format.blockAlign, channels * bits / 8);
    QCOMPARE(format.avgBytesPerSec, rate * channels * bits / 8);

    const std::vector<float> &mono = read.value().mono;
    QCOMPARE(static_cast<int>(mono.size()), frames);
    // One step of 8-bit PCM is 1/128, so two steps are allowed there. A 16-bit step is about
    // 0.00003, well within the tolerance of the other formats.
    const double tolerance = bits == 8 ? 1.0 / 64 : 1e-4;
    for (int f = 0; f < frames; f += 97) {
        // The average of 0.1, 0.2 up to 0.1 times the channel count: 0.1 for mono, 0.15 for
        // stereo, 0.35 for six channels. A sum, or the first channel alone, would miss it.
        const double expected = 0.1 * (channels + 1) / 2.0 * std::sin(f * 0.05);
        QVERIFY2(std::abs(mono[f] - expected) < tolerance, qPrintable(QString::number(f)));
    }

    // The same bytes from memory read the same.
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The span only views the array, so bytes must outlive the call. The samples are then compared
    // exactly, without a tolerance, because both ways decode the same bytes.
    base::Result<SoundData> fromMemory
            = ReadSoundMemory(std::as_bytes(std::span(bytes.constData(), bytes.size())), "memory");
    QVERIFY(fromMemory.ok());
    QVERIFY(fromMemory.value().mono == mono);
    QCOMPARE(fromMemory.value().format.blockAlign, format.blockAlign);
}

void TestSoundFile::nonFiniteSamplesAreSilence()
{
    // NaN and infinity are no sound; everything else plays as the file holds it, even past 1.
    const float samples[] = { 0.25f, NAN, INFINITY, -INFINITY, 2.0f };
    const std::string path = dir_.filePath("nonfinite.wav").toStdString();
    QVERIFY(soundtest::WriteWav(path, SF_FORMAT_FLOAT, 48000, 1, 5,
                                [&](int frame, int) { return samples[frame]; }));
    const base::Result<SoundData> sound = ReadSoundFile(path);
    QVERIFY(sound.ok());
    QCOMPARE(sound.value().mono, (std::vector<float> { 0.25f, 0, 0, 0, 2.0f }));
}

// Names in angle brackets tell refuses what to set up instead of being written as content. Each
// row has its own file name, as the folder is kept between rows and missing.wav must never be
// created.
void TestSoundFile::refuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // written as is unless it is "<special>"
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << "missing.wav" << QByteArray("<none>") << "no such file";
    QTest::newRow("empty") << "empty.wav" << QByteArray() << "empty";
    QTest::newRow("directory") << "folder.wav" << QByteArray("<directory>") << "folder";
    QTest::newRow("garbage") << "garbage.wav" << QByteArray(4096, '\x5a') << "not a sound file";
    // The length is given because the text holds zero bytes, which would otherwise end it early.
    // The 16 bytes stop right after the name of the format chunk, before its size.
    QTest::newRow("truncated header")
            << "short.wav" << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << "not a sound file";
    QTest::newRow("zero frames") << "silent.wav" << QByteArray("<zero frames>") << "0 frames";
    QTest::newRow("too long") << "long.wav" << QByteArray("<too long>") << "too long";
}

void TestSoundFile::refuses()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    const QString path = dir_.filePath(name);
    if (content == "<directory>") {
        QVERIFY(QDir(dir_.path()).mkdir(name));
    } else if (content == "<zero frames>") {
        QVERIFY(soundtest::WriteWav(path.toStdString(), SF_FORMAT_PCM_16, 48000, 1, 0,
                                    soundtest::Noise()));
    } else if (content == "<too long>") {
        // A header that promises one frame too many, over a sparse file that holds them.
        const quint32 dataBytes = static_cast<quint32>((kMaxSoundFrames + 1) * 2);
        QByteArray header;
        QDataStream out(&header, QIODevice::WriteOnly);
        // WAV numbers are little-endian, while QDataStream writes big-endian by default. The tags
        // go through writeRawData, which adds no length before them.
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("RIFF", 4);
        // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for
        // the data chunk's header, then the samples.
        out << quint32(36 + dataBytes);
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000)
            << quint16(2) << quint16(16);
        out.writeRawData("data", 4);
        out << dataBytes;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(header), header.size());
        // Extends the file to the promised length without writing the samples, so it cannot be
        // refused as cut short instead of too long.
        QVERIFY(file.resize(header.size() + dataBytes));
    } else if (content != "<none>") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    base::Result<SoundData> read = ReadSoundFile(path.toStdString());
    QVERIFY(!read.ok());
    // The file the failure is about, and why; of a kind the window refuses without closing.
    const QString reason = QString::fromStdString(read.error().reason);
    QCOMPARE(QString::fromStdString(read.error().subject), path);
    QVERIFY2(reason.contains(problem), qPrintable(reason));
    QCOMPARE(read.error().kind, base::ErrorKind::BadFile);
    // The header alone tells the same.
    if (QTest::currentDataTag() != QByteArray("truncated header")) {
        const base::Status examined = ExamineSoundFile(path.toStdString());
        QVERIFY(!examined);
        QCOMPARE(examined.error().reason, read.error().reason);
    }
}

QTEST_GUILESS_MAIN(TestSoundFile)
#include "tst_sound_file.moc"
