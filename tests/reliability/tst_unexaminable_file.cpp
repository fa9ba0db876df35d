// A file that opens but cannot be examined (fstat fails, as on a failing disc or a network file
// system that loses its server): the command line's check and the sound file reader both say
// fstat's own error, not that the file is something else.
#include "command_line.h"
#include "sound_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// The path whose next fstat fails, and with which error; empty when none should.
std::string g_failingPath;
int g_failingError = 0;

std::string PathOf(int fd)
{
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(proc.c_str(), link, sizeof link);
    return length > 0 ? std::string(link, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

// The program's fstat calls land here (it links statically against this test): a real fstat,
// except once for the chosen file. No other way makes fstat fail on a file that just opened.
extern "C" int fstat(int fd, struct stat *status) noexcept
{
    if (!g_failingPath.empty() && PathOf(fd) == g_failingPath) {
        g_failingPath.clear();
        errno = g_failingError;
        return -1;
    }
    return ::fstatat(fd, "", status, AT_EMPTY_PATH);
}

class TestUnexaminableFile : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;
    QString path_;

    void FailNextFstat(int error)
    {
        g_failingPath = QFile::encodeName(path_).toStdString();
        g_failingError = error;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        path_ = folder_.filePath(QStringLiteral("blip.wav"));
        QVERIFY(QFile::copy(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/blip.wav", path_));
        // Unarmed, the file is fine both ways: only the failing fstat makes the difference.
        QVERIFY(window::CheckReadable(path_).ok());
        QVERIFY(sound::ReadSoundFile(path_.toStdString()).ok());
    }

    void reason_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("input/output error") << EIO;
        QTest::newRow("too large to describe") << EOVERFLOW;
    }
    void reason()
    {
        QFETCH(int, error);
        const std::string said = std::strerror(error);

        FailNextFstat(error);
        const base::Status commandLine = window::CheckReadable(path_);
        QVERIFY(g_failingPath.empty());
        QVERIFY(!commandLine.ok());
        QCOMPARE(commandLine.error().Describe(), "fstat failed: " + said);

        FailNextFstat(error);
        const base::Result<sound::SoundData> read = sound::ReadSoundFile(path_.toStdString());
        QVERIFY(g_failingPath.empty());
        QVERIFY(!read.ok());
        QCOMPARE(read.error().subject, path_.toStdString());
        QCOMPARE(read.error().reason, "it cannot be examined (fstat failed: " + said + ")");
    }
};

QTEST_GUILESS_MAIN(TestUnexaminableFile)
#include "tst_unexaminable_file.moc"
