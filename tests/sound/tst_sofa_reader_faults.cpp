// Files on which libmysofa itself fails (the fuzzer's finds, fuzz/sofa-regressions/libmysofa):
// it hangs or leaks on them. Read in the reader's own process, each is refused with the reason,
// within the reader's time limit, and the program goes on.
#include "hrtf_data_set.h"

#include <QtTest>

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

    void refused_data()
    {
        QTest::addColumn<QString>("path");
        const QDir kept(QStringLiteral(VIRELDA_SOFA_REGRESSIONS "/libmysofa"));
        for (const QString &name : kept.entryList({ QStringLiteral("*.sofa") }, QDir::Files))
            QTest::newRow(qPrintable(name)) << kept.filePath(name);
    }
    void refused()
    {
        QFETCH(QString, path);
        QElapsedTimer timer;
        timer.start();
        const base::Result<sound::MadeHrtfSet> made
                = sound::MakeHrtfDataSet(path.toStdString(), 48000);
        qInfo("%.1f s: %s", double(timer.elapsed()) / 1000,
              made ? "made" : made.error().reason.c_str());
        QVERIFY(!made);
        QCOMPARE(made.error().kind, base::ErrorKind::BadFile);
        QVERIFY2(made.error().reason.starts_with("'" + path.toStdString() + "' "),
                 made.error().Describe().c_str());
        QVERIFY(QDir(home_.path()).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestSofaReaderFaults)
#include "tst_sofa_reader_faults.moc"
