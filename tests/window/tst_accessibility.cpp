// What assistive technology is told of the window, read through Qt's accessible interfaces on
// the offscreen platform: the scroll bars in their readouts' units, the plan in words, the
// reading order and the status line's changes.
#include "accessible_words.h"
#include "picture_box.h"
#include "plan_words.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QGroupBox>
#include <QHash>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <limits>

using window::frmMain;
using window::ReadoutUnit;

// Lets ReadoutUnit serve as a column type of the data tables, since addColumn and QFETCH look
// types up in Qt's meta-type system. The macro specialises a Qt template, so it has to stand
// outside the namespaces.
Q_DECLARE_METATYPE(window::ReadoutUnit)

namespace {

// The interface belongs to Qt's accessibility cache, so callers must not delete it. Having none
// ends the whole run through qFatal, which is why callers use the result without a null check.
QAccessibleInterface *Spoken(QObject *object)
{
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(object);
    if (!spoken)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return spoken;
}

// The value in the unit a user hears, not the bar's own: a volume bar holding -10 gives 99.8. The
// object must have a value interface, which is not tested here.
double Value(QObject *bar)
{
    return Spoken(bar)->valueInterface()->currentValue().toDouble();
}

// The role a bar is told as, and the words a screen reader speaks for its value where Qt passes
// the value text on (6.8 on): a spin button's value text is spoken as it is, where a scroll
// bar's would get a percentage of the range added.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
constexpr QAccessible::Role BarRole = QAccessible::SpinBox;

// Reads the words from the custom attributes, a hash of names to texts. A missing "valuetext" key
// gives an empty string, which fails the comparison with the expected words just as the
// placeholder below does.
QString ValueText(QAccessibleInterface *spoken)
{
    // interface_cast returns a bare void pointer, so the type cast to must be the one the enum
    // value names; the compiler cannot check the pair.
    auto *attributes = static_cast<QAccessibleAttributesInterface *>(
            spoken->interface_cast(QAccessible::AttributesInterface));
    if (!attributes)
        return QStringLiteral("(no attributes)");
    return attributes->attributeValue(QAccessible::Attribute::Custom)
            .value<QHash<QString, QString>>()
            .value(QStringLiteral("valuetext"));
}
#else
// Without the attributes interface there is no ValueText in this branch, so a call to it has to
// stand under the same version check.
constexpr QAccessible::Role BarRole = QAccessible::ScrollBar;
#endif

// The names of the objects that label this one, as assistive technology finds them through the
// Label relation; the list is empty if there are none.
QStringList LabelledBy(QObject *object)
{
    QStringList names;
    for (const auto &relation : Spoken(object)->relations(QAccessible::Label))
        names << relation.first->text(QAccessible::Name);
    return names;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data fills a table. planWords, readouts and everyValueComesBack call the conversion functions
// directly; the other tests open a window with fresh() first and work on its controls.
class TestAccessibility : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordedErrors> record_;
    // Empty until fresh() fills it and again after cleanup(), so bar() and other uses of *window_
    // are valid only after fresh() in the same test.
    std::unique_ptr<frmMain> window_;

    // Opens a new window with a new error record, so no bar position, status text or error count
    // carries over from an earlier row. The folder is where Initialise looks for blip.wav; the
    // default is read from the environment at each call.
    frmMain &fresh(const QString &folder = qEnvironmentVariable("VIRELDA_BIN_DIR"))
    {
        // Made before the window because the services handed to the window's constructor take it.
        record_ = std::make_shared<RecordedErrors>();
        window_ = std::make_unique<frmMain>(TestServices(record_, folder));
        window_->show();
        // qFatal rather than QVERIFY: on failure QVERIFY returns without a value, which does not
        // compile in a function that returns a reference.
        if (!QTest::qWaitForWindowExposed(window_.get()))
            qFatal("the window was not shown");
        return *window_;
    }
    QScrollBar *bar(const char *name) const { return Control<QScrollBar>(*window_, name); }

private slots:
    // Qt Test calls this after each test function and each data row, failed ones included. For the
    // tests that open no window the reset does nothing.
    void cleanup() { window_.reset(); }

    // Angles run counter-clockwise from the listener's right: 0 is right, 90 ahead, 180 left and
    // 270 behind.
    void planWords_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("elevation");
        QTest::addColumn<QString>("words");
        // The elevation comes last so that rows on the plane can leave it out, but it is streamed
        // third because values must follow the order of the columns. The plain C string is stored
        // as a QString, matching the words column.
        const auto row = [](int angle, int distance, const char *words, int elevation = 0) {
            QTest::addRow("%d deg, %d m, %d deg up", angle, distance, elevation)
                    << angle << distance << elevation << words;
        };
        row(0, 3, "Sound source 3 metres away, 0 degrees: to your right");
        // A distance of 1 takes the singular "metre"; the row for 1 degree below checks the same
        // for the angle.
        row(45, 1, "Sound source 1 metre away, 45 degrees: ahead and to your right");
        row(90, 10, "Sound source 10 metres away, 90 degrees: straight ahead");
        row(135, 2, "Sound source 2 metres away, 135 degrees: ahead and to your left");
        row(180, 7, "Sound source 7 metres away, 180 degrees: to your left");
        row(225, 4, "Sound source 4 metres away, 225 degrees: behind and to your left");
        row(270, 1, "Sound source 1 metre away, 270 degrees: behind you");
        row(315, 5, "Sound source 5 metres away, 315 degrees: behind and to your right");
        // A full turn points the same way as 0, yet the number is told as it stands, not reduced
        // to 0.
        row(360, 3, "Sound source 3 metres away, 360 degrees: to your right");
        row(1, 3, "Sound source 3 metres away, 1 degree: to your right");
        // The edges of the diagonals, 22.5 degrees either side of each of the eight.
        row(22, 3, "Sound source 3 metres away, 22 degrees: to your right");
        // The diagonal at 45 covers 22.5 to 67.5, so 23 and 67 fall inside it while 22 and 68
        // belong to the straight directions beside it. Whole degrees cannot land on an edge.
        row(23, 3, "Sound source 3 metres away, 23 degrees: ahead and to your right");
        row(67, 3, "Sound source 3 metres away, 67 degrees: ahead and to your right");
        row(68, 3, "Sound source 3 metres away, 68 degrees: straight ahead");
        // The last diagonal ends at 315 + 22.5 = 337.5, so 338 already wraps round to the right.
        row(337, 3, "Sound source 3 metres away, 337 degrees: behind and to your right");
        row(338, 3, "Sound source 3 metres away, 338 degrees: to your right");
        // Off the plane the height is told, and the distance stays the full one.
        row(90, 3, "Sound source 3 metres away, 90 degrees: straight ahead, 30 degrees up", 30);
        // The sign becomes the word "down" and the number is told without it.
        row(0, 5, "Sound source 5 metres away, 0 degrees: to your right, 45 degrees down", -45);
        row(270, 1, "Sound source 1 metre away, 270 degrees: behind you, 1 degree up", 1);
        row(0, 10, "Sound source 10 metres away, 0 degrees: to your right, 90 degrees down", -90);
    }
    void planWords()
    {
        QFETCH(int, angle);
        QFETCH(int, distance);
        QFETCH(int, elevation);
        QFETCH(QString, words);
        // The table holds plain ints; its values, from -90 to 360, fit the 16-bit parameters
        // without loss.
        QCOMPARE(window::PlanWords(static_cast<std::int16_t>(angle),
                                   static_cast<std::int16_t>(distance),
                                   static_cast<std::int16_t>(elevation)),
                 words);
    }

