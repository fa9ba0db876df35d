// The plan view of the scene: the listener arrow at the centre and the source disc around it.
#pragma once

#include "status.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointF>

#include <cstdint>
#include <optional>

namespace view {

class PictureBox;

/// What the view needs from its window: the placement controls, read when the disc is drawn,
/// and a way to let waiting events run.
class SceneViewHost
{
public:
    virtual ~SceneViewHost() = default;
    virtual std::int16_t Angle() const = 0;
    virtual std::int16_t Distance() const = 0;
    /// Degrees above (positive) or below the horizontal plane; a host without a height
    /// keeps the source level.
    virtual std::int16_t Elevation() const { return 0; }
    /// Runs the handlers of every waiting event. Only Yield calls it.
    virtual void RunPendingEvents() = 0;
    /// True once the host has stopped its work (closed, or ended by an error): nothing that
    /// yielded goes on.
    virtual bool Stopped() const { return false; }
};

/// The centre of the drawing area, where the listener stands.
inline constexpr int kSceneCentre = 125;

/// An arm point of the listener arrow: 15 pixels from the centre at the given angle, each
/// coordinate rounded to the nearest whole pixel.
QPoint ArrowArmPoint(float radians);

/// The source disc's centre for an angle in whole degrees, a full distance in whole metres and
/// an elevation in whole degrees: the source's foot on the plane, at 10 pixels a metre of the
/// distance's horizontal share and the radian angle the source is placed at; screen X is space
/// X, screen Y (down) is space Z (forward). Empty when the distance in pixels does not fit
/// 16 bits.
std::optional<QPointF> DiscCentre(std::int16_t angleDegrees, std::int16_t distanceMetres,
                                  std::int16_t elevationDegrees = 0);

/// The height mark of a source off the plane: a stalk from the disc's centre, up the picture
/// for a source above the plane and down it for one below, 10 pixels a metre of height, with a
/// crossbar at its end. Empty for a level source, or one whose height does not fit the view.
struct HeightMark
{
    QPoint foot; // the disc's centre, to the nearest pixel
    QPoint top; // the stalk's end, where the crossbar is
};
std::optional<HeightMark> HeightMarkOf(std::int16_t angleDegrees, std::int16_t distanceMetres,
                                       std::int16_t elevationDegrees);
/// Half the crossbar's length, in pixels.
inline constexpr int kCrossbarHalf = 4;

/// Where a point of the drawing area puts the source, the inverse of DiscCentre in whole
/// units: the angle of the point around the centre to the nearest degree, 0 to 359 (empty at
/// the centre itself, which has no direction), and its distance to the nearest metre.
struct PlanPlace
{
    std::optional<std::int16_t> angleDegrees;
    int distanceMetres = 0;
};
/// At an elevation, the distance is the full one whose horizontal share reaches the point, so
/// that the disc stays under it; far beyond the plan it is only ever held to the largest one.
PlanPlace PlaceAt(QPointF point, std::int16_t elevationDegrees = 0);

/// True when the point lies on the source disc drawn for this angle, distance and elevation.
bool OnDisc(QPointF point, std::int16_t angleDegrees, std::int16_t distanceMetres,
            std::int16_t elevationDegrees = 0);

/// Draws three lines, shaft then both arms, then yields. Fails with the first drawing call that
/// failed; otherwise true when the redraw may go on after the yield.
base::Result<bool> DrawArrow(PictureBox &picOutput, std::int32_t Strt_X, std::int32_t Strt_Y,
                             std::int32_t End_X, std::int32_t End_Y, std::int32_t Arm1_X,
                             std::int32_t Arm1_Y, std::int32_t Arm2_X, std::int32_t Arm2_Y,
                             const QColor &Color, SceneViewHost &host);

/// Redraws the whole plan: the arrow, a yield to waiting events, then the disc and its height
/// mark at the angle, distance and elevation read after the yield. Fails if it could not be
/// drawn. A yield that says stop (the box destroyed, the host stopped) ends the redraw quietly,
/// with success; the host must outlive the call.
base::Status Update_Display(PictureBox &picDisplay, SceneViewHost &host);

} // namespace view
