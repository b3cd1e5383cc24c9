#pragma once

#include <QChar>
#include <QString>

// The output file's path: the folder without its trailing separators, one
// separator, the file name. The root folder gives "/name".
QString OutputPath(const QString& folder, const QString& fileName,
                   QChar separator = QLatin1Char('/'));

// Throws FileError, with the reason, unless folder is an existing folder
// this process may write files into.
void CheckOutputFolder(const QString& folder);
