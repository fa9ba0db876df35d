// The keyboard focus as a sighted user sees it: walked with Tab, each tab stop of the window
// changes its look when it gains the focus and gets it back when it loses it, and nothing else
// of the window changes: only the stop's own rectangle and the free space around it, which the
// focus frame may take, and never the plan's drawing.
#include "focus_mark.h"
#include "picture_box.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFocusFrame>
#include <QRadioButton>
#include <QRegion>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using window::frmMain;

namespace {

/// A widget's rectangle in its window's coordinates.
QRect InWindow(const QWidget *widget)
{
    return { widget->mapTo(widget->window(), QPoint(0, 0)), widget->size() };
}

/// Where a stop may change as its focus comes and goes: its own rectangle, and the frame's
/// width around it where no other control lies. The plan's drawing is its own.
QRegion Allowed(const QWidget *stop)
{
    QRegion taken;
    for (const QWidget *other : stop->window()->findChildren<QWidget *>()) {
        const bool related
                = other == stop || other->isAncestorOf(stop) || stop->isAncestorOf(other);
        if (!related && other->isVisible() && !qobject_cast<const QFocusFrame *>(other))
            taken += InWindow(other);
    }
    QRegion allowed
            = QRegion(view::FocusMark::Around(InWindow(stop))).subtracted(taken) + InWindow(stop);
    if (const auto *plan = qobject_cast<const view::PictureBox *>(stop))
        allowed -= plan->contentsRect().translated(InWindow(plan).topLeft());
    return allowed;
}

/// The window's pixels in logical coordinates that differ between two grabs; one at a high
/// pixel ratio lists a logical pixel once for each of its device pixels that differs.
std::vector<QPoint> Changed(const QImage &before, const QImage &after)
{
    std::vector<QPoint> changed;
    const int ratio = qRound(after.devicePixelRatio());
    for (int y = 0; y < after.height(); ++y) {
        const auto *was = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *is = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x) {
            if (was[x] != is[x])
                changed.emplace_back(x / ratio, y / ratio);
        }
    }
    return changed;
}

bool AnyIn(const std::vector<QPoint> &points, const QRegion &region)
{
    return std::any_of(points.begin(), points.end(),
                       [&region](const QPoint &point) { return region.contains(point); });
}

std::vector<QPoint> Outside(const std::vector<QPoint> &points, const QRegion &region)
{
    std::vector<QPoint> outside;
    std::copy_if(points.begin(), points.end(), std::back_inserter(outside),
                 [&region](const QPoint &point) { return !region.contains(point); });
    return outside;
}

QString Name(const QWidget *widget)
{
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

} // namespace

class TestFocusWalk : public QObject
{
    Q_OBJECT
private slots:
    void eachTabStopShowsItsFocus_data()
    {
        // The quality group's stop is its checked option.
        QTest::addColumn<QString>("checked");
        QTest::newRow("medium, as at start") << "optMedium";
        QTest::newRow("low") << "optLow";
        QTest::newRow("high") << "optHigh";
    }
    void eachTabStopShowsItsFocus()
    {
        QFETCH(QString, checked);
        const auto record = std::make_shared<RecordedErrors>();
        frmMain window(TestServices(record));
        window.findChild<QRadioButton *>(checked)->setChecked(true);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // One lap of Tab from the plan, which has the focus at start, back to it: the stops
        // and the window as each one has the focus.
        std::vector<QWidget *> stops { QApplication::focusWidget() };
        const auto shot = [&window] {
            return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        std::vector<QImage> shots { shot() };
        QCOMPARE(Name(stops.front()), QStringLiteral("picDisplay"));
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops.push_back(QApplication::focusWidget());
            shots.push_back(shot());
            QVERIFY2(stops.size() < 100, "Tab never comes back to the plan");
        } while (stops.back() != stops.front());
        // The plan, nine scroll bars, the checked option, three buttons and the status line.
        QCOMPARE(stops.size() - 1, std::size_t(15));
        QCOMPARE(Name(stops.at(3)), checked);

        const std::size_t lap = stops.size() - 1;
        for (std::size_t step = 0; step < lap; ++step) {
            const QWidget *from = stops[step];
            const QWidget *to = stops[step + 1];
            const QString what = Name(from) + QStringLiteral(" to ") + Name(to);
            const std::vector<QPoint> changed = Changed(shots[step], shots[step + 1]);
            QVERIFY2(AnyIn(changed, Allowed(to)),
                     qPrintable(what + QStringLiteral(": ") + Name(to) + " does not change"));
            QVERIFY2(AnyIn(changed, Allowed(from)),
                     qPrintable(what + QStringLiteral(": ") + Name(from) + " does not change"));
            const std::vector<QPoint> elsewhere = Outside(changed, Allowed(from) + Allowed(to));
            if (!elsewhere.empty())
                QFAIL(qPrintable(what
                                 + QStringLiteral(": %1 pixels change elsewhere, from (%2, %3)")
                                           .arg(elsewhere.size())
                                           .arg(elsewhere.front().x())
                                           .arg(elsewhere.front().y())));
            // Once the next stop has the focus, this one looks as it did before it had it.
            const std::size_t before = (step + lap - 1) % lap;
            QVERIFY2(!AnyIn(Changed(shots[before], shots[step + 1]), Allowed(from)),
                     qPrintable(Name(from) + QStringLiteral(" does not come back")));
        }
        QVERIFY(record->errors.empty());
    }
};

QTEST_MAIN(TestFocusWalk)
#include "tst_focus_walk.moc"
