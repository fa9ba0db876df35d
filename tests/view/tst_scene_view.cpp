// The scene view: where the arrow and the disc go, their colours, and redraws nested in the yield.
#include "picture_box.h"
#include "scene_view.h"
#include "view_colours.h"
#include "yield.h"

#include "placement.h"

#include <QScreen>
#include <QTest>

#include <functional>

using view::PictureBox;

namespace {

// The placement controls, and what happens while the view lets events run.
class Host : public view::SceneViewHost
{
public:
    // Distance 3 at angle 0 is the same start position the sound scene's tests use. The fields are
    // public so that a yield callback can move the controls in the middle of a drawing.
    std::int16_t angle = 0;
    std::int16_t distance = 3;
    std::int16_t elevation = 0;
    // Counts the yields of nested drawings too, so callbacks can tell the outer yield, 1, from
    // those inside it.
    int yields = 0;
    bool stopped = false;
    // May be left empty, in which case the yield does nothing but count.
    std::function<void()> onYield;

    std::int16_t Angle() const override { return angle; }
    std::int16_t Distance() const override { return distance; }
    std::int16_t Elevation() const override { return elevation; }
    bool Stopped() const override { return stopped; }
    void RunPendingEvents() override
    {
        // Counted before the callback runs, so the callback sees the number of its own yield: 1
        // for the first, 2 for one nested in it.
        ++yields;
        if (onYield)
            onYield();
    }
};

std::string Describe(const base::Status &status)
{
    return status ? "ok" : status.error().Describe();
}

// A host of the angle and distance alone, as the plan was before it had a height.
class PlainHost : public view::SceneViewHost
{
public:
    // Elevation and Stopped are left to the base class here. The angle and distance must match the
    // drawScene(33, 7, 0) that levelIsThePlainPlan compares with.
    std::int16_t Angle() const override { return 33; }
    std::int16_t Distance() const override { return 7; }
    void RunPendingEvents() override { }
};

// Draws once into a new box with a host that does nothing in its yield. The image therefore owes
// nothing to an earlier drawing and serves as the reference for the redraw tests.
QImage drawScene(std::int16_t angle, std::int16_t distance, std::int16_t elevation = 0)
{
    PictureBox box;
    Host host;
    host.angle = angle;
    host.distance = distance;
    host.elevation = elevation;
    if (const base::Status drawn = view::Update_Display(box, host); !drawn)
        qFatal("%s", drawn.error().Describe().c_str());
    return box.Image();
}

// For distances known to fit; the overflow case has a test of its own. The test class has a member
// of the same name, so its methods must write ::discCentre to reach this one.
QPointF discCentre(std::int16_t angle, std::int16_t distance)
{
    const std::optional<QPointF> centre = view::DiscCentre(angle, distance);
    if (!centre)
        qFatal("no disc centre for %d m", distance);
    return *centre;
}

// The smallest rectangle holding the pixels of exactly these colours, with right() and bottom()
// being the last such pixels. Uniting with a null rectangle yields the other one, so the first hit
// starts the bounds, and no hit at all returns QRect(), which callers compare against.
QRect boundsOf(const QImage &image, const QList<QColor> &colours)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colours.contains(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

// Checks the plan's geometry through DiscCentre, HeightMarkOf and ArrowArmPoint, and the drawing
// by reading pixels back after Update_Display. That function draws the arrow, yields to the host
// and then draws the disc, so several tests act inside the yield to see what the second half makes
// of it.
class TestSceneView : public QObject
{
    Q_OBJECT
private slots:
    void discCentre_data();
    void discCentre();
    void discCentreRejectsOverflow();
    void arrowArmPoints();
    void colours_data();
    void colours();
    void discStaysInside_data();
    void discStaysInside();
    void discStandsAtTheFoot_data();
    void discStandsAtTheFoot();
    void heightMark_data();
    void heightMark();
    void levelIsThePlainPlan();
    void discCoversArrow_data();
    void discCoversArrow();
    void redrawDuringYield_data();
    void redrawDuringYield();
    void boxDestroyedDuringYield();
    void hostStoppedDuringYield();
    void workAfterTheYield();
    void failureIsReported_data();
    void failureIsReported();
    void screenShowsEachDrawing();
};

// The listener is at (125, 125), with 10 pixels to the metre and y growing down the screen, so
// ahead is downwards. For 3 degrees at 3 m: 125 + 30 * cos 3 is 154.9589 and 125 + 30 * sin 3 is
// 126.5701.
void TestSceneView::discCentre_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("distance");
    QTest::addColumn<QPointF>("centre");
    QTest::newRow("start: right of the listener") << 0 << 3 << QPointF(155, 125);
    QTest::newRow("90: ahead, down the screen") << 90 << 10 << QPointF(125, 225);
    QTest::newRow("180: left") << 180 << 10 << QPointF(25, 125);
    QTest::newRow("270: behind, up the screen") << 270 << 1 << QPointF(125, 115);
    QTest::newRow("360 as 0") << 360 << 3 << QPointF(155, 125);
    QTest::newRow("360 as 0, far") << 360 << 10 << QPointF(225, 125);
    QTest::newRow("3 degrees") << 3 << 3 << QPointF(154.958893, 126.570082);
}

void TestSceneView::discCentre()
{
    QFETCH(int, angle);
    QFETCH(int, distance);
    QFETCH(QPointF, centre);
    // The tolerance of 1e-4 leaves room for single precision, whose steps near 200 pixels are
    // about 1.5e-5.
    const QPointF got = ::discCentre(std::int16_t(angle), std::int16_t(distance));
    QVERIFY2(
            qAbs(got.x() - centre.x()) < 1e-4 && qAbs(got.y() - centre.y()) < 1e-4,
            qPrintable(QStringLiteral("(%1, %2)").arg(got.x(), 0, 'g', 9).arg(got.y(), 0, 'g', 9)));
    // Each coordinate is a single-precision value.
    QCOMPARE(got.x(), double(float(got.x())));
    QCOMPARE(got.y(), double(float(got.y())));
}

void TestSceneView::discCentreRejectsOverflow()
{
    // The offset in pixels is ten times the distance and has to fit in 16 bits: 32760 does and
    // 32770 does not, nor does -32770 on the negative side, where the limit is -32768.
    QVERIFY(view::DiscCentre(0, 3276));
    QVERIFY(view::DiscCentre(0, -3276));
    QVERIFY(!view::DiscCentre(0, 3277));
    QVERIFY(!view::DiscCentre(0, -3277));
}

void TestSceneView::arrowArmPoints()
{
    // The angles are 70 and 110 degrees in radians. A point 15 pixels from (125, 125) in those
    // directions is off by 5.13 sideways and 14.1 down, which rounds to these two mirrored points.
    QCOMPARE(view::ArrowArmPoint(1.2217305f), QPoint(130, 139));
    QCOMPARE(view::ArrowArmPoint(1.9198622f), QPoint(120, 139));
}

void TestSceneView::colours_data()
{
    // The rows keep the disc clear of the arrow pixels the test samples. Ahead and near would
    // cover them, which discCoversArrow tests instead.
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("distance");
    QTest::newRow("start") << 0 << 3;
    QTest::newRow("ahead, far") << 90 << 10;
    QTest::newRow("left, far") << 180 << 10;
    QTest::newRow("behind, near") << 270 << 1;
    QTest::newRow("between the axes") << 33 << 7;
}

void TestSceneView::colours()
{
    QFETCH(int, angle);
    QFETCH(int, distance);
    const QImage image = drawScene(std::int16_t(angle), std::int16_t(distance));
    // The drawing area without the box's frame; the centre (125, 125) used throughout depends on
    // this size.
    QCOMPARE(image.size(), QSize(250, 250));

    // The arrow: a one-pixel red shaft, its tip and both arm ends.
    for (const QPoint p :
         { QPoint(125, 135), QPoint(125, 145), QPoint(130, 139), QPoint(120, 139) })
        QCOMPARE(image.pixelColor(p), kRed);
    // White directly beside the shaft means it is one pixel wide and its edges are not smoothed.
    QCOMPARE(image.pixelColor(124, 135), kWhite);
    QCOMPARE(image.pixelColor(126, 135), kWhite);

    // The disc: light blue inside, a blue outline about 10 pixels out, white beyond.
    const QPoint c = ::discCentre(std::int16_t(angle), std::int16_t(distance)).toPoint();
    QCOMPARE(image.pixelColor(c), kLightBlue);
    // Walks from the centre to the right and then to the left. The loop stops on the last light
    // blue pixel, so one more step must land on the outline and the one after it on white: the
    // outline is a single pixel here.
    for (const int step : { 1, -1 }) {
        int x = c.x();
        while (image.pixelColor(x + step, c.y()) == kLightBlue)
            x += step;
        x += step;
        QCOMPARE(image.pixelColor(x, c.y()), kBlue);
        QVERIFY(qAbs(x - c.x()) >= 9 && qAbs(x - c.x()) <= 11);
        QCOMPARE(image.pixelColor(x + step, c.y()), kWhite);
    }

    // White elsewhere, and no blended colours anywhere.
    for (const QPoint p : { QPoint(0, 0), QPoint(249, 0), QPoint(0, 249), QPoint(249, 249) })
        QCOMPARE(image.pixelColor(p), kWhite);
    const QList<QColor> drawn { kWhite, kRed, kBlue, kLightBlue };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(drawn.contains(image.pixelColor(x, y)),
                     qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
}

void TestSceneView::discStaysInside_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("distance");
    // Both 0 and 360 are included, since rounding may treat the two ends of the turn differently.
    // The eight directions reach each side and corner of the picture.
    for (const int angle : { 0, 45, 90, 135, 180, 225, 270, 315, 360 }) {
        QTest::addRow("%d deg, 10 m", angle) << angle << 10;
        QTest::addRow("%d deg, 1 m", angle) << angle << 1;
    }
}

void TestSceneView::discStaysInside()
{
    QFETCH(int, angle);
    QFETCH(int, distance);
    const QImage image = drawScene(std::int16_t(angle), std::int16_t(distance));
    const QRect disc = boundsOf(image, { kBlue, kLightBlue });
    const QPointF c = ::discCentre(std::int16_t(angle), std::int16_t(distance));

    // At 10 m the centre is 100 pixels out, at 25 or 225 along an axis, and the disc adds 10 more.
    // That gives 15 and 235 as the outermost pixels and leaves a margin to the edge of the 250.
    QVERIFY2(disc.left() >= 15 && disc.top() >= 15 && disc.right() <= 235 && disc.bottom() <= 235,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(disc.left())
                                .arg(disc.top())
                                .arg(disc.width())
                                .arg(disc.height())));
    // About 10 pixels around the centre on every side.
    QVERIFY(qAbs(disc.left() - (c.x() - 10)) <= 1);
    // One pixel of tolerance, because the centre may lie between pixels while the bounds are whole
    // ones.
    QVERIFY(qAbs(disc.right() - (c.x() + 10)) <= 1);
    QVERIFY(qAbs(disc.top() - (c.y() - 10)) <= 1);
    QVERIFY(qAbs(disc.bottom() - (c.y() + 10)) <= 1);
}

