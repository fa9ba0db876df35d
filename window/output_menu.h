// The status line's context menu: which output device and HRTF data set the next Initialise
// asks for, and which sound it loads.
#pragma once

#include "output_choice.h"
#include "status.h"

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace window {

/// Opens on the status line by right click, the Menu key or Shift+F10, with the "Output
/// device" and "HRTF data set" submenus ("Default" and what the engine offers) and the "Sound"
/// submenu (the built-in sounds, blip.wav first, and "Open Sound File..."), the current choice
/// checked, and "Forget My Choices". It only passes the choice on; the window acts on it.
class OutputMenu : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        /// The choice as it stands.
        std::function<sound::OutputChoice()> chosen;
        /// Record a new output device, a new HRTF data set ("" for the engine's choice).
        std::function<void(const std::string &)> chooseDevice;
        std::function<void(const std::string &)> chooseHrtf;
        /// The sound file the next Initialise loads, empty for blip.wav.
        std::function<QString()> soundFile;
        /// Records a new one.
        std::function<void(const QString &)> chooseSoundFile;
        /// Asks for a sound file in the desktop's file dialog.
        std::function<void()> openSoundFile;
        /// Asks for a SOFA file, for HRTF.
        std::function<void()> openHrtfFile;
        /// Forgets the choices kept between runs; empty where none are kept.
        std::function<void()> forgetChoices;
        /// The program's folder, which holds the built-in sounds.
        std::function<QString()> programFolder;
        /// Runs a step of the menu's own as the window runs its handlers: not at all once the
        /// window is closing, and a failure takes the window's fatal path.
        std::function<void(const std::function<base::Status()> &)> run;
    };

    /// Attaches the menu to the status line, which becomes able to take the focus.
    OutputMenu(QWidget *statusLine, Hooks hooks);

    /// Opens the menu at a point of the status line.
    void Popup(const QPoint &at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Builds the open menu; fails when the engine cannot list what it offers.
    base::Status open(const QPoint &at);

    QWidget *statusLine_;
    Hooks hooks_;
    /// The menu while it is open: one key may bring both a key press and a menu request.
    QPointer<QMenu> open_;
};

} // namespace window
