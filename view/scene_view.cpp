// The plan view of the scene: the listener arrow at the centre and the source disc around it.
#include "scene_view.h"

#include "picture_box.h"
#include "placement.h"
#include "yield.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace view {

namespace {

// 70 and 110 degrees, as single-precision radians.
constexpr float kArm1Radians = 1.2217305f;
constexpr float kArm2Radians = 1.9198622f;
constexpr int kArmLength = 15;
constexpr int kArrowLength = 20;

constexpr int kPixelsPerMetre = 10;
constexpr float kDiscRadius = 10.0f;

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

std::optional<QPointF> DiscCentre(std::int16_t angleDegrees, std::int16_t distanceMetres,
                                  std::int16_t elevationDegrees)
{
    const int pixels = kPixelsPerMetre * distanceMetres;
    if (pixels < std::numeric_limits<std::int16_t>::min()
        || pixels > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    // The share is exactly 1 when level: the plan is then as it always was.
    const double radius
            = static_cast<std::int16_t>(pixels) * base::HorizontalShare(elevationDegrees);
    const double theta = base::AngleRadians(angleDegrees);
    return QPointF(static_cast<float>(kSceneCentre + radius * std::cos(theta)),
                   static_cast<float>(kSceneCentre + radius * std::sin(theta)));
}

std::optional<HeightMark> HeightMarkOf(std::int16_t angleDegrees, std::int16_t distanceMetres,
                                       std::int16_t elevationDegrees)
{
    const std::optional<QPointF> centre
            = DiscCentre(angleDegrees, distanceMetres, elevationDegrees);
    if (!centre)
        return std::nullopt;
    const base::SpacePosition place
            = base::PlaceSourceInSpace(angleDegrees, distanceMetres, elevationDegrees);
    // Screen Y grows downwards: a source above the plane has its mark up the picture.
    const int height = RoundToPixel(double(place.y) * kPixelsPerMetre);
    if (height == 0)
        return std::nullopt;
    const QPoint foot(RoundToPixel(centre->x()), RoundToPixel(centre->y()));
    return HeightMark { foot, foot - QPoint(0, height) };
}

PlanPlace PlaceAt(QPointF point, std::int16_t elevationDegrees)
{
    const double dx = point.x() - kSceneCentre;
    const double dy = point.y() - kSceneCentre;
    PlanPlace place;
    // Far beyond the plan, or straight overhead where any reach is a great distance, the
    // distance is only ever held to the largest one.
    const double share = std::abs(base::HorizontalShare(elevationDegrees));
    const double reach = std::hypot(dx, dy) / kPixelsPerMetre;
    const double metres = reach < share * 1e6 ? reach / share : 1e6;
    place.distanceMetres = static_cast<int>(std::lround(std::min(metres, 1e6)));
    if (dx != 0 || dy != 0) {
        // Screen Y grows downwards, as space Z does: atan2 gives the plan's own angle.
        const long degrees = std::lround(std::atan2(dy, dx) * 180 / std::numbers::pi);
        place.angleDegrees = static_cast<std::int16_t>((degrees % 360 + 360) % 360);
    }
    return place;
}

bool OnDisc(QPointF point, std::int16_t angleDegrees, std::int16_t distanceMetres,
            std::int16_t elevationDegrees)
{
    const std::optional<QPointF> centre
            = DiscCentre(angleDegrees, distanceMetres, elevationDegrees);
    if (!centre)
        return false;
    // The outline is one pixel wide, half of it outside the radius.
    return std::hypot(point.x() - centre->x(), point.y() - centre->y()) <= kDiscRadius + 0.5;
}

base::Result<bool> DrawArrow(PictureBox &picOutput, std::int32_t Strt_X, std::int32_t Strt_Y,
                             std::int32_t End_X, std::int32_t End_Y, std::int32_t Arm1_X,
                             std::int32_t Arm1_Y, std::int32_t Arm2_X, std::int32_t Arm2_Y,
                             const QColor &Color, SceneViewHost &host)
{
    const auto f = [](std::int32_t v) { return static_cast<float>(v); };
    if (auto status = picOutput.Line(f(Strt_X), f(Strt_Y), f(End_X), f(End_Y), Color); !status)
        return status.error();
    if (auto status = picOutput.Line(f(End_X), f(End_Y), f(Arm1_X), f(Arm1_Y), Color); !status)
        return status.error();
    if (auto status = picOutput.Line(f(End_X), f(End_Y), f(Arm2_X), f(Arm2_Y), Color); !status)
        return status.error();
    // Lets the arrow show at once; a waiting redraw may run in here.
    return Yield(host, picOutput);
}

base::Status Update_Display(PictureBox &picDisplay, SceneViewHost &host)
{
    if (auto status = picDisplay.Cls(); !status)
        return status;
    const QPoint arm1 = ArrowArmPoint(kArm1Radians);
    const QPoint arm2 = ArrowArmPoint(kArm2Radians);
    const base::Result<bool> goOn = DrawArrow(picDisplay, kSceneCentre, kSceneCentre, kSceneCentre,
                                              kSceneCentre + kArrowLength, arm1.x(), arm1.y(),
                                              arm2.x(), arm2.y(), kListenerColour, host);
    if (!goOn)
        return goOn.status();
    if (!goOn.value())
        return base::Status::Ok();

    if (auto status = picDisplay.SetFillStyle(PictureBox::kFillSolid); !status)
        return status;
    picDisplay.SetFillColor(kSourceFill);
    // Read after the yield, so the disc shows the controls as they are now.
    const std::int16_t angle = host.Angle();
    const std::int16_t distance = host.Distance();
    const std::int16_t elevation = host.Elevation();
    const std::optional<QPointF> centre = DiscCentre(angle, distance, elevation);
    if (!centre) {
        return base::Error { "Update_Display",
                             "a distance of " + std::to_string(distance)
                                     + " m does not fit the view" };
    }
    if (auto status
        = picDisplay.Circle(static_cast<float>(centre->x()), static_cast<float>(centre->y()),
                            kDiscRadius, kSourceOutline);
        !status)
        return status;
    // Over the disc, so that a low height still shows.
    const std::optional<HeightMark> mark = HeightMarkOf(angle, distance, elevation);
    if (!mark)
        return base::Status::Ok();
    const auto f = [](int v) { return static_cast<float>(v); };
    if (auto status = picDisplay.Line(f(mark->foot.x()), f(mark->foot.y()), f(mark->top.x()),
                                      f(mark->top.y()), kSourceOutline);
        !status)
        return status;
    return picDisplay.Line(f(mark->top.x() - kCrossbarHalf), f(mark->top.y()),
                           f(mark->top.x() + kCrossbarHalf), f(mark->top.y()), kSourceOutline);
}

} // namespace view