void TestSceneView::discStandsAtTheFoot_data()
{
    // Rows on both sides of level, plus the two verticals, where the horizontal distance shrinks
    // to nothing and the disc belongs at the listener whatever the angle: the last row uses 123 to
    // show it.
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("elevation");
    QTest::newRow("level: the full distance") << 0 << 3 << 0;
    QTest::newRow("45 up") << 0 << 3 << 45;
    QTest::newRow("45 down, behind") << 270 << 10 << -45;
    QTest::newRow("30 up, ahead") << 90 << 10 << 30;
    QTest::newRow("straight down") << 0 << 3 << -90;
    QTest::newRow("straight up") << 123 << 10 << 90;
}

void TestSceneView::discStandsAtTheFoot()
{
    // The disc is the sound's horizontal projection: its offset from the listener, at 10
    // pixels a metre, is the X and Z the scene gives the source.
    QFETCH(int, angle);
    QFETCH(int, distance);
    QFETCH(int, elevation);
    const std::optional<QPointF> centre = view::DiscCentre(
            std::int16_t(angle), std::int16_t(distance), std::int16_t(elevation));
    // Must come before the centre is read: an empty optional has no coordinates to compare.
    QVERIFY(centre);
    // The sound's own placement is the yardstick, so the picture and what is heard cannot drift
    // apart unnoticed. Its x maps to the screen's x and its z to the screen's y.
    const base::SpacePosition sound = base::PlaceSourceInSpace(
            std::int16_t(angle), std::int16_t(distance), std::int16_t(elevation));
    QVERIFY2(qAbs(centre->x() - (125 + 10.0 * sound.x)) < 1e-4
                     && qAbs(centre->y() - (125 + 10.0 * sound.z)) < 1e-4,
             qPrintable(QStringLiteral("(%1, %2)").arg(centre->x()).arg(centre->y())));
    const std::optional<view::HeightMark> mark = view::HeightMarkOf(
            std::int16_t(angle), std::int16_t(distance), std::int16_t(elevation));
    // A mark exists exactly when the elevation is not 0, so a level source has none at all instead
    // of one of zero length.
    QCOMPARE(bool(mark), elevation != 0);
    // Screen y grows downwards, so foot minus top is positive for a source above the listener. For
    // 45 degrees up at 3 m the height is 2.12 m, or 21 pixels; below the listener both sides are
    // negative.
    if (mark)
        QCOMPARE(mark->foot.y() - mark->top.y(), qRound(10.0 * sound.y));
}

