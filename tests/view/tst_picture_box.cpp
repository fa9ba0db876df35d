// The picture box: one-pixel lines, filled circles, and an image that outlives repainting.
#include "picture_box.h"
#include "view_colours.h"

#include <QSignalSpy>
#include <QTest>

using view::PictureBox;

namespace {

// Matches exactly, so a blended edge pixel counts for neither of the colours it lies between.
int countColour(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        // False lets the event go on to the widget, which still paints as usual.
        return false;
    }
};

} // namespace

// Every test builds its own box, so no drawing or fill setting carries over from one to the next.
class TestPictureBox : public QObject
{
    Q_OBJECT
private slots:
    void startsAsWhiteAreaInsideBorder();
    void lineIsOnePixelWide_data();
    void lineIsOnePixelWide();
    void circleFill_data();
    void circleFill();
    void drawingRepaintsWidget();
    void drawingSurvivesRepaint();
    void resizeKeepsDrawing();
    void emptyAreaReportsFailure();
};

void TestPictureBox::startsAsWhiteAreaInsideBorder()
{
    PictureBox box;
    box.resize(254, 254);
    QCOMPARE(box.frameWidth(), 2);
    // The frame takes 2 pixels on each side, so 254 leaves 250 for drawing.
    QCOMPARE(box.contentsRect(), QRect(2, 2, 250, 250));
    QCOMPARE(box.sizeHint(), QSize(254, 254));
    const QImage image = box.Image();
    QCOMPARE(image.size(), QSize(250, 250));
    QCOMPARE(countColour(image, kWhite), 250 * 250);
}

void TestPictureBox::lineIsOnePixelWide_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<int>("pixels");
    // Both end pixels are drawn, so 10 to 40 makes 31. A sloping line has one pixel for each step
    // along its longer axis: the steep one covers 6 rows of travel, hence 7.
    QTest::newRow("horizontal") << QLineF(10, 20, 40, 20) << 31;
    QTest::newRow("vertical") << QLineF(125, 125, 125, 145) << 21;
    QTest::newRow("diagonal") << QLineF(10, 10, 30, 30) << 21;
    QTest::newRow("steep, as an arrow arm") << QLineF(125, 145, 130, 139) << 7;
}

void TestPictureBox::lineIsOnePixelWide()
{
    QFETCH(QLineF, line);
    QFETCH(int, pixels);
    PictureBox box;
    QVERIFY(box.Line(line.x1(), line.y1(), line.x2(), line.y2(), kRed));
    const QImage image = box.Image();
    QCOMPARE(image.pixelColor(line.p1().toPoint()), kRed);
    QCOMPARE(image.pixelColor(line.p2().toPoint()), kRed);
    QCOMPARE(countColour(image, kRed), pixels);
    // Red and white together fill the area, so no pixel has a blended colour. The box is not
    // resized here, so this also relies on a drawing area of 250 by 250 from the start.
    QCOMPARE(countColour(image, kWhite), 250 * 250 - pixels);
}

void TestPictureBox::circleFill_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QColor>("inside");
    QTest::newRow("solid") << PictureBox::kFillSolid << kLightBlue;
    QTest::newRow("transparent") << PictureBox::kFillTransparent << kWhite;
}

void TestPictureBox::circleFill()
{
    QFETCH(int, style);
    QFETCH(QColor, inside);
    PictureBox box;
    QVERIFY(box.SetFillStyle(style));
    box.SetFillColor(kLightBlue);
    // An unknown style is refused and leaves the earlier one in force.
    QVERIFY(!box.SetFillStyle(7));
    QCOMPARE(box.FillStyle(), style);

    // The fill settings hold for every circle until changed.
    for (const QPointF centre : { QPointF(60, 60), QPointF(180.4, 150.6) }) {
        QVERIFY(box.Circle(centre.x(), centre.y(), 10, kBlue));
        const QImage image = box.Image();
        // The second centre lies between pixels and rounds to (180, 151).
        const QPoint c = centre.toPoint();
        QCOMPARE(image.pixelColor(c), inside);
        // Inside up to the outline, then the outline, then the background.
        for (const int step : { 1, -1 }) {
            int x = c.x();
            // Walks outwards until the colour changes. With the transparent style the inside is
            // white like the background, so only the outline stops the walk.
            while (image.pixelColor(x + step, c.y()) == inside)
                x += step;
            x += step;
            QCOMPARE(image.pixelColor(x, c.y()), kBlue);
            // Measured from the unrounded centre, so a radius of 10 may come out up to a pixel
            // off.
            QVERIFY2(qAbs(x - centre.x()) >= 9 && qAbs(x - centre.x()) <= 11,
                     qPrintable(QString::number(x)));
            QCOMPARE(image.pixelColor(x + step, c.y()), kWhite);
        }
    }
    // No blended edges: every pixel is one of the colours drawn.
    const QImage image = box.Image();
    // With a transparent fill the inside is already in the white count, and adding it again would
    // count it twice.
    const int filled = inside == kWhite ? 0 : countColour(image, inside);
    QCOMPARE(countColour(image, kWhite) + countColour(image, kBlue) + filled, 250 * 250);
}

