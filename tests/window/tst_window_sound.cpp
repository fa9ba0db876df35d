// The main window driving a real sound scene on an OpenAL Soft loopback device: setup, the
// controls reaching the sound, the status line, the message boxes, the fatal path, handlers
// that run in the middle of a redraw, dragging the source and dropping a sound file.
#include "picture_box.h"
#include "placement.h"
#include "sound_test_support.h"
#include "window_fixture.h"

#include <AL/alext.h>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <new>

using window::frmMain;

namespace {

// Looks just at the three objects a close gives up. The 3D buffer and the listener are left out on
// purpose: playStopAndClose expects them to outlive the close, and failedSetupEndsTheProgram
// checks them itself.
bool Released(const sound::SoundScene &scene)
{
    return !scene.SourceBuffer() && !scene.SoundDevice() && !scene.AudioRoot();
}

// Reads the place back from the sound, not from the bars. The 3D buffer must exist, so callers
// check it or the setup first. A failed read ends the run through qFatal, since the QVERIFY macros
// return without a value and do not fit a function that gives one back.
sound::Vector3 Position(const sound::SoundScene &scene)
{
    const base::Result<sound::Vector3> position = scene.Source3D()->GetPosition();
    if (!position)
        qFatal("%s", position.error().Describe().c_str());
    return position.value();
}

/// A message box as the user saw it.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    // Stays empty in the "no box" record, which names just the four fields before it.
    QString details = {};
};

/// Once the next modal box is up: notes what it shows, runs whileUp, then presses OK.
void AnswerNextBox(std::vector<SeenBox> &seen, const std::function<void()> &whileUp = {})
{
    // Call this before the click that opens the box. The click blocks in the box's own event loop,
    // and the zero timer fires from there. One call answers one box, and seen is held by
    // reference, so it must live until the timer has fired.
    QTimer::singleShot(0, qApp, [&seen, whileUp] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The cast gives null both when nothing modal is up and when the modal widget is not a
        // message box. The marker record then makes the test's comparisons fail instead of
        // crashing here.
        if (!box) {
            seen.push_back({ QStringLiteral("no box"), {}, QMessageBox::NoIcon, {} });
            return;
        }
        SeenBox shown { box->windowTitle(), box->text(), box->icon(), {}, box->detailedText() };
        // The details' own button shows them; the answers are the standard buttons.
        for (QAbstractButton *button : box->buttons()) {
            if (box->standardButton(button) != QMessageBox::NoButton)
                shown.buttons << box->standardButton(button);
        }
        // The copy is stored before whileUp runs and before the click, because the click ends the
        // box and nothing may be read from it afterwards.
        seen.push_back(shown);
        if (whileUp)
            whileUp();
        // Ends the box's event loop, so the click that opened it can go on and return to the test.
        box->button(QMessageBox::Ok)->click();
    });
}

/// What was written to standard error while it lived.
class CapturedStderr
{
public:
    // Works on the descriptor, so text is caught whether it comes through stdio or straight from a
    // write. The flush sends what was already buffered to the old target, and the old descriptor
    // is duplicated before dup2 replaces it, or there would be no way back.
    CapturedStderr()
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        file_ = std::tmpfile();
        if (saved_ < 0 || !file_ || dup2(fileno(file_), STDERR_FILENO) < 0)
            qFatal("cannot capture standard error");
    }
    // Puts standard error back when the scope is left without a call to text(). After text() it
    // finds nothing left to do.
    ~CapturedStderr() { restore(); }
    // A copy would hold the same saved descriptor, and both objects would restore and close it.
    CapturedStderr(const CapturedStderr &) = delete;
    CapturedStderr &operator=(const CapturedStderr &) = delete;

    // Ends the capture: what is written afterwards goes to the real standard error. The rewind is
    // needed because the duplicated descriptor shares its file position with file_, so the writes
    // have left it at the end.
    QByteArray text()
    {
        restore();
        std::rewind(file_);
        QByteArray all;
        char chunk[4096];
        // Appends the count that was read, not the whole chunk: 5000 bytes come as 4096 and then
        // 904. A count of 0 ends the loop.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
            all.append(chunk, static_cast<qsizetype>(n));
        return all;
    }

private:
    void restore()
    {
        // A saved_ of -1 means that standard error is already back, which lets text() and the
        // destructor both call this.
        if (saved_ < 0)
            return;
        // Must come before dup2: text still in the buffer would otherwise go to the real standard
        // error and be missing from the capture.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE *file_ = nullptr;
};

/// Lets gain ramps and HRTF fades settle, then listens for a fifth of a second.
soundtest::Heard Listen(sound::DirectSound8 &device)
{
    // A loopback device advances only when it is rendered, so settling takes a rendering of its
    // own, which is thrown away. The second rendering runs only if the first worked, and status
    // keeps whichever failure came.
    soundtest::Heard settling;
    soundtest::Heard heard;
    base::Status status = soundtest::Render(device, 1024, settling);
    if (status)
        status = soundtest::Render(device, soundtest::kRate / 5, heard);
    if (!status)
        qFatal("%s", status.error().Describe().c_str());
    return heard;
}

// The louder ear decides, so a low figure means that both ears are quiet.
double LoudestEarDb(const soundtest::Heard &heard)
{
    return std::max(soundtest::RmsDb(heard.left), soundtest::RmsDb(heard.right));
}