void TestSceneView::heightMark_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("elevation");
    QTest::addColumn<QPoint>("foot");
    QTest::addColumn<QPoint>("top");
    // The disc 21.2 pixels out instead of 30; 2.12 m up is 21 pixels up the picture.
    QTest::newRow("45 up") << 0 << 3 << 45 << QPoint(146, 125) << QPoint(146, 104);
    // Straight below the listener: the disc on the arrow, the stalk 30 pixels down.
    QTest::newRow("90 down") << 0 << 3 << -90 << QPoint(125, 125) << QPoint(125, 155);
    // The horizontal part of 10 m is 8.66 m, so the foot is at 125 + 86.6, rounded to 212. The
    // height of 5 m puts the top 50 pixels further up, at 162.
    QTest::newRow("30 up, ahead") << 90 << 10 << 30 << QPoint(125, 212) << QPoint(125, 162);
    // Half a pixel of height still shows, as a crossbar over the disc.
    QTest::newRow("3 up, 1 m left") << 180 << 1 << 3 << QPoint(115, 125) << QPoint(115, 124);
}

void TestSceneView::heightMark()
{
    QFETCH(int, angle);
    QFETCH(int, distance);
    QFETCH(int, elevation);
    QFETCH(QPoint, foot);
    QFETCH(QPoint, top);
    const QImage image
            = drawScene(std::int16_t(angle), std::int16_t(distance), std::int16_t(elevation));
    // The direction from foot to top: up the picture for a source above, down for one below. Later
    // checks reuse it to look just past the end and at the disc's opposite side.
    const int step = top.y() < foot.y() ? -1 : 1;
    // The stalk from the disc's centre to its end, and the crossbar there, in the outline's
    // blue over the disc and the white alike; nothing of it beyond.
    for (int y = foot.y(); y != top.y() + step; y += step)
        QCOMPARE(image.pixelColor(foot.x(), y), kBlue);
    for (int x = top.x() - view::kCrossbarHalf; x <= top.x() + view::kCrossbarHalf; ++x)
        QCOMPARE(image.pixelColor(x, top.y()), kBlue);
    // Tested as not blue instead of white, because a short stalk ends inside the disc and has
    // light blue beyond it, as in the row of 3 degrees.
    QVERIFY(image.pixelColor(top.x(), top.y() + step) != kBlue);
    QVERIFY(image.pixelColor(top.x() - view::kCrossbarHalf - 1, top.y()) != kBlue);
    QVERIFY(image.pixelColor(top.x() + view::kCrossbarHalf + 1, top.y()) != kBlue);
    // The disc itself still stands at the foot, light blue beside the stalk.
    QCOMPARE(image.pixelColor(foot + QPoint(3, 0)), kLightBlue);
    QCOMPARE(image.pixelColor(foot - QPoint(3, 0)), kLightBlue);
    // Five pixels from the foot on the side away from the stalk, where only the disc's filling can
    // be.
    QCOMPARE(image.pixelColor(foot.x(), foot.y() - 5 * step), kLightBlue);
}

