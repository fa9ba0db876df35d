// The program's controls built plainly: every row of the window's own layout table
// (window::FormLayout()) as a plain Qt widget at its place, and the status line, in a window
// of the program's size. No handlers, no sound, no accessibility of our own, the desktop's
// font: the reference for the program's start-up.
//   plain_form   with VIRELDA_FIRST_PAINT_NS set, reports its first paint and ends
#include "first_paint.h"
#include "form_layout.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <map>
#include <string>

namespace {

QWidget *MakeWidget(const window::ControlRow &row, QWidget *parent)
{
    const QString caption = QString::fromLatin1(row.caption);
    switch (row.kind) {
    case window::ControlKind::PictureBox: {
        QImage image(250, 250, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setPen(Qt::red);
            painter.drawLine(125, 105, 125, 145);
        }
        auto *picture = new QLabel(parent);
        picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        picture->setPixmap(QPixmap::fromImage(image));
        return picture;
    }
    case window::ControlKind::Frame:
        return new QGroupBox(caption, parent);
    case window::ControlKind::Label:
        return new QLabel(caption, parent);
    case window::ControlKind::ScrollBar: {
        auto *bar = new QScrollBar(Qt::Horizontal, parent);
        bar->setRange(row.bar.min, row.bar.max);
        bar->setSingleStep(row.bar.smallChange);
        bar->setPageStep(row.bar.largeChange);
        bar->setValue(row.bar.value);
        return bar;
    }
    case window::ControlKind::Option:
        return new QRadioButton(caption, parent);
    case window::ControlKind::Button:
        return new QPushButton(caption, parent);
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget form;
    form.setWindowTitle(QStringLiteral("Plain"));
    form.setFixedSize(535, 424);

    std::map<std::string, QWidget *> containers { { "frmMain", &form } };
    for (const window::ControlRow &row : window::FormLayout()) {
        QWidget *made = MakeWidget(row, containers.at(row.parent));
        made->setGeometry(window::TwipsToPixels(row.place));
        if (row.kind == window::ControlKind::Frame)
            containers[row.name] = made;
    }
    auto *status = new QLabel(QStringLiteral("Not initialised"), &form);
    status->setGeometry(272, 304, 255, 112);
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    window::ReportFirstPaintIfAsked(&form);
    form.show();
    return app.exec();
}
