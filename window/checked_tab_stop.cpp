// One tab stop for a group of option buttons: the checked one.
#include "checked_tab_stop.h"

#include <QEvent>
#include <QRadioButton>

namespace window {

CheckedTabStop::CheckedTabStop(const QList<QRadioButton *> &group)
    : QObject(group.constFirst()), group_(group)
{
    for (QRadioButton *button : group_) {
        connect(button, &QAbstractButton::toggled, this, &CheckedTabStop::update);
        button->installEventFilter(this);
    }
    update();
}

bool CheckedTabStop::eventFilter(QObject *, QEvent *event)
{
    // Qt moves the tab stop to the button that takes focus, checked or not (a press dragged
    // off the button focuses it without checking it). Once focus leaves, it goes back.
    if (event->type() == QEvent::FocusOut)
        update();
    return false;
}

void CheckedTabStop::update()
{
    for (QRadioButton *button : group_) {
        const Qt::FocusPolicy policy = button->focusPolicy();
        button->setFocusPolicy(button->isChecked() ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                   : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

} // namespace window
