// Files on which libmysofa itself fails (the fuzzer's finds, fuzz/sofa-regressions/libmysofa):
// it hangs or leaks on them. Read in the reader's own process, each is refused with the reason,
// within the reader's time limit, and the program goes on.
#include "hrtf_data_set.h"

#include <QtTest>

#include <future>
#include <vector>

class TestSofaReaderFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir home_;

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.path()));
    }

    void refused()
    {
        // All at once: each hang costs the reader's time limit.
        const QDir kept(QStringLiteral(VIRELDA_SOFA_REGRESSIONS "/libmysofa"));
        const QStringList names = kept.entryList({ QStringLiteral("*.sofa") }, QDir::Files);
        QVERIFY(!names.isEmpty());
        std::vector<std::future<base::Result<sound::MadeHrtfSet>>> reading;
        for (const QString &name : names)
            reading.push_back(std::async(std::launch::async, [path = kept.filePath(name)] {
                return sound::MakeHrtfDataSet(path.toStdString(), 48000);
            }));
        for (qsizetype i = 0; i < names.size(); ++i) {
            const std::string path = kept.filePath(names[i]).toStdString();
            const base::Result<sound::MadeHrtfSet> made = reading[std::size_t(i)].get();
            qInfo("%s", made ? "made" : made.error().reason.c_str());
            QVERIFY2(!made, path.c_str());
            QCOMPARE(made.error().kind, base::ErrorKind::BadFile);
            QVERIFY2(made.error().subject == path && made.error().reason.starts_with("it "),
                     made.error().Describe().c_str());
        }
        QVERIFY(QDir(home_.path()).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestSofaReaderFaults)
#include "tst_sofa_reader_faults.moc"
