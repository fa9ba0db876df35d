// A user's SOFA file made into the engine's HRTF data set: the arithmetic of each step alone,
// the file made once in the cache folder and nowhere else, and the files refused with the
// reason. The sets are the tests' own (tools/make_sofa_file, in VIRELDA_SOFA_DIR).
#include "hrtf_data_set.h"
#include "hrtf_grid.h"
#include "mhr_format.h"
#include "sofa_conversion.h"

#include <QtTest>

#include <cmath>

using namespace sound;
using namespace sound::hrtf;

// Lets a vector of floats be a column of test data, as onset_data() needs. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::vector<float>)

namespace {

// Builds the path without looking for the file, so a name with no file behind it can serve as the
// missing one in refused_data().
QString SofaFile(const char *name)
{
    return QStringLiteral(VIRELDA_SOFA_DIR "/%1.sofa").arg(QLatin1String(name));
}

/// Every file under folder, by its path.
QStringList FilesUnder(const QString &folder)
{
    QStringList files;
    // Hidden files are listed too, so a leftover under a dotted name would show up in the tests
    // that expect no file.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order, and the lists are compared as a whole.
    files.sort();
    return files;
}

} // namespace

// Home and cache folder both point into home_, so listing home_ shows whatever a conversion has
// written there. The cache is emptied after each row, and the tests that count files rely on
// starting without any.
class TestHrtfDataSet : public QObject
{
    Q_OBJECT

    QTemporaryDir home_;

