// A horizontal scroll bar whose keys and changes behave as a user of the window expects.
#pragma once

#include <QScrollBar>

namespace window {

/// A horizontal scroll bar whose value changes only when committed (a drag commits on release)
/// and whose keys all follow the arrows: Right, Down and Page Down raise the value; Left, Up
/// and Page Up lower it. It takes focus by Tab and by click, and a frame around it shows it.
class ScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit ScrollBar(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace window
