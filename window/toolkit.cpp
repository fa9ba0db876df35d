// The toolkit services, realised with Qt.
#include "toolkit.h"

#include "program_folder.h"
#include "standard_error.h"
#include "status_line.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>

#include <optional>

namespace window {

QString WholeText(std::int16_t value)
{
    return QString::number(value);
}

QString DoubleText(double value)
{
    // 'g' switches to exponents only below 1e-4 or from 1e15: far outside what is shown.
    return QString::number(value, 'g', 15);
}

QString ProgramFolder()
{
    // The sound module's loader finds its folder the same way.
    if (const base::Result<std::string> folder = base::ProgramFolder(); folder)
        return QFile::decodeName(QByteArray::fromStdString(folder.value()));
    return QCoreApplication::applicationDirPath();
}

void RunPendingEvents()
{
    QCoreApplication::processEvents();
}

void ShowCritical(QWidget *parent, const QString &title, const QString &prompt,
                  const QString &details)
{
    QMessageBox box(QMessageBox::Critical, title, prompt, QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box.setDetailedText(details);
    // The box waits for the user: it must not look busy when busy work brings it up.
    std::optional<ScopedCursor> normal;
    if (QGuiApplication::overrideCursor())
        normal.emplace(Qt::ArrowCursor);
    box.exec();
}

ScopedCursor::ScopedCursor(Qt::CursorShape shape)
{
    QGuiApplication::setOverrideCursor(shape);
}

ScopedCursor::~ScopedCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

void ReportFatal(QWidget *parent, const base::Error &error)
{
    // On standard error as well, for whoever started the program from a terminal.
    const QString text = FatalText(error);
    const QString details = QString::fromStdString(error.Describe());
    PrintError(text, { QStringLiteral("  (") + details + u')' });
    ShowCritical(parent, QStringLiteral("Virelda"), text, details);
}

} // namespace window
