// What the window tells assistive technology (a screen reader on the accessibility bus) beyond
// what Qt tells of its widgets by itself.
#pragma once

#include "accessible_words.h"

#include <QObject>

#include <initializer_list>

class QLabel;
class QScrollBar;
class QWidget;

namespace view {
class PictureBox;
}

namespace window {

/// Makes the window's scroll bars tell their values in their readouts' units and the plan tell
/// itself as a picture. Must run before the first of those controls is made: Qt keeps the
/// accessible interface it makes first for a widget.
void InstallAccessibleInterfaces();

/// Ties a scroll bar to its readout for assistive technology: its value is told in the
/// readout's unit, setting it in that unit moves the bar, its description says the readout
/// in words and follows every change, and its caption (when there is one) labels it. The bar
/// itself, its range, steps and changes, stays as it is.
class AccessibleReadout : public QObject
{
    Q_OBJECT
public:
    /// Becomes a child of the bar.
    AccessibleReadout(QScrollBar *bar, ReadoutUnit unit, QLabel *caption);

    ReadoutUnit Unit() const { return unit_; }
    /// The readout attached to a bar, if any.
    static const AccessibleReadout *Of(const QScrollBar *bar);

private:
    void describe();

    QScrollBar *bar_;
    ReadoutUnit unit_;
};

/// Keeps the plan's description saying, in words, where the source is (see PlanWords).
void DescribePlan(view::PictureBox *plan, const QScrollBar *angle, const QScrollBar *distance,
                  const QScrollBar *elevation);

/// Puts siblings in this order for assistive technology, which reads a parent's children in
/// the order they were made. Only their stacking changes: an order that keeps the two option
/// buttons the layout overlaps as they were changes nothing on screen.
void SetReadingOrder(std::initializer_list<QWidget *> siblings);

} // namespace window