void TestSceneView::levelIsThePlainPlan()
{
    // At elevation 0 the plan is the one drawn from angle and distance alone, pixel for pixel.
    PictureBox box;
    PlainHost plain;
    QVERIFY(view::Update_Display(box, plain).ok());
    QCOMPARE(drawScene(33, 7, 0), box.Image());
    QCOMPARE(view::DiscCentre(33, 7, 0), view::DiscCentre(33, 7));
    // The counter-check: a height of 3 degrees does change the picture, so the equality above is
    // not one that would hold for any elevation.
    QVERIFY(drawScene(33, 7, 3) != box.Image());
}

void TestSceneView::discCoversArrow_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("redPixels");
    // The arrow's shaft runs down from y 125 to 145. At 1 m the disc's centre is at 135 and it
    // reaches over all of that; at 2 m the centre is at 145 and the disc starts at 135, which
    // leaves the ten shaft pixels 125 to 134.
    QTest::newRow("1 m ahead: all of the arrow") << 1 << 0;
    QTest::newRow("2 m ahead: all but the back of the shaft") << 2 << 10;
}

void TestSceneView::discCoversArrow()
{
    QFETCH(int, distance);
    QFETCH(int, redPixels);
    const QImage image = drawScene(90, std::int16_t(distance));
    const QPointF c = ::discCentre(90, std::int16_t(distance));
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Less than 9 pixels from the centre is safely within the outline of about 10, so each
            // such pixel must be filling. Red there would mean that the arrow was drawn over the
            // disc.
            const bool inside = QLineF(c, QPointF(x, y)).length() < 9;
            if (inside)
                QCOMPARE(image.pixelColor(x, y), kLightBlue);
            // The comparison adds 1 for a red pixel and 0 for another.
            red += image.pixelColor(x, y) == kRed;
        }
    }
    QCOMPARE(red, redPixels);
}

