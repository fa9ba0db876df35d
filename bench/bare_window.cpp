// A plain Qt window of the program's size with one label, one button and one picture: the
// reference for the program's start-up and idle costs. It loads only Qt.
//   bare_window   with VIRELDA_FIRST_PAINT_NS set, reports its first paint and ends
#include "first_paint.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setFixedSize(535, 424);

    QImage image(250, 250, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::red);
        painter.drawLine(125, 105, 125, 145);
    }
    auto *picture = new QLabel(&window);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setPixmap(QPixmap::fromImage(image));
    picture->setGeometry(8, 8, 254, 254);
    auto *label = new QLabel(QStringLiteral("Angle:"), &window);
    label->setGeometry(280, 24, 30, 13);
    auto *button = new QPushButton(QStringLiteral("&Initialise"), &window);
    button->setGeometry(272, 272, 81, 25);

    window::ReportFirstPaintIfAsked(&window);
    window.show();
    return app.exec();
}
