// The program's engine settings layered over the user's own ALSOFT_CONF file.
#include "engine_settings.h"

#include <QtTest>

#include <sys/stat.h>

using namespace sound;

namespace {

// What LayeredEngineSettings is expected to put after the user's text when it is given no HRTF
// folders.
const QByteArray kProgram = "[pulse]\nallow-moves = true\n";

} // namespace

// LayerEngineSettings() works through ALSOFT_CONF, which belongs to the whole process, so init()
// and cleanup() save and restore it around every row. The other functions under test are handed
// their input as arguments.
class TestEngineSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layered_data();
    void layered();
    void layer_data();
    void layer();
    void hrtfPathsIn_data();
    void hrtfPathsIn();
    void defaultHrtfFolders_data();
    void defaultHrtfFolders();
    void layeredHrtfPaths_data();
    void layeredHrtfPaths();

private:
    QByteArray named_;
    // Kept beside the value so that a variable set to nothing comes back set and empty, and one
    // that was not set is removed again.
    bool wasSet_ = false;
};

void TestEngineSettings::init()
{
    wasSet_ = qEnvironmentVariableIsSet("ALSOFT_CONF");
    named_ = qgetenv("ALSOFT_CONF");
}

void TestEngineSettings::cleanup()
{
    // layer() points these into a temporary folder that has been deleted by now, so none of them
    // may stay set for the next row.
    for (const char *name : { "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME" })
        qunsetenv(name);
    if (wasSet_)
        qputenv("ALSOFT_CONF", named_);
    else
        qunsetenv("ALSOFT_CONF");
}

void TestEngineSettings::layered_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("layered");
    // With nothing from the user, the program's section stands alone, with no blank line before
    // it.
    QTest::newRow("no file of the user's") << QByteArray() << kProgram;
    QTest::newRow("the user's lines first") << QByteArray("[general]\nhrtf = false\n")
                                            << QByteArray("[general]\nhrtf = false\n") + kProgram;
    // The missing line end has to be supplied, or "[pulse]" would run on from "hrtf = false" and
    // no longer open a section.
    QTest::newRow("a last line without its end")
            << QByteArray("[general]\nhrtf = false")
            << QByteArray("[general]\nhrtf = false\n") + kProgram;
    // The engine takes a key's last value: the program's section comes after the user's.
    QTest::newRow("the user's own moves setting")
            << QByteArray("[pulse]\nallow-moves = false\n")
            << QByteArray("[pulse]\nallow-moves = false\n") + kProgram;
}

void TestEngineSettings::layered()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, layered);
    // Called without the list of HRTF folders, which layer() passes as the second argument.
    QCOMPARE(QByteArray::fromStdString(LayeredEngineSettings(user.toStdString())), layered);
}

void TestEngineSettings::layer_data()
{
    // NAME is what ALSOFT_CONF says, %1 the test's folder; a file of CONTENTS is written there
    // first unless they are empty. Where the user's file cannot be read, ALSOFT_CONF stays.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("layers");
    // The data sets' folders the engine is given: %2 the engine's defaults, %3 the cache folder.
    QTest::addColumn<QString>("hrtfPaths");
    // What is expected when the user names no folders: the defaults, then the cache folder, with
    // the closing comma kept.
    const QString searched = QStringLiteral("%2,%3,");
    QTest::newRow("not set") << false << QString() << QByteArray() << true << searched;
    QTest::newRow("empty, as the engine reads no file")
            << true << QString() << QByteArray() << true << searched;
    QTest::newRow("a file of the user's")
            << true << QStringLiteral("%1/alsoft.conf")
            << QByteArray("[general]\nhrtf = false\nresampler = point") << true << searched;
    // This list has no closing comma, so the defaults stay out and the cache folder alone is
    // added.
    QTest::newRow("a file of the user's naming folders of sets")
            << true << QStringLiteral("%1/alsoft.conf") << QByteArray("hrtf-paths = /their/sets\n")
            << true << QStringLiteral("/their/sets,%3");
    // It can be opened and reads as empty, so it counts as a user's file with nothing in it.
    QTest::newRow("/dev/null") << true << QStringLiteral("/dev/null") << QByteArray() << true
                               << searched;
    // Opened without blocking: a pipe nobody writes reads as empty, and the program starts.
    QTest::newRow("a pipe") << true << QStringLiteral("%1/fifo") << QByteArray() << true
                            << searched;
    // No file is written for this row because its contents are empty. The expected folders are
    // empty too, as the test returns before it compares them.
    QTest::newRow("a missing file")
            << true << QStringLiteral("%1/missing.conf") << QByteArray() << false << QString();
    // The folder exists, yet it cannot be read as a settings file, so it is refused like the
    // missing one.
    QTest::newRow("a folder") << true << QStringLiteral("%1") << QByteArray() << false << QString();
}

