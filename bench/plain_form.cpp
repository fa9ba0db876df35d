// The program's controls built plainly: the window's own design (main_window.ui, as uic makes
// it) on a plain widget, and the status line, in a window of the program's size. No handlers,
// no sound, no accessibility of our own, the desktop's font: the reference for the program's
// start-up.
//   plain_form        with VIRELDA_FIRST_PAINT_NS set, reports its first paint and ends
//   plain_form move   the Angle bar focused and moving what the program's does, plainly: its
//                     readout's text and the plan, an arrow and a disc painted anew at each value
//                     (the reference for what a step of the bar costs)
#include "first_paint.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

/// The plan as a plain widget paints it: white, the listener's arrow and the source's disc.
class PlainPlan : public QWidget
{
public:
    explicit PlainPlan(QWidget *parent) : QWidget(parent) { }
    void SetAngle(int degrees)
    {
        angle_ = degrees;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QColor(255, 0, 0));
        painter.drawLine(125, 125, 125, 145);
        painter.drawLine(125, 145, 130, 139);
        painter.drawLine(125, 145, 120, 139);
        const double theta = angle_ * std::numbers::pi / 180;
        painter.setPen(QColor(0, 0, 255));
        painter.setBrush(QColor(200, 200, 255));
        painter.drawEllipse(QPointF(125 + 30 * std::cos(theta), 125 + 30 * std::sin(theta)), 10,
                            10);
    }

private:
    int angle_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget form;
    Ui::frmMain controls;
    controls.setupUi(&form);
    form.setWindowTitle(QStringLiteral("Plain"));
    form.setFixedSize(535, 424);
    auto *status = new QLabel(QStringLiteral("Not initialised"), &form);
    status->setGeometry(272, 304, 255, 112);
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    if (argc > 1 && std::strcmp(argv[1], "move") == 0) {
        QWidget *const box = controls.picDisplay;
        auto *plan = new PlainPlan(&form);
        plan->setGeometry(box->geometry().marginsRemoved(QMargins(2, 2, 2, 2)));
        box->hide();
        QObject::connect(controls.scrlAngle, &QScrollBar::valueChanged, plan,
                         [plan, readout = controls.lblAngle](int value) {
                             readout->setText(QString::number(value) + QStringLiteral(" deg."));
                             readout->adjustSize();
                             plan->SetAngle(value);
                         });
        controls.scrlAngle->setFocus();
    }
    window::ReportFirstPaintIfAsked(&form);
    form.show();
    return app.exec();
}
