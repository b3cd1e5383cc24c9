/*
 * Returns Qt's documents location once it exists or is created, else the user's home folder.
 */
#include "platform/DocumentsFolder.h"

#include <QDir>
#include <QStandardPaths>

QString DocumentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!folder.isEmpty() && QDir().mkpath(folder))
        return folder;
    return QDir::homePath();
}
