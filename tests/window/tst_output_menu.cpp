// The status line's menu of output devices, HRTF data sets and sounds, in the window with the
// real engine: what it lists and checks, how the mouse and the keyboard open it, a choice
// reaching the next Initialise (and what a listener then hears), and an output that has gone.
#include "command_line.h"
#include "kept_choices.h"
#include "own_hrtf_set.h"
#include "sound_test_support.h"
#include "wide_head_set.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sndfile.h>

#include <cmath>

using window::frmMain;

namespace {

const QString kOwnSet = soundtest::kOwnHrtfSet;

QLabel *StatusLine(const frmMain &window)
{
    return Control<QLabel>(window, "lblStatus");
}

/// The menu that is open now, or null.
QMenu *OpenMenu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && menu->objectName() == QLatin1String("outputMenu") ? menu : nullptr;
}

/// Right click on the status line, as the user does.
QMenu *RightClick(frmMain &window)
{
    QLabel *status = StatusLine(window);
    const QPoint at(10, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, status->mapToGlobal(at));
    QApplication::sendEvent(status, &click);
    return OpenMenu();
}

QMenu *Submenu(QMenu *menu, const char *name)
{
    auto *found = menu->findChild<QMenu *>(QLatin1String(name));
    if (!found)
        qFatal("no submenu %s", name);
    return found;
}

/// The texts of a submenu's choices; the checked one marked with "*".
/// The choices a menu offers, the checked one starred; its commands (opening a file, forgetting
/// the choices), which carry names of their own, apart.
QStringList Choices(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->objectName().isEmpty())
            texts << (action->isChecked() ? "*" : "") + action->text();
    }
    return texts;
}

void Choose(QMenu *menu, const char *submenu, const QString &text)
{
    for (QAction *action : Submenu(menu, submenu)->actions()) {
        if (action->text() == text) {
            action->trigger();
            menu->close();
            return;
        }
    }
    qFatal("no choice %s", qPrintable(text));
}

/// The energy of both ears from fromHz to toHz, in dB.
double HeardDb(const soundtest::Heard &heard, double fromHz, double toHz)
{
    const double left = soundtest::BandDb(heard.left, soundtest::kRate, fromHz, toHz);
    const double right = soundtest::BandDb(heard.right, soundtest::kRate, fromHz, toHz);
    return 10 * std::log10(std::pow(10, left / 10) + std::pow(10, right / 10));
}

QStringList Names(const base::Result<std::vector<std::string>> &names)
{
    QStringList texts;
    if (!names)
        qFatal("%s", names.error().Describe().c_str());
    for (const std::string &name : names.value())
        texts << QString::fromStdString(name);
    return texts;
}

} // namespace

class TestOutputMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir data_;
    std::shared_ptr<RecordedErrors> errors_;
    std::unique_ptr<frmMain> window_;

    /// A window on a loopback device (or, real, on the null backend's one output).
    frmMain &shown(bool real = false)
    {
        errors_ = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(errors_);
        if (real)
            services.makeRoot = [] { return sound::DirectX8::Create(); };
        window_ = std::make_unique<frmMain>(services);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            qFatal("the window did not show");
        return *window_;
    }

    static void click(frmMain &window, const char *button)
    {
        QTest::mouseClick(Control<QPushButton>(window, button), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(data_.isValid());
        QVERIFY(!soundtest::InstallOwnHrtfSet(data_.path()).isEmpty());
        const QString wideHead = soundtest::InstallWideHeadSet(data_.path());
        QVERIFY2(wideHead.isEmpty(), qPrintable(wideHead));
        // Noise correlates sharply: the lag between the ears stands out.
        QVERIFY(QFile::copy(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/blip.wav",
                            data_.filePath("mine.wav")));
        QVERIFY(soundtest::WriteWav(data_.filePath("noise.wav").toStdString(), SF_FORMAT_PCM_16,
                                    soundtest::kRate, 1, soundtest::kRate, soundtest::Noise()));
        // Last among the system's data folders, so that it is not the engine's default and
        // only a request for it by name gets it.
        const QByteArray system = qEnvironmentVariableIsEmpty("XDG_DATA_DIRS")
                ? QByteArray("/usr/local/share:/usr/share")
                : qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", system + ':' + data_.path().toLocal8Bit());
    }

    void cleanup()
    {
        if (QMenu *menu = OpenMenu())
            menu->close();
        window_.reset();
    }

    void listsWhatTheEngineOffers()
    {
        frmMain &window = shown();
        QMenu *menu = RightClick(window);
        QVERIFY(menu);
        QCOMPARE(Choices(menu), QStringList({ "Output device", "HRTF data set", "Sound" }));
        QCOMPARE(Choices(Submenu(menu, "outputDeviceMenu")),
                 QStringList("*Default") + Names(sound::ListOutputDevices()));
        const QStringList sets = Names(sound::ListHrtfDataSets());
        QVERIFY(sets.contains(kOwnSet) && sets.constFirst() != kOwnSet);
        QCOMPARE(Choices(Submenu(menu, "hrtfDataSetMenu")), QStringList("*Default") + sets);
    }

    void keyboardOpensIt_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void keyboardOpensIt()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        frmMain &window = shown();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Tab reaches the status line after the last control of the layout.
        Control<QWidget>(window, "scrlElevation")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), StatusLine(window));
        QTest::keyClick(StatusLine(window), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(OpenMenu());
        // Once: a second menu would stack on the first.
        QCOMPARE(window.findChildren<QMenu *>(QStringLiteral("outputMenu")).size(), 1);
        OpenMenu()->close();
        QTRY_COMPARE(window.findChildren<QMenu *>(QStringLiteral("outputMenu")).size(), 0);
    }

    void hrtfSetChosenFromTheMenu()
    {
        frmMain &window = shown();
        QLabel *status = StatusLine(window);
        Choose(RightClick(window), "hrtfDataSetMenu", kOwnSet);
        QCOMPARE(status->text(),
                 "Not initialised\nInitialise asks for the HRTF data set " + kOwnSet);
        window.SetSoundFile(data_.filePath("noise.wav"));
        QCOMPARE(Choices(Submenu(RightClick(window), "hrtfDataSetMenu")).filter("*"),
                 QStringList("*" + kOwnSet));
        OpenMenu()->close();

        click(window, "cmdLoad");
        QVERIFY(errors_->errors.empty());
        QVERIFY2(status->text().startsWith("Ready\nOutput: "), qPrintable(status->text()));
        QVERIFY2(status->text().contains("\nHRTF on (" + kOwnSet + ")\n"),
                 qPrintable(status->text()));
        QVERIFY(!status->text().contains("next Initialise"));
        click(window, "cmdBegin");

        // What a listener hears: the right ear first, as from a source on the right.
        soundtest::Heard heard;
        soundtest::Heard settling;
        QVERIFY(soundtest::Render(*BuiltScene(window).SoundDevice(), 2048, settling));
        QVERIFY(soundtest::Render(*BuiltScene(window).SoundDevice(), 9600, heard));
        const double lag = soundtest::LagMs(heard, soundtest::kRate, 2);
        QVERIFY2(lag < -0.3, qPrintable(QString::number(lag)));

        // Another set while playing: heard at once, the loop going on from where it was.
        const base::Result<std::int32_t> before
                = BuiltScene(window).SourceBuffer()->GetCurrentPosition();
        QVERIFY(before);
        Choose(RightClick(window), "hrtfDataSetMenu", soundtest::kWideHeadSet);
        QVERIFY(errors_->errors.empty());
        QVERIFY2(status->text().startsWith("Playing\n"), qPrintable(status->text()));
        QVERIFY2(status->text().contains("\nHRTF on (" + soundtest::kWideHeadSet + ")\n"),
                 qPrintable(status->text()));
        const base::Result<std::int32_t> after
                = BuiltScene(window).SourceBuffer()->GetCurrentPosition();
        QVERIFY(after);
        QCOMPARE(after.value(), before.value());
        QVERIFY(soundtest::Render(*BuiltScene(window).SoundDevice(), 2048, settling));
        QVERIFY(soundtest::Render(*BuiltScene(window).SoundDevice(), 9600, heard));
        const double wide = -soundtest::LagMs(heard, soundtest::kRate, 1.5);
        QVERIFY2(std::abs(wide - soundtest::kWideHeadDelayMs) < 2000.0 / soundtest::kRate,
                 qPrintable(QString::number(wide)));

        // Back to the engine's own choice, at once too; a new quality waits for Initialise.
        Choose(RightClick(window), "hrtfDataSetMenu", QStringLiteral("Default"));
        QVERIFY(!status->text().contains("next Initialise"));
        Control<QRadioButton>(window, "optLow")->setChecked(true);
        QVERIFY2(status->text().contains("\nThe new quality applies at the next Initialise.\n"),
                 qPrintable(status->text()));
        click(window, "cmdLoad");
        click(window, "cmdBegin");
        QVERIFY(soundtest::Render(*BuiltScene(window).SoundDevice(), 2048, settling));
        QVERIFY(soundtest::Render(*BuiltScene(window).SoundDevice(), 9600, heard));
        QVERIFY(std::abs(soundtest::LagMs(heard, soundtest::kRate, 2)) < 0.05);
        QVERIFY(!status->text().contains("next Initialise"));
        QVERIFY(errors_->errors.empty());
    }

    // The broadband sound chosen in the menu or on the command line, and blip.wav, as a
    // listener hears them: the noise carries as much above 4 kHz, where the height cues lie, as
    // below 1 kHz; the blip next to nothing up there.
    void soundChosen_data()
    {
        QTest::addColumn<QString>("menuChoice"); // empty: none
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<QString>("named"); // in the status line; empty for blip.wav
        QTest::addColumn<QStringList>("menu"); // the Sound submenu then
        QTest::addColumn<bool>("broadband");
        const QString noise = qEnvironmentVariable("VIRELDA_BIN_DIR") + "/noise.wav";
        const QStringList onNoise { "blip.wav", "*noise.wav" };
        const QStringList onBlip { "*blip.wav", "noise.wav" };
        QTest::newRow("menu: noise.wav")
                << "noise.wav" << QStringList() << "noise.wav" << onNoise << true;
        QTest::newRow("--sound=noise")
                << QString() << QStringList("--sound=noise") << "noise.wav" << onNoise << true;
        QTest::newRow("FILE outranks --sound=blip")
                << QString() << QStringList({ "--sound=blip", noise }) << "noise.wav" << onNoise
                << true;
        QTest::newRow("--sound=blip")
                << QString() << QStringList("--sound=blip") << QString() << onBlip << false;
        QTest::newRow("menu: blip.wav")
                << "blip.wav" << QStringList() << QString() << onBlip << false;
        // The user's own file (here a copy of the blip) is listed last, checked.
        QTest::newRow("FILE outranks --sound=noise")
                << QString() << QStringList({ data_.filePath("mine.wav"), "--sound=noise" })
                << "mine.wav" << QStringList({ "blip.wav", "noise.wav", "*mine.wav" }) << false;
    }
    void soundChosen()
    {
        QFETCH(QString, menuChoice);
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        QFETCH(QStringList, menu);
        QFETCH(bool, broadband);
        frmMain &window = shown();
        if (!menuChoice.isEmpty()) {
            Choose(RightClick(window), "soundMenu", menuChoice);
        } else {
            // As the program starts.
            const auto line = window::ParseCommandLine(QStringList("virelda") + arguments);
            QVERIFY(line);
            const QString file
                    = window::SoundFileFor(line.value(), qEnvironmentVariable("VIRELDA_BIN_DIR"));
            if (!file.isEmpty())
                window.SetSoundFile(file);
        }
        QLabel *status = StatusLine(window);
        QCOMPARE(status->text(),
                 named.isEmpty() ? QStringLiteral("Not initialised")
                                 : "Not initialised\nInitialise loads " + named);
        QCOMPARE(Choices(Submenu(RightClick(window), "soundMenu")), menu);
        OpenMenu()->close();

        click(window, "cmdLoad");
        click(window, "cmdBegin");
        QVERIFY(errors_->errors.empty());
        if (named.isEmpty())
            QVERIFY2(!status->text().contains(".wav"), qPrintable(status->text()));
        else
            QVERIFY2(status->text().endsWith("\nSound: " + named), qPrintable(status->text()));
        // A loop and more of either.
        soundtest::Heard settling;
        soundtest::Heard played;
        QVERIFY(soundtest::Render(*BuiltScene(window).SoundDevice(), 2048, settling));
        QVERIFY(soundtest::Render(*BuiltScene(window).SoundDevice(), soundtest::kRate / 2, played));
        const double low = HeardDb(played, 0, 1000);
        const double high = HeardDb(played, 4000, soundtest::kRate / 2.0);
        qInfo("above 4 kHz %.1f dB, below 1 kHz %.1f dB: %+.1f dB", high, low, high - low);
        if (broadband)
            QVERIFY2(std::abs(high - low) <= 10, qPrintable(QString::number(high - low)));
        else
            QVERIFY2(high - low < -20, qPrintable(QString::number(high - low)));

        if (named.isEmpty())
            return;
        // Back to blip.wav, which plays at once: the status line needs no word for it.
        Choose(RightClick(window), "soundMenu", QStringLiteral("blip.wav"));
        QVERIFY(errors_->errors.empty());
        QVERIFY2(!status->text().contains(".wav"), qPrintable(status->text()));
        QVERIFY(BuiltScene(window).SourceBuffer()->IsPlaying().value());
        QCOMPARE(Choices(Submenu(RightClick(window), "soundMenu")).filter("*"),
                 QStringList("*blip.wav"));
    }

    // The desktop's file dialog, from Ctrl+O and from the menu: in the music folder the first
    // time, offering the files libsndfile reads; the file chosen plays at once, and the next
    // time the dialog opens where it was.
    void openDialog_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Ctrl+O") << false;
        QTest::newRow("Open Sound File... in the menu") << true;
    }
    void openDialog()
    {
        QFETCH(bool, fromMenu);
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        QVERIFY(QDir().mkpath(music));
        frmMain &window = shown();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        click(window, "cmdLoad");
        click(window, "cmdBegin");
        struct Seen
        {
            QString folder;
            QStringList filters;
        };
        std::vector<Seen> seen;
        const auto open = [&](const QString &choose, bool byMenu) {
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // The menu opens the dialog from the event loop, after its own answer: look for it
            // until it is up.
            auto answer = std::make_shared<std::function<void()>>();
            *answer = [&seen, choose, weak = std::weak_ptr(answer)] {
                QFileDialog *dialog = nullptr;
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (auto *found = qobject_cast<QFileDialog *>(widget);
                        found && found->isVisible())
                        dialog = found;
                }
                if (!dialog) {
                    if (const auto again = weak.lock())
                        QTimer::singleShot(10, qApp, [again] { (*again)(); });
                    return;
                }
                seen.push_back({ dialog->directory().absolutePath(), dialog->nameFilters() });
                // As a user types it: the whole path into the file name, then Return.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (!name)
                    qFatal("the file dialog has no file name field");
                name->setText(choose);
                QTest::keyClick(name, Qt::Key_Return);
            };
            QTimer::singleShot(0, qApp, [answer] { (*answer)(); });
            if (byMenu) {
                QMenu *sounds = Submenu(RightClick(window), "soundMenu");
                auto *action = sounds->findChild<QAction *>(QStringLiteral("openSoundFileAction"));
                QVERIFY(action);
                const std::size_t before = seen.size();
                action->trigger();
                if (QMenu *menu = OpenMenu())
                    menu->close();
                // The dialog comes from the event loop once the menu has answered.
                QEventLoop loop;
                QTimer check;
                QObject::connect(&check, &QTimer::timeout, &loop, [&] {
                    if (seen.size() > before)
                        loop.quit();
                });
                check.start(10);
                QTimer::singleShot(10000, &loop, &QEventLoop::quit);
                loop.exec();
            } else {
                QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
            }
        };
        open(data_.filePath("noise.wav"), fromMenu);
        QTRY_COMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].folder, QDir(music).absolutePath());
        const QString filters = seen[0].filters.join(u'|');
        for (const char *pattern : { "*.wav", "*.flac", "*.ogg", "*.aiff" })
            QVERIFY2(seen[0].filters.constFirst().contains(QLatin1String(pattern)),
                     qPrintable(filters));
        QCOMPARE(seen[0].filters.constLast(), QStringLiteral("All files (*)"));
        QVERIFY(errors_->errors.empty());
        QCOMPARE(window.SoundFilePath(), data_.filePath("noise.wav"));
        QVERIFY2(StatusLine(window)->text().contains("\nSound: noise.wav"),
                 qPrintable(StatusLine(window)->text()));
        QVERIFY(BuiltScene(window).SourceBuffer()->IsPlaying().value());

        open(data_.filePath("mine.wav"), false);
        QTRY_COMPARE(seen.size(), std::size_t(2));
        QCOMPARE(seen[1].folder, QDir(data_.path()).absolutePath());
        QCOMPARE(window.SoundFilePath(), data_.filePath("mine.wav"));
    }

    // What the user chooses in the window is kept for the next run; "Forget My Choices" lets
    // it go; a kept file that cannot be read is told and the defaults are used.
    void choicesKept()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QString file = config.filePath(QStringLiteral("virelda.conf"));
        errors_ = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(errors_);
        services.kept = std::make_shared<window::KeptChoices>(file);
        window_ = std::make_unique<frmMain>(services);
        frmMain &window = *window_;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Choices made by the program (the command line's) are not the user's in the window,
        // nor kept beside one the user makes there.
        window.SetOutputChoice({ {}, kOwnSet.toStdString() });
        window.SetSoundFile(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/noise.wav");
        QVERIFY(!QFileInfo::exists(file));
        Choose(RightClick(window), "hrtfDataSetMenu", kOwnSet);
        QCOMPARE(window::KeptChoices(file).Kept(), (window::Choices { {}, kOwnSet, {}, {} }));
        Choose(RightClick(window), "soundMenu", QStringLiteral("noise.wav"));
        QVERIFY(errors_->errors.empty());
        const window::Choices kept = window::KeptChoices(file).Kept();
        QCOMPARE(kept.hrtf, kOwnSet);
        QCOMPARE(kept.sound, QStringLiteral("noise"));
        QCOMPARE(kept.device, QString());

        QMenu *menu = RightClick(window);
        auto *forget = menu->findChild<QAction *>(QStringLiteral("forgetChoicesAction"));
        QVERIFY(forget);
        forget->trigger();
        menu->close();
        QCOMPARE(window::KeptChoices(file).Kept(), window::Choices {});

        // A file the program cannot read: told under the status, and nothing of it used.
        QFile garbled(file);
        QVERIFY(garbled.open(QIODevice::WriteOnly) && garbled.write("[choices\nhrtf\n") > 0);
        garbled.close();
        services.kept = std::make_shared<window::KeptChoices>(file);
        window_ = std::make_unique<frmMain>(services);
        // A sound given at the start, as on the command line, does not answer it.
        window_->SetSoundFile(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/noise.wav");
        QVERIFY2(StatusLine(*window_)->text().endsWith(
                         "\nThe choices kept from the last run cannot be used ('virelda.conf': it "
                         "is not a file of kept choices): the defaults are used."),
                 qPrintable(StatusLine(*window_)->text()));
    }

    void deviceChosenFromTheMenu()
    {
        frmMain &window = shown(true);
        Choose(RightClick(window), "outputDeviceMenu", QStringLiteral("No Output"));
        QCOMPARE(StatusLine(window)->text(),
                 QStringLiteral("Not initialised\nInitialise opens No Output"));
        click(window, "cmdLoad");
        QVERIFY(errors_->errors.empty());
        const base::Result<sound::SceneReport> report = BuiltScene(window).Report();
        QVERIFY(report);
        QCOMPARE(report.value().device.asked.device, std::string("No Output"));
        QVERIFY(StatusLine(window)->text().contains("Output: No Output"));
        QCOMPARE(Choices(Submenu(RightClick(window), "outputDeviceMenu")).filter("*"),
                 QStringList("*No Output"));
    }

    void outputThatHasGone()
    {
        // Built on the default output, then pointed at one that is no longer there.
        frmMain &window = shown(true);
        click(window, "cmdLoad");
        QVERIFY(BuiltScene(window).SoundDevice());
        const std::weak_ptr<sound::DirectSound8> built = BuiltScene(window).SoundDevice();
        // Chosen while built, it applies at once: it cannot be opened, and the default plays on.
        window.SetOutputChoice({ "USB headset", "" });
        QVERIFY(errors_->errors.empty());
        QVERIFY(window.isVisible() && !window.Failed());
        QVERIFY(built.expired());
        QVERIFY(BuiltScene(window).SoundDevice());
        QVERIFY2(StatusLine(window)->text().endsWith(
                         "\nUSB headset is gone: playing on the default output"),
                 qPrintable(StatusLine(window)->text()));
        QCOMPARE(Choices(Submenu(RightClick(window), "outputDeviceMenu")).filter("*"),
                 QStringList("*Default"));
        OpenMenu()->close();
        // The next Initialise plays on the default and clears the warning.
        click(window, "cmdLoad");
        QVERIFY(errors_->errors.empty());
        QVERIFY(!StatusLine(window)->text().contains("is gone"));
    }
};

QTEST_MAIN(TestOutputMenu)
#include "tst_output_menu.moc"
