/*
 * Writes a page's answer for yt-dlp as a new owner-only file, failing on short writes.
 */
#include "fetch/YtDlpAnswerFile.h"

#include <QFile>

bool WriteYtDlpAnswer(const QString& path, const QByteArray& json)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    return file.write(json) == json.size() && file.flush();
}
