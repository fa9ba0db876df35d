// The program's engine settings layered over the user's own ALSOFT_CONF file.
#include "engine_settings.h"

#include <QtTest>

#include <sys/stat.h>

using namespace sound;

namespace {

// LayeredEngineSettings must end its result with exactly these bytes. The rows below append them
// to the user's text, so a change in a space or in the final newline fails every row.
const QByteArray kProgram = "[pulse]\nallow-moves = true\n";

} // namespace

// layered() checks the joining of texts by itself. layer() then goes through ALSOFT_CONF and a
// real file, and uses the same joining function to work out what the engine should find. Since the
// environment belongs to the whole process, init() and cleanup() bracket each row.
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

private:
    QByteArray named_;
    // Kept beside named_ because qgetenv gives an empty array both for an unset variable and for
    // one set to nothing.
    bool wasSet_ = false;
};

void TestEngineSettings::init()
{
    wasSet_ = qEnvironmentVariableIsSet("ALSOFT_CONF");
    named_ = qgetenv("ALSOFT_CONF");
}

// Qt Test calls this after a failed row too, so an early return from a check can't leave
// ALSOFT_CONF changed for the next row.
void TestEngineSettings::cleanup()
{
    if (wasSet_)
        qputenv("ALSOFT_CONF", named_);
    else
        qunsetenv("ALSOFT_CONF");
}

void TestEngineSettings::layered_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("layered");
    QTest::newRow("no file of the user's") << QByteArray() << kProgram;
    QTest::newRow("the user's lines first") << QByteArray("[general]\nhrtf = false\n")
                                            << QByteArray("[general]\nhrtf = false\n") + kProgram;
    // Without the added newline the two texts would run together as "hrtf = false[pulse]", and the
    // section header would be lost.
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
    QTest::newRow("not set") << false << QString() << QByteArray() << true;
    QTest::newRow("empty, as the engine reads no file")
            << true << QString() << QByteArray() << true;
    // The contents end without a newline, so this row also takes the repaired join through a real
    // file.
    QTest::newRow("a file of the user's")
            << true << QStringLiteral("%1/alsoft.conf")
            << QByteArray("[general]\nhrtf = false\nresampler = point") << true;
    QTest::newRow("/dev/null") << true << QStringLiteral("/dev/null") << QByteArray() << true;
    // Opened without blocking: a pipe nobody writes reads as empty, and the program starts.
    QTest::newRow("a pipe") << true << QStringLiteral("%1/fifo") << QByteArray() << true;
    QTest::newRow("a missing file")
            << true << QStringLiteral("%1/missing.conf") << QByteArray() << false;
    QTest::newRow("a folder") << true << QStringLiteral("%1") << QByteArray() << false;
}

void TestEngineSettings::layer()
{
    QFETCH(bool, set);
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(bool, layers);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // "%1/fifo" becomes a path inside the temporary folder, while "/dev/null" and an empty name
    // pass through unchanged.
    name.replace(QLatin1String("%1"), folder.path());
    if (!contents.isEmpty()) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    if (name.endsWith(QLatin1String("/fifo")))
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    if (set)
        qputenv("ALSOFT_CONF", QFile::encodeName(name));
    else
        qunsetenv("ALSOFT_CONF");

    const base::Status layered = LayerEngineSettings();
    // A refused file must be named in the error's call, and the variable must still hold the
    // user's own value.
    if (!layers) {
        QVERIFY(!layered);
        QVERIFY2(layered.error().call.find(name.toStdString()) != std::string::npos,
                 layered.error().Describe().c_str());
        QCOMPARE(qgetenv("ALSOFT_CONF"), QFile::encodeName(name));
        return;
    }
    QVERIFY2(layered, layered ? "" : layered.error().Describe().c_str());
    const QString path = qEnvironmentVariable("ALSOFT_CONF");
    // Such a name stands for a descriptor of the process that looks it up, so it can be opened
    // only here and only while that descriptor stays open.
    QVERIFY2(path.startsWith(QLatin1String("/proc/self/fd/")), qPrintable(path));
    // What the engine reads, by the name it is given.
    QFile engine(path);
    QVERIFY(engine.open(QIODevice::ReadOnly));
    // Rows without contents expect the layering of an empty text, which is kProgram alone.
    QCOMPARE(engine.readAll(),
             QByteArray::fromStdString(LayeredEngineSettings(contents.toStdString())));
}

QTEST_APPLESS_MAIN(TestEngineSettings)
#include "tst_engine_settings.moc"
