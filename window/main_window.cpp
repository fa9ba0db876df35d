// frmMain: builds the window from its layout and routes the controls' events to the handlers.
#include "main_window.h"

#include "accessible_controls.h"
#include "built_in_sounds.h"
#include "checked_tab_stop.h"
#include "focus_mark.h"
#include "font_choice.h"
#include "icon_pixels.h"
#include "output_menu.h"
#include "output_watch.h"
#include "picture_box.h"
#include "plan_drag.h"
#include "readouts.h"
#include "scroll_bar.h"
#include "sound_module.h"
#include "standard_error.h"
#include "status_line.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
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
#include <QStandardPaths>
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

// The mono warning, shown when the sound file has more than one channel; setup goes on once it
// is dismissed.
constexpr const char *kMonoWarning
        = "You can only use mono (1 channel) sounds with DirectSound3D, please change the input "
          "file";
constexpr const char *kMonoWarningTitle = "error";

} // namespace

frmMain::frmMain(WindowServices services)
    : services_(std::move(services)),
      life_({ {},
              {},
              services_.makeRoot,
              QFile::encodeName(services_.programFolder() + u'/'
                                + QLatin1String(DefaultSound().file))
                      .toStdString(),
              [this] { return ReadControls(); },
              [this] { return makeWatch(); } })
{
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

    if (services_.kept) {
        kept_ = services_.kept->Kept();
        openFolder_ = kept_.openFolder;
        if (const std::optional<base::Error> &problem = services_.kept->Problem()) {
            life_.Tell({ life::Warning::Kind::ChoicesIgnored, {}, *problem });
            handle("KeptChoices", [this] { updateStatus(); });
        }
    }
    Form_Load();
}

frmMain::~frmMain() = default;

std::span<const frmMain::Bar> frmMain::bars()
{
    using Ui = Ui::frmMain;
    using Settings = sound::SceneSettings;
    static constexpr Bar kBars[] = {
        { &Ui::scrlAngle, &Ui::lblAngle, ReadoutUnit::Degrees, 0, true, &Settings::angle,
          &frmMain::scrlAngle_Change },
        { &Ui::scrlDistance, &Ui::lblDistance, ReadoutUnit::Metres, 1, true, &Settings::distance,
          &frmMain::scrlDistance_Change },
        { &Ui::scrlRolloff, &Ui::lblRolloff, ReadoutUnit::Factor, 5, true, &Settings::rolloff,
          &frmMain::scrlRolloff_Change },
        { &Ui::scrlDoppler, &Ui::lblDoppler, ReadoutUnit::Factor, 4, true, &Settings::doppler,
          &frmMain::scrlDoppler_Change },
        { &Ui::scrlVolume, &Ui::lblVolume, ReadoutUnit::Volume, 3, true, &Settings::volume,
          &frmMain::scrlVolume_Change },
        { &Ui::scrlVelocity_x, &Ui::lblVelX, ReadoutUnit::Velocity, 6, false, &Settings::velocityX,
          &frmMain::scrlVelocity_x_Change },
        { &Ui::scrlVelocity_y, &Ui::lblVelY, ReadoutUnit::Velocity, 6, false, &Settings::velocityY,
          &frmMain::scrlVelocity_y_Change },
        { &Ui::scrlVelocity_z, &Ui::lblVelZ, ReadoutUnit::Velocity, 6, false, &Settings::velocityZ,
          &frmMain::scrlVelocity_z_Change },
        { &Ui::scrlElevation, &Ui::lblElevation, ReadoutUnit::Elevation, 7, true,
          &Settings::elevation, &frmMain::scrlElevation_Change },
    };
    return kBars;
}

