// A picture box: a sunken frame around a persistent white image that drawings go into.
#pragma once

#include "status.h"

#include <QColor>
#include <QFrame>
#include <QImage>

#include <functional>

class QPainter;

namespace view {

/// A canvas whose drawings survive repainting; coordinates are pixels of the drawing area,
/// origin at its top left, Y growing downwards. The drawing area is the frame's contents: it
/// follows the widget's size, keeping what was drawn.
class PictureBox : public QFrame
{
    Q_OBJECT
public:
    /// Solid fill.
    static constexpr int kFillSolid = 0;
    /// No fill (the initial style): circles are outlines only.
    static constexpr int kFillTransparent = 1;
    /// Width of the sunken border on each side.
    static constexpr int kBorderWidth = 2;
    /// Side of the square drawing area the box starts with.
    static constexpr int kDefaultAreaSide = 250;

    explicit PictureBox(QWidget *parent = nullptr);

    // Each drawing call fails, naming itself, when it cannot paint on the image.

    /// Clears the drawing area to the white background.
    base::Status Cls();
    /// A one-pixel line from (x1, y1) to (x2, y2), both ends included.
    base::Status Line(float x1, float y1, float x2, float y2, const QColor &color);
    /// A circle with the given outline, its inside painted by the fill style and colour.
    base::Status Circle(float centreX, float centreY, float radius, const QColor &outline);

    /// Fails, leaving the style as it was, for a style other than solid or transparent.
    base::Status SetFillStyle(int style);
    int FillStyle() const { return fillStyle_; }
    void SetFillColor(const QColor &color) { fillColor_ = color; }

    /// The drawing area as drawn so far, one image pixel per drawing pixel (sampled from the
    /// finer image kept for a high-density screen).
    QImage Image() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A painter lives only for one drawing call, so that nothing holds the image while
    // waiting events run between calls. touched: what draw may change, in drawing pixels.
    base::Status paint(const char *call, const QRectF &touched,
                       const std::function<void(QPainter &)> &draw);
    // Matches the image to the drawing area and the screen's pixel ratio, keeping the drawing.
    void fitImage();

    QImage image_;
    int fillStyle_ = kFillTransparent;
    QColor fillColor_ = Qt::black;
};

} // namespace view
