/*
 * Builds output file paths and checks, before a job writes, that its output folder exists, is a
 * folder, and may be written into by this process.
 */
#include "download/OutputPath.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

QString OutputPath(const QString& folder, const QString& fileName, QChar separator)
{
    QString path = folder;
    // Every trailing separator goes: "out//" and "out/" both give "out/name", and "/" alone gives
    // "/name".
    while (path.endsWith(separator))
        path.chop(1);
    return path + separator + fileName;
}

void CheckOutputFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const std::string quoted = "'" + folder.toStdString() + "'";
    if (folder.isEmpty() || !info.exists())
        throw FileError("the output folder " + quoted + " does not exist");
    if (!info.isDir())
        throw FileError(quoted + " is not a folder");
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw FileError("cannot write into the output folder " + quoted + ": " + std::strerror(errno));
}