// The bars that setupMatchesTheControls moves away and back. A bar missing here is not compared
// with what setup gave it, so a new control belongs in the list.
const char *const kBars[]
        = { "scrlAngle",      "scrlDistance",   "scrlRolloff",    "scrlDoppler",  "scrlVolume",
            "scrlVelocity_x", "scrlVelocity_y", "scrlVelocity_z", "scrlElevation" };

/// How much louder the right ear hears the source than the left, in dB, over one loop of the
/// sound once its move has settled.
double RightOverLeftDb(const sound::SoundScene &scene)
{
    // The levels are in dB, so their difference is the ratio: -10 on the right and -25 on the left
    // give 15. Above zero the right ear is louder, below zero the left. The scene must already
    // have its sound device.
    soundtest::Heard heard;
    sound::DirectSound8 &device = *scene.SoundDevice();
    if (!soundtest::Render(device, 2048, heard) || !soundtest::Render(device, 19200, heard))
        qFatal("the loopback device did not render");
    return soundtest::RmsDb(heard.right) - soundtest::RmsDb(heard.left);
}

/// Drags and drops the URLs on the window, as a file manager does; true if it took them.
bool Drop(QWidget &window, const QList<QUrl> &urls)
{
    // Both events only point to this data. That holds because sendEvent delivers at once and
    // returns before the data goes out of scope.
    QMimeData data;
    data.setUrls(urls);
    const QPoint point = window.rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // As in Qt, a widget that refuses the enter gets no drop. A true result in the end says that
    // the window took the drop, not that the file was a sound: droppedNoSoundIsRefused expects
    // true for a text file.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

} // namespace

// Each test builds a window with a fresh error record, works its controls by name as a user would,
// and then reads the sound scene behind it. Clicks and value changes run their handlers before
// they return, so results can be checked on the next line. Work meant for the middle of a handler
// is queued with a zero timer beforehand.
class TestWindowSound : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordedErrors> record_;
    /// mono/blip.wav and stereo/blip.wav: a steady, seamlessly looping 1 kHz tone.
    QTemporaryDir tones_;

    // Replaces record_ as well, so firstError() speaks of the window made last. The default folder
    // is read from the environment at each call. The window is shown because several tests check
    // that it disappears.
    std::unique_ptr<frmMain> make(const QString &folder = qEnvironmentVariable("VIRELDA_BIN_DIR"))
    {
        record_ = std::make_shared<RecordedErrors>();
        auto made = std::make_unique<frmMain>(TestServices(record_, folder));
        made->show();
        return made;
    }
    // Text for a failed check. "no error" there means that the step went wrong without anything
    // being reported. The string is a temporary, so its c_str() may be used only within the same
    // expression.
    std::string firstError() const
    {
        return record_->errors.empty() ? "no error" : record_->errors.front().Describe();
    }