void TestEngineSettings::layer()
{
    QFETCH(bool, set);
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(bool, layers);
    QFETCH(QString, hrtfPaths);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The rows are made before the temporary folder exists, so its path is filled in here.
    name.replace(QLatin1String("%1"), folder.path());
    // The folders named by the environment alone, none of the machine's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    // The test creates none of these folders; their paths must be in the engine's list all the
    // same.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(folder.filePath(QStringLiteral("system"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("cache"))));
    // The order matters: the user's own data folder comes before the system's.
    hrtfPaths.replace(QLatin1String("%2"),
                      folder.filePath(QStringLiteral("data/openal/hrtf")) + QLatin1Char(',')
                              + folder.filePath(QStringLiteral("system/openal/hrtf")));
    hrtfPaths.replace(QLatin1String("%3"), folder.filePath(QStringLiteral("cache/virelda/hrtf")));
    // The file is closed at the end of this block, so its contents are on disk before
    // LayerEngineSettings() reads them.
    if (!contents.isEmpty()) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    // Nobody opens the writing end, so a read that blocked would hang the test here.
    if (name.endsWith(QLatin1String("/fifo")))
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    if (set)
        qputenv("ALSOFT_CONF", QFile::encodeName(name));
    else
        qunsetenv("ALSOFT_CONF");

    const base::Status layered = LayerEngineSettings();
    if (!layers) {
        QVERIFY(!layered);
        // The error must name the file that could not be read, and the variable must still hold
        // the name it had.
        QVERIFY2(layered.error().call.find(name.toStdString()) != std::string::npos,
                 layered.error().Describe().c_str());
        QCOMPARE(qgetenv("ALSOFT_CONF"), QFile::encodeName(name));
        return;
    }
    // The text is chosen by the same test, so error() is asked for only when there is one.
    QVERIFY2(layered, layered ? "" : layered.error().Describe().c_str());
    const QString path = qEnvironmentVariable("ALSOFT_CONF");
    // The variable now names an open descriptor of this process and not a file in a folder. The
    // name works as long as that descriptor stays open, and "self" means whichever process looks
    // it up.
    QVERIFY2(path.startsWith(QLatin1String("/proc/self/fd/")), qPrintable(path));
    // What the engine reads, by the name it is given.
    QFile engine(path);
    QVERIFY(engine.open(QIODevice::ReadOnly));
    // The layering itself is checked in layered(); here it shows that the right contents and
    // folders went into it. For the pipe and /dev/null the contents are empty.
    QCOMPARE(engine.readAll(),
             QByteArray::fromStdString(
                     LayeredEngineSettings(contents.toStdString(), hrtfPaths.toStdString())));
}

void TestEngineSettings::hrtfPathsIn_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("paths");
    QTest::newRow("none") << QByteArray("[general]\nhrtf = true\n") << false << QByteArray();
    // A key before the first section counts as one of the general section's.
    QTest::newRow("before any section")
            << QByteArray("hrtf-paths = /a,/b\n") << true << QByteArray("/a,/b");
    // Spaces around the key and the value are dropped, the tab included, but the closing comma
    // stays: it asks for the defaults.
    QTest::newRow("in the general section, spaced")
            << QByteArray("[pulse]\nx = 1\n[general]\n  hrtf-paths=  /a, \t\n") << true
            << QByteArray("/a,");
    QTest::newRow("another section's is not the engine's")
            << QByteArray("[pulse]\nhrtf-paths = /a\n") << false << QByteArray();
    QTest::newRow("the last one counts")
            << QByteArray("hrtf-paths = /a\nhrtf-paths = /b\n") << true << QByteArray("/b");
    // The quotes go and the space between them stays.
    QTest::newRow("quoted") << QByteArray("hrtf-paths = \"/a b,\"\n") << true
                            << QByteArray("/a b,");
    // An empty value is still a value: the result holds an empty string, which is not the same as
    // holding nothing.
    QTest::newRow("empty: the defaults") << QByteArray("hrtf-paths =\n") << true << QByteArray();
    QTest::newRow("a comment") << QByteArray("# hrtf-paths = /a\n") << false << QByteArray();
}

