/*
 * Turns a command-line argument into the job's input, making relative paths absolute against the
 * given folder.
 */
#include "cli/InputArgument.h"

#include <QDir>
#include <QFileInfo>

QString InputFromArgument(const QString& argument, const QString& currentFolder)
{
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('/')) || argument.contains(QLatin1String("://")) ||
        argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return argument;
    const QString path = QDir(currentFolder).absoluteFilePath(argument);
    const bool plainlyAPath = argument.startsWith(QLatin1String("./")) || argument.startsWith(QLatin1String("../"));
    // For example, "clip.flv" with no such file stays as typed, while "./clip.flv" becomes
    // absolute even when it is missing.
    if (!plainlyAPath && !QFileInfo::exists(path))
        return argument;
    return QDir::cleanPath(path);
}