void frmMain::createControls()
{
    setupUi(this);
    // The control array: one name for the static captions, told apart by their index.
    lblMisc = { lblMisc_0, lblMisc_1, lblMisc_2, lblMisc_3,
                lblMisc_4, lblMisc_5, lblMisc_6, lblMisc_7 };
    for (QLabel *caption : lblMisc)
        caption->setObjectName(QStringLiteral("lblMisc"));
    new CheckedTabStop({ optLow, optMedium, optHigh });
    // The buttons wear the focus ring the plan, the bars and the status line wear; the options'
    // rows overlap by design, so they keep the style's own mark inside them.
    for (QPushButton *button : { cmdLoad, cmdBegin, cmdEnd })
        new view::FocusMark(button);
    FitCaptions(this);

    // The free area under the three buttons, to the window's right and bottom margins.
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(272, 304, 255, 112);
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblStatus->setAccessibleName(QStringLiteral("Sound status"));
    showStatus(StatusText({}, {}));
    std::function<void()> forget;
    if (services_.kept)
        forget = [this] { forgetChoices(); };
    new OutputMenu(lblStatus,
                   { [this] { return life_.ChosenOutput(); },
                     [this](const std::string &name) { chooseDevice(name); },
                     [this](const std::string &name) { chooseHrtf(name); },
                     [this] { return SoundFilePath(); },
                     [this](const QString &file) { chooseSound(file); },
                     [this] { openSoundFile(); }, [this] { openHrtfFile(); }, forget,
                     [this] { return services_.programFolder(); },
                     [this](const std::function<base::Status()> &step) {
                         handle("lblStatus_ContextMenu", [&] {
                             // A list the engine cannot give is told; the sound plays on.
                             if (const base::Status shown = step(); !shown) {
                                 life_.Refused(shown.error());
                                 updateStatus();
                             }
                         });
                     } });

    // After the last control the design's Tab order leads to the status line.
    setTabOrder(scrlElevation, lblStatus);
    picDisplay->setFocus();
    drag_ = new PlanDrag(picDisplay, scrlAngle, scrlDistance, scrlElevation);
    hrtfJob_ = new HrtfFileJob(this, [this](const QString &file, const base::Status &made) {
        const bool kept = keepHrtfFile_;
        keepHrtfFile_ = false;
        hrtfFileMade(file, made, kept);
    });
}

void frmMain::connectHandlers()
{
    // Quits as closing the window does.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    auto *open = new QShortcut(QKeySequence::Open, this);
    open->setObjectName(QStringLiteral("openShortcut"));
    connect(open, &QShortcut::activated, this, &frmMain::openSoundFile);

    // With tracking off, valueChanged is the scroll bar's Change: once per committed value.
    for (const Bar &bar : bars())
        connect(this->*bar.bar, &QScrollBar::valueChanged, this, bar.handler);
    // Only the status line follows the options: the quality is read when setup runs.
    for (QRadioButton *option : { optLow, optMedium, optHigh }) {
        connect(option, &QRadioButton::toggled, this, [this](bool selected) {
            if (selected)
                optQuality_Click();
        });
    }
    connect(cmdLoad, &QPushButton::clicked, this, &frmMain::cmdLoad_Click);
    connect(cmdBegin, &QPushButton::clicked, this, &frmMain::cmdBegin_Click);
    connect(cmdEnd, &QPushButton::clicked, this, &frmMain::cmdEnd_Click);
}

