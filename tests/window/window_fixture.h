// A main window for tests: a loopback audio root, the program folder of the build, and fatal
// errors recorded instead of shown.
#pragma once

#include "main_window.h"
#include "sound_module.h"
#include "sound_scene.h"

#include <QLabel>
#include <QScrollBar>
#include <QString>

#include <memory>
#include <vector>

// Lets a test build a window from substitute services, look up its controls and read the errors it
// reported. The test and the error callback share one record.
struct RecordedErrors
{
    std::vector<base::Error> errors;
};

inline window::WindowServices TestServices(const std::shared_ptr<RecordedErrors> &record,
                                           const QString &folder
                                           = qEnvironmentVariable("VIRELDA_BIN_DIR"))
{
    // The tests carry the sound levels: the window's scene is there from its start, as the
    // program's is once its module is loaded.
    if (const base::Result<sound::Engine *> engine = sound::LoadEngine(); !engine)
        qFatal("%s", engine.error().Describe().c_str());
    window::WindowServices services;
    services.makeRoot = [] { return sound::DirectX8::CreateLoopback(); };
    services.programFolder = [folder] { return folder; };
    services.reportFatal
            = [record](QWidget *, const base::Error &error) { record->errors.push_back(error); };
    return services;
}

template<typename Widget> Widget *Control(const QWidget &window, const char *name)
{
    // Nested children are searched too, and both class and object name must match.
    auto *found = window.findChild<Widget *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline QLabel *MiscLabel(const QWidget &window, int index)
{
    // These labels share one object name; one without an index property reads as 0.
    for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("lblMisc"))) {
        if (label->property("index").toInt() == index)
            return label;
    }
    qFatal("no lblMisc(%d)", index);
}

/// The scene the window's life built, with the layer's objects for a test to listen to; a scene
/// of nothing before the first Initialise.
inline const sound::SoundScene &BuiltScene(const window::frmMain &window)
{
    static const sound::SoundScene kNothing;
    const auto *scene = dynamic_cast<const sound::SoundScene *>(window.Life().Scene());
    return scene ? *scene : kNothing;
}
