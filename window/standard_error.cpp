// The program's messages on standard error.
#include "standard_error.h"

#include <QByteArray>

#include <cstdio>

namespace window {

// Builds the whole text first, then hands it to stderr in one write and flushes it.
void PrintError(const QString &message, const QStringList &further)
{
    QString text = QStringLiteral("virelda: ") + message;
    // Done before the further lines are added, so their separating line breaks survive.
    text.replace(u'\n', u' ');
    for (const QString &line : further)
        text += u'\n' + line;
    const QByteArray bytes = (text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

} // namespace window
