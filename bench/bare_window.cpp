// A bare Qt window of the program's size: the reference for the program's idle costs.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare");
    window.setFixedSize(535, 424);
    window.show();
    return app.exec();
}