void TestPictureBox::drawingRepaintsWidget()
{
    PictureBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    PaintCounter counter;
    box.installEventFilter(&counter);
    QCoreApplication::processEvents();
    // Paints left over from showing the window have been handled by now; from zero, the count can
    // only rise through what follows.
    counter.paints = 0;
    QVERIFY(box.Line(0, 0, 10, 10, kRed));
    // The repaint may come later through the event loop, so the check waits for it.
    QTRY_VERIFY(counter.paints > 0);
}

void TestPictureBox::drawingSurvivesRepaint()
{
    PictureBox box;
    box.resize(254, 254);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.SetFillStyle(PictureBox::kFillSolid));
    box.SetFillColor(kLightBlue);
    QVERIFY(box.Line(125, 125, 125, 145, kRed));
    QVERIFY(box.Circle(155, 125, 10, kBlue));
    const QImage drawn = box.Image();

    box.hide();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.repaint();
    // grab() takes in the frame as well, so the drawing starts at (2, 2) of this picture. The
    // format is matched to that of the image it is compared with.
    const QImage shown = box.grab().toImage().convertToFormat(drawn.format());
    QCOMPARE(shown.size(), QSize(254, 254));
    QCOMPARE(shown.copy(2, 2, 250, 250), drawn);
    QCOMPARE(shown.pixelColor(2 + 125, 2 + 135), kRed);
    QCOMPARE(box.Image(), drawn);
}

void TestPictureBox::resizeKeepsDrawing()
{
    PictureBox box;
    box.resize(254, 254);
    // Columns 240 to 249 are ten pixels, up to the last column of the old area. Row 5 lies within
    // both heights.
    QVERIFY(box.Line(240, 5, 249, 5, kRed));
    box.resize(304, 204);
    // Drawing at the new size must keep what was drawn at the old one.
    QVERIFY(box.Line(0, 0, 0, 0, kBlue));
    const QImage image = box.Image();
    QCOMPARE(image.size(), QSize(300, 200));
    QCOMPARE(countColour(image, kRed), 10);
    QCOMPARE(image.pixelColor(249, 5), kRed);
    // Column 250 exists only since the resize and starts out white.
    QCOMPARE(image.pixelColor(250, 5), kWhite);
}

void TestPictureBox::emptyAreaReportsFailure()
{
    PictureBox box;
    QVERIFY(box.Cls());
    // The frame uses up all 4 pixels each way, which leaves nothing to paint on.
    box.resize(4, 4);
    // Each call covers one warning and must come before the drawing that raises it, so it is
    // repeated for each attempt. QtTest also fails the test if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QPainter::begin"));
    const base::Status line = box.Line(0, 0, 1, 1, kRed);
    QVERIFY(!line);
    QCOMPARE(line.error().call, std::string("PictureBox::Line"));
    QVERIFY2(line.error().reason.starts_with("QPainter::begin failed"),
             line.error().Describe().c_str());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QPainter::begin"));
    const base::Status cls = box.Cls();
    QVERIFY(!cls);
    QCOMPARE(cls.error().call, std::string("PictureBox::Cls"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QPainter::begin"));
    const base::Status circle = box.Circle(0, 0, 1, kBlue);
    QVERIFY(!circle);
    QCOMPARE(circle.error().call, std::string("PictureBox::Circle"));

    // Room again: drawing works.
    box.resize(254, 254);
    QVERIFY(box.Line(0, 0, 1, 1, kRed));
}

QTEST_MAIN(TestPictureBox)
#include "tst_picture_box.moc"