    // The folder the code under test is expected to choose by itself from XDG_CACHE_HOME.
    QString cacheFolder() const { return home_.filePath(QStringLiteral("cache/virelda/hrtf")); }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("cache"))));
    }
    // Removes the cache alone; a file a test puts elsewhere under home_ is for that test to
    // delete.
    void cleanup() { QDir(home_.filePath(QStringLiteral("cache"))).removeRecursively(); }

    void onset_data()
    {
        QTest::addColumn<std::vector<float>>("response");
        QTest::addColumn<int>("onset");
        QTest::newRow("a click") << std::vector<float> { 0, 0, 0, 1, 0 } << 3;
        // The size of a sample counts and not its sign.
        QTest::newRow("a negative click") << std::vector<float> { 0, 0, -1, 0 } << 2;
        // The peak is 1, so the threshold is 0.25: 0.2 falls short and 0.3 at index 3 is the first
        // to reach it.
        QTest::newRow("a rise: where it reaches a quarter of its peak")
                << std::vector<float> { 0, 0.1F, 0.2F, 0.3F, 1, 0.5F } << 3;
        // Without a peak there is no rise to look for, and the onset is the start.
        QTest::newRow("silence") << std::vector<float> { 0, 0, 0 } << 0;
    }
    void onset()
    {
        QFETCH(std::vector<float>, response);
        QFETCH(int, onset);
        QCOMPARE(Onset(response, 0.25), onset);
    }

    void onsetsBecomeDelays()
    {
        // The far ear's click 5 taps after the near ear's, both after 10 taps of travel, with
        // half a frame of delay given: the delays keep the difference and the filters start
        // together, 2 taps before their clicks.
        EarPair pair;
        pair.filters[0].assign(32, 0.0F);
        pair.filters[1].assign(32, 0.0F);
        pair.filters[0][15] = 0.5F;
        pair.filters[1][10] = 1.0F;
        pair.filters[1][11] = -0.5F;
        pair.delays = { 0.5, 0.0 };
        std::vector<EarPair> pairs = { pair };
        // Ear 0 has its onset at 15 and ear 1 at 10; to leave 2 taps in front, the filters move
        // earlier by 13 and by 8, and those taps go into the delays.
        MoveOnsetsIntoDelays(pairs, 0.25, 2);
        QCOMPARE(pairs[0].filters[0][2], 0.5F);
        QCOMPARE(pairs[0].filters[1][2], 1.0F);
        QCOMPARE(pairs[0].filters[1][3], -0.5F);
        // The filters keep their length: what leaves at the front is made up at the end.
        QCOMPARE(pairs[0].filters[1].size(), std::size_t(32));
        // 13 - 8 = 5 taps from the filters and the half frame given at the start make 5.5, which
        // the whole-frame delays below round to 6.
        QCOMPARE(pairs[0].delays[0] - pairs[0].delays[1], 5.5);
        // The engine's delays: the earliest ear at 0, whole frames.
        QCOMPARE(EngineDelays(pairs), (std::vector<int> { 6, 0 }));

        // A click at the very start moves later, not out of the filter.
        const std::vector<float> early = Shifted(std::vector<float> { 1, 0.5F, 0, 0 }, -2);
        // A negative shift moves the response later: two zeros come in at the front and the last
        // two taps drop out, so the length stays 4.
        QCOMPARE(early, (std::vector<float> { 0, 0, 1, 0.5F }));
    }

    void engineTaps_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<int>("engine");
        // Lengths are raised to the next multiple of 8 and held to 128 at most: 20 becomes 24, 3
        // becomes 8, and 236 would be 240 but for the limit.
        QTest::newRow("a typical 256: trimmed to the engine's 128") << 256 << 128;
        QTest::newRow("one resampled to 236") << 236 << 128;
        QTest::newRow("a short one, padded to a multiple of 8") << 20 << 24;
        QTest::newRow("very short") << 3 << 8;
    }
    void engineTaps()
    {
        QFETCH(int, taps);
        QFETCH(int, engine);
        QCOMPARE(EngineTaps(taps, kTapStep, kMaxTaps), engine);
    }

    void checkedAsTheEngineReadsIt_data()
    {
        // What a reader turned by a fault of libmysofa's could hand back, and one it would not.
        QTest::addColumn<int>("at");
        // VALUE is written at offset AT; -1 changes nothing and -2 means the last byte. CUT is the
        // number of bytes then taken off the end.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as written") << -1 << 0 << 0 << true;
        // The header is the eight characters "MinPHR02", so offset 7 is its last digit.
        QTest::newRow("another header") << 7 << int('1') << 0 << false;
        QTest::newRow("16-bit samples said") << 12 << 0 << 0 << false;
        // 136 is a multiple of 8, so it is the limit of 128 that refuses it.
        QTest::newRow("more taps than the engine holds") << 14 << 136 << 0 << false;
        // The set below has five elevations; four are already too few.
        QTest::newRow("too few elevations") << 18 << 4 << 0 << false;
        QTest::newRow("no azimuth at an elevation") << 19 << 0 << 0 << false;
        // The longest delay the engine holds is 63 frames, so 64 is the first one past it.
        QTest::newRow("a delay past the engine's") << -2 << 64 << 0 << false;
        QTest::newRow("cut short") << -1 << 0 << 1 << false;
    }
    void checkedAsTheEngineReadsIt()
    {
        QFETCH(int, at);
        QFETCH(int, value);
        QFETCH(int, cut);
        QFETCH(bool, accepted);
        MinPhrSet set;
        set.rate = 48000;
        set.taps = 8;
        set.twoEars = true;
        // The rings add up to 1 + 4 + 8 + 4 + 1 = 18 directions. The two arrays must agree with
        // that: 18 * 8 taps * 2 ears = 288 coefficients, and 18 * 2 = 36 delays.
        set.azimuthCounts = { 1, 4, 8, 4, 1 };
        set.coefficients.assign(18 * 8 * 2, 0.5F);
        set.delays.assign(18 * 2, 3);
        base::Result<std::vector<unsigned char>> bytes = EncodeMinPhr02(set);
        QVERIFY(bytes);
        // A reference, so the changes below are made to the encoded bytes themselves. The set is
        // encoded correctly first, which leaves the one change as the reason for a refusal.
        std::vector<unsigned char> &file = bytes.value();
        if (at >= 0)
            file[std::size_t(at)] = static_cast<unsigned char>(value);
        // The delays stand at the end of the file, so its last byte is one of them.
        if (at == -2)
            file.back() = static_cast<unsigned char>(value);
        file.resize(file.size() - std::size_t(cut));
        const base::Status checked = CheckMinPhr02(file);
        QVERIFY2(checked.ok() == accepted, checked ? "accepted" : checked.error().reason.c_str());
    }

    void grid()
    {
        // 37 elevations from -90 to 90 are 5 degrees apart, which puts eye level at ring 18; 72
        // azimuths are 5 degrees apart too. Straight up and straight down are a single point each.
        const Grid grid = MakeGrid(37, 72);
        QCOMPARE(grid.azimuthCounts.size(), std::size_t(37));
        QCOMPARE(grid.azimuthCounts.front(), 1);
        QCOMPARE(grid.azimuthCounts[18], 72);
        QCOMPARE(grid.azimuthCounts.back(), 1);
        const std::vector<GridPoint> points = grid.Points();
        QCOMPARE(int(points.size()), grid.Size());
        // Eye level starts after the 18 rings below it; its 19th point is on the right.
        int eyeLevel = 0;
        // The points are listed ring by ring from the lowest up, so the sizes of the rings below
        // give the index where eye level starts.
        for (int e = 0; e < 18; ++e)
            eyeLevel += grid.azimuthCounts[std::size_t(e)];
        // 18 steps of 5 degrees from the front make 90, the right.
        const GridPoint right = points[std::size_t(eyeLevel + 18)];
        QCOMPARE(right.elevation, 0.0);
        QCOMPARE(right.azimuth, 90.0);
        // SOFA's y points to the left: the right is -y.
        const Vector toTheRight = SofaDirection(right);
        QVERIFY(std::abs(toTheRight[1] + 1) < 1e-9 && std::abs(toTheRight[0]) < 1e-9);
        QVERIFY(std::abs(SofaDirection({ 90, 0 })[2] - 1) < 1e-9);
    }

    void widestGap()
    {
        const Grid grid = MakeGrid(37, 72);
        const std::vector<Vector> ahead = { { 1, 0, 0 } };
        // With a single direction measured, the widest gap is near the opposite one, about 180
        // degrees away. The last argument is the lowest elevation looked at.
        QVERIFY(WidestGap(grid, ahead, -30).degrees > 170);
        std::vector<Vector> everywhere;
        // A grid with steps of 10 degrees: a point in the middle of four neighbours is about 7
        // degrees from the nearest, within the 10 allowed.
        for (const GridPoint &point : MakeGrid(19, 36).Points())
            everywhere.push_back(SofaDirection(point));
        QVERIFY(WidestGap(grid, everywhere, -30).degrees < 10);
        // Measurements only above the horizon leave the lower directions uncovered.
        std::vector<Vector> above;
        for (const GridPoint &point : MakeGrid(19, 36).Points())
            if (point.elevation >= 0)
                above.push_back(SofaDirection(point));
        const Gap gap = WidestGap(grid, above, -30);
        // The nearest measurement to a point at -30 is on the horizon, 30 degrees up. Straight
        // down would be 90 away, so a result at -30 shows that lower points are left out.
        QVERIFY(gap.degrees >= 29);
        QCOMPARE(gap.where.elevation, -30.0);
    }

    void madeOnceInTheCache()
    {
        const QString sofa = SofaFile("model-head");
        const base::Result<MadeHrtfSet> first = MakeHrtfDataSet(sofa.toStdString(), 48000);
        QVERIFY2(first, first ? "" : first.error().Describe().c_str());
        QVERIFY(first.value().madeNow);
        const QFileInfo made(QString::fromStdString(first.value().path));
        QCOMPARE(made.absolutePath(), cacheFolder());
        // The engine names a set by its file's name without the extension.
        QCOMPARE(made.fileName(), QString::fromStdString(first.value().name) + ".mhr");
        // The finished set is the one file under home_: no temporary file stays behind, in the
        // cache or beside it.
        QCOMPARE(FilesUnder(home_.path()), QStringList { made.filePath() });
        QFile file(made.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(8), QByteArray("MinPHR02"));
        // Noted now so that a second write of the same file would show.
        const QDateTime written = made.lastModified();

        // The same content again, from another path: found, not made again.
        const QString copy = home_.filePath(QStringLiteral("mine.sofa"));
        QVERIFY(QFile::copy(sofa, copy));
        const base::Result<MadeHrtfSet> again = MakeHrtfDataSet(copy.toStdString(), 48000);
        QVERIFY2(again, again ? "" : again.error().Describe().c_str());
        QVERIFY(!again.value().madeNow);
        QCOMPARE(again.value().name, first.value().name);
        // A new QFileInfo, because the earlier one may answer from what it remembered.
        QCOMPARE(QFileInfo(made.filePath()).lastModified(), written);
        // The copy lies outside the cache, so cleanup() would leave it, and the count at the end
        // of this test would include it.
        QVERIFY(QFile::remove(copy));

        // Another rate is another set.
        const base::Result<MadeHrtfSet> other = MakeHrtfDataSet(sofa.toStdString(), 44100);
        QVERIFY2(other, other ? "" : other.error().Describe().c_str());
        QVERIFY(other.value().name != first.value().name);
        // The set made for 48000 Hz stays in place beside the new one.
        QCOMPARE(FilesUnder(home_.path()).size(), 2);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("reason");
        // The last column is a piece of the expected reason and not the whole sentence.
        QTest::newRow("another convention")
                << SofaFile("other-convention") << 48000 << "holds GeneralFIR measurements";
        QTest::newRow("one measurement")
                << SofaFile("one-measurement") << 48000 << "has too few directions";
        QTest::newRow("truncated") << SofaFile("truncated") << 48000 << "cut short";
        QTest::newRow("not HDF5") << SofaFile("not-hdf5") << 48000 << "is not a SOFA file";
        QTest::newRow("missing") << SofaFile("missing") << 48000 << "cannot be read";
        QTest::newRow("a folder") << QStringLiteral(VIRELDA_SOFA_DIR) << 48000 << "cannot be read";
        // This file converts at 48000 Hz in madeOnceInTheCache(), so the rate is what is refused
        // here.
        QTest::newRow("a rate the engine does not mix at")
                << SofaFile("model-head") << 4000 << "8000 to 192000 Hz";
        // The head's 53 frames at 48 kHz are 106 at 96 kHz: longer than the engine holds.
        QTest::newRow("delays too long at the rate")
                << SofaFile("model-head") << 96000 << "more than the engine's 63";
    }
    void refused()
    {
        QFETCH(QString, path);
        QFETCH(int, rate);
        QFETCH(QString, reason);
        const base::Result<MadeHrtfSet> made = MakeHrtfDataSet(path.toStdString(), rate);
        QVERIFY(!made);
        const base::Error &error = made.error();
        // These refusals share one kind, the rate and the delays included, so it is the reason
        // that tells them apart.
        QCOMPARE(error.kind, base::ErrorKind::BadFile);
        QVERIFY2(error.reason.find(reason.toStdString()) != std::string::npos,
                 error.Describe().c_str());
        QVERIFY2(error.subject == path.toStdString(), error.Describe().c_str());
        // A refused file leaves nothing behind, neither a set nor a part of one.
        QCOMPARE(FilesUnder(home_.path()), QStringList());
    }

    void fuzzRegressions_data()
    {
        QTest::addColumn<QString>("path");
        const QDir kept(QStringLiteral(VIRELDA_SOFA_REGRESSIONS));
        for (const QString &name : kept.entryList({ QStringLiteral("*.sofa") }, QDir::Files))
            QTest::newRow(qPrintable(name)) << kept.filePath(name);
        // An empty folder still gets one row, with no path, which the test reports as skipped.
        if (kept.isEmpty())
            QTest::newRow("none kept") << QString();
    }
    void fuzzRegressions()
    {
        // The inputs the fuzzer found faults with, ours and libmysofa's: each refused with its
        // reason, none reaching the program's own process.
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("no input kept");
        const base::Result<MadeHrtfSet> made = MakeHrtfDataSet(path.toStdString(), 48000);
        QVERIFY(!made);
        QCOMPARE(made.error().kind, base::ErrorKind::BadFile);
        // The reason goes on from the file's name, so it has to begin with "it ".
        QVERIFY2(made.error().subject == path.toStdString()
                         && made.error().reason.starts_with("it "),
                 made.error().Describe().c_str());
        qInfo("%s", made.error().reason.c_str());
        QCOMPARE(FilesUnder(home_.path()), QStringList());
    }

    void noCacheFolder()
    {
        // The cache folder is found through XDG_CACHE_HOME or else through HOME, so both have to
        // go.
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("HOME");
        const base::Result<MadeHrtfSet> made
                = MakeHrtfDataSet(SofaFile("model-head").toStdString(), 48000);
        // Put back before the first check: a failing QVERIFY leaves the function at once, and
        // later tests would then run without the two folders.
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("cache"))));
        QVERIFY(!made);
        // Another kind than in refused(): the file itself is a good one, and it is the place to
        // write to that is missing.
        QCOMPARE(made.error().kind, base::ErrorKind::Failed);
    }
};

QTEST_APPLESS_MAIN(TestHrtfDataSet)
#include "tst_hrtf_data_set.moc"
