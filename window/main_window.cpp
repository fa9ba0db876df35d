// frmMain: builds the controls of the fixed layout and routes their events to the handlers.
#include "main_window.h"

#include "accessible_controls.h"
#include "checked_tab_stop.h"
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
#include <QFontMetrics>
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
#include <QStyle>
#include <QUrl>

#include <exception>
#include <utility>
#include <vector>

namespace window {

namespace {

// The layout is designed in twips, 15 to a pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height)
{
    return { left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
             height / kTwipsPerPixel };
}

template<typename Widget> Widget *Place(Widget *widget, const char *name, const QRect &place)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(place);
    return widget;
}

struct ScrollSettings
{
    int min = 0;
    int max = 0;
    int smallChange = 1;
    int largeChange = 1;
    int value = 0;
};

QScrollBar *MakeScrollBar(QWidget *parent, const char *name, const QRect &place,
                          const ScrollSettings &settings, const QString &accessibleName)
{
    auto *bar = Place(new ScrollBar(parent), name, place);
    bar->setRange(settings.min, settings.max);
    bar->setSingleStep(settings.smallChange);
    bar->setPageStep(settings.largeChange);
    bar->setValue(settings.value);
    bar->setAccessibleName(accessibleName);
    return bar;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QRect &place,
                        const QString &caption)
{
    auto *button = Place(new QPushButton(caption, parent), name, place);
    // Neither Enter nor Escape presses a button of this window.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QGroupBox *MakeFrame(QWidget *parent, const char *name, const QRect &place, const QString &caption)
{
    return Place(new QGroupBox(caption, parent), name, place);
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QRect &place, const QString &caption)
{
    return Place(new QLabel(caption, parent), name, place);
}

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

/// A control whose text must fit the box the layout gives it.
struct DesignBox
{
    QWidget *widget;
    QSize box;
    bool checkHeight;
    QString text;
    int textFlags; // as the control lays out its text for its size hint
    QSize around {}; // what the control adds to its text: indicator, spacing, margins
};

QSize TextSize(const QFont &font, const DesignBox &design)
{
    return QFontMetrics(font, design.widget)
            .boundingRect(QRect(0, 0, 2000, 2000), design.textFlags, design.text)
            .size();
}

/// Whether every caption fits its box with the window's font set to font, measured without
/// setting it: each control's hint is its text's size in that font plus what it adds around
/// the text, which no font changes.
bool TextsFit(const QFont &font, const std::vector<DesignBox> &boxes)
{
    for (const DesignBox &design : boxes) {
        // The font the control would inherit from the window.
        const QSize hint = TextSize(font.resolve(design.widget->font()), design) + design.around;
        if (hint.width() > design.box.width()
            || (design.checkHeight && hint.height() > design.box.height()))
            return false;
    }
    return true;
}

void ChooseFont(QWidget *window, std::vector<DesignBox> &boxes)
{
    for (DesignBox &design : boxes)
        design.around = design.widget->sizeHint() - TextSize(design.widget->font(), design);
    // The layout was drawn for a small, narrow font: take the largest size of the desktop's
    // family, plain or condensed, whose captions fit their boxes; if none does, the smallest.
    QFont font = QApplication::font();
    for (int pixels = 12; pixels >= 9; --pixels) {
        for (const QFont::Stretch stretch : { QFont::Unstretched, QFont::Condensed }) {
            font.setPixelSize(pixels);
            font.setStretch(stretch);
            if (TextsFit(font, boxes)) {
                window->setFont(font);
                return;
            }
        }
    }
    window->setFont(font);
}

/// The status line once an error other than a lost output has ended the program's work.
QString StoppedText(const sound::Error &error)
{
    return QStringLiteral("Stopped by an error: ") + QString::fromStdString(error.Describe());
}

/// The window's one exception boundary: runs body as the operation named and gives back its
/// outcome; an exception that escapes body becomes the failure of that operation. No
/// exception may cross into Qt's event loop.
sound::Status Guarded(const char *operation, const std::function<sound::Status()> &body)
{
    try {
        return body();
    } catch (const std::exception &exception) {
        return sound::Error { operation, exception.what() };
    } catch (...) {
        return sound::Error { operation, "unexpected exception" };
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
    std::vector<DesignBox> boxes;
    const auto label
            = [&](QWidget *parent, const char *name, const QRect &place, const char *caption) {
                  QLabel *made = MakeLabel(parent, name, place, QLatin1String(caption));
                  boxes.push_back({ made, place.size(), true, made->text(), Qt::AlignLeft });
                  return made;
              };
    const auto misc = [&](int index, QWidget *parent, const QRect &place, const char *caption) {
        QLabel *made = label(parent, "lblMisc", place, caption);
        made->setProperty("index", index);
        lblMisc.at(index) = made;
    };
    const auto option = [&](const char *name, const QRect &place, const char *caption) {
        auto *made = Place(new QRadioButton(QLatin1String(caption), Frame1), name, place);
        // An option the layout makes lower than its round indicator grows evenly about its
        // row, so the indicator is not cut; only the caption's width must fit the box.
        const int indicator
                = made->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, made);
        if (place.height() < indicator) {
            const int grow = indicator - place.height();
            made->setGeometry(place.adjusted(0, -(grow / 2), 0, grow - grow / 2));
        }
        boxes.push_back({ made, place.size(), false, made->text(), Qt::TextShowMnemonic });
        return made;
    };

    // In tab order.
    picDisplay = Place(new view::PictureBox(this), "picDisplay", Twips(120, 120, 3810, 3810));
    picDisplay->setFocusPolicy(Qt::StrongFocus);
    picDisplay->setAccessibleName(QStringLiteral("Plan of the listener and the sound source"));
    Frame1 = MakeFrame(this, "Frame1", Twips(4080, 120, 3810, 3735),
                       QStringLiteral("Sound Source Options"));
    misc(0, Frame1, Twips(120, 240, 450, 195), "Angle:");
    scrlAngle = MakeScrollBar(Frame1, "scrlAngle", Twips(120, 480, 2775, 135), { 0, 360, 3, 18, 0 },
                              QStringLiteral("Angle"));
    misc(1, Frame1, Twips(120, 720, 675, 195), "Distance:");
    scrlDistance = MakeScrollBar(Frame1, "scrlDistance", Twips(120, 960, 2775, 135),
                                 { 1, 10, 1, 2, 3 }, QStringLiteral("Distance"));
    lblAngle = label(Frame1, "lblAngle", Twips(3000, 420, 450, 195), "0 deg.");
    lblDistance = label(Frame1, "lblDistance", Twips(3000, 900, 300, 195), "3 m.");
    misc(2, Frame1, Twips(120, 1200, 1290, 195), "3D Sound Quality:");
    lblMisc[2]->setAutoFillBackground(true);
    optLow = option("optLow", Twips(480, 1440, 2535, 255), "Low Quality (CPU calculated)");
    optMedium = option("optMedium", Twips(480, 1680, 2895, 195), "Medium Quality (Hardware + CPU)");
    optHigh = option("optHigh", Twips(480, 1920, 2775, 255), "High Quality (Hardware)");
    optMedium->setChecked(true);
    new CheckedTabStop({ optLow, optMedium, optHigh });
    cmdLoad = MakeButton(this, "cmdLoad", Twips(4080, 4080, 1215, 375),
                         QStringLiteral("&Initialise"));
    cmdBegin = MakeButton(this, "cmdBegin", Twips(5400, 4080, 1215, 375),
                          QStringLiteral("&Begin Play"));
    cmdEnd = MakeButton(this, "cmdEnd", Twips(6720, 4080, 1215, 375), QStringLiteral("&Stop Play"));
    Frame2 = MakeFrame(this, "Frame2", Twips(120, 3960, 3735, 2295),
                       QStringLiteral("Listener Options"));
    scrlRolloff = MakeScrollBar(Frame2, "scrlRolloff", Twips(120, 1440, 2775, 135),
                                { 0, 10, 1, 1, 1 }, QStringLiteral("Rolloff Factor"));
    scrlDoppler = MakeScrollBar(Frame2, "scrlDoppler", Twips(120, 960, 2775, 135),
                                { 0, 10, 1, 1, 1 }, QStringLiteral("Doppler Factor"));
    scrlVolume = MakeScrollBar(Frame2, "scrlVolume", Twips(120, 480, 2775, 135),
                               { -5000, 0, 10, 250, 0 }, QStringLiteral("Playback Volume"));
    lblRolloff = label(Frame2, "lblRolloff", Twips(3000, 1380, 165, 195), "1x");
    misc(5, Frame2, Twips(120, 1200, 990, 195), "Rolloff Factor:");
    lblVolume = label(Frame2, "lblVolume", Twips(3000, 420, 390, 195), "100%");
    lblDoppler = label(Frame2, "lblDoppler", Twips(3000, 900, 165, 195), "1x");
    misc(4, Frame2, Twips(120, 720, 1095, 195), "Doppler Factor:");
    misc(3, Frame2, Twips(120, 240, 1275, 195), "Playback Volume:");
    misc(6, Frame1, Twips(120, 2280, 1110, 195), "Sound Velocity:");
    scrlVelocity_x = MakeScrollBar(Frame1, "scrlVelocity_x", Twips(120, 2520, 2655, 135),
                                   { 1, 100, 1, 10, 1 }, QStringLiteral("Sound Velocity X"));
    scrlVelocity_y = MakeScrollBar(Frame1, "scrlVelocity_y", Twips(120, 2760, 2655, 135),
                                   { 1, 100, 1, 10, 1 }, QStringLiteral("Sound Velocity Y"));
    scrlVelocity_z = MakeScrollBar(Frame1, "scrlVelocity_z", Twips(120, 3000, 2655, 135),
                                   { 1, 100, 1, 10, 1 }, QStringLiteral("Sound Velocity Z"));
    lblVelX = label(Frame1, "lblVelX", Twips(2880, 2460, 690, 195), "X: 0.1m/s");
    lblVelY = label(Frame1, "lblVelY", Twips(2880, 2700, 690, 195), "Y: 0.1m/s");
    lblVelZ = label(Frame1, "lblVelZ", Twips(2880, 2940, 780, 195), "Z: 0.1m/s");

    // The free area under the three buttons, to the window's right and bottom margins.
    lblStatus = Place(new QLabel(this), "lblStatus", QRect(272, 304, 255, 112));
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblStatus->setAccessibleName(QStringLiteral("Sound status"));
    showStatus(StatusText({}, {}));
    new OutputMenu(lblStatus,
                   { [this] { return output_; },
                     [this](const sound::OutputChoice &choice) { SetOutputChoice(choice); },
                     [this](const std::function<sound::Status()> &step) {
                         handle("lblStatus_ContextMenu", [&] { check(step()); });
                     } });

    QWidget *const tabOrder[]
            = { picDisplay,  scrlAngle,  scrlDistance,   optLow,         optMedium,
                optHigh,     cmdLoad,    cmdBegin,       cmdEnd,         scrlRolloff,
                scrlDoppler, scrlVolume, scrlVelocity_x, scrlVelocity_y, scrlVelocity_z };
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    picDisplay->setFocus();
    drag_ = new PlanDrag(picDisplay, scrlAngle, scrlDistance);

    ChooseFont(this, boxes);
    // Labels follow their text from the place the layout gives them.
    for (const DesignBox &design : boxes) {
        if (auto *made = qobject_cast<QLabel *>(design.widget))
            made->adjustSize();
    }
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
    const sound::Result<sound::SceneReport> report = sound::ReportScene(scene_);
    if (!report) {
        fail(report.error());
        return false;
    }
    QString text = StatusText(report.value(), sound::AlgorithmName(Quality()), output_);
    if (!soundFile_.isEmpty()) {
        // A file of the user's is named; blip.wav goes without saying.
        const bool loaded = report.value().built && loadedFile_ == soundFile_;
        const QString lead
                = loaded ? QStringLiteral("Sound: ") : QStringLiteral("Initialise loads ");
        const QFontMetrics metrics = lblStatus->fontMetrics();
        const QString name
                = metrics.elidedText(QFileInfo(soundFile_).fileName(), Qt::ElideMiddle,
                                     lblStatus->width() - metrics.horizontalAdvance(lead));
        text += u'\n' + lead + name;
    }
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
        return sound::Status::Ok();
    }));
}

bool frmMain::check(const sound::Status &status)
{
    if (status.ok())
        return true;
    fail(status.error());
    return false;
}

void frmMain::fail(const sound::Error &error)
{
    if (failed_)
        return;
    failed_ = true;
    // From here on no handler runs: the report below lets events through.
    closed_ = true;
    if (drag_)
        drag_->Cancel();
    // The status line says why the work ended, to a screen reader as to the eye.
    showStatus(error.kind == sound::ErrorKind::OutputLost ? LostOutputText() : StoppedText(error));
    const sound::Status reported = Guarded("ReportFatal", [this, &error] {
        services_.reportFatal(this, error);
        return sound::Status::Ok();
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
    const sound::Status released
            = Guarded("Shutdown", [this] { return sound::ReleaseScene(scene_); });
    if (!released)
        PrintError(QString::fromStdString(released.error().Describe()));
}

} // namespace window
