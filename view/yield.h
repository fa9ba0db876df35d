// The yield: the one place where the program's own work lets waiting events run, in the
// middle of a redraw, and the rule for what may happen inside it.
#pragma once

#include <functional>

class QObject;

namespace view {

class SceneViewHost;

// The rule. Inside the yield, the handler of any waiting event may run to its end: a control's
// Change (whose redraw yields again, nested), a button, the window's close, or a fatal error, which
// releases the scene and closes the window. Widgets may be destroyed. Work that must never run
// inside another handler's redraw (a drag passing a place to the scroll bars) asks InsideYield()
// and waits for AfterYield() instead. When the yield returns, the caller goes on only if it
// returned true, i.e. what it draws on still exists and the host has not stopped, and it reads
// every control again: they may have moved. A handler around a redraw asks its host's
// Stopped() the same way once the redraw is done.

/// Runs the waiting events through host; true when the caller may go on: needed still exists
/// and host has not stopped.
[[nodiscard]] bool Yield(SceneViewHost &host, const QObject &needed);

/// True while a yield runs, at any depth.
bool InsideYield();

/// Runs work once the outermost yield is over, or at once outside a yield; not at all when
/// context is destroyed before then.
void AfterYield(const QObject &context, std::function<void()> work);

} // namespace view
