// A push button whose access key acts as soon as it is pressed.
#pragma once

#include <QBasicTimer>
#include <QPushButton>

namespace window {

/// A push button whose access key (Alt and the underlined letter) clicks it at once. Qt's
/// buttons answer their access key with an animated click, which emits clicked only when it lets
/// the button up 100 ms later: every action by key came a tenth of a second after the same
/// action by mouse. Here the key presses the button, clicks it while it is drawn pressed, and
/// lets it up after the same moment, with the same signals and the same pressed and released
/// states told to assistive technology.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    /// How long the button stays drawn pressed after its key, as Qt's animated click holds it.
    static constexpr int kHeldMs = 100;

    explicit CommandButton(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void pressByKey();

    QBasicTimer release_;
};

} // namespace window