private slots:
    // Qt Test runs this once before the other tests, which share the two files and do not change
    // them.
    void initTestCase()
    {
        QVERIFY(tones_.isValid());
        for (const auto &[name, channels] :
             { std::pair { "mono", 1 }, std::pair { "stereo", 2 } }) {
            QVERIFY(QDir(tones_.path()).mkpath(QLatin1String(name)));
            const QString path = tones_.filePath(QLatin1String(name) + QStringLiteral("/blip.wav"));
            // Half a second of a 1000 Hz tone is 500 whole cycles, so the end of the file meets
            // its start and the loop has no step that would disturb the level and frequency
            // readings.
            QVERIFY(soundtest::WriteWav(path.toStdString(), SF_FORMAT_PCM_16, soundtest::kRate,
                                        channels, soundtest::kRate / 2,
                                        soundtest::Sine(1000, soundtest::kRate)));
        }
    }

    void initialiseBuildsTheScene()
    {
        const auto window = make();
        const sound::SoundScene &scene = BuiltScene(*window);
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QVERIFY(scene.AudioRoot() && scene.SoundDevice() && scene.SourceBuffer() && scene.Source3D()
                && scene.Listener3D());
        // No option was clicked, so this also fixes the starting quality: it is the algorithm that
        // qualityAndStatusLine expects for optMedium.
        QCOMPARE(scene.SourceBuffer()->Algorithm3D(), std::string("DS3DALG_HRTF_LIGHT"));
        // The starting bars, 0 degrees and 3 m, put the source 3 m along x.
        QCOMPARE(Position(scene), (sound::Vector3 { 3, 0, 0 }));
        QCOMPARE(scene.SourceBuffer()->GetVolume().value(), 0);
        QCOMPARE(scene.SourceBuffer()->IsPlaying().value(), false);

        // The quality is read when setup runs again, not when the option changes.
        const auto firstBuffer = scene.SourceBuffer();
        Control<QRadioButton>(*window, "optHigh")->click();
        QCOMPARE(scene.SourceBuffer(), firstBuffer);
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QCOMPARE(scene.SourceBuffer()->Algorithm3D(), std::string("DS3DALG_HRTF_FULL"));
    }

    void controlsReachTheSound()
    {
        const auto window = make();
        const sound::SoundScene &scene = BuiltScene(*window);
        Control<QPushButton>(*window, "cmdLoad")->click();
        // Everything below reads through the 3D buffer, so a failed setup has to stop the test
        // here, with its error, and not crash it.
        QVERIFY2(scene.Source3D(), firstError().c_str());

        Control<QScrollBar>(*window, "scrlAngle")->setValue(90);
        Control<QScrollBar>(*window, "scrlDistance")->setValue(10);
        // At 90 degrees x is not exactly 0: a remainder is left that grows with the distance,
        // 1.2167965e-07 at 10 m and 3.6503895e-08 at 3 m in controlsMovedDuringTheWarningAreHeard.
        // Other arithmetic for the place would show up in these figures.
        QCOMPARE(Position(scene), (sound::Vector3 { 1.2167965e-07f, 0, 10 }));
        // The cone points along the negated position, from the source back to the origin.
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(),
                 (sound::Vector3 { -1.2167965e-07f, 0, -10 }));

        // The elevation raises the source at the same angle and distance, the cone following.
        Control<QScrollBar>(*window, "scrlElevation")->setValue(30);
        // The expected place comes from the placement function itself, so this checks that the
        // bars reach the sound in the right roles, not the trigonometry.
        const base::SpacePosition raised = base::PlaceSourceInSpace(90, 10, 30);
        QCOMPARE(Position(scene), (sound::Vector3 { raised.x, raised.y, raised.z }));
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(),
                 (sound::Vector3 { -raised.x, -raised.y, -raised.z }));
        QCOMPARE(Control<QLabel>(*window, "lblElevation")->text(), QStringLiteral("30 deg. up"));
        // A turn keeps the height.
        Control<QScrollBar>(*window, "scrlAngle")->setValue(180);
        const base::SpacePosition turned = base::PlaceSourceInSpace(180, 10, 30);
        QCOMPARE(Position(scene), (sound::Vector3 { turned.x, turned.y, turned.z }));
        // Going back to level and to 90 degrees must give the earlier place again, with no height
        // left over from the raised one.
        Control<QScrollBar>(*window, "scrlElevation")->setValue(0);
        Control<QScrollBar>(*window, "scrlAngle")->setValue(90);
        QCOMPARE(Position(scene), (sound::Vector3 { 1.2167965e-07f, 0, 10 }));

        Control<QScrollBar>(*window, "scrlVelocity_x")->setValue(15);
        // The velocity bars count tenths of a metre per second: 15 becomes 1.5, and the untouched
        // y and z bars stand at 1, which gives 0.1.
        QCOMPARE(scene.Source3D()->GetVelocity().value(), (sound::Vector3 { 1.5f, 0.1f, 0.1f }));
        Control<QScrollBar>(*window, "scrlVelocity_z")->setValue(100);
        // 100 becomes 10 m/s, while x keeps the 1.5 set before: a change on one axis must not
        // reset the others.
        QCOMPARE(scene.Source3D()->GetVelocity().value(), (sound::Vector3 { 1.5f, 0.1f, 10 }));

        Control<QScrollBar>(*window, "scrlDoppler")->setValue(0);
        QCOMPARE(scene.Listener3D()->GetDopplerFactor().value(), 0.0f);
        Control<QScrollBar>(*window, "scrlRolloff")->setValue(7);
        QCOMPARE(scene.Listener3D()->GetRolloffFactor().value(), 7.0f);
        Control<QScrollBar>(*window, "scrlVolume")->setValue(-10);
        // The bar's value reaches the buffer unscaled. DirectSound counts hundredths of a decibel,
        // so -10 is a tenth of a decibel down and -5000 is 50 dB down, which the label shows as
        // 0%.
        QCOMPARE(scene.SourceBuffer()->GetVolume().value(), -10);
        Control<QScrollBar>(*window, "scrlVolume")->setValue(-5000);
        QCOMPARE(scene.SourceBuffer()->GetVolume().value(), -5000);
        QCOMPARE(Control<QLabel>(*window, "lblVolume")->text(), QStringLiteral("0%"));

        QVERIFY2(record_->errors.empty(), firstError().c_str());
    }

    void initialiseTakesTheElevation()
    {
        const auto window = make();
        // Moved while there is no scene yet, so the change itself has nothing to reach. Setup has
        // to read the bar for the height to be heard.
        Control<QScrollBar>(*window, "scrlElevation")->setValue(-45);
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(BuiltScene(*window).Source3D(), firstError().c_str());
        const base::SpacePosition place = base::PlaceSourceInSpace(0, 3, -45);
        QCOMPARE(Position(BuiltScene(*window)), (sound::Vector3 { place.x, place.y, place.z }));
    }

    void louderEarFollowsADrag()
    {
        const auto window = make();
        // Plain panning, so that nothing but the level tells the ears apart.
        Control<QRadioButton>(*window, "optLow")->click();
        Control<QPushButton>(*window, "cmdLoad")->click();
        Control<QPushButton>(*window, "cmdBegin")->click();
        const sound::SoundScene &scene = BuiltScene(*window);
        QVERIFY2(scene.Source3D(), firstError().c_str());

        auto *plan = Control<view::PictureBox>(*window, "picDisplay");
        const auto at = [plan](QPoint area) { return area + plan->contentsRect().topLeft(); };
        // Measured before the drag, with the source still at 0 degrees. The later figure must have
        // the opposite sign.
        const double right = RightOverLeftDb(scene);
        // From the right, round behind the listener, to the left, at 3 m.
        QTest::mousePress(plan, Qt::LeftButton, {}, at({ 155, 125 }));
        // Follows a circle of 30 pixels, which is 3 m, around the listener at (125, 125). At x =
        // 154, dx is 29 and the root of 59 is about 7.7, so y is 117; at 125 y is 95, and at 95 it
        // is 125 again. dx stays within 30 either way, so the root is never taken of a negative
        // number.
        for (int x = 154; x >= 95; --x) {
            const double dx = x - 125;
            QTest::mouseMove(plan, at({ x, qRound(125 - std::sqrt(900 - dx * dx)) }));
            // Halfway, at (125, 95), the source is straight behind the listener and equally far
            // from both ears, so the levels must agree within 1 dB.
            if (x == 125) {
                const double behind = RightOverLeftDb(scene);
                QVERIFY2(std::abs(behind) < 1, qPrintable(QString::number(behind)));
            }
        }
        QTest::mouseRelease(plan, Qt::LeftButton, {}, at({ 95, 125 }));
        const double left = RightOverLeftDb(scene);

        QCOMPARE(Control<QScrollBar>(*window, "scrlAngle")->value(), 180);
        // Both signs are required: a source that did not move, or ears that were swapped, fails
        // one half of the condition.
        QVERIFY2(right > 10 && left < -10,
                 qPrintable(QStringLiteral("right ear %1 dB louder before, %2 dB after")
                                    .arg(right)
                                    .arg(left)));
        QVERIFY2(record_->errors.empty(), firstError().c_str());
    }

    void droppedFileIsHeardAtOnce()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A sound told apart from blip.wav by its rate.
        const QString mine = folder.filePath(QStringLiteral("mine.wav"));
        QVERIFY(soundtest::WriteWav(mine.toStdString(), SF_FORMAT_PCM_16, 22050, 1, 22050,
                                    soundtest::Sine(440, 22050)));
        const auto window = make();
        const sound::SoundScene &scene = BuiltScene(*window);
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(scene.SourceBuffer(), firstError().c_str());
        // Read before the drop, because the drop gives the scene another buffer. The check after
        // it makes sure that finding 22050 later really tells the new sound from the old one.
        const std::int32_t blipRate = scene.SourceBuffer()->Format().samplesPerSec;
        QVERIFY(blipRate != 22050);

        // Only one local file is taken.
        const QUrl file = QUrl::fromLocalFile(mine);
        // Three refusals: two URLs at once, even for the same file, then a folder, then a file
        // that is not local. None of them may leave a path behind.
        QVERIFY(!Drop(*window, { file, QUrl::fromLocalFile(mine) }));
        QVERIFY(!Drop(*window, { QUrl::fromLocalFile(folder.path()) }));
        QVERIFY(!Drop(*window, { QUrl(QStringLiteral("https://example.org/mine.wav")) }));
        QVERIFY(window->SoundFilePath().isEmpty());

        auto *status = Control<QLabel>(*window, "lblStatus");
        QVERIFY(!status->text().contains("mine.wav"));
        // The scene is playing when the file arrives. No button is clicked after the drop, so the
        // playing found below is the drop's own doing.
        Control<QPushButton>(*window, "cmdBegin")->click();
        QVERIFY(Drop(*window, { file }));
        QCOMPARE(window->SoundFilePath(), mine);
        // The scene plays the new sound at once, from its start.
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        // The scene is asked for again, so the test does not depend on the drop having kept the
        // object that was there before.
        const sound::SoundScene &now = BuiltScene(*window);
        QCOMPARE(now.SourceBuffer()->Format().samplesPerSec, 22050);
        QVERIFY(now.SourceBuffer()->IsPlaying().value());
        QVERIFY2(status->text().contains("\nSound: mine.wav"), qPrintable(status->text()));
    }

    // A dropped file that is no sound is refused in the status line, spoken as it changes, and
    // the sound plays on; the window stays.
    void droppedNoSoundIsRefused()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString bad = folder.filePath(QStringLiteral("bad.wav"));
        QFile text(bad);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no sound in here\n") > 0);
        // Closing writes the buffered text out, so the window finds the full content when it opens
        // the file.
        text.close();
        const auto window = make();
        Control<QPushButton>(*window, "cmdLoad")->click();
        Control<QPushButton>(*window, "cmdBegin")->click();
        // A bare address does not keep the device alive. Finding the same address after the drop
        // is the sign that the refused file did not rebuild the scene.
        const sound::DirectSound8 *device = BuiltScene(*window).SoundDevice().get();
        QVERIFY(device);

        // The window takes the drop, since it is one local file. Only reading it shows that it is
        // no sound, and that must end in the status line without a fatal error in the record.
        QVERIFY(Drop(*window, { QUrl::fromLocalFile(bad) }));
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QVERIFY(window->isVisible() && !window->Failed());
        QVERIFY(window->SoundFilePath().isEmpty());
        auto *status = Control<QLabel>(*window, "lblStatus");
        const QString refusal = QStringLiteral(
                "Virelda cannot read 'bad.wav': it is not a sound file it knows (Format not "
                "recognised).");
        // Only the two ends are compared: the lines between them name the device and its HRTF set,
        // which differ between releases.
        QVERIFY2(status->text().startsWith("Playing\n") && status->text().endsWith(refusal),
                 qPrintable(status->text()));
        QCOMPARE(status->accessibleDescription(), status->text());
        // The same scene plays on.
        QCOMPARE(BuiltScene(*window).SoundDevice().get(), device);
        QVERIFY(BuiltScene(*window).SourceBuffer()->IsPlaying().value());
    }

    void playStopAndClose()
    {
        const auto window = make();
        const sound::SoundScene &scene = BuiltScene(*window);
        // Before setup the playback buttons do nothing and report nothing.
        Control<QPushButton>(*window, "cmdBegin")->click();
        Control<QPushButton>(*window, "cmdEnd")->click();
        QVERIFY(record_->errors.empty() && !scene.SourceBuffer());

        Control<QPushButton>(*window, "cmdLoad")->click();
        Control<QPushButton>(*window, "cmdBegin")->click();
        QVERIFY2(scene.SourceBuffer() && scene.SourceBuffer()->IsPlaying().value(),
                 firstError().c_str());
        Control<QPushButton>(*window, "cmdEnd")->click();
        QCOMPARE(scene.SourceBuffer()->IsPlaying().value(), false);
        // Stopping also goes back to the start of the sound.
        QCOMPARE(scene.SourceBuffer()->GetCurrentPosition().value(), 0);

        // Started again so that the close meets a sound that is playing.
        Control<QPushButton>(*window, "cmdBegin")->click();
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        // Closing only hides the window. The object lives to the end of the test, so the scene
        // reference can still be read.
        QVERIFY(Released(scene));
        // The 3D buffer and the listener stay until the window itself goes.
        QVERIFY(scene.Source3D() && scene.Listener3D());
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QVERIFY(!window->Failed());
    }

    void failedSetupEndsTheProgram()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const auto window = make(empty.path());
        Control<QPushButton>(*window, "cmdLoad")->click();

        // One failure must give one report, although it also closes the window and releases the
        // sound.
        QCOMPARE(record_->errors.size(), std::size_t(1));
        const base::Error &error = record_->errors.front();
        // Only asks that both parts are filled in. The exact words are checked by
        // fatalErrorIsShownAndWritten.
        QVERIFY2(!error.call.empty() && !error.reason.empty(), error.Describe().c_str());
        QVERIFY(window->Failed());
        QVERIFY(!window->isVisible());
        const sound::SoundScene &scene = BuiltScene(*window);
        // Stricter than after an ordinary close: the 3D buffer and the listener must be missing
        // too.
        QVERIFY(Released(scene) && !scene.Source3D() && !scene.Listener3D());

        // Nothing runs on a window whose work has ended.
        Control<QScrollBar>(*window, "scrlAngle")->setValue(30);
        Control<QPushButton>(*window, "cmdLoad")->click();
        // The bar itself has moved to 30, but its handler must not have run, so the readout keeps
        // its old text. In the same way the second click on cmdLoad adds no error.
        QCOMPARE(Control<QLabel>(*window, "lblAngle")->text(), QStringLiteral("0 deg."));
        QCOMPARE(record_->errors.size(), std::size_t(1));
    }

    void exceptionInAHandlerIsFatal()
    {
        record_ = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(record_);
        // Built without make(), because the service has to be replaced before the window gets it.
        // The exception must be caught in the handler, since Qt does not support exceptions that
        // pass through its signals, and the report then names the handler as the failed call.
        services.makeRoot = []() -> std::shared_ptr<sound::DirectX8> { throw std::bad_alloc(); };
        frmMain window(services);
        window.show();
        Control<QPushButton>(window, "cmdLoad")->click();
        QCOMPARE(record_->errors.size(), std::size_t(1));
        QCOMPARE(record_->errors.front().call, std::string("cmdLoad_Click"));
        QVERIFY(window.Failed());
        QVERIFY(!window.isVisible());
    }

    void busyWhileInitialising()
    {
        // A stereo file, so that setup stops at the mono warning.
        QTemporaryDir stereo;
        QVERIFY(soundtest::WriteWav(stereo.filePath("blip.wav").toStdString(), SF_FORMAT_PCM_16,
                                    soundtest::kRate, 2, soundtest::kRate / 2,
                                    soundtest::Sine(1000, soundtest::kRate)));
        // -1 stands for no override cursor. It cannot be taken for a shape, since Qt's shapes
        // start at 0 with the arrow.
        const auto shown = [] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            return cursor ? int(cursor->shape()) : -1;
        };
        record_ = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(record_, stereo.path());
        int duringSetup = -1;
        // Looks at the cursor from inside setup and then hands over a real loopback root, so that
        // setup goes on to the warning. If this were never called, duringSetup would stay at -1
        // and the test would fail.
        services.makeRoot = [&] {
            duringSetup = shown();
            return sound::DirectX8::CreateLoopback();
        };
        frmMain window(services);
        window.show();
        int duringWarning = -1;
        // Fires in the warning's own event loop. It must also close the box, or the click on
        // cmdLoad would not return.
        QTimer::singleShot(0, &window, [&] {
            duringWarning = shown();
            if (QWidget *warning = QApplication::activeModalWidget())
                warning->close();
        });
        Control<QPushButton>(window, "cmdLoad")->click();

        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QVERIFY(BuiltScene(window).SourceBuffer());
        QCOMPARE(duringSetup, int(Qt::WaitCursor));
        // The warning box is for the user to answer: it shows the normal cursor.
        QCOMPARE(duringWarning, int(Qt::ArrowCursor));
        // The override must be gone again at the end, or the wait cursor would stay over the whole
        // application.
        QCOMPARE(shown(), -1);
    }

    void closeDuringTheRedraw_data()
    {
        QTest::addColumn<bool>("setUp");
        QTest::newRow("before setup") << false;
        QTest::newRow("while playing") << true;
    }
    void closeDuringTheRedraw()
    {
        QFETCH(bool, setUp);
        const auto window = make();
        const sound::SoundScene &scene = BuiltScene(*window);
        if (setUp) {
            Control<QPushButton>(*window, "cmdLoad")->click();
            Control<QPushButton>(*window, "cmdBegin")->click();
            QVERIFY2(scene.Source3D(), firstError().c_str());
        }
        // The close waits in the queue until the view lets events run, after its arrow.
        bool closedInside = false;
        // Queued before the bar moves. setValue runs the handler, the handler redraws, and the
        // redraw lets this close run while the handler is still on the stack. If the timer fired
        // only later, closedInside would still be false when it is checked.
        QTimer::singleShot(0, window.get(), [&] { closedInside = window->close(); });
        Control<QScrollBar>(*window, "scrlAngle")->setValue(90);

        QVERIFY(closedInside);
        QVERIFY(!window->isVisible());
        QVERIFY(Released(scene));
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QVERIFY(!window->Failed());
        // The readout was written before the redraw; the source was not moved after the close.
        QCOMPARE(Control<QLabel>(*window, "lblAngle")->text(), QStringLiteral("90 deg."));
        // (3, 0, 0) is the place for 0 degrees, so the handler must notice after its redraw that
        // the window was closed and leave the sound alone. Without setup there is no 3D buffer to
        // ask.
        if (setUp)
            QCOMPARE(Position(scene), (sound::Vector3 { 3, 0, 0 }));
    }

    // What is heard right after setup is what every control, moved away and back, gives.
    void setupMatchesTheControls_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("rolloff");
        QTest::addColumn<int>("doppler");
        QTest::addColumn<int>("velocityX");
        // The tone is 1000 Hz and sound travels at 343.3 m/s, so a source receding at v is heard
        // at 1000 * 343.3 / (343.3 + v), with v multiplied by the Doppler factor. At the start v
        // is 0.1, which gives about 999.7 Hz.
        QTest::addColumn<double>("hertz");
        // Velocity X and Z start at 0.1 m/s: at the start place the source recedes slowly.
        QTest::newRow("start settings: the cone at the listener")
                << 0 << 3 << 1 << 1 << 1 << 1000 * 343.3 / 343.4;
        // The distance has no part in the Doppler shift, so the frequency is that of the first
        // row.
        QTest::newRow("rolloff 0, far away") << 0 << 9 << 0 << 1 << 1 << 1000 * 343.3 / 343.4;
        // The bar's 100 is 10 m/s, and the factor of 10 makes it 100: 343.3 / 443.3 gives about
        // 774.4 Hz.
        QTest::newRow("Doppler 10, receding at 10 m/s")
                << 0 << 3 << 1 << 10 << 100 << 1000 * 343.3 / 443.3;
        // At 90 degrees the source lies along z, so the 5 m/s along x runs across the line to the
        // listener and does not count. What counts is the 0.1 m/s along z times 10, which is 1:
        // about 997.1 Hz.
        QTest::newRow("ahead and far, every factor high")
                << 90 << 10 << 10 << 10 << 50 << 1000 * 343.3 / 344.3;
    }
    void setupMatchesTheControls()
    {
        QFETCH(int, angle);
        QFETCH(int, distance);
        QFETCH(int, rolloff);
        QFETCH(int, doppler);
        QFETCH(int, velocityX);
        QFETCH(double, hertz);
        const auto window = make(tones_.filePath(QStringLiteral("mono")));
        for (const auto &[name, value] :
             { std::pair { "scrlAngle", angle }, std::pair { "scrlDistance", distance },
               std::pair { "scrlRolloff", rolloff }, std::pair { "scrlDoppler", doppler },
               std::pair { "scrlVelocity_x", velocityX } })
            Control<QScrollBar>(*window, name)->setValue(value);
        Control<QPushButton>(*window, "cmdLoad")->click();
        Control<QPushButton>(*window, "cmdBegin")->click();
        QVERIFY2(BuiltScene(*window).SoundDevice(), firstError().c_str());
        sound::DirectSound8 &device = *BuiltScene(*window).SoundDevice();
        // Taken before any bar is touched again, so it holds what setup alone has sent to the
        // sound.
        const soundtest::Heard afterSetup = Listen(device);

        for (const char *name : kBars) {
            auto *bar = Control<QScrollBar>(*window, name);
            const int value = bar->value();
            // A bar reports nothing when it is set to the value it already has, so it must first
            // go somewhere else. At its maximum a step up would be held back and raise nothing: a
            // distance of 10 goes to 9 and back, one of 3 goes to 4 and back.
            bar->setValue(value == bar->maximum() ? value - 1 : value + 1);
            bar->setValue(value);
        }
        const soundtest::Heard afterChanges = Listen(device);
        QVERIFY2(record_->errors.empty(), firstError().c_str());

        const double setupHz = soundtest::FrequencyHz(afterSetup.left, soundtest::kRate);
        const double changedHz = soundtest::FrequencyHz(afterChanges.left, soundtest::kRate);
        // Put together once for the checks below, so whichever fails shows the levels and
        // frequencies of both readings.
        const QByteArray figures = QByteArray("after setup ")
                + QByteArray::number(soundtest::RmsDb(afterSetup.left), 'f', 2) + " / "
                + QByteArray::number(soundtest::RmsDb(afterSetup.right), 'f', 2) + " dB, "
                + QByteArray::number(setupHz, 'f', 1) + " Hz; after the changes "
                + QByteArray::number(soundtest::RmsDb(afterChanges.left), 'f', 2) + " / "
                + QByteArray::number(soundtest::RmsDb(afterChanges.right), 'f', 2) + " dB, "
                + QByteArray::number(changedHz, 'f', 1) + " Hz";
        qInfo("%s", figures.constData());
        QVERIFY2(std::abs(soundtest::RmsDb(afterSetup.left) - soundtest::RmsDb(afterChanges.left))
                         < 0.1,
                 figures.constData());
        QVERIFY2(std::abs(soundtest::RmsDb(afterSetup.right) - soundtest::RmsDb(afterChanges.right))
                         < 0.1,
                 figures.constData());
        // Both readings are held to the computed frequency, not just to each other, so a Doppler
        // setting lost in both would still fail: 997.1 Hz is almost 3 Hz from the plain tone.
        QVERIFY2(std::abs(setupHz - hertz) < 1 && std::abs(changedHz - hertz) < 1,
                 figures.constData());
    }

    void qualityAndStatusLine_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<bool>("hrtf");
        QTest::addColumn<QString>("resampler");
        // The program names the resampler of every quality: the same on every release.
        QTest::newRow("low") << "optLow"
                             << "DS3DALG_NO_VIRTUALIZATION" << false << "Resampler: Linear";
        QTest::newRow("medium") << "optMedium"
                                << "DS3DALG_HRTF_LIGHT" << true << "Resampler: Linear";
        QTest::newRow("high") << "optHigh"
                              << "DS3DALG_HRTF_FULL" << true << "Resampler: 23rd order Sinc";
    }
    void qualityAndStatusLine()
    {
        QFETCH(QString, option);
        QFETCH(QString, algorithm);
        QFETCH(bool, hrtf);
        QFETCH(QString, resampler);
        // The device's name and its HRTF set differ between releases: the engine tells them.
        const soundtest::EngineReport engine = soundtest::AskTheEngine(soundtest::kRate, hrtf);
        // Checks the engine on its own first. If HRTF is not in the expected state here, the cause
        // is the library or its data, not the window.
        QCOMPARE(engine.hrtfStatus, hrtf ? ALC_HRTF_ENABLED_SOFT : ALC_HRTF_DISABLED_SOFT);
        const QString hrtfLine = hrtf
                ? QStringLiteral("HRTF on (%1)").arg(QString::fromStdString(engine.hrtfSet))
                : QStringLiteral("HRTF off: not requested at Low quality");
        const auto window = make();
        auto *status = Control<QLabel>(*window, "lblStatus");
        QCOMPARE(status->text(), QStringLiteral("Not initialised"));

        Control<QRadioButton>(*window, qPrintable(option))->click();
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(BuiltScene(*window).SourceBuffer(), firstError().c_str());
        QCOMPARE(QString::fromStdString(BuiltScene(*window).SourceBuffer()->Algorithm3D()),
                 algorithm);
        // Four lines: the state, the output, the HRTF state and the resampler. The device's name
        // comes from the engine's report, so the text can be compared whole.
        const QString ready = QStringLiteral("Ready\nOutput: %1, %2 Hz\n")
                                      .arg(QString::fromStdString(engine.device))
                                      .arg(soundtest::kRate)
                + hrtfLine + u'\n' + resampler;
        QCOMPARE(status->text(), ready);
        QCOMPARE(status->accessibleDescription(), ready);

        Control<QPushButton>(*window, "cmdBegin")->click();
        QVERIFY(status->text().startsWith(QStringLiteral("Playing\n")));
        Control<QPushButton>(*window, "cmdEnd")->click();
        // Stopping must bring back the very same text, not merely its first line.
        QCOMPARE(status->text(), ready);

        // Another quality waits for the next setup, and the line says so until then.
        Control<QRadioButton>(*window, option == "optLow" ? "optHigh" : "optLow")->click();
        // The note must be added to the unchanged text, since the scene still has the quality it
        // was built with.
        QCOMPARE(status->text(), ready + "\nThe new quality applies at the next Initialise.");
        Control<QRadioButton>(*window, qPrintable(option))->click();
        // Going back to the built quality removes the note, so it depends on whether the two
        // differ and not on an option having been clicked.
        QCOMPARE(status->text(), ready);
        QVERIFY2(record_->errors.empty(), firstError().c_str());
    }

    void secondSetupSilencesTheOldSoundDuringTheWarning()
    {
        const auto window = make(tones_.filePath(QStringLiteral("stereo")));
        const sound::SoundScene &scene = BuiltScene(*window);
        std::vector<SeenBox> seen;
        // The file is stereo, so each setup stops at the warning and needs an answer queued before
        // its click.
        AnswerNextBox(seen);
        Control<QPushButton>(*window, "cmdLoad")->click();
        Control<QPushButton>(*window, "cmdBegin")->click();
        QVERIFY2(scene.SoundDevice(), firstError().c_str());
        // Holding a share keeps the old device alive, so it can still be rendered after the second
        // setup has let go of it.
        const std::shared_ptr<sound::DirectSound8> oldDevice = scene.SoundDevice();
        // The old sound must be audible first, or finding it silent during the warning would prove
        // nothing.
        QVERIFY(LoudestEarDb(Listen(*oldDevice)) > -40);

        // Starts far above the -150 limit, so the test fails if the second box never opens.
        double duringWarning = 0;
        AnswerNextBox(seen, [&] { duringWarning = LoudestEarDb(Listen(*oldDevice)); });
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QCOMPARE(seen.size(), std::size_t(2));
        for (const SeenBox &box : seen) {
            QCOMPARE(box.title, QStringLiteral("error"));
            QCOMPARE(box.text,
                     QStringLiteral("You can only use mono (1 channel) sounds with DirectSound3D, "
                                    "please change the input file"));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QList<QMessageBox::StandardButton> { QMessageBox::Ok });
        }
        QVERIFY2(duringWarning < -150, QByteArray::number(duringWarning));
    }

    void controlsMovedDuringTheWarningAreHeard()
    {
        const auto window = make(tones_.filePath(QStringLiteral("stereo")));
        const sound::SoundScene &scene = BuiltScene(*window);
        std::vector<SeenBox> seen;
        // Setup is waiting in the warning when these controls move, so it has to read them after
        // the box is answered. Values taken before it would leave the medium quality, 0 degrees
        // and the old volume.
        AnswerNextBox(seen, [&] {
            Control<QRadioButton>(*window, "optHigh")->click();
            Control<QScrollBar>(*window, "scrlAngle")->setValue(90);
            Control<QScrollBar>(*window, "scrlVolume")->setValue(-2500);
        });
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QCOMPARE(seen.size(), std::size_t(1));
        QVERIFY2(scene.Source3D(), firstError().c_str());
        QCOMPARE(scene.SourceBuffer()->Algorithm3D(), std::string("DS3DALG_HRTF_FULL"));
        // The place for 90 degrees at the starting 3 m.
        QCOMPARE(Position(scene), (sound::Vector3 { 3.6503895e-08f, 0, 3 }));
        QCOMPARE(scene.SourceBuffer()->GetVolume().value(), -2500);
    }

    void fatalErrorIsShownAndWritten()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        record_ = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(record_, empty.path());
        // Puts the program's own reporter back in place of the one that records. The failure
        // therefore shows in the box and on standard error, and those are what the checks look at.
        services.reportFatal = window::WindowServices().reportFatal;
        frmMain window(services);
        window.show();
        std::vector<SeenBox> seen;
        AnswerNextBox(seen);
        QByteArray written;
        {
            // The capture lives only around the click, so messages of failing checks further down
            // still reach the terminal. The click returns once the box is answered, and by then
            // the report has been written.
            CapturedStderr captured;
            Control<QPushButton>(window, "cmdLoad")->click();
            written = captured.text();
        }
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].title, QStringLiteral("Virelda"));
        // What happened, in the user's words; the call and its reason behind the details.
        QCOMPARE(seen[0].text,
                 QStringLiteral("Virelda cannot read 'blip.wav': there is no such file."));
        // The folder is a temporary one with a changing name, so only the start and the end of the
        // details can be compared.
        QVERIFY2(seen[0].details.startsWith(QStringLiteral("CreateSoundBufferFromFile failed: '"))
                         && seen[0].details.endsWith(
                                 QStringLiteral("/blip.wav': there is no such file")),
                 qPrintable(seen[0].details));
        QCOMPARE(seen[0].icon, QMessageBox::Critical);
        QCOMPARE(seen[0].buttons, QList<QMessageBox::StandardButton> { QMessageBox::Ok });
        // The same words, on one line, for a terminal.
        QVERIFY2(written.contains("virelda: " + seen[0].text.toUtf8() + "\n  ("
                                  + seen[0].details.toUtf8() + ")\n"),
                 written);
        // Counting the prefix makes sure that the report was not written twice.
        QCOMPARE(written.count("virelda: "), 1);
        QVERIFY(window.Failed());
        QVERIFY(!window.isVisible());
    }

    void handlerReadsTheBarsAfterTheRedraw()
    {
        const auto window = make();
        const sound::SoundScene &scene = BuiltScene(*window);
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(scene.Source3D(), firstError().c_str());
        // Waits in the queue until the angle's redraw lets events run.
        QTimer::singleShot(0, window.get(),
                           [&] { Control<QScrollBar>(*window, "scrlDistance")->setValue(10); });
        // The queued change sets the distance to 10 in the middle of this handler's redraw. The
        // handler then goes on and must read the bars again: with the 3 m it started from, it
        // would move the source back to z = 3.
        Control<QScrollBar>(*window, "scrlAngle")->setValue(90);
        QCOMPARE(Position(scene), (sound::Vector3 { 1.2167965e-07f, 0, 10 }));
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(),
                 (sound::Vector3 { -1.2167965e-07f, 0, -10 }));
        QVERIFY2(record_->errors.empty(), firstError().c_str());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include below it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestWindowSound)
#include "tst_window_sound.moc"