void TestEngineSettings::hrtfPathsIn()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, found);
    QFETCH(QByteArray, paths);
    const std::optional<std::string> got = HrtfPathsIn(settings.toStdString());
    // Presence is compared first, so the value is read below only when there is one.
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(QByteArray::fromStdString(*got), paths);
}

void TestEngineSettings::defaultHrtfFolders_data()
{
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QByteArray>("dataDirs");
    QTest::addColumn<QStringList>("folders");
    // With neither variable set, the folders are the usual ones: .local/share under the home
    // folder, then the two system folders.
    QTest::newRow("nothing set") << QByteArray() << QByteArray()
                                 << QStringList { "/home/u/.local/share/openal/hrtf",
                                                  "/usr/local/share/openal/hrtf",
                                                  "/usr/share/openal/hrtf" };
    // A set variable replaces its default. In the list the slash at the end of "/x/" is not
    // doubled, and the empty entry between the two colons is skipped.
    QTest::newRow("both set") << QByteArray("/d") << QByteArray("/x/:/y::/z")
                              << QStringList { "/d/openal/hrtf", "/x/openal/hrtf", "/y/openal/hrtf",
                                               "/z/openal/hrtf" };
}

void TestEngineSettings::defaultHrtfFolders()
{
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, dataDirs);
    QFETCH(QStringList, folders);
    QStringList got;
    // A null array in the table means the variable is not set and becomes a null pointer;
    // constData() of a null array would give an empty string, which is a variable set to nothing.
    for (const std::string &folder :
         DefaultHrtfFolders(dataHome.isNull() ? nullptr : dataHome.constData(), "/home/u",
                            dataDirs.isNull() ? nullptr : dataDirs.constData()))
        got << QString::fromStdString(folder);
    QCOMPARE(got, folders);
}

void TestEngineSettings::layeredHrtfPaths_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("paths");
    // The engine lists the sets of the folders in order, its defaults (when asked for by the
    // closing comma) and its built-in sets after them: the cache's sets come after every set
    // it offered before.
    QTest::newRow("none named: the defaults, then the cache")
            << false << QString() << QStringLiteral("/d1,/d2,/cache,");
    // An empty list and no list at all lead to the same folders, though they come in as different
    // values.
    QTest::newRow("an empty list: the same")
            << true << QString() << QStringLiteral("/d1,/d2,/cache,");
    // Without a closing comma the defaults are not asked for and stay out. The user's text is kept
    // as written, the space after the comma included.
    QTest::newRow("the user's folders alone")
            << true << QStringLiteral("/a, /b") << QStringLiteral("/a, /b,/cache");
    // The user's comma asks for the defaults. They are written out in its place so that the cache
    // can follow them, and the comma is put back at the very end.
    QTest::newRow("the user's folders and the defaults")
            << true << QStringLiteral("/a,/b,") << QStringLiteral("/a,/b,/d1,/d2,/cache,");
}

void TestEngineSettings::layeredHrtfPaths()
{
    QFETCH(bool, named);
    QFETCH(QString, user);
    QFETCH(QString, paths);
    // Tells "no such line" from "a line with nothing after it", which an empty string alone could
    // not.
    const std::optional<std::string> own
            = named ? std::optional<std::string>(user.toStdString()) : std::nullopt;
    QCOMPARE(QString::fromStdString(LayeredHrtfPaths(own, { "/d1", "/d2" }, "/cache")), paths);
}

// No application object is made: the code under test is called directly and needs no event loop.
QTEST_APPLESS_MAIN(TestEngineSettings)
#include "tst_engine_settings.moc"