    // Only the volume is measured from its minimum: -10 lies 4990 above -5000, and 4990 / 50 =
    // 99.8. A velocity is a tenth of the bar value, so 25 is 2.5 even with a minimum of 1. The
    // other units pass the value through.
    void readouts_data()
    {
        QTest::addColumn<ReadoutUnit>("unit");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<double>("readout");
        QTest::addColumn<QString>("words");
        QTest::newRow("volume at the top") << ReadoutUnit::Volume << 0 << -5000 << 100.0 << "100%";
        QTest::newRow("volume one step down")
                << ReadoutUnit::Volume << -10 << -5000 << 99.8 << "99.8%";
        QTest::newRow("volume half way") << ReadoutUnit::Volume << -2500 << -5000 << 50.0 << "50%";
        // 30 / 50 = 0.6 has no exact binary form, so the words must be rounded or stray digits
        // would be spoken.
        QTest::newRow("volume without the readout's residue")
                << ReadoutUnit::Volume << -4970 << -5000 << 0.6 << "0.6%";
        // Dragging can stop between the steps of 10 that the keys take: 2487 / 50 = 49.74, so two
        // decimals must survive.
        QTest::newRow("volume dragged to any value")
                << ReadoutUnit::Volume << -2513 << -5000 << 49.74 << "49.74%";
        QTest::newRow("volume at the bottom")
                << ReadoutUnit::Volume << -5000 << -5000 << 0.0 << "0%";
        QTest::newRow("slowest velocity") << ReadoutUnit::Velocity << 1 << 1 << 0.1 << "0.1 m/s";
        QTest::newRow("velocity") << ReadoutUnit::Velocity << 25 << 1 << 2.5 << "2.5 m/s";
        QTest::newRow("fastest velocity") << ReadoutUnit::Velocity << 100 << 1 << 10.0 << "10 m/s";
        QTest::newRow("angle") << ReadoutUnit::Degrees << 180 << 0 << 180.0 << "180 degrees";
        QTest::newRow("one degree") << ReadoutUnit::Degrees << 1 << 0 << 1.0 << "1 degree";
        // Level is neither up nor down, so no direction follows the number.
        QTest::newRow("level") << ReadoutUnit::Elevation << 0 << -90 << 0.0 << "0 degrees";
        QTest::newRow("up") << ReadoutUnit::Elevation << 30 << -90 << 30.0 << "30 degrees up";
        QTest::newRow("down") << ReadoutUnit::Elevation << -45 << -90 << -45.0 << "45 degrees down";
        QTest::newRow("one degree down")
                << ReadoutUnit::Elevation << -1 << -90 << -1.0 << "1 degree down";
        QTest::newRow("distance") << ReadoutUnit::Metres << 7 << 1 << 7.0 << "7 metres";
        QTest::newRow("one metre") << ReadoutUnit::Metres << 1 << 1 << 1.0 << "1 metre";
        QTest::newRow("factor") << ReadoutUnit::Factor << 4 << 0 << 4.0 << "4x";
        QTest::newRow("no factor") << ReadoutUnit::Factor << 0 << 0 << 0.0 << "0x";
    }
    void readouts()
    {
        QFETCH(ReadoutUnit, unit);
        QFETCH(int, value);
        QFETCH(int, minimum);
        QFETCH(double, readout);
        QFETCH(QString, words);
        QCOMPARE(window::ReadoutValue(unit, value, minimum), readout);
        QCOMPARE(window::SpokenReadout(unit, value, minimum), words);
        // The way back must round to the nearest bar value: 49.74 * 50 may come out a hair under
        // 2487, and cutting off the fraction would then give -2514 in place of -2513.
        QCOMPARE(window::BarValue(unit, readout, minimum), std::optional<int>(value));
    }

