// The few services of the window toolkit that the program relies on.
#pragma once

#include "status.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>

class QWidget;

namespace window {

/// A 16-bit whole number as plain decimal text, with a minus sign when negative.
QString WholeText(std::int16_t value);

/// A double in general format: at most 15 significant digits, no trailing zeros and no
/// trailing point; plain decimal notation for every value the window shows (0.019 to 100).
QString DoubleText(double value);

/// The folder that holds the program, without a trailing separator. It is resolved from the
/// executable's real path, so a symbolic link to the program elsewhere still finds it.
QString ProgramFolder();

/// Runs the handlers of every waiting event, then returns. The program's work calls it only
/// through the view's yield, whose rule says what may happen in here (view/yield.h).
void RunPendingEvents();

/// A modal message box with the critical icon and one OK button; returns once dismissed. It
/// shows the normal cursor even while the program is busy. Details, if any, are behind the box's
/// own button, for a bug report.
void ShowCritical(QWidget *parent, const QString &title, const QString &prompt,
                  const QString &details = {});

/// Shows a cursor over all of the program's windows for the length of a scope; the one shown
/// before comes back at its end.
class ScopedCursor
{
public:
    explicit ScopedCursor(Qt::CursorShape shape);
    ~ScopedCursor();
    ScopedCursor(const ScopedCursor &) = delete;
    ScopedCursor &operator=(const ScopedCursor &) = delete;
};

/// Tells the user about an error the program cannot go on from: what happened, in a critical
/// message box and on standard error, each with the call that failed and its reason for a bug
/// report (the box's details, a second line on standard error).
void ReportFatal(QWidget *parent, const base::Error &error);

} // namespace window
