// The choices kept between runs: what the file keeps and gives back, and a file that cannot be
// read.
#include "kept_choices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using window::Choices;
using window::KeptChoices;

namespace {

// True only when every byte was taken: write() gives -1 or a smaller count on failure, which does
// not equal the size. The file is closed as the function returns, so the bytes are on disk before
// a KeptChoices reads them.
bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestKeptChoices : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QString path(const char *name) const { return dir_.filePath(QLatin1String(name)); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void keptForTheNextRun()
    {
        // Nothing here makes the folder "new", so Keep() can only succeed if it creates the folder
        // as well.
        const QString file = path("new/virelda.conf");
        const Choices chosen { "Headphones", "Default HRTF", "/music/tone.flac", "/music" };
        {
            // The first object is gone at the end of this block, so what the second one gives back
            // can only come from the file.
            KeptChoices first(file);
            QVERIFY(!first.Problem());
            QCOMPARE(first.Kept(), Choices {});
            QVERIFY(first.Keep(chosen));
        }
        KeptChoices second(file);
        QVERIFY(!second.Problem());
        QCOMPARE(second.Kept(), chosen);
        QVERIFY(second.Forget());
        // A new object reads the file again; asking second would only show what it holds in
        // memory.
        QCOMPARE(KeptChoices(file).Kept(), Choices {});
    }

    // It lives where the desktop keeps programs' settings, the test's own folder here.
    void inTheUsersConfigFolder()
    {
        QCOMPARE(KeptChoices::FilePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/virelda/virelda.conf"));
    }

    void unreadableFileIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("garbled") << QByteArray("\x01\x7f\x13 ~~ \xff\xfe binary junk\n") << false;
        QTest::newRow("a section left open") << QByteArray("[choices\ndevice\n") << false;
        QTest::newRow("no permission to read")
                << QByteArray("[choices]\ndevice=Headphones\n") << true;
    }
    void unreadableFileIsIgnored()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unreadable);
        if (unreadable && ::geteuid() == 0)
            QSKIP("root reads any file");
        // The row's tag is also its file's name, so tags must differ and be valid as file names.
        const QString file = path(QTest::currentDataTag());
        QVERIFY(Write(file, bytes));
        if (unreadable)
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0) == 0);
        const KeptChoices kept(file);
        QVERIFY(kept.Problem());
        // Problem() is checked before this line reads through it. A file that does not exist is no
        // problem, as keptForTheNextRun() shows; one that is there but cannot be read is.
        QCOMPARE(kept.Problem()->kind, base::ErrorKind::BadFile);
        QCOMPARE(kept.Kept(), Choices {});
        // With its permissions at 0 the file cannot be opened for the comparison below, so that
        // row ends here.
        if (unreadable)
            return;
        // Left as it is until the user chooses; replaced then.
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), bytes);
        KeptChoices replaced(file);
        QVERIFY(replaced.Keep({ "Speakers", {}, {}, {} }));
        QCOMPARE(KeptChoices(file).Kept().device, QStringLiteral("Speakers"));
        QVERIFY(!KeptChoices(file).Problem());
    }
};

// A QCoreApplication is enough, as no widget is made here.
QTEST_GUILESS_MAIN(TestKeptChoices)
#include "tst_kept_choices.moc"