void frmMain::describeForAssistiveTechnology()
{
    // Each group is read as Tab walks it: a caption, its control, then the control's readout; a
    // caption heading several controls once, before the first.
    std::vector<QWidget *> order;
    const auto read = [&order](std::initializer_list<QWidget *> widgets) {
        for (QWidget *widget : widgets) {
            if (std::find(order.begin(), order.end(), widget) == order.end())
                order.push_back(widget);
        }
    };
    const auto caption = [this](int index) { return lblMisc.at(std::size_t(index)); };
    // In tab order: the bars' groups and the quality options under their heading.
    std::size_t next = 0;
    const std::span<const Bar> all = bars();
    const auto readBars = [&](std::size_t count) {
        for (const std::size_t end = next + count; next < end; ++next) {
            const Bar &bar = all[next];
            // Each bar's value is told in its readout's unit, labelled by its caption when the
            // caption names it.
            new AccessibleReadout(this->*bar.bar, bar.unit,
                                  bar.namedByCaption ? caption(bar.caption) : nullptr);
            read({ caption(bar.caption), this->*bar.bar, this->*bar.readout });
        }
    };
    readBars(2);
    read({ caption(2), optLow, optMedium, optHigh });
    readBars(all.size() - 2);
    // One at a time, each after those of its group read before it.
    for (QWidget *widget : order)
        SetReadingOrder({ widget });
    DescribePlan(picDisplay, scrlAngle, scrlDistance, scrlElevation);
}

void frmMain::SetSoundFile(const QString &path)
{
    handle("SetSoundFile", [this, &path] {
        if (check(life_.ChooseSound(QFile::encodeName(path).toStdString())))
            updateStatus();
    });
}

QString frmMain::SoundFilePath() const
{
    return QFile::decodeName(QByteArray::fromStdString(life_.ChosenSound()));
}

void frmMain::SetOutputChoice(const sound::OutputChoice &choice)
{
    handle("SetOutputChoice", [this, &choice] {
        if (check(life_.ChooseOutput(choice)))
            updateStatus();
    });
}

// What setup and the view read from the window.

sound::SceneSettings frmMain::ReadControls() const
{
    sound::SceneSettings settings;
    settings.windowHandle = static_cast<std::uintptr_t>(winId());
    settings.quality = quality();
    for (const Bar &bar : bars())
        settings.*bar.setting = static_cast<std::int16_t>((this->*bar.bar)->value());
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
    check(Guarded("Form_Unload", [this] { return life_.Close(); }));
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
    // A SOFA file is a head's responses to use for HRTF; anything else is taken for a sound.
    if (sound::NamesHrtfFile(QFileInfo(path).fileName().toStdString()))
        chooseHrtfFile(path);
    else
        chooseSound(path);
}

void frmMain::cmdLoad_Click()
{
    handle("cmdLoad_Click", [this] {
        // Reading a long sound file takes a while.
        const ScopedCursor busy(Qt::WaitCursor);
        const base::Result<bool> loaded = life_.Initialise();
        if (!loaded) {
            fail(loaded.error());
            return;
        }
        if (loaded.value()) {
            showCriticalMessage(kMonoWarning, kMonoWarningTitle);
            // The box ran the event loop: the window may have closed meanwhile.
            if (closed_)
                return;
            if (!check(life_.CompleteInitialise()))
                return;
        }
        updateStatus();
    });
}

void frmMain::cmdBegin_Click()
{
    handle("cmdBegin_Click", [this] {
        if (check(life_.BeginPlay()))
            updateStatus();
    });
}

void frmMain::cmdEnd_Click()
{
    handle("cmdEnd_Click", [this] {
        if (check(life_.StopPlay()))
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
        onScene([factor](sound::Scene &scene) { return scene.SetDopplerFactor(factor); });
    });
}