    void everyValueComesBack_data()
    {
        QTest::addColumn<ReadoutUnit>("unit");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::newRow("volume") << ReadoutUnit::Volume << -5000 << 0;
        QTest::newRow("velocity") << ReadoutUnit::Velocity << 1 << 100;
        QTest::newRow("angle") << ReadoutUnit::Degrees << 0 << 360;
        QTest::newRow("elevation") << ReadoutUnit::Elevation << -90 << 90;
    }
    // Walks the whole range, both ends included, because a rounding slip may show at a few values
    // only; the volume alone has 5001.
    void everyValueComesBack()
    {
        // What a screen reader reads back and sets again lands on the same bar value.
        QFETCH(ReadoutUnit, unit);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        for (int value = minimum; value <= maximum; ++value) {
            const double readout = window::ReadoutValue(unit, value, minimum);
            QCOMPARE(window::BarValue(unit, readout, minimum), std::optional<int>(value));
        }
        // NaN compares false with everything, so a range check can let it through, and turning it
        // into an int is undefined. It has to give no bar value at all.
        QCOMPARE(window::BarValue(unit, std::numeric_limits<double>::quiet_NaN(), minimum),
                 std::nullopt);
    }

    // Limits, step, start and set are in the readout's unit, setValue in the bar's own: setting
    // the volume to 50.0 must leave the bar at -2500. The words are what is spoken and setReadout
    // is the label's visible text, which differ, as in "45 degrees down" and "45 deg. down". An
    // empty caption skips the label check.
    void scrollBarsTellTheirReadouts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("startWords");
        QTest::addColumn<double>("set");
        QTest::addColumn<int>("setValue");
        QTest::addColumn<QString>("setWords");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("setReadout");
        QTest::newRow("angle") << "scrlAngle" << "Angle:" << 0.0 << 360.0 << 3.0 << 0.0
                               << "0 degrees" << 180.0 << 180 << "180 degrees" << "lblAngle"
                               << "180 deg.";
        QTest::newRow("distance") << "scrlDistance" << "Distance:" << 1.0 << 10.0 << 1.0 << 3.0
                                  << "3 metres" << 7.0 << 7 << "7 metres" << "lblDistance"
                                  << "7 m.";
        QTest::newRow("elevation") << "scrlElevation" << "Elevation:" << -90.0 << 90.0 << 3.0 << 0.0
                                   << "0 degrees" << -45.0 << -45 << "45 degrees down"
                                   << "lblElevation" << "45 deg. down";
        QTest::newRow("velocity x") << "scrlVelocity_x" << "" << 0.1 << 10.0 << 0.1 << 0.1
                                    << "0.1 m/s" << 2.5 << 25 << "2.5 m/s" << "lblVelX"
                                    << "X: 2.5m/s";
        QTest::newRow("velocity z") << "scrlVelocity_z" << "" << 0.1 << 10.0 << 0.1 << 0.1
                                    << "0.1 m/s" << 10.0 << 100 << "10 m/s" << "lblVelZ"
                                    << "Z: 10m/s";
        // The bar runs from -5000 to 0, told as 0 to 100, so its step of 10 is told as 0.2 and its
        // start at 0 as 100%.
        QTest::newRow("volume") << "scrlVolume" << "Playback Volume:" << 0.0 << 100.0 << 0.2
                                << 100.0 << "100%" << 50.0 << -2500 << "50%" << "lblVolume"
                                << "50%";
        QTest::newRow("doppler") << "scrlDoppler" << "Doppler Factor:" << 0.0 << 10.0 << 1.0 << 1.0
                                 << "1x" << 4.0 << 4 << "4x" << "lblDoppler" << "4x";
        QTest::newRow("rolloff") << "scrlRolloff" << "Rolloff Factor:" << 0.0 << 10.0 << 1.0 << 1.0
                                 << "1x" << 0.0 << 0 << "0x" << "lblRolloff" << "0x";
    }
    void scrollBarsTellTheirReadouts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(double, start);
        QFETCH(QString, startWords);
        QFETCH(double, set);
        QFETCH(int, setValue);
        QFETCH(QString, setWords);
        QFETCH(QString, label);
        QFETCH(QString, setReadout);
        fresh();
        QScrollBar *scroll = bar(qPrintable(name));
        // Kept in the bar's own units, to show at the end that using the accessible interface left
        // the range alone.
        const int rawMinimum = scroll->minimum();
        const int rawMaximum = scroll->maximum();
        QAccessibleInterface *spoken = Spoken(scroll);
        QCOMPARE(spoken->role(), BarRole);
        QAccessibleValueInterface *value = spoken->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toDouble(), minimum);
        QCOMPARE(value->maximumValue().toDouble(), maximum);
        QCOMPARE(value->minimumStepSize().toDouble(), step);
        QCOMPARE(value->currentValue().toDouble(), start);
        QCOMPARE(spoken->text(QAccessible::Description), startWords);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QCOMPARE(ValueText(spoken), startWords);
