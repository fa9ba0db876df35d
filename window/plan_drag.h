// Dragging the sound source on the plan with the mouse.
#pragma once

#include <QObject>
#include <QPointF>

#include <cstdint>
#include <optional>

class QMouseEvent;
class QScrollBar;

namespace view {
class PictureBox;
}

namespace window {

/// Moves the source with the mouse on the plan: a press of the left button puts the source
/// under the pointer, and moving with the button held moves it, also outside the plan. The
/// place goes to the angle and distance scroll bars as their values, so their Change runs as
/// for any other change, and only for a value that changes. The cursor is an open hand over
/// the disc and a closed one while dragging.
class PlanDrag : public QObject
{
    Q_OBJECT
public:
    /// The widgets must outlive this object; it becomes a child of the plan.
    /// The elevation is only read: a drag keeps it, and places the disc under the pointer.
    PlanDrag(view::PictureBox *plan, QScrollBar *angle, QScrollBar *distance,
             const QScrollBar *elevation);

    /// Ends a drag at once, dropping a place not yet passed on: the window is closing.
    void Cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The pointer in drawing-area pixels: the plan's border is not part of the drawing.
    QPointF areaPoint(const QMouseEvent *event) const;
    void follow(QPointF point);
    void showCursor(QPointF point);
    std::int16_t elevation() const;

    view::PictureBox *plan_;
    QScrollBar *angle_;
    QScrollBar *distance_;
    const QScrollBar *elevation_;
    bool dragging_ = false;
    bool cancelled_ = false;
    /// Set while the scroll bars' Change runs, and while a point waits for a yield to end;
    /// the newest point waiting to be passed on.
    bool following_ = false;
    bool deferred_ = false;
    std::optional<QPointF> waiting_;
};

} // namespace window
