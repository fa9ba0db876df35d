// A SOFA file of the user's as the window's HRTF data set: made away from the window's thread,
// heard with the file's own interaural delay and level difference, named in the status line by
// the file, kept as a choice, chosen by a drop too; a file that cannot be used is refused in the
// status line while the engine's own set plays on.
#include "engine_settings.h"
#include "kept_choices.h"
#include "sofa_model_head.h"
#include "sound_test_support.h"
#include "window_fixture.h"

#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>

using window::frmMain;
namespace head = soundtest::model_head;

namespace {

constexpr double kSearchMs = 1.5;

QString Sofa(const char *name)
{
    return QStringLiteral(VIRELDA_SOFA_DIR "/%1.sofa").arg(QLatin1String(name));
}

/// How much later and softer the left ear hears the source at the right (the start's place).
void AtTheRight(const frmMain &window, double &delayMs, double &levelDb)
{
    sound::DirectSound8 &device = *BuiltScene(window).SoundDevice();
    soundtest::Heard settling;
    soundtest::Heard heard;
    if (!soundtest::Render(device, 4096, settling) || !soundtest::Render(device, 24000, heard))
        qFatal("the loopback device does not render");
    delayMs = -soundtest::LagMs(heard, soundtest::kRate, kSearchMs);
    levelDb = soundtest::RmsDb(heard.right) - soundtest::RmsDb(heard.left);
}

} // namespace

class TestHrtfFile : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;
    std::shared_ptr<RecordedErrors> record_;
    std::unique_ptr<frmMain> window_;

    frmMain &make(const std::shared_ptr<window::KeptChoices> &kept = {})
    {
        record_ = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(record_);
        services.kept = kept;
        window_ = std::make_unique<frmMain>(services);
        // Noise, which carries the highs HRTF works in.
        window_->SetSoundFile(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/noise.wav");
        return *window_;
    }
    QString status() const { return Control<QLabel>(*window_, "lblStatus")->text(); }
    /// Waits for the file's sets to be made, as the window does meanwhile.
    static bool Made(const frmMain &window)
    {
        return QTest::qWaitFor([&window] { return window.MakingHrtfFrom().isEmpty(); }, 40000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // The sets made go to a cache folder of the test's own, which the engine searches.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder_.filePath(QStringLiteral("cache"))));
        const base::Status layered = sound::LayerEngineSettings();
        QVERIFY2(layered, layered ? "" : layered.error().Describe().c_str());
    }
    void cleanup()
    {
        if (record_)
            QVERIFY2(record_->errors.empty(),
                     record_->errors.empty() ? "" : record_->errors.front().Describe().c_str());
        window_.reset();
    }

    // Chosen before Initialise and while playing: the file's head is heard, by its name.
    void heardByItsName_data()
    {
        QTest::addColumn<bool>("whilePlaying");
        QTest::newRow("before Initialise") << false;
        QTest::newRow("while playing") << true;
    }
    void heardByItsName()
    {
        QFETCH(bool, whilePlaying);
        frmMain &window = make();
        Control<QRadioButton>(window, "optHigh")->setChecked(true);
        const auto play = [&] {
            Control<QPushButton>(window, "cmdLoad")->click();
            Control<QPushButton>(window, "cmdBegin")->click();
        };
        if (whilePlaying)
            play();
        window.SetHrtfFile(Sofa("model-head"));
        // The window goes on meanwhile and says what it does.
        QVERIFY2(status().contains("Reading model-head.sofa for HRTF"), qPrintable(status()));
        QVERIFY(Made(window));
        if (!whilePlaying)
            play();
        QVERIFY2(status().contains("\nHRTF on (model-head.sofa)"), qPrintable(status()));
        double delayMs = 0;
        double levelDb = 0;
        AtTheRight(window, delayMs, levelDb);
        qInfo("delay %.3f ms (the file's %.3f), level difference %.2f dB (the file's %.2f)",
              delayMs, head::kDelayMs, levelDb, head::kLevelDifferenceDb);
        // Within one frame and 1 dB of the file's own.
        QVERIFY2(std::abs(delayMs - head::kDelayMs) <= 1000.0 / soundtest::kRate,
                 qPrintable(QString::number(delayMs)));
        QVERIFY2(std::abs(levelDb - head::kLevelDifferenceDb) <= 1.0,
                 qPrintable(QString::number(levelDb)));
        QCOMPARE(QString::fromStdString(window.Life().ChosenOutput().hrtf), Sofa("model-head"));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("not HDF5") << Sofa("not-hdf5") << "it is not a SOFA file";
        QTest::newRow("truncated") << Sofa("truncated") << "it is not a SOFA file";
        QTest::newRow("another convention") << Sofa("other-convention") << "GeneralFIR";
        QTest::newRow("one measurement") << Sofa("one-measurement") << "too few directions";
        QTest::newRow("not there") << Sofa("nowhere") << "cannot be read";
    }
    void refused()
    {
        QFETCH(QString, file);
        QFETCH(QString, why);
        frmMain &window = make();
        Control<QPushButton>(window, "cmdLoad")->click();
        Control<QPushButton>(window, "cmdBegin")->click();
        const std::string before
                = BuiltScene(window).SoundDevice()->GetDeviceReport().value().hrtfName;
        window.SetHrtfFile(file);
        QVERIFY(Made(window));
        const QString name = QFileInfo(file).fileName();
        QVERIFY2(status().contains("\nNot done: Virelda cannot read '" + name + "': ")
                         && status().contains(why),
                 qPrintable(status()));
        // The engine's own set plays on.
        QVERIFY(BuiltScene(window).SourceBuffer()->IsPlaying().value());
        QCOMPARE(BuiltScene(window).SoundDevice()->GetDeviceReport().value().hrtfName, before);
        QVERIFY(window.Life().ChosenOutput().hrtf.empty());
        QVERIFY(!window.Failed());
    }

    // A SOFA file dropped on the window is the user's choice of HRTF, kept for the next run.
    void droppedAndKept()
    {
        const QString config = folder_.filePath(QStringLiteral("virelda.conf"));
        frmMain &window = make(std::make_shared<window::KeptChoices>(config));
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(Sofa("model-head")) });
        const QPoint point = window.rect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY(Made(window));
        QCOMPARE(QString::fromStdString(window.Life().ChosenOutput().hrtf), Sofa("model-head"));
        // Not taken for a sound.
        QVERIFY(window.SoundFilePath().endsWith("/noise.wav"));
        QCOMPARE(window::KeptChoices(config).Kept().hrtf, Sofa("model-head"));
    }
};

QTEST_MAIN(TestHrtfFile)
#include "tst_hrtf_file.moc"