void TestSceneView::redrawDuringYield_data()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("the controls move during the yield") << false;
    QTest::newRow("a waiting change redraws during the yield") << true;
}

void TestSceneView::redrawDuringYield()
{
    QFETCH(bool, nested);
    PictureBox box;
    Host host;
    // Starts out as success, so the check below also passes in the row where no nested drawing
    // takes place.
    base::Status nestedDrawn;
    // The nested drawing yields as well and so comes back here; without the early return it would
    // draw again without end.
    host.onYield = [&] {
        if (host.yields > 1)
            return;
        host.angle = 135;
        host.distance = 7;
        if (nested)
            nestedDrawn = view::Update_Display(box, host);
    };
    const base::Status drawn = view::Update_Display(box, host);
    QVERIFY2(drawn, Describe(drawn).c_str());
    QVERIFY2(nestedDrawn, Describe(nestedDrawn).c_str());
    // One yield per drawing. With nesting, the outer drawing resumes after the inner one has
    // finished, and it must not leave a second disc or one at the old place.
    QCOMPARE(host.yields, nested ? 2 : 1);
    // One arrow and one disc, at the values of the end: as a single clean redraw draws them.
    QCOMPARE(box.Image(), drawScene(135, 7));
}

void TestSceneView::boxDestroyedDuringYield()
{
    // On the heap, because the callback deletes it while Update_Display is still running with a
    // reference to it. After its yield the function has to notice this and return without touching
    // the box, which counts as success.
    auto *box = new PictureBox;
    Host host;
    host.onYield = [&] { delete box; };
    const base::Status drawn = view::Update_Display(*box, host);
    QVERIFY2(drawn, Describe(drawn).c_str());
    QCOMPARE(host.yields, 1);
}

void TestSceneView::hostStoppedDuringYield()
{
    PictureBox box;
    Host host;
    // Stopping takes effect between the two halves of the drawing. It is a normal end, so the
    // status is still expected to be ok.
    host.onYield = [&] { host.stopped = true; };
    const base::Status drawn = view::Update_Display(box, host);
    QVERIFY2(drawn, Describe(drawn).c_str());
    // The arrow is there, the disc is not.
    QCOMPARE(boundsOf(box.Image(), { kBlue, kLightBlue }), QRect());
    QVERIFY(!boundsOf(box.Image(), { kRed }).isEmpty());
}

void TestSceneView::workAfterTheYield()
{
    PictureBox box;
    Host host;
    QStringList done;
    // A separate heap object, so that it can be destroyed while work is waiting on its behalf.
    auto *gone = new QObject;
    QObject kept;
    host.onYield = [&] {
        QVERIFY(view::InsideYield());
        if (host.yields > 1)
            return;
        // The work notes where it runs: "inside" would mean it was started before the yield had
        // ended.
        view::AfterYield(kept, [&] { done << (view::InsideYield() ? "inside" : "after"); });
        // Queued for an object that is deleted right after; this work must be dropped, so "gone"
        // may not appear in the list.
        view::AfterYield(*gone, [&] { done << "gone"; });
        delete gone;
        // A redraw nested in the yield does not end it.
        QVERIFY(view::Update_Display(box, host));
        QVERIFY(done.isEmpty());
    };
    QVERIFY(view::Update_Display(box, host));
    QCOMPARE(host.yields, 2);
    // Exactly one entry: the kept object's work ran once, after the outermost yield, and the
    // deleted object's did not run.
    QCOMPARE(done, QStringList { "after" });
    QVERIFY(!view::InsideYield());
    // Outside a yield the work runs at once.
    view::AfterYield(kept, [&] { done << "at once"; });
    QCOMPARE(done, (QStringList { "after", "at once" }));
}

