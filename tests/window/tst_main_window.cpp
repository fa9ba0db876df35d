// The main window on Qt's offscreen platform: its controls as designed, keyboard and mouse
// behaviour, and the scroll bars' Change before any sound exists.
#include "picture_box.h"
#include "readouts.h"
#include "status_line.h"
#include "view_colours.h"
#include "window_fixture.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

using window::frmMain;

namespace {

// The design's facts, written here as the design gives them: the window's table in twips, 15 to a
// pixel at 96 dots per inch. A wrong place, range or caption in the window's own form fails here.
struct Designed
{
    // The control's object name. Eight captions share the name lblMisc, so for them only the name
    // and the index together pick out one control.
    const char *name;
    int index; // the place of an lblMisc caption in its group; -1 for the others
    const char *kind; // the Qt class it is, or inherits
    const char *parent;
    const char *caption;
    // Relative to the parent, as a widget's geometry is: a control in Frame1 counts from the
    // frame's corner, not the window's.
    int left, top, width, height; // twips
    QList<int> bar; // a scroll bar's Min, Max, SmallChange, LargeChange, Value
    const char *spoken; // a spoken name of its own, where its caption does not name it
};

// The tests find controls through these rows, and nothingElse() counts them, so a control added to
// the window needs a row here. controls() passes a row's position as its test data; the order of
// the rows does not matter otherwise.
const Designed kDesign[] = {
    { "picDisplay",
      -1,
      "view::PictureBox",
      "frmMain",
      "",
      120,
      120,
      3810,
      3810,
      {},
      "Plan of the listener and the sound source" },
    { "Frame1", -1, "QGroupBox", "frmMain", "Sound Source Options", 4080, 120, 3810, 3735, {}, "" },
    { "lblMisc", 0, "QLabel", "Frame1", "Angle:", 120, 240, 450, 195, {}, "" },
    { "scrlAngle",
      -1,
      "QScrollBar",
      "Frame1",
      "",
      120,
      480,
      2775,
      135,
      { 0, 360, 3, 18, 0 },
      "Angle" },
    { "lblMisc", 1, "QLabel", "Frame1", "Distance:", 120, 720, 675, 195, {}, "" },
    { "scrlDistance",
      -1,
      "QScrollBar",
      "Frame1",
      "",
      120,
      960,
      2775,
      135,
      { 1, 10, 1, 2, 3 },
      "Distance" },
    { "lblAngle", -1, "QLabel", "Frame1", "0 deg.", 3000, 420, 450, 195, {}, "" },
    { "lblDistance", -1, "QLabel", "Frame1", "3 m.", 3000, 900, 300, 195, {}, "" },
    { "lblMisc", 2, "QLabel", "Frame1", "3D Sound Quality:", 120, 1200, 1290, 195, {}, "" },
    { "optLow",
      -1,
      "QRadioButton",
      "Frame1",
      "Low Quality (CPU calculated)",
      480,
      1440,
      2535,
      255,
      {},
      "" },
    { "optMedium",
      -1,
      "QRadioButton",
      "Frame1",
      "Medium Quality (Hardware + CPU)",
      480,
      1680,
      2895,
      195,
      {},
      "" },
    { "optHigh",
      -1,
      "QRadioButton",
      "Frame1",
      "High Quality (Hardware)",
      480,
      1920,
      2775,
      255,
      {},
      "" },
    { "cmdLoad", -1, "QPushButton", "frmMain", "&Initialise", 4080, 4080, 1215, 375, {}, "" },
    { "cmdBegin", -1, "QPushButton", "frmMain", "&Begin Play", 5400, 4080, 1215, 375, {}, "" },
    { "cmdEnd", -1, "QPushButton", "frmMain", "&Stop Play", 6720, 4080, 1215, 375, {}, "" },
    { "Frame2", -1, "QGroupBox", "frmMain", "Listener Options", 120, 3960, 3735, 2295, {}, "" },
    { "scrlRolloff",
      -1,
      "QScrollBar",
      "Frame2",
      "",
      120,
      1440,
      2775,
      135,
      { 0, 10, 1, 1, 1 },
      "Rolloff Factor" },
    { "scrlDoppler",
      -1,
      "QScrollBar",
      "Frame2",
      "",
      120,
      960,
      2775,
      135,
      { 0, 10, 1, 1, 1 },
      "Doppler Factor" },
    { "scrlVolume",
      -1,
      "QScrollBar",
      "Frame2",
      "",
      120,
      480,
      2775,
      135,
      { -5000, 0, 10, 250, 0 },
      "Playback Volume" },
    { "lblRolloff", -1, "QLabel", "Frame2", "1x", 3000, 1380, 165, 195, {}, "" },
    { "lblMisc", 5, "QLabel", "Frame2", "Rolloff Factor:", 120, 1200, 990, 195, {}, "" },
    { "lblVolume", -1, "QLabel", "Frame2", "100%", 3000, 420, 390, 195, {}, "" },
    { "lblDoppler", -1, "QLabel", "Frame2", "1x", 3000, 900, 165, 195, {}, "" },
    { "lblMisc", 4, "QLabel", "Frame2", "Doppler Factor:", 120, 720, 1095, 195, {}, "" },
    { "lblMisc", 3, "QLabel", "Frame2", "Playback Volume:", 120, 240, 1275, 195, {}, "" },
    { "lblMisc", 6, "QLabel", "Frame1", "Sound Velocity:", 120, 2280, 1110, 195, {}, "" },
    { "scrlVelocity_x",
      -1,
      "QScrollBar",
      "Frame1",
      "",
      120,
      2520,
      2655,
      135,
      { 1, 100, 1, 10, 1 },
      "Sound Velocity X" },
    { "scrlVelocity_y",
      -1,
      "QScrollBar",
      "Frame1",
      "",
      120,
      2760,
      2655,
      135,
      { 1, 100, 1, 10, 1 },
      "Sound Velocity Y" },
    { "scrlVelocity_z",
      -1,
      "QScrollBar",
      "Frame1",
      "",
      120,
      3000,
      2655,
      135,
      { 1, 100, 1, 10, 1 },
      "Sound Velocity Z" },
    { "lblVelX", -1, "QLabel", "Frame1", "X: 0.1m/s", 2880, 2460, 690, 195, {}, "" },
    { "lblVelY", -1, "QLabel", "Frame1", "Y: 0.1m/s", 2880, 2700, 690, 195, {}, "" },
    { "lblVelZ", -1, "QLabel", "Frame1", "Z: 0.1m/s", 2880, 2940, 780, 195, {}, "" },
    // The source's height: an addition in the frame's free space below the velocity bars.
    { "lblMisc", 7, "QLabel", "Frame1", "Elevation:", 120, 3240, 735, 195, {}, "" },
    { "scrlElevation",
      -1,
      "QScrollBar",
      "Frame1",
      "",
      120,
      3480,
      2655,
      135,
      { -90, 90, 3, 15, 0 },
      "Elevation" },
    { "lblElevation", -1, "QLabel", "Frame1", "0 deg.", 2880, 3420, 450, 195, {}, "" },
};

/// A place in twips as pixels, at 15 twips to a pixel.
QRect Pixels(const Designed &design)
{
    // picDisplay's 120, 120, 3810, 3810 become 8, 8, 254, 254. The twips in the table are
    // multiples of 15, so the integer division drops nothing; a row with another value would be
    // rounded down here.
    return { design.left / 15, design.top / 15, design.width / 15, design.height / 15 };
}

QWidget *Find(const QWidget &window, const Designed &design)
{
    // A search by name could give any of the eight lblMisc captions, so these go by their index.
    if (design.index >= 0)
        return MiscLabel(window, design.index);
    return Control<QWidget>(window, design.name);
}

// The text as it was set, so a button's "&" for its access key is still there and is compared with
// the design's. Push buttons and radio buttons both come under QAbstractButton. A control without
// a caption gives a null string, which compares equal to the design's empty one.
QString Caption(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    return {};
}

/// The objects with a timer running, among the window's and the single shots still due.
QStringList PendingTimers(const QWidget &window)
{
    QAbstractEventDispatcher *const dispatcher = QAbstractEventDispatcher::instance();
    // findChildren() goes down through all levels but leaves out the window itself, so the window
    // is added next.
    QList<QObject *> watched = window.findChildren<QObject *>();
    watched << const_cast<QWidget *>(&window);
    // QTimer::singleShot parks its timer objects under the event dispatcher.
    watched << dispatcher->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    QStringList pending;
    for (QObject *object : std::as_const(watched)) {
        // Each entry names the class and the object, so that a failing test tells whose timer is
        // still running.
        if (!dispatcher->registeredTimers(object).isEmpty())
            pending << QString::fromLatin1(object->metaObject()->className()) + u' '
                            + object->objectName();
    }
    return pending;
}

// Where the style puts one part of the bar (an arrow, the thumb, the track beside it), in the
// bar's own coordinates, ready to be clicked. The option is filled by hand because QScrollBar's
// initStyleOption() is protected.
QRect SubControl(QScrollBar *bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    // Position and value differ during a drag: without tracking, the thumb moves on while the
    // value stays. The style places the thumb by the position.
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

} // namespace

// Each test makes its own window through fresh() or shown() and leaves it in window_. cleanup()
// then checks that the window reported no error and destroys it, so a test that expects no errors
// need not say so, and no state passes from one test to the next.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordedErrors> record_;
    // Declared after record_, so it is destroyed first and the record outlives the window that
    // reports to it.
    std::unique_ptr<frmMain> window_;

