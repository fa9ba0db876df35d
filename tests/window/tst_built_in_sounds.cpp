// The sounds the build writes beside the program: each is there, in the format the program
// promises, and its loop joins without a click.
#include "built_in_sounds.h"

#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

class TestBuiltInSounds : public QObject
{
    Q_OBJECT

private slots:
    void written_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rate");
        // Every built-in sound has its row: one without its file here fails the row count.
        QCOMPARE(window::BuiltInSounds().size(), std::size_t(2));
        QTest::newRow("blip.wav") << "blip.wav" << 44100;
        QTest::newRow("noise.wav") << "noise.wav" << 48000;
    }
    void written()
    {
        QFETCH(QString, file);
        QFETCH(int, rate);
        const auto &sounds = window::BuiltInSounds();
        QVERIFY(std::any_of(sounds.begin(), sounds.end(), [&](const window::BuiltInSound &sound) {
            return file == QLatin1String(sound.file);
        }));

        const QByteArray path
                = (qEnvironmentVariable("VIRELDA_BIN_DIR") + u'/' + file).toLocal8Bit();
        SF_INFO info {};
        SNDFILE *sound = sf_open(path.constData(), SFM_READ, &info);
        QVERIFY2(sound, sf_strerror(nullptr));
        std::vector<float> samples(static_cast<std::size_t>(info.frames));
        const sf_count_t read = sf_readf_float(sound, samples.data(), info.frames);
        sf_close(sound);
        // Mono 16-bit WAV, under a second: what 3D playback takes, and a loop that comes round
        // again soon.
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.samplerate, rate);
        QVERIFY(info.frames > rate / 10 && info.frames < rate);
        QCOMPARE(read, info.frames);

        // The step from the last sample to the first, where the loop joins, stands out from the
        // sound's own steps as a click: it must be lost among the least of them.
        float largest = 0;
        for (std::size_t i = 1; i < samples.size(); ++i)
            largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
        const float join = std::abs(samples.front() - samples.back());
        QVERIFY2(join <= largest / 100,
                 qPrintable(QStringLiteral("a step of %1 at the join, the largest within %2")
                                    .arg(join)
                                    .arg(largest)));
    }
};

QTEST_GUILESS_MAIN(TestBuiltInSounds)
#include "tst_built_in_sounds.moc"
