// frmMain: builds the window from its layout and routes the controls' events to the handlers.
#include "main_window.h"

#include "accessible_controls.h"
#include "built_in_sounds.h"
#include "checked_tab_stop.h"
#include "form_layout.h"
#include "icon_pixels.h"
#include "lazy_calls.h"
#include "output_menu.h"
#include "output_watch.h"
#include "picture_box.h"
#include "plan_drag.h"
#include "readouts.h"
#include "scroll_bar.h"
#include "standard_error.h"
#include "status_line.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>

namespace window {

namespace {

/// The one local file that a drag carries, or empty: a sound file from a file manager.
QString DroppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    const QString path = urls.constFirst().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

/// The window's one exception boundary: runs body as the operation named and gives back its
/// outcome; an exception that escapes body becomes the failure of that operation. No
/// exception may cross into Qt's event loop.
base::Status Guarded(const char *operation, const std::function<base::Status()> &body)
{
    try {
        return body();
    } catch (const std::exception &exception) {
        return base::Error { operation, exception.what() };
    } catch (...) {
        return base::Error { operation, "unexpected exception" };
    }
}

bool Has(const std::vector<sound::OutputEvent> &events, sound::OutputEvent event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

/// Failures after which the window waits for an output instead of ending its work.
// The mono warning, shown when the sound file has more than one channel; setup goes on once it
// is dismissed.
constexpr const char *kMonoWarning
        = "You can only use mono (1 channel) sounds with DirectSound3D, please change the input "
          "file";
constexpr const char *kMonoWarningTitle = "error";

bool NoOutputYet(const base::Error &error)
{
    return error.kind == base::ErrorKind::OutputLost || error.kind == base::ErrorKind::NoOutput;
}

} // namespace

frmMain::frmMain(WindowServices services) : services_(std::move(services))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Virelda"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setGeometry(187, 103, 535, 424);
    setFixedSize(535, 424);

    // Before the first control: Qt keeps the accessible interface it makes first.
    InstallAccessibleInterfaces();
    createControls();
    connectHandlers();
    describeForAssistiveTechnology();
    setAcceptDrops(true);

    // Pixels decoded at build time: no image reader, nor the format plugins it loads, at start.
    QIcon icon;
    for (const IconPixels &each : kWindowIcons)
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(each.argb),
                                                 each.size, each.size, QImage::Format_ARGB32)));
    setWindowIcon(icon);

    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::createControls()
{
    // Each control of the description into its member.
    BuiltForm form = BuildForm(this, *this);
    lblMisc[2]->setAutoFillBackground(true);
    optMedium->setChecked(true);
    new CheckedTabStop({ optLow, optMedium, optHigh });

    // The free area under the three buttons, to the window's right and bottom margins.
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(272, 304, 255, 112);
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblStatus->setAccessibleName(QStringLiteral("Sound status"));
    showStatus(StatusText({}, {}));
    new OutputMenu(lblStatus,
                   { [this] { return output_; },
                     [this](const sound::OutputChoice &choice) { SetOutputChoice(choice); },
                     [this] { return soundFile_; },
                     [this](const QString &file) { SetSoundFile(file); },
                     [this] { return services_.programFolder(); },
                     [this](const std::function<base::Status()> &step) {
                         handle("lblStatus_ContextMenu", [&] {
                             // A list the engine cannot give is told; the sound plays on.
                             if (const base::Status shown = step(); !shown) {
                                 warning_ = RefusedText(shown.error());
                                 updateStatus();
                             }
                         });
                     } });

    const std::vector<QWidget *> &tabOrder = form.tabStops;
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    picDisplay->setFocus();
    drag_ = new PlanDrag(picDisplay, scrlAngle, scrlDistance, scrlElevation);

    ChooseFont(this, form.boxes);
    // Labels follow their text from the place the layout gives them.
    // A caption is plain text on one line with no frame or margin, so its size hint is its text's
    // size as the font choice measured it: taken from there rather than measured again.
    for (const DesignBox &design : form.boxes) {
        if (auto *made = qobject_cast<QLabel *>(design.widget)) {
            if (design.fitted.isValid())
                made->resize(design.fitted);
            else
                made->adjustSize();
        }
    }
}

