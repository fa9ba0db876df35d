// The mark that shows which control has the keyboard focus.
#include "focus_mark.h"

#include <QEvent>
#include <QFocusFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QWidget>

namespace view {

namespace {

/// The frame, placed by its FocusMark rather than by the style. A focus frame is a part of
/// its control and not a control itself: a screen reader does not list it.
class Frame : public QFocusFrame
{
public:
    explicit Frame(QWidget *container) : QFocusFrame(container) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the ring outside the control, whose own pixels lie under its middle.
        const QMargins width(FocusMark::kWidth, FocusMark::kWidth, FocusMark::kWidth,
                             FocusMark::kWidth);
        const QRegion ring = QRegion(rect()).subtracted(rect().marginsRemoved(width));
        QPainter painter(this);
        for (const QRect &part : ring)
            painter.fillRect(part, palette().color(QPalette::Highlight));
    }
};

} // namespace

FocusMark::FocusMark(QWidget *control) : QObject(control), control_(control)
{
    control_->installEventFilter(this);
}

FocusMark::~FocusMark()
{
    // The container owns the frame, and may have deleted it already.
    delete frame_;
}

QRect FocusMark::Around(const QRect &control)
{
    return control.adjusted(-kWidth, -kWidth, kWidth, kWidth);
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != control_)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        show();
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        if (frame_)
            frame_->hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        place();
        break;
    case QEvent::ParentChange:
        // Made again in the new container at the next focus.
        delete frame_;
        break;
    default:
        break;
    }
    return false;
}

void FocusMark::show()
{
    QWidget *const container = control_->parentWidget();
    if (!container || control_->isWindow())
        return;
    if (!frame_)
        frame_ = new Frame(container);
    place();
    frame_->show();
}

void FocusMark::place()
{
    if (frame_)
        frame_->setGeometry(Around(control_->geometry()));
}

} // namespace view
