// frmMain: the program's one window, its controls and the handlers of their events.
#pragma once

#include "accessible_words.h"
#include "hrtf_file_job.h"
#include "kept_choices.h"
#include "scene_life.h"
#include "scene_view.h"
#include "toolkit.h"
#include "ui_main_window.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <span>

class QLabel;
class QScrollBar;

namespace window {

class PlanDrag;

/// What the window takes from outside: where its audio root plays, where the program's files
/// are, and how an error that ends the program is reported. Tests replace them.
struct WindowServices
{
    /// Empty: the default output.
    sound::RootMaker makeRoot;
    std::function<QString()> programFolder = [] { return ProgramFolder(); };
    std::function<void(QWidget *, const base::Error &)> reportFatal
            = [](QWidget *parent, const base::Error &error) { ReportFatal(parent, error); };
    /// Where the user's choices are kept between runs; none (nothing kept) unless given.
    std::shared_ptr<KeptChoices> kept;
};

/// The main window. Its controls are declared, placed and captioned in main_window.ui, whose
/// members it has under the design's names; every control event ends up in one handler here,
/// and the scene's life does what the sound needs.
class frmMain : public QWidget, public view::SceneViewHost, private Ui::frmMain
{
    Q_OBJECT
public:
    /// Builds the window with every control at its design setting and draws the view.
    explicit frmMain(WindowServices services = {});
    ~frmMain() override;

    /// True once an error has ended the program's work; the program must then exit non-zero.
    bool Failed() const { return failed_; }
    /// The scene's life: its state, its choices and the scene itself.
    const life::SceneLife &Life() const { return life_; }

    /// The sound to play instead of blip.wav beside the program: at once in a built scene, else
    /// at the next Initialise. A file that is no sound is refused in the status line.
    void SetSoundFile(const QString &path);
    /// That file; empty while it is blip.wav.
    QString SoundFilePath() const;
    /// The output device and HRTF data set to play on: a built scene moves to them at once,
    /// and the next Initialise asks for them.
    void SetOutputChoice(const sound::OutputChoice &choice);
    /// A SOFA file of the user's as the HRTF data set: its sets are made away from the window's
    /// thread, then it is chosen as SetOutputChoice chooses a set; one that cannot be used is
    /// refused in the status line and the engine's own set stays.
    void SetHrtfFile(const QString &path);
    /// The SOFA file whose sets are being made; empty when none is.
    QString MakingHrtfFrom() const;

    /// The controls as setup reads them: the window's handle, the quality and every bar.
    sound::SceneSettings ReadControls() const;

    // What the view reads from the window.
    std::int16_t Angle() const override;
    std::int16_t Distance() const override;
    std::int16_t Elevation() const override;
    void RunPendingEvents() override;
    bool Stopped() const override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    /// One scroll bar's behaviour: what its readout tells, which caption names it, what setup
    /// reads it into and the handler its Change runs.
    struct Bar
    {
        window::ScrollBar *Ui::frmMain::*bar;
        QLabel *Ui::frmMain::*readout;
        ReadoutUnit unit;
        /// The lblMisc caption read just before it.
        int caption;
        /// Whether that caption names it, or heads a group whose bars name themselves.
        bool namedByCaption;
        std::int16_t sound::SceneSettings::*setting;
        void (frmMain::*handler)();
    };
    /// The bars, in tab order.
    static std::span<const Bar> bars();

    void createControls();
    /// Connects each control to its handler.
    void connectHandlers();
    /// What a screen reader tells beyond the widgets' own: readouts, the plan in words, the
    /// reading order.
    void describeForAssistiveTechnology();

    void Form_Load();
    void cmdLoad_Click();
    void cmdBegin_Click();
    void cmdEnd_Click();
    void scrlAngle_Change();
    void scrlDistance_Change();
    void scrlElevation_Change();
    void scrlDoppler_Change();
    void scrlRolloff_Change();
    void scrlVelocity_x_Change();
    void scrlVelocity_y_Change();
    void scrlVelocity_z_Change();
    void scrlVolume_Change();
    void optQuality_Click();

    sound::QualityOptions quality() const;
    std::int16_t volume() const;
    /// Shows a modal message box with the critical icon and returns once it is dismissed.
    void showCriticalMessage(const std::string &prompt, const std::string &title);

    /// Writes a value label; the label's size follows its text.
    void setReadout(QLabel *label, const QString &text);
    /// The angle, distance and elevation handlers after their label: redraw, then move the
    /// source.
    void placeSource();
    /// Any velocity handler: one axis's label, then all three axes to the source.
    void velocityChanged(QLabel *label, QChar axis, const QScrollBar *bar);
    /// A live control's call on the scene.
    void onScene(const std::function<base::Status(sound::Scene &)> &call);
    /// Rewrites the status line from what the engine reports; false (after the fatal
    /// report) when the engine could not be asked.
    bool updateStatus();
    void showStatus(const QString &text);
    /// Redraws the view; false (after the fatal report) when it could not be drawn.
    bool redraw();
    /// Runs one handler unless the window has stopped; its failure, an escaping exception
    /// included, is the fatal error.
    void handle(const char *name, const std::function<void()> &body);
    /// False, after the fatal report, when the call failed: the scene's life lives through every
    /// error it can, so one that reaches the window ends its work.
    bool check(const base::Status &status);
    /// Reports the error, releases the scene and closes the window for good.
    void fail(const base::Error &error);
    /// Makes the watch of the output, whose looks and events reach the scene's life as handlers.
    std::unique_ptr<life::OutputWatch> makeWatch();

    // The user's choices in the window, kept for the next run.
    void chooseDevice(const std::string &name);
    void chooseHrtf(const std::string &name);
    void chooseSound(const QString &path);
    /// Asks for a sound file in the desktop's file dialog: in the folder it last showed, the
    /// user's music folder the first time.
    void openSoundFile();
    void chooseHrtfFile(const QString &path);
    /// Asks for a SOFA file in the desktop's file dialog, as openSoundFile does for sounds.
    void openHrtfFile();
    /// A SOFA file's sets made (or not): chosen, and kept when the user chose it.
    void hrtfFileMade(const QString &path, const base::Status &made, bool kept);
    void forgetChoices();
    /// Keeps the choices made in the window; a failure is told under the status.
    void keepChoices();

    WindowServices services_;
    life::SceneLife life_;
    /// The static captions, lblMisc(0) to lblMisc(7).
    std::array<QLabel *, 8> lblMisc {};
    /// Where the Open dialog opens; empty for the user's music folder.
    QString openFolder_;
    /// What the kept choices file holds, with the choices made in this window.
    Choices kept_;
    HrtfFileJob *hrtfJob_ = nullptr;
    /// Whether the SOFA file being made was the user's choice in the window, to keep.
    bool keepHrtfFile_ = false;
    /// Set once the window is closing or an error ended its work: handlers stop at once.
    bool closed_ = false;
    bool failed_ = false;

    PlanDrag *drag_ = nullptr;

    /// What the sound engine does; not one of the design's controls, it sits in the free area
    /// under the buttons.
    QLabel *lblStatus = nullptr;
};

} // namespace window
