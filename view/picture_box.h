// A picture box: a sunken frame around a persistent white image that drawings go into.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

namespace view {

/// A canvas whose drawings survive repainting; coordinates are pixels of the drawing area,
/// origin at its top left, Y growing downwards.
class PictureBox : public QFrame
{
    Q_OBJECT
public:
    /// Solid fill: the only fill style the scene uses.
    static constexpr int kFillSolid = 0;
    /// No fill (the initial style): circles are outlines only.
    static constexpr int kFillTransparent = 1;

    explicit PictureBox(QWidget *parent = nullptr);

    /// Clears the drawing area to the white background.
    bool Cls();
    /// A one-pixel line from (x1, y1) to (x2, y2).
    bool Line(float x1, float y1, float x2, float y2, const QColor &color);
    /// A circle with the given outline, its inside painted by the fill style and colour.
    bool Circle(float centreX, float centreY, float radius, const QColor &outline);

    void setFillStyle(int style) { fillStyle_ = style; }
    int fillStyle() const { return fillStyle_; }
    void setFillColor(const QColor &color) { fillColor_ = color; }
    QColor fillColor() const { return fillColor_; }

    /// The drawing area as drawn so far, one image pixel per drawing pixel.
    QImage image() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    int fillStyle_ = kFillTransparent;
    QColor fillColor_ = Qt::black;
};

} // namespace view
