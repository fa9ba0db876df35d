// The program's messages on standard error.
#pragma once

#include <QString>
#include <QStringList>

namespace window {

/// Writes a message of the program to standard error: "virelda: " and the message as one line
/// (a line break becomes a space), then each of the further lines as it is.
void PrintError(const QString &message, const QStringList &further = {});

} // namespace window
