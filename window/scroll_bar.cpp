// The window's horizontal scroll bar.
#include "scroll_bar.h"
#include "focus_mark.h"

#include <QKeyEvent>

namespace window {

ScrollBar::ScrollBar(QWidget *parent) : QScrollBar(Qt::Horizontal, parent)
{
    setTracking(false);
    // Qt's default makes Right lower a horizontal bar's value.
    setInvertedControls(false);
    setFocusPolicy(Qt::StrongFocus);
    // The style draws no focus on a scroll bar.
    new view::FocusMark(this);
}

void ScrollBar::keyPressEvent(QKeyEvent *event)
{
    // Without inverted controls Qt lets Up and Page Up raise the value, against the arrows.
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
    case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
    case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
    case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    triggerAction(action);
    event->accept();
}

} // namespace window
