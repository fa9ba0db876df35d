// A picture box: a sunken frame around a persistent white image that drawings go into.
#include "picture_box.h"
#include "focus_mark.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>

#include <string>

namespace view {

PictureBox::PictureBox(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorderWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A picture box is a tab stop of its window. Its focus is shown around the border: the
    // drawing is never touched.
    setFocusPolicy(Qt::StrongFocus);
    new FocusMark(this);
    resize(PictureBox::sizeHint());
    fitImage();
}

base::Status PictureBox::Cls()
{
    return paint("PictureBox::Cls", QRectF(QPointF(0, 0), QSizeF(contentsRect().size())),
                 [this](QPainter &painter) {
                     painter.fillRect(QRectF(QPointF(0, 0), image_.deviceIndependentSize()),
                                      Qt::white);
                 });
}

base::Status PictureBox::Line(float x1, float y1, float x2, float y2, const QColor &color)
{
    return paint("PictureBox::Line", QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(),
                 [&](QPainter &painter) {
                     painter.setPen(QPen(color, 1));
                     painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
                 });
}

base::Status PictureBox::Circle(float centreX, float centreY, float radius, const QColor &outline)
{
    return paint("PictureBox::Circle",
                 QRectF(centreX - radius, centreY - radius, 2 * radius, 2 * radius),
                 [&](QPainter &painter) {
                     painter.setPen(QPen(outline, 1));
                     if (fillStyle_ == kFillSolid)
                         painter.setBrush(fillColor_);
                     else
                         painter.setBrush(Qt::NoBrush);
                     painter.drawEllipse(QPointF(centreX, centreY), radius, radius);
                 });
}

base::Status PictureBox::SetFillStyle(int style)
{
    if (style != kFillSolid && style != kFillTransparent)
        return base::Error { "PictureBox::setFillStyle",
                             "fill style " + std::to_string(style)
                                     + " is neither solid (0) nor transparent (1)" };
    fillStyle_ = style;
    return base::Status::Ok();
}

QImage PictureBox::Image() const
{
    if (image_.devicePixelRatio() == 1.0)
        return image_;
    // Fast scaling picks existing pixels instead of blending them, so colours stay exact.
    QImage logical = image_.scaled(image_.deviceIndependentSize().toSize(), Qt::IgnoreAspectRatio,
                                   Qt::FastTransformation);
    logical.setDevicePixelRatio(1.0);
    return logical;
}

QSize PictureBox::sizeHint() const
{
    const int side = kDefaultAreaSide + 2 * frameWidth();
    return { side, side };
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    // A drawing call shows again only a part of the drawing area, where the border, all outside
    // it, would be clipped away whole.
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    fitImage();
    QPainter painter(this);
    if (painter.isActive())
        painter.drawImage(contentsRect().topLeft(), image_);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitImage();
}

base::Status PictureBox::paint(const char *call, const QRectF &touched,
                               const std::function<void(QPainter &)> &draw)
{
    fitImage();
    QPainter painter;
    if (!painter.begin(&image_)) {
        return base::Error { call,
                             image_.isNull() ? "QPainter::begin failed: the drawing area is empty"
                                             : "QPainter::begin failed on the picture box image" };
    }
    // Exact colours, no blended edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    if (!painter.end())
        return base::Error { call, "QPainter::end failed on the picture box image" };
    // Only what the call may have touched is shown again (a disc is a few hundred pixels of the
    // area): a pixel on either side for the pen and the rounding to whole pixels.
    const QRect shown
            = touched.adjusted(-1, -1, 1, 1).toAlignedRect().translated(contentsRect().topLeft());
    update(shown & contentsRect());
    return base::Status::Ok();
}

void PictureBox::fitImage()
{
    const qreal ratio = devicePixelRatioF();
    // A box narrower than its borders has a negative contents size; this holds it at 0.
    const QSize area = contentsRect().size().expandedTo(QSize(0, 0));
    const QSize pixels = (QSizeF(area) * ratio).toSize();
    // An area of 250 at ratio 1.5 needs 375 pixels; an unchanged fit keeps the image.
    if (image_.size() == pixels && image_.devicePixelRatio() == ratio)
        return;

    QImage fitted(pixels, QImage::Format_RGB32);
    if (!fitted.isNull()) {
        fitted.setDevicePixelRatio(ratio);
        fitted.fill(Qt::white);
        QPainter copier(&fitted);
        // Copies at logical size from the top left: growth adds white, while shrinking cuts off
        // the rest for good. The first call has nothing to copy.
        if (copier.isActive() && !image_.isNull())
            copier.drawImage(QPointF(0, 0), image_);
    }
    // A null image (empty area, or no memory) makes the next drawing call report failure.
    image_ = fitted;
}

} // namespace view
