#include "download/OutputPath.h"

QString OutputPath(const QString& folder, const QString& fileName, QChar separator)
{
    QString path = folder;
    while (path.endsWith(separator))
        path.chop(1);
    return path + separator + fileName;
}
