// Start: the application, its one window, and the event loop until the window closes.
#include "main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.virelda.Virelda"));
    // The window draws its view as it is built, before it is first shown.
    window::frmMain frmMain;
    if (frmMain.Failed())
        return 1;
    frmMain.show();
    const int code = app.exec();
    // Closing the last window after a fatal error ends the loop with 0: the error decides.
    return frmMain.Failed() ? 1 : code;
}
