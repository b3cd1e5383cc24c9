#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Builds a folder tree below `root`: an entry ending with "/" is a folder,
// any other an empty file (its folders made as needed). False when one
// could not be made.
inline bool MakeFolderTree(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}
