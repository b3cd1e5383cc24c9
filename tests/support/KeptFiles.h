#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>

// What the programs keep for a later run under a state folder
// ($XDG_STATE_HOME/tamble), read back as a test sees it.

// The stream files of every kept job, records and locks aside.
inline QStringList KeptStreamFiles(const QString& stateFolder)
{
    QStringList files;
    QDirIterator it(stateFolder + QStringLiteral("/jobs"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String("/record.json")) && !path.endsWith(QLatin1String("/lock")))
            files << path;
    }
    return files;
}

// How far each kept stream got, by role ("stream", "picture", "sound"), as
// the records say; every job's merged.
inline std::map<QString, qint64> KeptRecordBytes(const QString& stateFolder)
{
    std::map<QString, qint64> recorded;
    QDirIterator records(stateFolder + QStringLiteral("/jobs"), {QStringLiteral("record.json")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (records.hasNext()) {
        QFile file(records.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QJsonValue& stream : QJsonDocument::fromJson(file.readAll()).object().value("streams").toArray())
            recorded[stream["role"].toString()] = stream["bytes"].toString().toLongLong();
    }
    return recorded;
}

inline qint64 KeptBytes(const QString& stateFolder)
{
    qint64 sum = 0;
    for (const auto& [role, bytes] : KeptRecordBytes(stateFolder))
        sum += bytes;
    return sum;
}