void TestSceneView::failureIsReported_data()
{
    QTest::addColumn<QSize>("boxSize");
    QTest::addColumn<int>("distance");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("yields");
    // The box's frame takes 4 pixels of each dimension, 254 for a picture of 250, so a box of 4 by
    // 4 has no area to paint on. Clearing it fails before the yield, hence 0 yields; the distance
    // in the next row fails only when the disc is placed, after 1.
    QTest::newRow("no drawing area") << QSize(4, 4) << 3 << "PictureBox::Cls: QPainter::begin" << 0;
    QTest::newRow("distance too far for 16 bits")
            << QSize(254, 254) << 3277 << "Update_Display: a distance of 3277 m" << 1;
}

void TestSceneView::failureIsReported()
{
    QFETCH(QSize, boxSize);
    QFETCH(int, distance);
    QFETCH(QString, reason);
    QFETCH(int, yields);
    PictureBox box;
    box.resize(boxSize);
    Host host;
    host.distance = std::int16_t(distance);
    // Ignored only in the row that provokes it, since QtTest fails a test whose announced message
    // does not arrive. A size of 4 by 4 is not empty by itself, so the width is tested as well.
    if (boxSize.isEmpty() || boxSize.width() <= 4)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QPainter::begin"));
    const base::Status drawn = view::Update_Display(box, host);
    QVERIFY(!drawn);
    // The failing call, then why.
    const QString error = QString::fromStdString(drawn.error().call + ": " + drawn.error().reason);
    QVERIFY2(error.startsWith(reason), qPrintable(error));
    QCOMPARE(host.yields, yields);
}

QTEST_MAIN(TestSceneView)
#include "tst_scene_view.moc"

void TestSceneView::screenShowsEachDrawing()
{
    // What the window's screen holds, the box's own pixels of the drawing area, against what
    // was drawn: each drawing shows what it changed and leaves nothing of the last one.
    PictureBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The offscreen platform grabs a scaled window's first logical size of device pixels only.
    if (box.screen()->grabWindow(box.winId()).size() != box.size() * box.devicePixelRatioF())
        QSKIP("the platform grabs no whole window at this pixel ratio");
    // Grabs the whole window in device pixels, cuts out the area inside the frame and brings it
    // back to one pixel per unit. Nearest-pixel scaling keeps the colours exact for boundsOf, and
    // the common format and ratio let the result be compared directly with the box's image.
    const auto shown = [&box] {
        const qreal ratio = box.devicePixelRatioF();
        const QRect area = box.contentsRect();
        QImage screen = box.screen()->grabWindow(box.winId()).toImage();
        screen = screen.copy(QRect(area.topLeft() * ratio, area.size() * ratio))
                         .scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                         .convertToFormat(QImage::Format_RGB32);
        screen.setDevicePixelRatio(1.0);
        return screen;
    };
    Host host;
    // As the yield shows it: the arrow alone on a cleared area.
    QImage duringYield;
    host.onYield = [&] {
        // Delivers the paint events waiting at this point, so the grab holds what a user would see
        // between the arrow and the disc.
        QCoreApplication::processEvents();
        duringYield = shown();
    };
    // The order matters, as each drawing follows the one before in the same box. From 90 to 93
    // degrees at 10 m the disc moves only about 5 pixels and overlaps its old place, where
    // leftovers of the last drawing would be hardest to clear.
    for (const auto &[angle, distance] :
         { std::pair(0, 3), std::pair(90, 10), std::pair(93, 10), std::pair(180, 1),
           std::pair(271, 7), std::pair(0, 10) }) {
        host.angle = static_cast<std::int16_t>(angle);
        host.distance = static_cast<std::int16_t>(distance);
        QVERIFY(view::Update_Display(box, host));
        // No disc in the yield: the previous drawing's has already gone from the screen, not just
        // from the image.
        QCOMPARE(boundsOf(duringYield, { kBlue, kLightBlue }), QRect());
        QVERIFY(!boundsOf(duringYield, { kRed }).isEmpty());
        // The disc is drawn after the yield, so its repaint is still waiting and has to be
        // delivered before the final grab.
        QCoreApplication::processEvents();
        QCOMPARE(shown(), box.Image().convertToFormat(QImage::Format_RGB32));
    }
}
