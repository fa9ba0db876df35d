// The window's push button, clicked at once by its access key.
#include "command_button.h"

#include <QPointer>
#include <QShortcutEvent>
#include <QTimerEvent>

namespace window {

CommandButton::CommandButton(QWidget *parent) : QPushButton(parent) { }

bool CommandButton::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        // The button grabs one shortcut, its access key; an ambiguous one only moves the focus,
        // as Qt does it.
        const auto *key = static_cast<const QShortcutEvent *>(event);
        if (!key->isAmbiguous() && key->key() == shortcut()) {
            pressByKey();
            return true;
        }
    }
    return QPushButton::event(event);
}

void CommandButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != release_.timerId()) {
        QPushButton::timerEvent(event);
        return;
    }
    release_.stop();
    setDown(false);
    repaint();
    emit released();
}

void CommandButton::pressByKey()
{
    // A key held down repeats: as with Qt's own, a press while the button is held adds nothing.
    if (!isEnabled() || release_.isActive())
        return;
    setDown(true);
    repaint();
    const QPointer<CommandButton> guard(this);
    emit pressed();
    if (!guard)
        return;
    // Started before the handler, which may run the event loop (a message box) or close the
    // window: the button is let up after the usual moment either way.
    release_.start(kHeldMs, this);
    nextCheckState();
    if (guard)
        emit clicked(isChecked());
}

} // namespace window
