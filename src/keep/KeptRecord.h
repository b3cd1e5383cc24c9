#pragma once

#include "fetch/ResumePoint.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One stream file of a kept job, as far as it got.
struct KeptStream {
    // "stream" (the one file of a link or a page), "picture" or "sound".
    QString role;
    // What it was fetched from: the address, or a page format's id; a
    // later run goes on from it only for the same.
    QString source;
    // The file's name in the job's folder.
    QString file;
    // The name the AVI takes, when the answer gave it (Content-Disposition).
    QString name;
    ResumePoint point;
};

// What is kept of a job that was stopped on its way: enough to ask for
// the rest of its streams when it runs again.
struct KeptRecord {
    // When it was last written: a record older than 30 days is dropped.
    QDateTime time;
    QString address;
    QString folder;
    QList<KeptStream> streams;

    // The stream of that role, or null.
    const KeptStream* Stream(const QString& role) const;
    quint64 Bytes() const;
};

QByteArray RecordJson(const KeptRecord& record);
// Nothing when the text is not a record this program wrote.
std::optional<KeptRecord> ParseRecord(const QByteArray& json);