void frmMain::scrlRolloff_Change()
{
    handle("scrlRolloff_Change", [this] {
        const auto factor = static_cast<std::int16_t>(scrlRolloff->value());
        setReadout(lblRolloff, FactorReadout(factor));
        onScene([factor](sound::Scene &scene) { return scene.SetRolloffFactor(factor); });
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
        const std::int16_t value = volume();
        onScene([value](sound::Scene &scene) { return scene.SetVolume(value); });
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
    onScene([angle = Angle(), distance = Distance(), elevation = Elevation()](sound::Scene &scene) {
        return scene.MoveSource(angle, distance, elevation);
    });
}

void frmMain::velocityChanged(QLabel *label, QChar axis, const QScrollBar *bar)
{
    setReadout(label, VelocityReadout(axis, static_cast<std::int16_t>(bar->value())));
    onScene([x = static_cast<std::int16_t>(scrlVelocity_x->value()),
             y = static_cast<std::int16_t>(scrlVelocity_y->value()),
             z = static_cast<std::int16_t>(scrlVelocity_z->value())](sound::Scene &scene) {
        return scene.SetSourceVelocity(x, y, z);
    });
}

void frmMain::onScene(const std::function<base::Status(sound::Scene &)> &call)
{
    check(life_.Apply(call));
}

bool frmMain::updateStatus()
{
    // A scene that finds its output lost on the way starts waiting.
    const base::Result<sound::SceneReport> report = life_.Report();
    if (!report)
        return check(report.error());
    const std::optional<life::Warning> &warning = life_.PendingWarning();
    QString text;
    if (life_.CurrentState() == life::SceneLife::State::Waiting) {
        text = WaitingText();
    } else {
        sound::SceneReport shown = report.value();
        // A warning takes the resampler's line: the free area holds no more.
        if (warning)
            shown.resampler.clear();
        const auto name = [](const std::string &file) {
            return QFile::decodeName(QByteArray::fromStdString(file));
        };
        text = StatusText(shown, sound::AlgorithmName(quality()), life_.ChosenOutput(),
                          { name(life_.ChosenSound()), name(life_.BuiltSound()) },
                          lblStatus->fontMetrics(), lblStatus->width());
    }
    if (warning)
        text += u'\n' + WarningText(*warning);
    if (hrtfJob_ && !hrtfJob_->Making().isEmpty())
        text += u'\n' + MakingHrtfText(hrtfJob_->Making());
    showStatus(text);
    return true;
}

void frmMain::showStatus(const QString &text)
{
    // The watch asks once a second: a screen reader hears of a change, not of every look.
    if (text == lblStatus->text())
        return;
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
    // The status line says why the work ended, to a screen reader as to the eye.
    showStatus(StoppedText(error));
    const base::Status reported = Guarded("ReportFatal", [this, &error] {
        services_.reportFatal(this, error);
        return base::Status::Ok();
    });
    // Standard error at least tells why, when the box could not.
    if (!reported)
        PrintError(QString::fromStdString(error.Describe()));
    // Already on the fatal path: a failure here can only be told. The handles go either way.
    const base::Status released = Guarded("Shutdown", [this] { return life_.Abandon(); });
    if (!released)
        PrintError(QString::fromStdString(released.error().Describe()));
    close();
}

// The user's choices.

// Only what is chosen in the window is kept: what the command line gave is for its run.

void frmMain::chooseDevice(const std::string &name)
{
    sound::OutputChoice choice = life_.ChosenOutput();
    choice.device = name;
    SetOutputChoice(choice);
    kept_.device = QString::fromStdString(name);
    keepChoices();
}

void frmMain::chooseHrtf(const std::string &name)
{
    sound::OutputChoice choice = life_.ChosenOutput();
    choice.hrtf = name;
    SetOutputChoice(choice);
    kept_.hrtf = QString::fromStdString(name);
    keepChoices();
}

void frmMain::chooseSound(const QString &path)
{
    SetSoundFile(path);
    // A file refused stays unkept as it stays unchosen.
    if (SoundFilePath() != path)
        return;
    // The built-in sounds by their names, so that they are found wherever the program is.
    const QString folder = services_.programFolder();
    kept_.sound = path;
    for (const BuiltInSound &builtIn : BuiltInSounds()) {
        if (BuiltInSoundFile(builtIn, folder) == path)
            kept_.sound = &builtIn == &DefaultSound() ? QString() : QLatin1String(builtIn.name);
    }
    keepChoices();
}

void frmMain::openSoundFile()
{
    handle("OpenSoundFile", [this] {
        QStringList patterns;
        if (const base::Result<sound::Engine *> engine = sound::LoadEngine(); engine) {
            for (const std::string &extension : engine.value()->ReadableSoundExtensions())
                patterns << QStringLiteral("*.") + QString::fromStdString(extension);
        } else {
            // Without the engine no sound would play; the dialog still lets the choice be made.
            life_.Refused(engine.error());
            updateStatus();
        }
        QString filters = QStringLiteral("All files (*)");
        if (!patterns.isEmpty())
            filters = QStringLiteral("Sound files (%1);;").arg(patterns.join(u' ')) + filters;
        QString folder = openFolder_;
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open Sound File"),
                                                          folder, filters);
        // The dialog ran the event loop: the window may have closed meanwhile.
        if (closed_ || file.isEmpty())
            return;
        openFolder_ = QFileInfo(file).absolutePath();
        chooseSound(file);
    });
}

void frmMain::SetHrtfFile(const QString &path)
{
    handle("SetHrtfFile", [this, &path] {
        keepHrtfFile_ = false;
        // Made for the rate the scene mixes at, or for both the engine's usual ones before.
        std::vector<int> rates { 44100, 48000 };
        if (const base::Result<sound::SceneReport> report = life_.Report();
            report && report.value().built && report.value().device.sampleRate > 0)
            rates = { report.value().device.sampleRate };
        hrtfJob_->Start(path, rates);
        updateStatus();
    });
}

QString frmMain::MakingHrtfFrom() const
{
    return hrtfJob_->Making();
}

void frmMain::chooseHrtfFile(const QString &path)
{
    SetHrtfFile(path);
    keepHrtfFile_ = true;
}

void frmMain::hrtfFileMade(const QString &path, const base::Status &made, bool kept)
{
    handle("HrtfFileMade", [&] {
        if (!made) {
            // The engine's own set stays in use.
            life_.Refused(made.error());
            updateStatus();
            return;
        }
        const std::string name = QFile::encodeName(path).toStdString();
        if (kept) {
            chooseHrtf(name);
            return;
        }
        sound::OutputChoice choice = life_.ChosenOutput();
        choice.hrtf = name;
        SetOutputChoice(choice);
    });
}

void frmMain::openHrtfFile()
{
    handle("OpenHrtfFile", [this] {
        QString folder = openFolder_;
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        const QString file = QFileDialog::getOpenFileName(
                this, QStringLiteral("Open HRTF File"), folder,
                QStringLiteral("SOFA files (*.sofa);;All files (*)"));
        if (closed_ || file.isEmpty())
            return;
        openFolder_ = QFileInfo(file).absolutePath();
        chooseHrtfFile(file);
    });
}

void frmMain::forgetChoices()
{
    handle("ForgetChoices", [this] {
        if (!services_.kept)
            return;
        kept_ = {};
        if (const base::Status forgotten = services_.kept->Forget(); !forgotten) {
            life_.Refused(forgotten.error());
            updateStatus();
        }
    });
}

void frmMain::keepChoices()
{
    if (!services_.kept || closed_)
        return;
    kept_.openFolder = openFolder_;
    if (const base::Status kept = services_.kept->Keep(kept_); !kept) {
        life_.Refused(kept.error());
        updateStatus();
    }
}

std::unique_ptr<life::OutputWatch> frmMain::makeWatch()
{
    // Owned by the scene's life, which goes with the window.
    return std::make_unique<OutputWatch>(
            nullptr,
            OutputWatch::Hooks { [this] {
                                    handle("OutputWatch_Look", [this] {
                                        // The mono warning is up: setup is not done, the look
                                        // waits.
                                        if (!life_.Initialising() && check(life_.Look()))
                                            updateStatus();
                                    });
                                },
                                 [this](const std::vector<sound::OutputEvent> &events) {
                                     handle("OutputWatch_Events", [this, &events] {
                                         if (!life_.Initialising() && check(life_.Hear(events)))
                                             updateStatus();
                                     });
                                 } });
}

} // namespace window
