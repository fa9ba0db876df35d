// The status line: what the sound engine does, in plain words.
#pragma once

#include "scene_report.h"
#include "status.h"
#include "warning.h"

#include <QString>

#include <string>

class QFontMetrics;

namespace window {

/// The sound file that the next Initialise loads, empty for blip.wav, and the one the scene was
/// loaded from.
struct SoundFileNames
{
    QString chosen;
    QString loaded;
};

/// The status text for a scene report, one line per fact. chosenAlgorithm is the 3D algorithm
/// the quality options select now, chosenOutput the output device and HRTF data set chosen
/// now. A chosen output applies to a built scene at once; a quality that differs from the one
/// the scene was built with, the text says applies at the next setup.
QString StatusText(const sound::SceneReport &report, const std::string &chosenAlgorithm,
                   const sound::OutputChoice &chosenOutput = {});

/// That text and, under it, the line naming the sound file: "Sound: " once the built scene
/// plays it, "Initialise loads " until then. blip.wav goes without saying unless another sound
/// plays. The file's name is elided in the middle to fit a line of width pixels in metrics'
/// font.
QString StatusText(const sound::SceneReport &report, const std::string &chosenAlgorithm,
                   const sound::OutputChoice &chosenOutput, const SoundFileNames &file,
                   const QFontMetrics &metrics, int width);

/// The status text while the sound output is gone and the program waits for it to come back.
QString WaitingText();

/// What happened, in the user's terms: what could not be done and why, without the call that
/// failed (that is for a bug report: Error::Describe). "Virelda cannot read 'bad.wav': it is not
/// a sound file it knows (Format not recognised)."
QString Plainly(const base::Error &error);

/// What the status line adds while a SOFA file's data sets are being made.
QString MakingHrtfText(const QString &file);

/// The warning when the output chosen by name has gone and the sound plays on the default one.
QString GoneText(const std::string &device);

/// The warning when the engine turned a request down and the sound plays on as it was.
QString RefusedText(const base::Error &error);

/// The warning of a warning of the scene's life.
QString WarningText(const life::Warning &warning);

/// What the user reads of an error that ends the program's work: what happened, and for an
/// error the user can do something about, what to do.
QString FatalText(const base::Error &error);

/// The status text once an error other than a lost output has ended the program's work.
QString StoppedText(const base::Error &error);

/// What the engine says about HRTF, e.g. "HRTF on (default-48000)" or "HRTF off: ...".
QString HrtfText(const sound::DeviceReport &device);

} // namespace window
