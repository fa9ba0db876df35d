// frmMain: builds the window from its layout and routes the controls' events to the handlers.
#include "main_window.h"

#include "accessible_controls.h"
#include "checked_tab_stop.h"
#include "form_layout.h"
#include "output_menu.h"
#include "picture_box.h"
#include "plan_drag.h"
#include "readouts.h"
#include "scroll_bar.h"
#include "status_line.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>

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

    QIcon icon;
    for (const char *file :
         { ":/virelda/icons/16x16/virelda.png", ":/virelda/icons/32x32/virelda.png" }) {
        QPixmap image;
        if (!image.load(QLatin1String(file))) {
            fail({ "window icon", std::string("cannot load ") + file });
            return;
        }
        icon.addPixmap(image);
    }
    setWindowIcon(icon);

    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::createControls()
{
    BuiltForm form = BuildForm(this);
    bindControls(form);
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
                     [this](const std::function<base::Status()> &step) {
                         handle("lblStatus_ContextMenu", [&] { check(step()); });
                     } });

    const std::vector<QWidget *> tabOrder = form.TabStops();
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    picDisplay->setFocus();
    drag_ = new PlanDrag(picDisplay, scrlAngle, scrlDistance);

    ChooseFont(this, form.Boxes());
    // Labels follow their text from the place the layout gives them.
    for (const DesignBox &design : form.Boxes()) {
        if (auto *made = qobject_cast<QLabel *>(design.widget))
            made->adjustSize();
    }
}

void frmMain::bindControls(const BuiltForm &form)
{
    form.Bind(picDisplay, "picDisplay");
    form.Bind(Frame1, "Frame1");
    form.Bind(Frame2, "Frame2");
    for (std::size_t index = 0; index < lblMisc.size(); ++index)
        form.Bind(lblMisc.at(index), "lblMisc", static_cast<int>(index));
    form.Bind(scrlAngle, "scrlAngle");
    form.Bind(scrlDistance, "scrlDistance");
    form.Bind(lblAngle, "lblAngle");
    form.Bind(lblDistance, "lblDistance");
    form.Bind(optLow, "optLow");
    form.Bind(optMedium, "optMedium");
    form.Bind(optHigh, "optHigh");
    form.Bind(cmdLoad, "cmdLoad");
    form.Bind(cmdBegin, "cmdBegin");
    form.Bind(cmdEnd, "cmdEnd");
    form.Bind(scrlRolloff, "scrlRolloff");
    form.Bind(scrlDoppler, "scrlDoppler");
    form.Bind(scrlVolume, "scrlVolume");
    form.Bind(lblRolloff, "lblRolloff");
    form.Bind(lblVolume, "lblVolume");
    form.Bind(lblDoppler, "lblDoppler");
    form.Bind(scrlVelocity_x, "scrlVelocity_x");
    form.Bind(scrlVelocity_y, "scrlVelocity_y");
    form.Bind(scrlVelocity_z, "scrlVelocity_z");
    form.Bind(lblVelX, "lblVelX");
    form.Bind(lblVelY, "lblVelY");
    form.Bind(lblVelZ, "lblVelZ");
}

void frmMain::connectHandlers()
{
    // Quits as closing the window does.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    connect(cmdLoad, &QPushButton::clicked, this, &frmMain::cmdLoad_Click);
    connect(cmdBegin, &QPushButton::clicked, this, &frmMain::cmdBegin_Click);
    connect(cmdEnd, &QPushButton::clicked, this, &frmMain::cmdEnd_Click);
    // With tracking off, valueChanged is the scroll bar's Change: once per committed value.
    connect(scrlAngle, &QScrollBar::valueChanged, this, &frmMain::scrlAngle_Change);
    connect(scrlDistance, &QScrollBar::valueChanged, this, &frmMain::scrlDistance_Change);
    connect(scrlDoppler, &QScrollBar::valueChanged, this, &frmMain::scrlDoppler_Change);
    connect(scrlRolloff, &QScrollBar::valueChanged, this, &frmMain::scrlRolloff_Change);
    connect(scrlVelocity_x, &QScrollBar::valueChanged, this, &frmMain::scrlVelocity_x_Change);
    connect(scrlVelocity_y, &QScrollBar::valueChanged, this, &frmMain::scrlVelocity_y_Change);
    connect(scrlVelocity_z, &QScrollBar::valueChanged, this, &frmMain::scrlVelocity_z_Change);
    connect(scrlVolume, &QScrollBar::valueChanged, this, &frmMain::scrlVolume_Change);
    // Only the status line follows the options: the quality is read when setup runs.
    for (QRadioButton *option : { optLow, optMedium, optHigh }) {
        connect(option, &QRadioButton::toggled, this, [this](bool selected) {
            if (selected)
                optQuality_Click();
        });
    }
}