    // A window that is built but not shown, with an empty record of errors. That is enough for
    // geometry, captions and values set from code; tests that send keys to whatever has the focus
    // take shown() instead.
    frmMain &fresh()
    {
        record_ = std::make_shared<RecordedErrors>();
        window_ = std::make_unique<frmMain>(TestServices(record_));
        return *window_;
    }
    frmMain &shown()
    {
        frmMain &made = fresh();
        made.show();
        made.activateWindow();
        // Keyboard focus and access keys need an active window. QVERIFY returns without a value,
        // so it cannot be used in a function that returns a reference; qFatal ends the run
        // instead.
        if (!QTest::qWaitForWindowActive(&made))
            qFatal("the window did not become active");
        return made;
    }

private slots:
    // QTest calls this after every test function, and after each row of one that has data. The
    // check for an empty list inside the message matters: front() on an empty vector is undefined.
    void cleanup()
    {
        if (window_)
            QVERIFY2(record_->errors.empty(),
                     record_->errors.empty() ? "" : record_->errors.front().Describe().c_str());
        window_.reset();
    }

    // The column holds a row's number because an int needs no registration as a meta type, which
    // Designed would.
    void controls_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t row = 0; row < std::size(kDesign); ++row) {
            const Designed &design = kDesign[row];
            // Gives "lblMisc(3)" for an indexed caption, so that the eight have different tags and
            // one of them can be run alone from the command line.
            const QByteArray name = design.index >= 0
                    ? QByteArray(design.name) + '(' + QByteArray::number(design.index) + ')'
                    : QByteArray(design.name);
            QTest::newRow(name.constData()) << static_cast<int>(row);
        }
    }
    void controls()
    {
        QFETCH(int, row);
        const Designed &design = kDesign[row];
        const QRect place = Pixels(design);
        const frmMain &window = fresh();
        QWidget *control = Find(window, design);

        QCOMPARE(control->objectName(), QString::fromLatin1(design.name));
        QVERIFY2(control->inherits(design.kind), control->metaObject()->className());
        QCOMPARE(control->parentWidget()->objectName(), QString::fromLatin1(design.parent));
        QCOMPARE(Caption(control), QString::fromUtf8(design.caption));
        // Three kinds of control are placed by three rules. A label keeps the designed corner but
        // takes its size from its text, a radio button may grow in height, and everything else has
        // the designed rectangle exactly.
        if (qobject_cast<QLabel *>(control)) {
            // A label's size follows its text from its place.
            QCOMPARE(control->pos(), place.topLeft());
            QCOMPARE(control->size(), control->sizeHint());
        } else if (qobject_cast<QRadioButton *>(control)) {
            // Never lower than its indicator, and centred on the designed row.
            const int indicator = control->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight,
                                                                nullptr, control);
            QCOMPARE(control->x(), place.x());
            QCOMPARE(control->width(), place.width());
            QCOMPARE(control->height(), std::max(place.height(), indicator));
            // One pixel is allowed for rounding. optMedium's row has its top at 112 and is 13
            // high, so its centre is 118. With an indicator of 16, say, the button could only sit
            // at 110 or 111, with its centre at 117 or 118.
            QVERIFY(std::abs(control->geometry().center().y() - place.center().y()) <= 1);
        } else {
            QCOMPARE(control->geometry(), place);
        }
        if (auto *label = qobject_cast<QLabel *>(control)) {
            // lblMisc(2) alone is opaque.
            QCOMPARE(label->autoFillBackground(), design.index == 2);
        }
        if (auto *bar = qobject_cast<QScrollBar *>(control)) {
            QCOMPARE(bar->orientation(), Qt::Horizontal);
            // In the order of Designed::bar, so that the two lists can be compared whole.
            const QList<int> settings { bar->minimum(), bar->maximum(), bar->singleStep(),
                                        bar->pageStep(), bar->value() };
            QCOMPARE(settings, design.bar);
            // Without tracking, a drag changes the value only when the thumb is let go;
            // dragCommitsOnRelease() follows such a drag through.
            QVERIFY(!bar->hasTracking());
            QVERIFY(!bar->invertedControls());
            // A QScrollBar takes no focus unless told to. The tab walk and the tests by key need
            // it to.
            QCOMPARE(bar->focusPolicy(), Qt::StrongFocus);
        }
        QCOMPARE(control->accessibleName(), QString::fromLatin1(design.spoken));
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            // In a dialog, a default or auto-default button is pressed by Enter wherever the focus
            // is. enterAndEscapePressNothing() tests the same rule by key.
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        }
        // The string_view makes this a comparison of the text; two plain char pointers would be
        // compared by address.
        if (auto *option = qobject_cast<QRadioButton *>(control))
            QCOMPARE(option->isChecked(), design.name == std::string_view("optMedium"));
    }

    // Every control of the window is one of the design's, or the status line.
    void nothingElse()
    {
        const frmMain &window = fresh();
        int found = 0;
        // Direct children only, so that widgets a control may have inside itself are not counted.
        // The two frames are counted here and their contents below: 6 in the window, 20 in Frame1
        // and 9 in Frame2 make the table's 35 rows.
        for (const QWidget *widget : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (widget->objectName() != QLatin1String("lblStatus"))
                ++found;
        }
        for (const char *frame : { "Frame1", "Frame2" })
            found += int(Control<QWidget>(window, frame)
                                 ->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)
                                 .size());
        // controls() shows that each row has its control; an equal count then leaves no room for
        // one that is not in the table.
        QCOMPARE(found, int(std::size(kDesign)));
    }

    void window()
    {
        frmMain &window = fresh();
        QCOMPARE(window.objectName(), QStringLiteral("frmMain"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Virelda"));
        QVERIFY(window.isWindow());
        QCOMPARE(window.geometry(), QRect(187, 103, 535, 424));
        // Minimum and maximum are both the window's size, so the user cannot resize it and the
        // fixed places of the controls stay right.
        QCOMPARE(window.minimumSize(), QSize(535, 424));
        QCOMPARE(window.maximumSize(), QSize(535, 424));
        // The view's drawing area, 250 pixels square inside its two-pixel border.
        QCOMPARE(Control<QWidget>(window, "picDisplay")->size(), QSize(254, 254));
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        const QList<QSize> sizes = window.windowIcon().availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)),
                 qPrintable(QDebug::toString(sizes)));
        // The icon compiled in is the desktop's, pixel for pixel (the PNG's colour space aside).
        const auto pixels = [](const QImage &image) {
            // Both images are brought to one format so that their bytes mean the same. At four
            // bytes a pixel the rows have no padding, whose contents could differ between equal
            // pictures. Comparing bytes also leaves the colour space out, which comparing two
            // QImages might not.
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            return QByteArray(reinterpret_cast<const char *>(argb.constBits()), argb.sizeInBytes());
        };
        for (const int size : { 16, 32 }) {
            const QImage desktops(
                    QStringLiteral(VIRELDA_SOURCE_DIR "/data/icons/%1x%1/virelda.png").arg(size));
            // A file that is missing or cannot be read gives a null image; this says so before the
            // sizes are compared.
            QVERIFY(!desktops.isNull());
            // The ratio of 1.0 asks for exactly this many pixels, whatever the screen's own ratio
            // is.
            const QImage shown = window.windowIcon().pixmap(QSize(size, size), 1.0).toImage();
            QCOMPARE(shown.size(), desktops.size());
            QVERIFY(pixels(shown) == pixels(desktops));
        }
        // The window belongs to a unique_ptr here, so deleting itself on close would destroy it
        // twice. ctrlQClosesTheWindow() also reads it after it has closed.
        QVERIFY(!window.testAttribute(Qt::WA_DeleteOnClose));
    }

    void viewIsDrawnBeforeTheWindowShows()
    {
        const frmMain &window = fresh();
        QVERIFY(!window.isVisible());
        // The listener is at the centre of the 250 pixel square, 125, 125. At the starting angle 0
        // and distance 3 the source is 30 pixels to the right, at 155, 125, which makes 10 pixels
        // to a metre. The last point below mirrors the source on the left, where nothing is drawn.
        const QImage image = Control<view::PictureBox>(window, "picDisplay")->Image();
        // The source disc to the right of the listener, whose arrow points down.
        QCOMPARE(image.pixelColor(155, 125), kLightBlue);
        QCOMPARE(image.pixelColor(125, 135), QColor(Qt::red));
        QCOMPARE(image.pixelColor(95, 125), QColor(Qt::white));
    }

    void tabWalk_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::newRow("medium, as at start") << "optMedium";
        QTest::newRow("low") << "optLow";
        QTest::newRow("high") << "optHigh";
    }
    void tabWalk()
    {
        QFETCH(QString, checked);
        frmMain &window = shown();
        // The walk counts its steps from here, so the view must have the focus as soon as the
        // window is active.
        QCOMPARE(QApplication::focusWidget(), Control<QWidget>(window, "picDisplay"));
        Control<QRadioButton>(window, qPrintable(checked))->setChecked(true);

        // The quality group is one stop, at its checked option; the status line, which opens
        // its menu from the keyboard, comes after the layout's controls.
        const QStringList stops { "picDisplay",     "scrlAngle",      "scrlDistance",
                                  checked,          "cmdLoad",        "cmdBegin",
                                  "cmdEnd",         "scrlRolloff",    "scrlDoppler",
                                  "scrlVolume",     "scrlVelocity_x", "scrlVelocity_y",
                                  "scrlVelocity_z", "scrlElevation",  "lblStatus" };
        // Gives a name even when nothing has the focus, so that losing it fails the comparison
        // instead of reading through a null pointer.
        const auto focus = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                               : QStringLiteral("(none)");
        };
        // One step more than there are stops left: the fifteenth Tab leaves the status line, and
        // 15 % 15 is 0, so it must come round to the view again.
        for (qsizetype step = 1; step <= stops.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(focus(), stops.at(step % stops.size()));
        }
        // The walk forward ended on the view, so the first Backtab must wrap to the last stop and
        // the final one return to the view.
        for (qsizetype step = stops.size() - 1; step >= 0; --step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(focus(), stops.at(step));
        }
    }

    void arrowsMoveWithinTheQualityGroup()
    {
        frmMain &window = shown();
        auto *low = Control<QRadioButton>(window, "optLow");
        auto *medium = Control<QRadioButton>(window, "optMedium");
        auto *high = Control<QRadioButton>(window, "optHigh");
        // The stop just before the group, so that the Tab below enters it from outside and must
        // land on the checked option, not on the first.
        Control<QWidget>(window, "scrlDistance")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), medium);

        // Starts from medium. The second Down and the last Up run against the ends of the group,
        // where the choice must stay and not wrap round to the other end.
        const std::pair<Qt::Key, QRadioButton *> steps[] = { { Qt::Key_Down, high },
                                                             { Qt::Key_Down, high },
                                                             { Qt::Key_Up, medium },
                                                             { Qt::Key_Up, low },
                                                             { Qt::Key_Up, low } };
        for (const auto &[key, expected] : steps) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), expected);
            QVERIFY(expected->isChecked());
        }
        // Leaving and coming back lands on the option the arrows chose.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Control<QWidget>(window, "cmdLoad"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), low);
    }

    void ctrlQClosesTheWindow()
    {
        frmMain &window = shown();
        // The sound is loaded and started first, so that the close has something to release; the
        // check on SourceBuffer() below makes sure of it, or the later checks would pass with
        // nothing done.
        Control<QPushButton>(window, "cmdLoad")->click();
        Control<QPushButton>(window, "cmdBegin")->click();
        QVERIFY(BuiltScene(window).SourceBuffer());
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
        // The close's shutdown ran: the sound is released.
        QVERIFY(!BuiltScene(window).SourceBuffer() && !BuiltScene(window).AudioRoot());
        QVERIFY(!window.Failed());
    }

    void everyControlHasASpokenName()
    {
        frmMain &window = shown();
        QWidget *const first = Control<QWidget>(window, "picDisplay");
        QWidget *widget = first;
        // The focus chain is a ring through the window's widgets, so the loop ends when it is back
        // at its start. The ring also holds widgets that Tab passes over, such as the captions;
        // the focus policy sorts those out.
        do {
            if (widget->focusPolicy() & Qt::TabFocus) {
                QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(widget);
                // The name a screen reader gets, wherever it comes from. For buttons Qt takes it
                // from the caption, which is why the design gives them no spoken name of their
                // own.
                QVERIFY2(spoken && !spoken->text(QAccessible::Name).isEmpty(),
                         qPrintable(widget->objectName()));
            }
            widget = widget->nextInFocusChain();
        } while (widget != first);
    }

    void optionsAreOneGroup()
    {
        // All three are read after each click: options in separate groups would leave the earlier
        // choice checked beside the new one.
        const frmMain &window = fresh();
        auto *low = Control<QRadioButton>(window, "optLow");
        auto *medium = Control<QRadioButton>(window, "optMedium");
        auto *high = Control<QRadioButton>(window, "optHigh");
        QVERIFY(!low->isChecked() && medium->isChecked() && !high->isChecked());
        QTest::mouseClick(high, Qt::LeftButton);
        QVERIFY(!low->isChecked() && !medium->isChecked() && high->isChecked());
        QTest::mouseClick(low, Qt::LeftButton);
        QVERIFY(low->isChecked() && !medium->isChecked() && !high->isChecked());
    }

    void accessKeysActAtOnce()
    {
        frmMain &window = shown();
        // Each handler has run when its key's event returns, before any timer or event loop.
        QTest::keyClick(&window, Qt::Key_I, Qt::AltModifier);
        // Nothing between the key and this check runs the event loop, so a handler put off to a
        // timer or a posted event would fail here.
        QVERIFY(BuiltScene(window).SourceBuffer());
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        QCOMPARE(BuiltScene(window).SourceBuffer()->IsPlaying().value(), true);
        QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(BuiltScene(window).SourceBuffer()->IsPlaying().value(), false);
    }

    void aKeyPressesAsAClickDoes_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("access key") << true;
        QTest::newRow("mouse click") << false;
    }
    void aKeyPressesAsAClickDoes()
    {
        QFETCH(bool, byKey);
        frmMain &window = shown();
        // Nothing has been loaded in this window, so stopping has no sound to stop. cleanup()
        // therefore also checks that this is not reported as an error.
        auto *button = Control<QPushButton>(window, "cmdEnd");
        // Asked for the button's state during and after the press, so that what assistive tools
        // are told is tested along with what is drawn.
        QAccessibleInterface *const spoken = QAccessible::queryAccessibleInterface(button);
        QVERIFY(spoken);
        QSignalSpy pressed(button, &QPushButton::pressed);
        QSignalSpy released(button, &QPushButton::released);
        QSignalSpy clicked(button, &QPushButton::clicked);
        // A key click is complete when it returns, while the mouse only presses here and lets go
        // further down. The button is looked at in between, while it should be held down both
        // ways.
        if (byKey)
            QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
        else
            QTest::mousePress(button, Qt::LeftButton);
        // Down, drawn and told so, as long as a click by key or by mouse holds it.
        QCOMPARE(pressed.count(), 1);
        QVERIFY(button->isDown());
        QVERIFY(spoken->state().pressed);
        if (byKey) {
            // Clicked at once, while it is still drawn pressed.
            QCOMPARE(clicked.count(), 1);
            // The release after a key comes from a timer, so the event loop has to run for it; a
            // second is the most it may take.
            QVERIFY(QTest::qWaitFor([button] { return !button->isDown(); }, 1000));
        } else {
            QTest::mouseRelease(button, Qt::LeftButton);
        }
        QCOMPARE(released.count(), 1);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!spoken->state().pressed);
        // Neither way of pressing may leave a timer behind that could release or click the button
        // again later.
        const QStringList timers = PendingTimers(window);
        QVERIFY2(timers.isEmpty(), qPrintable(timers.join(u' ')));
    }

    void screenHoldsTheWindowAsPaintedAfresh()
    {
        // Each step of a bar repaints only what changed (the bar, its readout, the plan's
        // drawing, twice for the yield); the screen then holds what the whole window paints.
        frmMain &window = shown();
        // The grabbed image is in device pixels and the window's size is not, hence the ratio.
        // Where the platform gives an image of another size, there is nothing whole to compare.
        if (window.screen()->grabWindow(window.winId()).size()
            != window.size() * window.devicePixelRatioF())
            QSKIP("the platform grabs no whole window at this pixel ratio");
        // Each bar moves by its small change: the angle goes from 0 to 120, the distance from 3 to
        // 7, the volume from 0 to -50 and the elevation from 0 to 9. No bar reaches its end, so
        // each key really changes something.
        for (const auto &[name, key, steps] :
             { std::tuple { "scrlAngle", Qt::Key_Right, 40 },
               std::tuple { "scrlDistance", Qt::Key_Right, 4 },
               std::tuple { "scrlVolume", Qt::Key_Left, 5 },
               std::tuple { "scrlElevation", Qt::Key_Right, 3 } }) {
            auto *bar = Control<QScrollBar>(window, name);
            bar->setFocus();
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(bar, key);
                // Run after every key, so that each step is painted by itself. Left to the end,
                // the steps would merge into one repaint, and a part that one step forgot could be
                // covered by the next.
                QCoreApplication::processEvents();
            }
        }
        const QImage screen = window.screen()
                                      ->grabWindow(window.winId())
                                      .toImage()
                                      .convertToFormat(QImage::Format_RGB32);
        // grab() has the whole window painted into a new image, owing nothing to the earlier
        // partial repaints. Anything those left stale shows up as a difference.
        const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen.size(), painted.size());
        QCOMPARE(screen, painted);
    }

    void enterAndEscapePressNothing()
    {
        frmMain &window = shown();
        const QList<QPushButton *> buttons { Control<QPushButton>(window, "cmdLoad"),
                                             Control<QPushButton>(window, "cmdBegin"),
                                             Control<QPushButton>(window, "cmdEnd") };
        // A QSignalSpy cannot be copied or moved, so the vector holds pointers to them.
        std::vector<std::unique_ptr<QSignalSpy>> presses;
        for (QPushButton *button : buttons) {
            presses.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::pressed));
            presses.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
        }
        // The keys are tried from the view and from a scroll bar, as a bar handles keys of its
        // own. Return and Enter are different keys in Qt, so both are sent.
        for (QWidget *focus :
             { Control<QWidget>(window, "picDisplay"), Control<QWidget>(window, "scrlAngle") }) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Return);
            QTest::keyClick(focus, Qt::Key_Enter);
            QTest::keyClick(focus, Qt::Key_Escape);
        }
        // What the keys posted has run. A click, animated or not, presses its button at once;
        // an animated one holds it down until its timer clicks, and a later one needs a timer.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (const auto &spy : presses)
            QCOMPARE(spy->count(), 0);
        for (const QPushButton *button : buttons)
            QVERIFY2(!button->isDown(), qPrintable(button->objectName()));
        const QStringList timers = PendingTimers(window);
        QVERIFY2(timers.isEmpty(), qPrintable(timers.join(u' ')));
        // Escape must not close the window either, as it would a QDialog.
        QVERIFY(window.isVisible());
    }

    void oneChangePerCommittedValue_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("value");
        // The values follow from the bar's small change of 3 and large change of 18: from 0, an
        // arrow gives 3 and a page 18; from 180, they give 177 and 162. The rows that go down
        // start at 180 because nothing lies below 0.
        QTest::newRow("right arrow") << 0 << "arrow" << 3;
        QTest::newRow("track right of the thumb") << 0 << "page" << 18;
        QTest::newRow("Right key") << 0 << "right" << 3;
        QTest::newRow("Down key") << 0 << "down" << 3;
        QTest::newRow("Page Down key") << 0 << "pagedown" << 18;
        QTest::newRow("End key") << 0 << "end" << 360;
        QTest::newRow("Left key") << 180 << "left" << 177;
        QTest::newRow("Up key") << 180 << "up" << 177;
        QTest::newRow("Page Up key") << 180 << "pageup" << 162;
        QTest::newRow("set from code") << 0 << "set" << 90;
    }
    void oneChangePerCommittedValue()
    {
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, value);
        frmMain &window = shown();
        auto *bar = Control<QScrollBar>(window, "scrlAngle");
        // Set before the spy exists, so that moving to the start is not counted as a Change.
        bar->setValue(start);
        bar->setFocus();
        QSignalSpy change(bar, &QScrollBar::valueChanged);
        // The actions done by key; the other three are handled apart below. at() throws on a name
        // it does not know, so a mistyped row fails instead of pressing nothing.
        const std::map<QString, Qt::Key> keys {
            { "right", Qt::Key_Right },       { "down", Qt::Key_Down },
            { "pagedown", Qt::Key_PageDown }, { "end", Qt::Key_End },
            { "left", Qt::Key_Left },         { "up", Qt::Key_Up },
            { "pageup", Qt::Key_PageUp },
        };
        // The arrow is the AddLine part; the AddPage part is the track between the thumb and that
        // arrow. Clicking their centres keeps the test free of the style's measurements.
        if (action == "arrow")
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              SubControl(bar, QStyle::SC_ScrollBarAddLine).center());
        else if (action == "page")
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              SubControl(bar, QStyle::SC_ScrollBarAddPage).center());
        else if (action == "set")
            bar->setValue(value);
        else
            QTest::keyClick(bar, keys.at(action));
        QCOMPARE(bar->value(), value);
        QCOMPARE(change.count(), 1);
        QCOMPARE(Control<QLabel>(window, "lblAngle")->text(), window::AngleReadout(value));
        // No repeat follows on its own: nothing that was posted raises another Change, and no
        // timer is left to raise one, neither the bar's own repeat nor a single shot.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(change.count(), 1);
        const QStringList timers = PendingTimers(window);
        QVERIFY2(timers.isEmpty(), qPrintable(timers.join(u' ')));
    }

    void dragCommitsOnRelease()
    {
        frmMain &window = shown();
        auto *bar = Control<QScrollBar>(window, "scrlVolume");
        auto *label = Control<QLabel>(window, "lblVolume");
        // At the minimum the thumb is at the left end, with the whole track free for a drag to the
        // right, and the readout is a plain 0%.
        bar->setValue(-5000);
        QSignalSpy change(bar, &QScrollBar::valueChanged);
        // Worked out after the value is set, since the thumb's place depends on it.
        const QPoint grab = SubControl(bar, QStyle::SC_ScrollBarSlider).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, grab);
        for (int dx = 10; dx <= 60; dx += 10) {
            QTest::mouseMove(bar, grab + QPoint(dx, 0));
            QCOMPARE(change.count(), 0);
        }
        // Shows that the mouse really took hold of the thumb. Without this, a press that missed it
        // would also give no Change and look like a pass.
        QVERIFY2(bar->sliderPosition() > -5000, "the thumb did not move");
        // The readout follows the value and not the thumb, so it still shows the old volume in the
        // middle of the drag.
        QCOMPARE(label->text(), QStringLiteral("0%"));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, grab + QPoint(60, 0));
        QCOMPARE(change.count(), 1);
        QCOMPARE(bar->value(), bar->sliderPosition());
        QVERIFY(bar->value() > -5000);
        // The bar runs from -5000 to 0, which fits 16 bits, so the cast loses nothing.
        QCOMPARE(label->text(),
                 window::VolumeReadout(static_cast<std::int16_t>(bar->value()), -5000));
    }

    void controlsWorkBeforeSetup_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("readout");
        QTest::newRow("angle") << "scrlAngle" << 90 << "lblAngle"
                               << "90 deg.";
        QTest::newRow("distance") << "scrlDistance" << 10 << "lblDistance"
                                  << "10 m.";
        QTest::newRow("doppler") << "scrlDoppler" << 0 << "lblDoppler"
                                 << "0x";
        QTest::newRow("rolloff") << "scrlRolloff" << 10 << "lblRolloff"
                                 << "10x";
        // The velocity bars count in tenths of a metre per second: 15 reads 1.5, 2 reads 0.2, and
        // 100 reads 10 with no decimals.
        QTest::newRow("velocity x") << "scrlVelocity_x" << 15 << "lblVelX"
                                    << "X: 1.5m/s";
        QTest::newRow("velocity y") << "scrlVelocity_y" << 100 << "lblVelY"
                                    << "Y: 10m/s";
        QTest::newRow("velocity z") << "scrlVelocity_z" << 2 << "lblVelZ"
                                    << "Z: 0.2m/s";
        QTest::newRow("elevation up") << "scrlElevation" << 30 << "lblElevation"
                                      << "30 deg. up";
        QTest::newRow("elevation down") << "scrlElevation" << -45 << "lblElevation"
                                        << "45 deg. down";
        QTest::newRow("elevation level") << "scrlElevation" << 0 << "lblElevation"
                                         << "0 deg.";
        // The bar's 5000 steps make 100%, so 50 steps make one per cent: 10 below the top is 0.2%
        // less, 99.8%.
        QTest::newRow("volume") << "scrlVolume" << -10 << "lblVolume"
                                << "99.8%";
        // Ten steps above the bottom is 0.2%, but 99.8 has no exact double: 100 - 99.8 comes to
        // about 0.2000000000000028, which is this text at 15 significant digits. The row holds the
        // readout to that text, so tidier rounding would fail here.
        QTest::newRow("volume at its bottom") << "scrlVolume" << -4990 << "lblVolume"
                                              << "0.200000000000003%";
    }
    void controlsWorkBeforeSetup()
    {
        QFETCH(QString, bar);
        QFETCH(int, value);
        QFETCH(QString, label);
        QFETCH(QString, readout);
        frmMain &window = fresh();
        Control<QScrollBar>(window, qPrintable(bar))->setValue(value);
        auto *text = Control<QLabel>(window, qPrintable(label));
        QCOMPARE(text->text(), readout);
        // The label is resized to each new text; at its old size a longer readout would be cut
        // off.
        QCOMPARE(text->size(), text->sizeHint());
        const sound::SoundScene &scene = BuiltScene(window);
        // Moving a bar before Initialise must change only the window, without making any part of
        // the sound.
        QVERIFY(!scene.AudioRoot() && !scene.SoundDevice() && !scene.SourceBuffer()
                && !scene.Source3D() && !scene.Listener3D());
    }

    void viewFollowsAngleAndDistance()
    {
        frmMain &window = fresh();
        Control<QScrollBar>(window, "scrlAngle")->setValue(90);
        Control<QScrollBar>(window, "scrlDistance")->setValue(10);
        const QImage image = Control<view::PictureBox>(window, "picDisplay")->Image();
        // At 90 degrees the source is straight below the listener, and 10 metres at 10 pixels each
        // put it at 125 + 100 = 225. The next line looks where the source was at the start, which
        // must have been wiped.
        QCOMPARE(image.pixelColor(125, 225), kLightBlue);
        QCOMPARE(image.pixelColor(155, 125), QColor(Qt::white));
    }

    void captionsFitTheirBoxes()
    {
        const frmMain &window = fresh();
        // controls() compares a label with its own size hint, which says nothing of the design.
        // Here the hint is held against the designed box, so a font too large for the layout
        // fails.
        for (const Designed &design : kDesign) {
            const QWidget *control = Find(window, design);
            const QSize hint = control->sizeHint();
            const QSize box = Pixels(design).size();
            const QByteArray what = QByteArray(design.caption) + ' '
                    + QDebug::toString(hint).toLatin1() + " in " + QDebug::toString(box).toLatin1();
            if (qobject_cast<const QLabel *>(control)) {
                QVERIFY2(hint.width() <= box.width() && hint.height() <= box.height(),
                         what.constData());
            } else if (qobject_cast<const QAbstractButton *>(control)) {
                // An option's indicator is taller than some rows; its caption must not be cut.
                QVERIFY2(hint.width() <= box.width(), what.constData());
            }
        }
        for (const char *name : { "Frame1", "Frame2" }) {
            auto *frame = Control<QGroupBox>(window, name);
            // The title needs some room beside it within the frame's width; 10 pixels are kept for
            // that.
            QVERIFY(frame->fontMetrics().horizontalAdvance(frame->title()) < frame->width() - 10);
        }
    }

    void captionsHaveTheLargestFontThatFits()
    {
        // The sizes tried, largest first; the window must not have passed over one that fits.
        const std::pair<int, QFont::Stretch> tried[] = {
            { 12, QFont::Unstretched }, { 12, QFont::Condensed },   { 11, QFont::Unstretched },
            { 11, QFont::Condensed },   { 10, QFont::Unstretched }, { 10, QFont::Condensed },
            { 9, QFont::Unstretched },  { 9, QFont::Condensed },
        };
        frmMain &window = fresh();
        const QFont chosen = window.font();
        // stretch() returns a plain int, so it is cast to give a pair of the same type as the
        // table's.
        const auto at = std::find(std::begin(tried), std::end(tried),
                                  std::pair(chosen.pixelSize(), QFont::Stretch(chosen.stretch())));
        QVERIFY2(at != std::end(tried), qPrintable(chosen.toString()));
        // If the window chose 11 pixels condensed, the three entries before it must each make some
        // caption overflow. If it chose the first entry, there is nothing larger and the loop does
        // not run.
        for (auto larger = std::begin(tried); larger != at; ++larger) {
            QFont font = chosen;
            font.setPixelSize(larger->first);
            font.setStretch(larger->second);
            // The children take the font over from the window, so their size hints below are those
            // of the font on trial. The window is not used again, so its own font need not be put
            // back.
            window.setFont(font);
            const bool oneOverflows
                    = std::any_of(std::begin(kDesign), std::end(kDesign), [&](auto &d) {
                          const QWidget *control = Find(window, d);
                          const QSize hint = control->sizeHint();
                          const QSize box = Pixels(d).size();
                          if (qobject_cast<const QLabel *>(control))
                              return hint.width() > box.width() || hint.height() > box.height();
                          if (qobject_cast<const QRadioButton *>(control))
                              return hint.width() > box.width();
                          // Only labels and options decide the font; the width of a push button's
                          // caption does not count here, though captionsFitTheirBoxes() checks it
                          // for the font chosen.
                          return false;
                      });
            QVERIFY2(oneOverflows, qPrintable(font.toString()));
        }
    }

    void widestReadoutsStayClear()
    {
        frmMain &window = fresh();
        // Not always the end of a range. 100 reads "10m/s", shorter than the "9.9m/s" of 99, and
        // -10 reads "99.8%", longer than the "100%" at the top. At -90 the elevation's readout has
        // the word for its direction as well.
        const std::pair<const char *, int> widest[] = {
            { "scrlAngle", 360 },     { "scrlDistance", 10 },    { "scrlDoppler", 10 },
            { "scrlRolloff", 10 },    { "scrlVelocity_x", 100 }, { "scrlVelocity_y", 55 },
            { "scrlVelocity_z", 99 }, { "scrlVolume", -10 },     { "scrlElevation", -90 },
        };
        for (const auto &[name, value] : widest)
            Control<QScrollBar>(window, name)->setValue(value);

        // Every control inside its container, and apart from its neighbours unless the layout
        // itself lets them touch.
        for (const Designed &one : kDesign) {
            const QWidget *a = Find(window, one);
            // Inside a frame, two pixels on each side are left for its border, which a control
            // must not cover.
            const QRect inside = a->parentWidget() == &window
                    ? window.rect()
                    : a->parentWidget()->rect().adjusted(2, 2, -2, -2);
            QVERIFY2(inside.contains(a->geometry()), one.name);
            for (const Designed &other : kDesign) {
                const QWidget *b = Find(window, other);
                // Geometry is relative to the parent, so only two controls with the same parent
                // can be compared.
                if (a == b || a->parentWidget() != b->parentWidget())
                    continue;
                // The design has such a case: optLow starts at 96 and is 17 high, so its last row
                // of pixels is 112, where optMedium begins.
                const bool designed = Pixels(one).intersects(Pixels(other));
                QVERIFY2(designed || !a->geometry().intersects(b->geometry()),
                         qPrintable(QStringLiteral("%1 overlaps %2").arg(one.name, other.name)));
            }
        }
    }

    void statusLineUsesOnlyTheFreeArea()
    {
        frmMain &window = fresh();
        auto *status = Control<QLabel>(window, "lblStatus");
        QCOMPARE(status->parentWidget(), &window);
        // The free corner under the buttons and beside Frame2. It ends at 527 across and 416 down,
        // which leaves 8 pixels to the window's edges.
        QCOMPARE(status->geometry(), QRect(272, 304, 255, 112));
        for (const Designed &design : kDesign) {
            const QWidget *control = Find(window, design);
            // Controls in a frame have places relative to that frame; mapTo() turns them into the
            // window's coordinates, in which the status line's geometry is given.
            const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
            QVERIFY2(!place.intersects(status->geometry()), design.name);
        }
        QCOMPARE(window.size(), QSize(535, 424));

        QCOMPARE(status->text(), QStringLiteral("Not initialised"));
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(status);
        QVERIFY(spoken);
        // The name stays the same and the changing text is the description, so a screen reader can
        // tell what the line is as well as what it says.
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Sound status"));
        QCOMPARE(spoken->text(QAccessible::Description), QStringLiteral("Not initialised"));

        // The longest report there is still fits, wrapped, in the area.
        sound::SceneReport longest;
        longest.built = true;
        longest.playing = true;
        longest.device = { "Built-in Audio Analog Stereo",
                           48000,
                           false,
                           sound::HrtfStatus::Required,
                           "default-48000",
                           { "Built-in Audio Analog Stereo", "Built-In 44100hz" } };
        longest.resampler = "23rd order Sinc";
        longest.algorithm3D = "DS3DALG_NO_VIRTUALIZATION";
        // A warning takes the resampler's line, as when the output chosen by name went.
        longest.resampler.clear();
        status->setText(window::StatusText(longest, "DS3DALG_HRTF_FULL", {}) + u'\n'
                        + window::GoneText("Built-in Audio Analog Stereo"));
        // The text wraps, so its height depends on the width: heightForWidth() gives what the
        // wrapped lines need, and more than the label's 112 pixels would be cut off.
        QVERIFY2(status->heightForWidth(status->width()) <= status->height(),
                 qPrintable(QString::number(status->heightForWidth(status->width()))));
        // The text shown while waiting is put together with the same warning, so it must fit by
        // itself too.
        status->setText(window::WaitingText() + u'\n'
                        + window::GoneText("Built-in Audio Analog Stereo"));
        QVERIFY(status->heightForWidth(status->width()) <= status->height());
    }
};

// Widgets need a QApplication, which this macro makes before the tests run.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