void frmMain::connectHandlers()
{
    // Quits as closing the window does.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    // Each control to the handler its line names. With tracking off, valueChanged is the scroll
    // bar's Change: once per committed value. Only the status line follows the options: the
    // quality is read when setup runs.
#define FORM_BAR(name, in, place, bar, spoken, handler, unit, readout, caption, setting)           \
    connect(name, &QScrollBar::valueChanged, this, &frmMain::handler);
#define FORM_OPTION(name, in, place, text, handler, caption)                                       \
    connect(name, &QRadioButton::toggled, this, [this](bool selected) {                            \
        if (selected)                                                                              \
            handler();                                                                             \
    });
#define FORM_BUTTON(name, in, place, text, handler)                                                \
    connect(name, &QPushButton::clicked, this, &frmMain::handler);
#include "form_controls.def"
}

void frmMain::describeForAssistiveTechnology()
{
    // Each bar's value told in its readout's unit, and labelled by its caption where its line
    // says NamedBy. Each group is read as Tab walks it: a caption, its control, then the
    // control's readout; a caption heading several controls once, before the first.
    std::vector<QWidget *> order;
    const auto read = [&order](std::initializer_list<QWidget *> widgets) {
        for (QWidget *widget : widgets) {
            if (std::find(order.begin(), order.end(), widget) == order.end())
                order.push_back(widget);
        }
    };
    const auto captionOf = [this](CaptionRef caption) {
        return lblMisc.at(static_cast<std::size_t>(caption.index));
    };
#define FORM_BAR(name, in, place, bar, spoken, handler, unit, readout, caption, setting)           \
    static_assert(IsCaption(caption), #name " is read after a caption the form lacks");            \
    new AccessibleReadout(name, ReadoutUnit::unit,                                                 \
                          (caption).names ? captionOf(caption) : nullptr);                         \
    read({ captionOf(caption), name, readout });
#define FORM_OPTION(name, in, place, text, handler, caption)                                       \
    static_assert(IsCaption(caption), #name " is read after a caption the form lacks");            \
    read({ captionOf(caption), name });
#include "form_controls.def"
    // One at a time, each after those of its group read before it.
    for (QWidget *widget : order)
        SetReadingOrder({ widget });
    DescribePlan(picDisplay, scrlAngle, scrlDistance, scrlElevation);
}

void frmMain::SetSoundFile(const QString &path)
{
    soundFile_ = path;
    handle("SetSoundFile", [this] { updateStatus(); });
}

void frmMain::SetOutputChoice(const sound::OutputChoice &choice)
{
    output_ = choice;
    handle("SetOutputChoice", [this] {
        if (!builtWith_ || builtWith_->output == output_) {
            updateStatus();
            return;
        }
        warning_.clear();
        if (waiting_) {
            // Taken up when an output is back.
            builtWith_->output = output_;
            updateStatus();
            return;
        }
        rebuildHere(output_);
    });
}

// What setup and the view read from the window.

sound::SceneSettings frmMain::ReadSceneSettings() const
{
    sound::SceneSettings settings;
    settings.windowHandle = static_cast<std::uintptr_t>(winId());
    settings.output = output_;
    const QString file = soundFile_.isEmpty()
            ? services_.programFolder() + u'/' + QLatin1String(DefaultSound().file)
            : soundFile_;
    settings.soundFile = QFile::encodeName(file).toStdString();
    settings.quality = quality();
    // Every bar into the setting its line names.
#define FORM_BAR(name, in, place, bar, spoken, handler, unit, readout, caption, setting)           \
    settings.setting = static_cast<std::int16_t>((name)->value());
#include "form_controls.def"
    return settings;
}

sound::QualityOptions frmMain::quality() const
{
    return { optLow->isChecked(), optMedium->isChecked(), optHigh->isChecked() };
}

std::int16_t frmMain::Angle() const
{
    return static_cast<std::int16_t>(scrlAngle->value());
}

std::int16_t frmMain::Distance() const
{
    return static_cast<std::int16_t>(scrlDistance->value());
}

std::int16_t frmMain::Elevation() const
{
    return static_cast<std::int16_t>(scrlElevation->value());
}

std::int16_t frmMain::volume() const
{
    return static_cast<std::int16_t>(scrlVolume->value());
}

void frmMain::showCriticalMessage(const std::string &prompt, const std::string &title)
{
    ShowCritical(this, QString::fromStdString(title), QString::fromStdString(prompt));
}

void frmMain::RunPendingEvents()
{
    window::RunPendingEvents();
}

bool frmMain::Stopped() const
{
    return closed_;
}

// The handlers.

void frmMain::Form_Load()
{
    handle("Form_Load", [this] { redraw(); });
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The close always goes ahead: the event stays accepted as it came.
    QWidget::closeEvent(event);
    if (closed_)
        return;
    closed_ = true;
    if (drag_)
        drag_->Cancel();
    if (watch_)
        watch_->Stop();
    check(Guarded("Form_Unload", [this] { return sound::lazy::Shutdown(scene_); }));
}

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!closed_ && !DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent *event)
{
    const QString path = DroppedFile(event->mimeData());
    if (closed_ || path.isEmpty())
        return;
    event->acceptProposedAction();
    // Checked, like blip.wav, only when Initialise loads it.
    SetSoundFile(path);
}

void frmMain::cmdLoad_Click()
{
    handle("cmdLoad_Click", [this] {
        // Reading a long sound file takes a while.
        const ScopedCursor busy(Qt::WaitCursor);
        const QString loading = soundFile_;
        sound::SceneSettings settings = ReadSceneSettings();
        warning_.clear();
        const base::Status built = build(settings, true);
        // The mono warning's box ran the event loop: the window may have closed meanwhile.
        if (closed_)
            return;
        if (!built && waiting_ && NoOutputYet(built.error())) {
            // Still no server: the watch goes on trying, and builds a silent scene.
            builtWith_ = settings;
            playing_ = false;
            updateStatus();
            return;
        }
        if (!built && built.error().kind == base::ErrorKind::OutputLost) {
            builtWith_ = settings;
            enterWaiting();
            return;
        }
        if (!check(built))
            return;
        builtWith_ = settings;
        loadedFile_ = loading;
        waiting_ = false;
        // A new scene is silent until Play.
        playing_ = false;
        startWatch();
        updateStatus();
    });
}

void frmMain::cmdBegin_Click()
{
    handle("cmdBegin_Click", [this] {
        if (!check(sound::lazy::BeginPlay(scene_)))
            return;
        // While waiting the sound plays once an output is back.
        if (scene_.SourceBuffer() || waiting_)
            playing_ = true;
        updateStatus();
    });
}

void frmMain::cmdEnd_Click()
{
    handle("cmdEnd_Click", [this] {
        if (!check(sound::lazy::StopPlay(scene_)))
            return;
        playing_ = false;
        updateStatus();
    });
}

void frmMain::scrlAngle_Change()
{
    handle("scrlAngle_Change", [this] {
        setReadout(lblAngle, AngleReadout(Angle()));
        placeSource();
    });
}

void frmMain::scrlDistance_Change()
{
    handle("scrlDistance_Change", [this] {
        setReadout(lblDistance, DistanceReadout(Distance()));
        placeSource();
    });
}

void frmMain::scrlElevation_Change()
{
    handle("scrlElevation_Change", [this] {
        setReadout(lblElevation, ElevationReadout(Elevation()));
        placeSource();
    });
}

void frmMain::scrlDoppler_Change()
{
    handle("scrlDoppler_Change", [this] {
        const auto factor = static_cast<std::int16_t>(scrlDoppler->value());
        setReadout(lblDoppler, FactorReadout(factor));
        check(sound::lazy::SetDopplerFactor(scene_, factor));
    });
}

void frmMain::scrlRolloff_Change()
{
    handle("scrlRolloff_Change", [this] {
        const auto factor = static_cast<std::int16_t>(scrlRolloff->value());
        setReadout(lblRolloff, FactorReadout(factor));
        check(sound::lazy::SetRolloffFactor(scene_, factor));
    });
}

void frmMain::scrlVelocity_x_Change()
{
    handle("scrlVelocity_x_Change", [this] { velocityChanged(lblVelX, u'X', scrlVelocity_x); });
}

void frmMain::scrlVelocity_y_Change()
{
    handle("scrlVelocity_y_Change", [this] { velocityChanged(lblVelY, u'Y', scrlVelocity_y); });
}

void frmMain::scrlVelocity_z_Change()
{
    handle("scrlVelocity_z_Change", [this] { velocityChanged(lblVelZ, u'Z', scrlVelocity_z); });
}

void frmMain::scrlVolume_Change()
{
    handle("scrlVolume_Change", [this] {
        setReadout(lblVolume,
                   VolumeReadout(volume(), static_cast<std::int16_t>(scrlVolume->minimum())));
        check(sound::lazy::SetVolume(scene_, volume()));
    });
}

void frmMain::optQuality_Click()
{
    handle("optQuality_Click", [this] { updateStatus(); });
}

// The pieces the handlers share.

void frmMain::setReadout(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

void frmMain::placeSource()
{
    // The redraw yields: this handler goes on only as the yield's rule lets it.
    if (!redraw() || Stopped())
        return;
    // Read again: the controls may have moved during the redraw.
    check(sound::lazy::MoveSource(scene_, Angle(), Distance(), Elevation()));
}

void frmMain::velocityChanged(QLabel *label, QChar axis, const QScrollBar *bar)
{
    setReadout(label, VelocityReadout(axis, static_cast<std::int16_t>(bar->value())));
    check(sound::lazy::SetSourceVelocity(scene_, static_cast<std::int16_t>(scrlVelocity_x->value()),
                                         static_cast<std::int16_t>(scrlVelocity_y->value()),
                                         static_cast<std::int16_t>(scrlVelocity_z->value())));
}

bool frmMain::updateStatus()
{
    QString text;
    if (waiting_) {
        text = WaitingText();
    } else {
        const base::Result<sound::SceneReport> report = sound::lazy::ReportScene(scene_);
        if (!report)
            return check(report.error());
        sound::SceneReport shown = report.value();
        // A warning takes the resampler's line: the free area holds no more.
        if (!warning_.isEmpty())
            shown.resampler.clear();
        text = StatusText(shown, sound::AlgorithmName(quality()), output_,
                          { soundFile_, loadedFile_ }, lblStatus->fontMetrics(),
                          lblStatus->width());
    }
    if (!warning_.isEmpty())
        text += u'\n' + warning_;
    showStatus(text);
    return true;
}

void frmMain::showStatus(const QString &text)
{
    lblStatus->setText(text);
    // A screen reader speaks the label by its name and reads the status as its description.
    lblStatus->setAccessibleDescription(text);
}

bool frmMain::redraw()
{
    return check(view::Update_Display(*picDisplay, *this));
}

void frmMain::handle(const char *name, const std::function<void()> &body)
{
    if (closed_)
        return;
    check(Guarded(name, [&body] {
        body();
        return base::Status::Ok();
    }));
}

bool frmMain::check(const base::Status &status)
{
    if (status.ok())
        return true;
    // A lost output is waited out; on the way out there is only the scene to let go.
    if (status.error().kind == base::ErrorKind::OutputLost && builtWith_) {
        if (closed_)
            releaseScene();
        else
            enterWaiting();
        return false;
    }
    fail(status.error());
    return false;
}

void frmMain::fail(const base::Error &error)
{
    if (failed_)
        return;
    failed_ = true;
    // From here on no handler runs: the report below lets events through.
    closed_ = true;
    if (drag_)
        drag_->Cancel();
    if (watch_)
        watch_->Stop();
    // The status line says why the work ended, to a screen reader as to the eye.
    showStatus(StoppedText(error));
    const base::Status reported = Guarded("ReportFatal", [this, &error] {
        services_.reportFatal(this, error);
        return base::Status::Ok();
    });
    // Standard error at least tells why, when the box could not.
    if (!reported)
        PrintError(QString::fromStdString(error.Describe()));
    releaseScene();
    close();
}

void frmMain::releaseScene()
{
    // Already on the fatal path: a failure here can only be told. The handles go either way.
    const base::Status released
            = Guarded("Shutdown", [this] { return sound::lazy::ReleaseScene(scene_); });
    if (!released)
        PrintError(QString::fromStdString(released.error().Describe()));
}

// The output's life.

base::Status frmMain::build(sound::SceneSettings &settings, bool warn)
{
    building_ = true;
    const struct Done
    {
        bool &building;
        ~Done() { building = false; }
    } done { building_ };
    base::Result<sound::LoadedSound> loaded
            = sound::lazy::LoadSound(scene_, settings, services_.makeRoot);
    if (!loaded && loaded.error().kind == base::ErrorKind::Gone) {
        // The output chosen by name is not there: the default one plays instead.
        warning_ = GoneText(settings.output.device);
        settings.output.device.clear();
        output_.device.clear();
        loaded = sound::lazy::LoadSound(scene_, settings, services_.makeRoot);
    }
    if (!loaded && loaded.error().kind == base::ErrorKind::Refused) {
        // A data set this output does not offer: the engine's own choice plays instead.
        warning_ = RefusedText(loaded.error());
        settings.output.hrtf.clear();
        output_.hrtf.clear();
        loaded = sound::lazy::LoadSound(scene_, settings, services_.makeRoot);
    }
    if (!loaded)
        return loaded.error();
    if (warn && loaded.value().channels > 1) {
        showCriticalMessage(kMonoWarning, kMonoWarningTitle);
        if (closed_)
            return base::Status::Ok();
        // A control may have found the output lost meanwhile: the scene went, the watch waits.
        if (!scene_.SoundDevice())
            return base::Error { "Initialise", "the sound output was lost during the warning",
                                 base::ErrorKind::OutputLost };
        // The output and the file are in use by now; the rest is read as it stands.
        sound::SceneSettings now = ReadSceneSettings();
        now.output = settings.output;
        now.soundFile = settings.soundFile;
        settings = now;
    }
    return sound::lazy::CompleteSetup(scene_, settings);
}

void frmMain::rebuild(const sound::OutputChoice &output, const sound::PlayPosition &position)
{
    if (!builtWith_)
        return;
    // What the scene was built with, and the bars as they stand.
    sound::SceneSettings settings = ReadSceneSettings();
    settings.output = output;
    settings.soundFile = builtWith_->soundFile;
    settings.quality = builtWith_->quality;
    releaseScene();
    // The user has answered the mono warning once: the scene is built as it was then.
    base::Status built = build(settings, false);
    if (built)
        built = sound::lazy::ResumePlay(scene_, position);
    if (!built && NoOutputYet(built.error())) {
        builtWith_ = settings;
        if (waiting_)
            releaseScene();
        else
            enterWaiting();
        return;
    }
    if (!check(built))
        return;
    builtWith_ = settings;
    waiting_ = false;
    playing_ = position.playing;
    updateStatus();
}

void frmMain::rebuildHere(const sound::OutputChoice &output)
{
    const base::Result<sound::PlayPosition> position = sound::lazy::ReadPlayPosition(scene_);
    if (!position) {
        check(position.error());
        return;
    }
    rebuild(output, position.value());
}

void frmMain::reopen()
{
    if (builtWith_)
        rebuild(builtWith_->output, { playing_, 0 });
}

void frmMain::enterWaiting()
{
    releaseScene();
    waiting_ = true;
    updateStatus();
    startWatch();
}

void frmMain::watchLook()
{
    if (building_ || !builtWith_)
        return;
    handle("OutputWatch_Look", [this] {
        if (waiting_) {
            reopen();
            return;
        }
        if (sound::lazy::LookForLoss(scene_)) {
            enterWaiting();
            return;
        }
        // Without the engine's events, a look is how a removed output is noticed.
        if (!watch_->HearsEvents())
            checkChosenOutput();
    });
}

void frmMain::watchEvents(const std::vector<sound::OutputEvent> &events)
{
    if (building_ || !builtWith_)
        return;
    handle("OutputWatch_Events", [this, &events] {
        if (waiting_) {
            reopen();
            return;
        }
        if (!builtWith_)
            return;
        if (builtWith_->output.device.empty()) {
            // Not every server moves a stream on the default output along with the default.
            if (Has(events, sound::OutputEvent::DefaultChanged))
                rebuildHere(builtWith_->output);
        } else if (Has(events, sound::OutputEvent::Removed)) {
            checkChosenOutput();
        }
    });
}

void frmMain::checkChosenOutput()
{
    if (!builtWith_ || builtWith_->output.device.empty())
        return;
    const sound::OutputChoice chosen = builtWith_->output;
    const std::string &device = chosen.device;
    const base::Result<bool> offered = sound::lazy::OutputOffered(device);
    if (!offered) {
        // The list may come back readable; the sound plays on meanwhile.
        warning_ = RefusedText(offered.error());
        updateStatus();
        return;
    }
    if (offered.value())
        return;
    warning_ = GoneText(device);
    output_.device.clear();
    rebuildHere({ {}, chosen.hrtf });
}

void frmMain::startWatch()
{
    if (!watch_) {
        watch_ = new OutputWatch(
                this,
                { [this] { watchLook(); },
                  [this](const std::vector<sound::OutputEvent> &events) { watchEvents(events); } });
    }
    if (watch_->Running())
        return;
    // A device that renders into memory has no output to lose or to follow.
    const base::Result<sound::SceneReport> report = sound::lazy::ReportScene(scene_);
    if (!waiting_ && report && report.value().built && report.value().device.loopback)
        return;
    if (const base::Status started = watch_->Start(); !started) {
        warning_ = RefusedText(started.error());
        updateStatus();
    }
}

} // namespace window