void frmMain::describeForAssistiveTechnology()
{
    // Each bar's value told in its readout's unit, and its caption naming it.
    new AccessibleReadout(scrlAngle, ReadoutUnit::Degrees, lblMisc[0]);
    new AccessibleReadout(scrlDistance, ReadoutUnit::Metres, lblMisc[1]);
    // "Sound Velocity:" heads three bars: each is named by its own axis instead.
    new AccessibleReadout(scrlVelocity_x, ReadoutUnit::Velocity, nullptr);
    new AccessibleReadout(scrlVelocity_y, ReadoutUnit::Velocity, nullptr);
    new AccessibleReadout(scrlVelocity_z, ReadoutUnit::Velocity, nullptr);
    new AccessibleReadout(scrlRolloff, ReadoutUnit::Factor, lblMisc[5]);
    new AccessibleReadout(scrlDoppler, ReadoutUnit::Factor, lblMisc[4]);
    new AccessibleReadout(scrlVolume, ReadoutUnit::Volume, lblMisc[3]);
    DescribePlan(picDisplay, scrlAngle, scrlDistance);
    // Each group read as Tab walks it: a caption, its control, then the control's readout.
    SetReadingOrder({ lblMisc[0], scrlAngle, lblAngle, lblMisc[1], scrlDistance, lblDistance,
                      lblMisc[2], optLow, optMedium, optHigh, lblMisc[6], scrlVelocity_x, lblVelX,
                      scrlVelocity_y, lblVelY, scrlVelocity_z, lblVelZ });
    SetReadingOrder({ lblMisc[5], scrlRolloff, lblRolloff, lblMisc[4], scrlDoppler, lblDoppler,
                      lblMisc[3], scrlVolume, lblVolume });
}

void frmMain::SetSoundFile(const QString &path)
{
    soundFile_ = path;
    handle("SetSoundFile", [this] { updateStatus(); });
}

void frmMain::SetOutputChoice(const sound::OutputChoice &choice)
{
    output_ = choice;
    handle("SetOutputChoice", [this] { updateStatus(); });
}

// What setup and the view read from the window.

sound::SceneSettings frmMain::ReadSceneSettings() const
{
    const auto value
            = [](const QScrollBar *bar) { return static_cast<std::int16_t>(bar->value()); };
    sound::SceneSettings settings;
    settings.windowHandle = static_cast<std::uintptr_t>(winId());
    settings.output = output_;
    const QString file
            = soundFile_.isEmpty() ? services_.programFolder() + "/blip.wav" : soundFile_;
    settings.soundFile = QFile::encodeName(file).toStdString();
    settings.quality = Quality();
    settings.angle = Angle();
    settings.distance = Distance();
    settings.volume = Volume();
    settings.velocityX = value(scrlVelocity_x);
    settings.velocityY = value(scrlVelocity_y);
    settings.velocityZ = value(scrlVelocity_z);
    settings.doppler = value(scrlDoppler);
    settings.rolloff = value(scrlRolloff);
    return settings;
}

sound::QualityOptions frmMain::Quality() const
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

std::int16_t frmMain::Volume() const
{
    return static_cast<std::int16_t>(scrlVolume->value());
}

void frmMain::ShowCriticalMessage(const std::string &prompt, const std::string &title)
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
    check(Guarded("Form_Unload", [this] { return sound::Shutdown(scene_); }));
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
        const auto warn = [this](const std::string &prompt, const std::string &title) {
            ShowCriticalMessage(prompt, title);
            return ReadSceneSettings();
        };
        if (check(sound::InitialiseDirectSound(scene_, ReadSceneSettings(), warn,
                                               services_.makeRoot))) {
            loadedFile_ = loading;
            updateStatus();
        }
    });
}

void frmMain::cmdBegin_Click()
{
    handle("cmdBegin_Click", [this] {
        if (check(sound::BeginPlay(scene_)))
            updateStatus();
    });
}

void frmMain::cmdEnd_Click()
{
    handle("cmdEnd_Click", [this] {
        if (check(sound::StopPlay(scene_)))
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

void frmMain::scrlDoppler_Change()
{
    handle("scrlDoppler_Change", [this] {
        const auto factor = static_cast<std::int16_t>(scrlDoppler->value());
        setReadout(lblDoppler, FactorReadout(factor));
        check(sound::SetDopplerFactor(scene_, factor));
    });
}

void frmMain::scrlRolloff_Change()
{
    handle("scrlRolloff_Change", [this] {
        const auto factor = static_cast<std::int16_t>(scrlRolloff->value());
        setReadout(lblRolloff, FactorReadout(factor));
        check(sound::SetRolloffFactor(scene_, factor));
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
                   VolumeReadout(Volume(), static_cast<std::int16_t>(scrlVolume->minimum())));
        check(sound::SetVolume(scene_, Volume()));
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
    check(sound::MoveSource(scene_, Angle(), Distance()));
}

void frmMain::velocityChanged(QLabel *label, QChar axis, const QScrollBar *bar)
{
    setReadout(label, VelocityReadout(axis, static_cast<std::int16_t>(bar->value())));
    check(sound::SetSourceVelocity(scene_, static_cast<std::int16_t>(scrlVelocity_x->value()),
                                   static_cast<std::int16_t>(scrlVelocity_y->value()),
                                   static_cast<std::int16_t>(scrlVelocity_z->value())));
}

bool frmMain::updateStatus()
{
    const base::Result<sound::SceneReport> report = sound::ReportScene(scene_);
    if (!report) {
        fail(report.error());
        return false;
    }
    showStatus(StatusText(report.value(), sound::AlgorithmName(Quality()), output_,
                          { soundFile_, loadedFile_ }, lblStatus->fontMetrics(),
                          lblStatus->width()));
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
    showStatus(error.kind == base::ErrorKind::OutputLost ? LostOutputText() : StoppedText(error));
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
            = Guarded("Shutdown", [this] { return sound::ReleaseScene(scene_); });
    if (!released)
        PrintError(QString::fromStdString(released.error().Describe()));
}

} // namespace window
