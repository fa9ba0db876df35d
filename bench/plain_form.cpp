// The program's controls built plainly: the window's own design (main_window.ui, as uic makes
// it) on a plain widget, and the status line, in a window of the program's size. No handlers,
// no sound, no accessibility of our own, the desktop's font: the reference for the program's
// start-up.
//   plain_form   with VIRELDA_FIRST_PAINT_NS set, reports its first paint and ends
#include "first_paint.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QWidget>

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

    window::ReportFirstPaintIfAsked(&form);
    form.show();
    return app.exec();
}
