// Dragging the sound source on the plan with the mouse.
#include "plan_drag.h"

#include "picture_box.h"
#include "scene_view.h"
#include "yield.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace window {

PlanDrag::PlanDrag(view::PictureBox *plan, QScrollBar *angle, QScrollBar *distance,
                   const QScrollBar *elevation)
    : QObject(plan), plan_(plan), angle_(angle), distance_(distance), elevation_(elevation)
{
    // Moves without a button tell when the pointer is over the disc.
    plan_->setMouseTracking(true);
    plan_->installEventFilter(this);
}

void PlanDrag::Cancel()
{
    dragging_ = false;
    cancelled_ = true;
    waiting_.reset();
    plan_->unsetCursor();
}

bool PlanDrag::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || dragging_)
            return false;
        dragging_ = true;
        cancelled_ = false;
        plan_->setCursor(Qt::ClosedHandCursor);
        follow(areaPoint(mouse));
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release the plan never saw (the grab was taken away) ends the drag here.
        if (dragging_ && !(mouse->buttons() & Qt::LeftButton))
            dragging_ = false;
        if (dragging_)
            follow(areaPoint(mouse));
        else
            showCursor(areaPoint(mouse));
        return dragging_;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !dragging_)
            return false;
        dragging_ = false;
        follow(areaPoint(mouse));
        return true;
    }
    default:
        return false;
    }
}

QPointF PlanDrag::areaPoint(const QMouseEvent *event) const
{
    return event->position() - QPointF(plan_->contentsRect().topLeft());
}

void PlanDrag::follow(QPointF point)
{
    waiting_ = point;
    // The Change of either bar redraws the plan, and the redraw yields: a point that comes in
    // during a yield only waits. The loop below, if it runs, passes the newest point on once
    // its Change is done; if not, the point goes once the yield is over. So a Change never runs
    // inside another one's yield because of a drag, and the two values sent are always those
    // of one point.
    if (view::InsideYield()) {
        if (!following_ && !deferred_) {
            deferred_ = true;
            view::AfterYield(*this, [this] {
                deferred_ = false;
                if (waiting_)
                    follow(*waiting_);
            });
        }
        return;
    }
    if (following_)
        return;
    following_ = true;
    QPointF last = point;
    while (waiting_ && !cancelled_) {
        last = *waiting_;
        waiting_.reset();
        const view::PlanPlace place = view::PlaceAt(last, elevation());
        if (place.angleDegrees)
            angle_->setValue(*place.angleDegrees);
        if (cancelled_)
            break;
        distance_->setValue(
                std::clamp(place.distanceMetres, distance_->minimum(), distance_->maximum()));
    }
    following_ = false;
    if (!cancelled_)
        showCursor(last);
}

std::int16_t PlanDrag::elevation() const
{
    return static_cast<std::int16_t>(elevation_->value());
}

void PlanDrag::showCursor(QPointF point)
{
    if (dragging_)
        plan_->setCursor(Qt::ClosedHandCursor);
    else if (view::OnDisc(point, static_cast<std::int16_t>(angle_->value()),
                          static_cast<std::int16_t>(distance_->value()), elevation()))
        plan_->setCursor(Qt::OpenHandCursor);
    else
        plan_->unsetCursor();
}

} // namespace window
