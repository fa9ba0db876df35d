// The plan view of the scene: the listener arrow at the centre and the source disc around it.
#include "scene_view.h"

#include "picture_box.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace view {

namespace {

// 70 and 110 degrees, as single-precision radians.
constexpr float kArm1Radians = 1.2217305f;
constexpr float kArm2Radians = 1.9198622f;
constexpr int kArmLength = 15;
constexpr int kArrowLength = 20;

constexpr int kPixelsPerMetre = 10;
constexpr float kDiscRadius = 10.0f;
// Degrees to radians in single precision, as the sound placement does it.
constexpr float kRadiansPerDegree = 0.017453292f;

const QColor kListenerColour(255, 0, 0);
const QColor kSourceOutline(0, 0, 255);
const QColor kSourceFill(200, 200, 255);

int RoundToPixel(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

QPoint ArrowArmPoint(float radians)
{
    const double angle = radians;
    return { RoundToPixel(kSceneCentre + kArmLength * std::cos(angle)),
             RoundToPixel(kSceneCentre + kArmLength * std::sin(angle)) };
}

std::optional<QPointF> DiscCentre(std::int16_t angleDegrees, std::int16_t distanceMetres)
{
    const int pixels = kPixelsPerMetre * distanceMetres;
    if (pixels < std::numeric_limits<std::int16_t>::min()
        || pixels > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    const double radius = static_cast<std::int16_t>(pixels);
    const double theta = double(static_cast<float>(angleDegrees)) * double(kRadiansPerDegree);
    return QPointF(static_cast<float>(kSceneCentre + radius * std::cos(theta)),
                   static_cast<float>(kSceneCentre + radius * std::sin(theta)));
}

bool DrawArrow(PictureBox &picOutput, std::int32_t Strt_X, std::int32_t Strt_Y, std::int32_t End_X,
               std::int32_t End_Y, std::int32_t Arm1_X, std::int32_t Arm1_Y, std::int32_t Arm2_X,
               std::int32_t Arm2_Y, const QColor &Color, SceneViewHost &host)
{
    const auto f = [](std::int32_t v) { return static_cast<float>(v); };
    if (!picOutput.Line(f(Strt_X), f(Strt_Y), f(End_X), f(End_Y), Color)
        || !picOutput.Line(f(End_X), f(End_Y), f(Arm1_X), f(Arm1_Y), Color)
        || !picOutput.Line(f(End_X), f(End_Y), f(Arm2_X), f(Arm2_Y), Color))
        return false;
    // Lets the arrow show at once; a waiting redraw may run in here.
    host.RunPendingEvents();
    return true;
}

bool Update_Display(PictureBox &picDisplay, SceneViewHost &host, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QPointer<PictureBox> box(&picDisplay);

    if (!picDisplay.Cls())
        return fail(picDisplay.lastError());
    const QPoint arm1 = ArrowArmPoint(kArm1Radians);
    const QPoint arm2 = ArrowArmPoint(kArm2Radians);
    if (!DrawArrow(picDisplay, kSceneCentre, kSceneCentre, kSceneCentre,
                   kSceneCentre + kArrowLength, arm1.x(), arm1.y(), arm2.x(), arm2.y(),
                   kListenerColour, host))
        return fail(picDisplay.lastError());
    // The window may have gone while events ran: nothing is left to draw on.
    if (!box)
        return true;

    picDisplay.setFillStyle(PictureBox::kFillSolid);
    picDisplay.setFillColor(kSourceFill);
    // Read after the yield, so the disc shows the controls as they are now.
    const std::int16_t angle = host.Angle();
    const std::int16_t distance = host.Distance();
    const std::optional<QPointF> centre = DiscCentre(angle, distance);
    if (!centre) {
        return fail(QStringLiteral("Update_Display: a distance of %1 m does not fit the view")
                            .arg(distance));
    }
    if (!picDisplay.Circle(static_cast<float>(centre->x()), static_cast<float>(centre->y()),
                           kDiscRadius, kSourceOutline))
        return fail(picDisplay.lastError());
    return true;
}

} // namespace view
