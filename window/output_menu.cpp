// The status line's context menu of output devices and HRTF data sets.
#include "output_menu.h"
#include "built_in_sounds.h"
#include "focus_mark.h"
#include "sound_module.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace window {

namespace {

/// A name as menu text: "&" would mark an access key.
QString MenuText(const QString &name)
{
    return QString(name).replace(u'&', QStringLiteral("&&"));
}

/// One checkable choice of a submenu's exclusive group; choosing it runs chosen.
void AddChoice(QMenu *menu, QActionGroup *group, const QString &text, bool checked,
               const std::function<void()> &chosen)
{
    QAction *action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    group->addAction(action);
    QObject::connect(action, &QAction::triggered, menu, chosen);
}

/// One submenu: "Default" (the empty name), then the names offered, the chosen one checked.
/// A chosen name the engine no longer offers stays in the list, checked and marked.
void AddChoices(QMenu *menu, const std::vector<std::string> &offered, const std::string &chosen,
                const std::function<void(const std::string &)> &choose)
{
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const auto add = [&](const QString &text, const std::string &name) {
        AddChoice(menu, group, text, name == chosen, [choose, name] { choose(name); });
    };
    add(QStringLiteral("Default"), {});
    menu->addSeparator();
    for (const std::string &name : offered)
        add(MenuText(QString::fromStdString(name)), name);
    // A SOFA file of the user's goes by its name.
    if (sound::NamesHrtfFile(chosen))
        add(MenuText(QFileInfo(QString::fromStdString(chosen)).fileName()), chosen);
    else if (!chosen.empty() && std::find(offered.begin(), offered.end(), chosen) == offered.end())
        add(MenuText(QString::fromStdString(chosen)) + QStringLiteral(" (not offered now)"),
            chosen);
}

/// The built-in sounds by their files, the current one checked; a file of the user's (given on
/// the command line or dropped) last, checked.
void AddSounds(QMenu *menu, const QString &folder, const QString &current,
               const std::function<void(const QString &)> &choose)
{
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const auto add = [&](const QString &text, const QString &file) {
        AddChoice(menu, group, MenuText(text), file == current, [choose, file] { choose(file); });
    };
    bool builtIn = false;
    for (const BuiltInSound &sound : BuiltInSounds()) {
        const QString file = BuiltInSoundFile(sound, folder);
        builtIn = builtIn || file == current;
        add(QLatin1String(sound.file), file);
    }
    if (!builtIn) {
        menu->addSeparator();
        add(QFileInfo(current).fileName(), current);
    }
}

} // namespace

OutputMenu::OutputMenu(QWidget *statusLine, Hooks hooks)
    : QObject(statusLine), statusLine_(statusLine), hooks_(std::move(hooks))
{
    // Reached with Tab, so that the keyboard can open the menu too.
    statusLine_->setFocusPolicy(Qt::StrongFocus);
    // A label draws no focus of its own.
    new view::FocusMark(statusLine_);
    statusLine_->setToolTip(QStringLiteral(
            "Right click, or Shift+F10, to choose the output device, the HRTF data set and the "
            "sound"));
    statusLine_->installEventFilter(this);
}

void OutputMenu::Popup(const QPoint &at)
{
    if (open_ && open_->isVisible())
        return;
    hooks_.run([this, at] { return open(at); });
}

base::Status OutputMenu::open(const QPoint &at)
{
    const base::Result<sound::Engine *> engine = sound::LoadEngine();
    if (!engine)
        return engine.error();
    auto devices = engine.value()->ListOutputDevices();
    if (!devices)
        return devices.error();
    auto sets = engine.value()->ListHrtfDataSets();
    if (!sets)
        return sets.error();
    const sound::OutputChoice chosen = hooks_.chosen();

    auto *menu = new QMenu(statusLine_);
    menu->setObjectName(QStringLiteral("outputMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu *deviceMenu = menu->addMenu(QStringLiteral("Output device"));
    deviceMenu->setObjectName(QStringLiteral("outputDeviceMenu"));
    AddChoices(deviceMenu, devices.value(), chosen.device, hooks_.chooseDevice);
    QMenu *hrtfMenu = menu->addMenu(QStringLiteral("HRTF data set"));
    hrtfMenu->setObjectName(QStringLiteral("hrtfDataSetMenu"));
    AddChoices(hrtfMenu, sets.value(), chosen.hrtf, hooks_.chooseHrtf);
    hrtfMenu->addSeparator();
    QAction *openHrtf = hrtfMenu->addAction(QStringLiteral("Open HRTF File\u2026"));
    openHrtf->setObjectName(QStringLiteral("openHrtfFileAction"));
    QObject::connect(openHrtf, &QAction::triggered, statusLine_,
                     [this] { QTimer::singleShot(0, statusLine_, hooks_.openHrtfFile); });
    QMenu *soundMenu = menu->addMenu(QStringLiteral("Sound"));
    soundMenu->setObjectName(QStringLiteral("soundMenu"));
    AddSounds(soundMenu, hooks_.programFolder(), hooks_.soundFile(), hooks_.chooseSoundFile);
    soundMenu->addSeparator();
    QAction *open = soundMenu->addAction(QStringLiteral("Open Sound File\u2026"));
    open->setObjectName(QStringLiteral("openSoundFileAction"));
    open->setShortcut(QKeySequence::Open);
    // Later: a dialog's own loop must not hold the menu's answer, which a screen reader that
    // pressed the item through the accessibility bus waits for. A timer rather than a queued
    // call, whose nested loop would hold back the events the dialog's file list waits for.
    QObject::connect(open, &QAction::triggered, statusLine_,
                     [this] { QTimer::singleShot(0, statusLine_, hooks_.openSoundFile); });
    if (hooks_.forgetChoices) {
        menu->addSeparator();
        QAction *forget = menu->addAction(QStringLiteral("Forget My Choices"));
        forget->setObjectName(QStringLiteral("forgetChoicesAction"));
        QObject::connect(forget, &QAction::triggered, menu, hooks_.forgetChoices);
    }
    open_ = menu;
    menu->popup(statusLine_->mapToGlobal(at));
    return base::Status::Ok();
}

bool OutputMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != statusLine_)
        return false;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        const auto *request = static_cast<QContextMenuEvent *>(event);
        // From the keyboard the menu opens at the top left of the text, not at the pointer.
        Popup(request->reason() == QContextMenuEvent::Mouse ? request->pos() : QPoint(0, 0));
        return true;
    }
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Menu
            || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            Popup(QPoint(0, 0));
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace window
