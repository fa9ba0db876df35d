// The window's first drawn frame, told to a start-up benchmark that asks for it; nothing happens
// unless it asks.
#pragma once

class QWidget;

namespace window {

/// The environment variable a start-up benchmark sets to its steady clock's nanoseconds just
/// before it started the program.
inline constexpr const char *kFirstPaintVariable = "VIRELDA_FIRST_PAINT_NS";

/// The steady clock's nanoseconds, the clock the benchmark's start time is on.
long long SteadyNowNs();

/// When the environment asks for it: once window's first frame is drawn, prints one line on
/// standard output, the milliseconds since the start and the peak resident memory in KB, and
/// ends the event loop. Without the variable, nothing is installed.
void ReportFirstPaintIfAsked(QWidget *window);

} // namespace window
