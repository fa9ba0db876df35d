// Replays every input the fuzzer once tripped on: each must decode or be refused, cleanly.
#include "sound_file.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace sound;

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
};

void TestFuzzRegressions::replay_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(QStringLiteral(VIRELDA_FUZZ_REGRESSIONS));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    QVERIFY2(!names.isEmpty(), qPrintable("no inputs in " + folder.path()));
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

void TestFuzzRegressions::replay()
{
    QFETCH(QString, path);
    // Named before the read, so a sanitizer that stops the run shows which input it was.
    qInfo("%s", qPrintable(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const Result<SoundData> fromMemory
            = ReadSoundMemory(std::as_bytes(std::span(bytes.constData(), bytes.size())), "input");
    if (fromMemory.ok()) {
        QVERIFY(!fromMemory.value().mono.empty());
        QVERIFY(fromMemory.value().format.channels >= 1);
    } else {
        QVERIFY2(fromMemory.error().reason.starts_with("'input' "),
                 fromMemory.error().reason.c_str());
    }

    // The file on disk takes the other way in; it must come to the same verdict.
    const Result<SoundData> fromFile = ReadSoundFile(path.toStdString());
    QCOMPARE(fromFile.ok(), fromMemory.ok());
    if (fromFile.ok()) {
        // A sample that is no number is the same sample both ways, though not equal to itself.
        const auto same
                = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        QVERIFY(std::equal(fromFile.value().mono.begin(), fromFile.value().mono.end(),
                           fromMemory.value().mono.begin(), fromMemory.value().mono.end(), same));
    }
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
