// Dragging the source on the plan, on Qt's offscreen platform: where the source goes, how many
// Change events that raises, the cursor, and events that arrive in the middle of a redraw.
#include "picture_box.h"
#include "scene_view.h"
#include "view_colours.h"
#include "window_fixture.h"
#include "yield.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using window::frmMain;

class TestPlanDrag : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordedErrors> record_;
    std::unique_ptr<frmMain> window_;
    view::PictureBox *plan_ = nullptr;
    QScrollBar *angle_ = nullptr;
    QScrollBar *distance_ = nullptr;

    /// A point of the drawing area in the plan widget's coordinates, past its border.
    QPoint at(QPoint area) const { return area + plan_->contentsRect().topLeft(); }
    /// The pointer moving with no button held. QTest moves the cursor for that, which the
    /// offscreen platform does not pass on at every scale: the event is sent as it would come.
    void hover(QPoint area)
    {
        const QPointF local = at(area);
        QMouseEvent move(QEvent::MouseMove, local, plan_->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plan_, &move);
    }

private slots:
    void init()
    {
        record_ = std::make_shared<RecordedErrors>();
        window_ = std::make_unique<frmMain>(TestServices(record_));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        plan_ = Control<view::PictureBox>(*window_, "picDisplay");
        angle_ = Control<QScrollBar>(*window_, "scrlAngle");
        distance_ = Control<QScrollBar>(*window_, "scrlDistance");
    }
    void cleanup()
    {
        QVERIFY2(record_->errors.empty(),
                 record_->errors.empty() ? "" : record_->errors.front().Describe().c_str());
        window_.reset();
    }

    void paths_data()
    {
        // Points are pixels of the 250 x 250 drawing area, the listener at (125, 125); the
        // source starts at 0 degrees and 3 m, its disc centred on (155, 125).
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("changes");
        using Path = QList<QPoint>;
        QTest::newRow("press on the disc's centre")
                << QPoint(155, 125) << Path {} << QPoint(155, 125) << 0 << 3 << 0;
        QTest::newRow("press ahead of the listener")
                << QPoint(125, 225) << Path {} << QPoint(125, 225) << 90 << 10 << 2;
        QTest::newRow("press on the left")
                << QPoint(25, 125) << Path {} << QPoint(25, 125) << 180 << 10 << 2;
        QTest::newRow("press just behind")
                << QPoint(125, 115) << Path {} << QPoint(125, 115) << 270 << 1 << 2;
        QTest::newRow("press on the listener keeps the angle")
                << QPoint(125, 125) << Path {} << QPoint(125, 125) << 0 << 1 << 1;
        QTest::newRow("half a metre rounds up")
                << QPoint(140, 125) << Path {} << QPoint(140, 125) << 0 << 2 << 1;
        QTest::newRow("a pixel above the right-hand axis is 359")
                << QPoint(225, 124) << Path {} << QPoint(225, 124) << 359 << 10 << 2;
        QTest::newRow("round the back from right to left")
                << QPoint(155, 125) << Path { { 146, 104 }, { 125, 95 }, { 104, 104 } }
                << QPoint(95, 125) << 180 << 3 << 4;
        QTest::newRow("moves that keep the values raise nothing")
                << QPoint(155, 125) << Path { { 154, 125 }, { 156, 125 }, { 159, 125 } }
                << QPoint(157, 125) << 0 << 3 << 0;
        QTest::newRow("out of the plan the distance is held at 10")
                << QPoint(155, 125) << Path { { 300, 125 }, { 2000, 125 } } << QPoint(2000, 125)
                << 0 << 10 << 1;
        QTest::newRow("released outside on the left")
                << QPoint(155, 125) << Path { { 200, 50 } } << QPoint(-100, 125) << 180 << 10 << 3;
    }
    void paths()
    {
        QFETCH(QPoint, press);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QPoint, release);
        QFETCH(int, angle);
        QFETCH(int, distance);
        QFETCH(int, changes);
        QSignalSpy angleChanges(angle_, &QScrollBar::valueChanged);
        QSignalSpy distanceChanges(distance_, &QScrollBar::valueChanged);

        QTest::mousePress(plan_, Qt::LeftButton, {}, at(press));
        for (const QPoint &move : moves)
            QTest::mouseMove(plan_, at(move));
        QTest::mouseRelease(plan_, Qt::LeftButton, {}, at(release));

        QCOMPARE(angle_->value(), angle);
        QCOMPARE(distance_->value(), distance);
        QCOMPARE(angleChanges.count() + distanceChanges.count(), changes);
        // The Change handlers ran: readouts and the plan agree with the bars.
        QCOMPARE(Control<QLabel>(*window_, "lblAngle")->text(),
                 QStringLiteral("%1 deg.").arg(angle));
        QCOMPARE(Control<QLabel>(*window_, "lblDistance")->text(),
                 QStringLiteral("%1 m.").arg(distance));
        // Nothing follows the pointer once the button is up.
        hover({ 20, 20 });
        QCOMPARE(angle_->value(), angle);
        QCOMPARE(distance_->value(), distance);
    }

    void dragKeepsTheElevation_data()
    {
        QTest::addColumn<int>("elevation");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("distance");
        // The distance is the full one whose foot is under the pointer.
        QTest::newRow("60 up, 5 m out on the plan") << 60 << QPoint(175, 125) << 0 << 10;
        QTest::newRow("45 down, 2.1 m out") << -45 << QPoint(146, 125) << 0 << 3;
        QTest::newRow("30 up, ahead") << 30 << QPoint(125, 177) << 90 << 6;
        // Overhead any reach is far: the distance is held to the bar's largest.
        QTest::newRow("straight down") << -90 << QPoint(125, 135) << 90 << 10;
    }
    void dragKeepsTheElevation()
    {
        QFETCH(int, elevation);
        QFETCH(QPoint, press);
        QFETCH(int, angle);
        QFETCH(int, distance);
        auto *bar = Control<QScrollBar>(*window_, "scrlElevation");
        bar->setValue(elevation);
        QTest::mousePress(plan_, Qt::LeftButton, {}, at(press));
        QTest::mouseRelease(plan_, Qt::LeftButton, {}, at(press));
        QCOMPARE(angle_->value(), angle);
        QCOMPARE(distance_->value(), distance);
        QCOMPARE(bar->value(), elevation);
        if (elevation != -90) {
            QVERIFY(view::OnDisc(press, std::int16_t(angle), std::int16_t(distance),
                                 std::int16_t(elevation)));
        }
    }

    void raisedDiscTakesTheHand()
    {
        // 60 degrees up at 3 m the disc stands 15 pixels out, not 30.
        Control<QScrollBar>(*window_, "scrlElevation")->setValue(60);
        hover({ 140, 125 });
        QCOMPARE(plan_->cursor().shape(), Qt::OpenHandCursor);
        hover({ 155, 125 });
        QVERIFY(plan_->cursor().shape() != Qt::OpenHandCursor);
    }

    void otherButtonsDoNothing()
    {
        QSignalSpy angleChanges(angle_, &QScrollBar::valueChanged);
        for (const Qt::MouseButton button : { Qt::RightButton, Qt::MiddleButton }) {
            QTest::mousePress(plan_, button, {}, at({ 125, 225 }));
            QTest::mouseMove(plan_, at({ 25, 125 }));
            QTest::mouseRelease(plan_, button, {}, at({ 25, 125 }));
        }
        QCOMPARE(angleChanges.count(), 0);
        QCOMPARE(distance_->value(), 3);
    }

    void cursor()
    {
        // Hovering: an open hand over the disc only.
        hover({ 158, 122 });
        QCOMPARE(plan_->cursor().shape(), Qt::OpenHandCursor);
        hover({ 60, 60 });
        QCOMPARE(plan_->cursor().shape(), Qt::ArrowCursor);
        // Dragging: a closed hand, on the plan or off it.
        QTest::mousePress(plan_, Qt::LeftButton, {}, at({ 60, 60 }));
        QCOMPARE(plan_->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseMove(plan_, at({ 125, 400 }));
        QCOMPARE(plan_->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseRelease(plan_, Qt::LeftButton, {}, at({ 125, 400 }));
        // Released off the plan, away from the disc (held at 10 m).
        QCOMPARE(plan_->cursor().shape(), Qt::ArrowCursor);
        // The second press of a double click comes as a double click: it drags as a press does.
        QTest::mouseDClick(plan_, Qt::LeftButton, {}, at({ 125, 175 }));
        QCOMPARE(plan_->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseRelease(plan_, Qt::LeftButton, {}, at({ 125, 175 }));
        QCOMPARE(plan_->cursor().shape(), Qt::OpenHandCursor);
        QCOMPARE(angle_->value(), 90);
        QCOMPARE(distance_->value(), 5);
    }

    void eventsInsideTheRedraw_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("dragging");
        QTest::newRow("a move") << int(QEvent::MouseMove) << true;
        QTest::newRow("the release") << int(QEvent::MouseButtonRelease) << false;
    }
    void eventsInsideTheRedraw()
    {
        QFETCH(int, type);
        QFETCH(bool, dragging);
        QSignalSpy angleChanges(angle_, &QScrollBar::valueChanged);
        QSignalSpy distanceChanges(distance_, &QScrollBar::valueChanged);
        // Waits in the queue until the press's first Change redraws and lets events run.
        const QPoint inside = at({ 145, 125 }); // 0 degrees, 2 m
        QCoreApplication::postEvent(
                plan_,
                new QMouseEvent(QEvent::Type(type), inside, plan_->mapToGlobal(QPointF(inside)),
                                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                                type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        QTest::mousePress(plan_, Qt::LeftButton, {}, at({ 125, 225 })); // 90 degrees, 10 m

        // The press's place was sent whole, and then the newer one: no Change ran inside
        // another, and the bars end at the newest place.
        QCOMPARE(angleChanges.count(), 2);
        QCOMPARE(angleChanges.at(0).at(0).toInt(), 90);
        QCOMPARE(angleChanges.at(1).at(0).toInt(), 0);
        QCOMPARE(distanceChanges.count(), 2);
        QCOMPARE(distanceChanges.at(0).at(0).toInt(), 10);
        QCOMPARE(distanceChanges.at(1).at(0).toInt(), 2);
        QCOMPARE(plan_->Image().pixelColor(145, 125), kLightBlue);
        QCOMPARE(plan_->Image().pixelColor(125, 225), QColor(Qt::white));

        // Only a drag that is still on follows the pointer.
        QTest::mouseMove(plan_, at({ 25, 125 }));
        QCOMPARE(angle_->value(), dragging ? 180 : 0);
        QTest::mouseRelease(plan_, Qt::LeftButton, {}, at({ 25, 125 }));
    }

    void aMoveInsideAnotherChangesRedrawWaits()
    {
        QTest::mousePress(plan_, Qt::LeftButton, {}, at({ 125, 225 })); // 90 degrees, 10 m
        QList<bool> insideYield;
        const QMetaObject::Connection seen = connect(angle_, &QScrollBar::valueChanged, this,
                                                     [&] { insideYield << view::InsideYield(); });
        // Waits in the queue until the Change below redraws and lets events run.
        const QPoint inside = at({ 145, 125 }); // 0 degrees, 2 m
        QCoreApplication::postEvent(plan_,
                                    new QMouseEvent(QEvent::MouseMove, inside,
                                                    plan_->mapToGlobal(QPointF(inside)),
                                                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        angle_->setValue(180);
        disconnect(seen);

        // The drag's place went on once the yield was over, not inside it, and the redraw
        // around it drew what the bars say at its end.
        QCOMPARE(insideYield, (QList<bool> { false, false }));
        QCOMPARE(angle_->value(), 0);
        QCOMPARE(distance_->value(), 2);
        QCOMPARE(plan_->Image().pixelColor(145, 125), kLightBlue);
        QCOMPARE(plan_->Image().pixelColor(125, 225), QColor(Qt::white));
        QTest::mouseRelease(plan_, Qt::LeftButton, {}, inside);
    }
};

QTEST_MAIN(TestPlanDrag)
#include "tst_plan_drag.moc"
