// The mark that shows which control has the keyboard focus.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QFocusFrame;
class QWidget;

namespace view {

/// While its control has the focus, a frame in the palette's highlight colour surrounds the
/// control, drawn in the free space just outside it: no pixel of the control's own changes and
/// no control moves. A control without a container (a window of its own) is not marked.
class FocusMark : public QObject
{
    Q_OBJECT
public:
    /// Width of the frame, in device-independent pixels: the layout leaves 3 pixels free beside
    /// its controls at the narrowest (a scroll bar under its caption), and 2 are plainly seen.
    static constexpr int kWidth = 2;

    /// Marks control from now on; the mark is a child of control.
    explicit FocusMark(QWidget *control);
    ~FocusMark() override;
    FocusMark(const FocusMark &) = delete;
    FocusMark &operator=(const FocusMark &) = delete;

    /// What the mark of a control covers in its container: the control and the frame around it.
    static QRect Around(const QRect &control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();
    void place();

    QWidget *control_;
    /// Made at the first focus, in the control's container.
    QPointer<QFocusFrame> frame_;
};

} // namespace view