#endif
        // Asks only that the caption is among the labels, so further labelling relations do not
        // fail the test.
        if (!caption.isEmpty())
            QVERIFY2(LabelledBy(scroll).contains(caption),
                     qPrintable(LabelledBy(scroll).join(u',')));

        // Set in the readout's unit, as a screen reader sets it: the bar and its handler follow.
        value->setCurrentValue(set);
        QCOMPARE(scroll->value(), setValue);
        QCOMPARE(Control<QLabel>(*window_, qPrintable(label))->text(), setReadout);
        QCOMPARE(value->currentValue().toDouble(), set);
        QCOMPARE(spoken->text(QAccessible::Description), setWords);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QCOMPARE(ValueText(spoken), setWords);
#endif

        // What is told changes nothing of the bar itself.
        QCOMPARE(scroll->minimum(), rawMinimum);
        QCOMPARE(scroll->maximum(), rawMaximum);
        // Far beyond the top, 36000 for the angle, so the bar must stop at its maximum.
        value->setCurrentValue(maximum * 100.0);
        QCOMPARE(scroll->value(), rawMaximum);
        // Text that is no number converts to 0.0 in a QVariant, which would move the bar if it
        // were taken. None of the bars reads 0 at its maximum, so staying there shows that the
        // text was ignored.
        value->setCurrentValue(QStringLiteral("loud"));
        QCOMPARE(scroll->value(), rawMaximum);
    }

    // Covers changes that come from the user rather than through the accessible interface: the
    // description must follow those too.
    void descriptionsFollowKeysAndTheWheel()
    {
        frmMain &window = fresh();
        QScrollBar *volume = bar("scrlVolume");
        volume->setFocus();
        QTest::keyClick(volume, Qt::Key_Left);
        QCOMPARE(Spoken(volume)->text(QAccessible::Description), QStringLiteral("99.8%"));
        QCOMPARE(Value(volume), 99.8);
        // A page is 250 on this bar: from -10 to -260, and 4740 / 50 = 94.8.
        QTest::keyClick(volume, Qt::Key_PageUp);
        QCOMPARE(Spoken(volume)->text(QAccessible::Description), QStringLiteral("94.8%"));

        QScrollBar *velocity = bar("scrlVelocity_y");
        // 120 is one notch of a common wheel, in eighths of a degree. It moves the bar by three
        // single steps, from its start at 1 to 4.
        QWheelEvent wheel(QPointF(5, 5), velocity->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(velocity, &wheel);
        QCOMPARE(velocity->value(), 4);
        QCOMPARE(Spoken(velocity)->text(QAccessible::Description), QStringLiteral("0.4 m/s"));
        Q_UNUSED(window);
    }

    // Checks both directions: a press on the plan moves the bars, and a bar set through its
    // interface changes the plan's words.
    void planTellsWhereTheSourceIs()
    {
        frmMain &window = fresh();
        auto *plan = Control<view::PictureBox>(window, "picDisplay");
        QAccessibleInterface *spoken = Spoken(plan);
        QCOMPARE(spoken->role(), QAccessible::Graphic);
        QCOMPARE(spoken->text(QAccessible::Name),
                 QStringLiteral("Plan of the listener and the sound source"));
        QCOMPARE(spoken->text(QAccessible::Description),
                 QStringLiteral("Sound source 3 metres away, 0 degrees: to your right"));
        // A picture, not a control: it has no value to set.
        QVERIFY(!spoken->valueInterface());

        // A press on the left of the plan puts the source there; the angle bar by its value.
        const QPoint left = QPoint(25, 125) + plan->contentsRect().topLeft();
        QTest::mousePress(plan, Qt::LeftButton, Qt::NoModifier, left);
        QTest::mouseRelease(plan, Qt::LeftButton, Qt::NoModifier, left);
        QCOMPARE(spoken->text(QAccessible::Description),
                 QStringLiteral("Sound source 10 metres away, 180 degrees: to your left"));
        QCOMPARE(Spoken(bar("scrlAngle"))->text(QAccessible::Description),
                 QStringLiteral("180 degrees"));
        QCOMPARE(Spoken(bar("scrlDistance"))->text(QAccessible::Description),
                 QStringLiteral("10 metres"));
        // Only the angle changes, so the 10 metres set by the press must still be told.
        Spoken(bar("scrlAngle"))->valueInterface()->setCurrentValue(270);
        QCOMPARE(spoken->text(QAccessible::Description),
                 QStringLiteral("Sound source 10 metres away, 270 degrees: behind you"));
        Spoken(bar("scrlElevation"))->valueInterface()->setCurrentValue(30);
        QCOMPARE(spoken->text(QAccessible::Description),
                 QStringLiteral("Sound source 10 metres away, 270 degrees: behind you, "
                                "30 degrees up"));
    }

    // The whole spoken sequence of each group: a caption, then its bar, then the readout. The
    // three velocity bars share one caption, so their own names carry the axis.
    void groupsReadInTabOrder_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("source") << "Frame1"
                                << QStringList { "Angle:",
                                                 "Angle",
                                                 "0 deg.",
                                                 "Distance:",
                                                 "Distance",
                                                 "3 m.",
                                                 "3D Sound Quality:",
                                                 "Low Quality (CPU calculated)",
                                                 "Medium Quality (Hardware + CPU)",
                                                 "High Quality (Hardware)",
                                                 "Sound Velocity:",
                                                 "Sound Velocity X",
                                                 "X: 0.1m/s",
                                                 "Sound Velocity Y",
                                                 "Y: 0.1m/s",
                                                 "Sound Velocity Z",
                                                 "Z: 0.1m/s",
                                                 "Elevation:",
                                                 "Elevation",
                                                 "0 deg." };
        QTest::newRow("listener") << "Frame2"
                                  << QStringList { "Rolloff Factor:",  "Rolloff Factor",  "1x",
                                                   "Doppler Factor:",  "Doppler Factor",  "1x",
                                                   "Playback Volume:", "Playback Volume", "100%" };
    }
    void groupsReadInTabOrder()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, names);
        frmMain &window = fresh();
        QAccessibleInterface *spoken = Spoken(Control<QGroupBox>(window, qPrintable(group)));
        QStringList read;
        // Walks the accessible children in the order they are offered. The lists are compared
        // whole, so a control added to a group, moved or renamed needs the table changed with it.
        for (int i = 0; i < spoken->childCount(); ++i)
            read << spoken->child(i)->text(QAccessible::Name);
        QCOMPARE(read, names);
    }

    void statusLineTellsEachChange()
    {
        // Its words are its description, which Qt announces on every change; the events
        // themselves are heard on the real bus by the end-to-end test.
        frmMain &window = fresh();
        auto *status = Control<QLabel>(window, "lblStatus");
        // Asks again at each call, because the words change after each click.
        const auto told = [&] { return Spoken(status)->text(QAccessible::Description); };
        QCOMPARE(Spoken(status)->text(QAccessible::Name), QStringLiteral("Sound status"));
        QCOMPARE(told(), QStringLiteral("Not initialised"));
        Control<QPushButton>(window, "cmdLoad")->click();
        // The line break in the prefix pins the first line to exactly this state and leaves the
        // lines after it open.
        QVERIFY2(told().startsWith(u"Ready\n"), qPrintable(told()));
        Control<QPushButton>(window, "cmdBegin")->click();
        QVERIFY2(told().startsWith(u"Playing\n"), qPrintable(told()));
        // Choosing a quality while playing must not take effect silently, so the notice has to
        // close the text.
        Control<QRadioButton>(window, "optHigh")->click();
        QVERIFY2(told().endsWith(u"The new quality applies at the next Initialise."),
                 qPrintable(told()));
        QCOMPARE(told(), status->text());
    }

    void statusLineTellsAFatalError()
    {
        // No blip.wav in this folder: Initialise fails and ends the program's work.
        frmMain &window = fresh(QStringLiteral("/nonexistent"));
        auto *status = Control<QLabel>(window, "lblStatus");
        Control<QPushButton>(window, "cmdLoad")->click();
        // Exactly one error: the failure must be recorded, and not reported twice. The cast gives
        // both sides of QCOMPARE the same type, which it requires.
        QCOMPARE(record_->errors.size(), std::size_t(1));
        const QString told = Spoken(status)->text(QAccessible::Description);
        QCOMPARE(told,
                 QStringLiteral("Stopped by an error: Virelda cannot read 'blip.wav': there is no "
                                "such file."));
        // The visible label and the spoken description must agree on the error as well.
        QCOMPARE(status->text(), told);
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in a source file, so its generated code has to be
// compiled here, after the class.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
