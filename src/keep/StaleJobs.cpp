/*
 * Walks each subfolder of "jobs" under the state folder and takes its lock, skipping folders
 * another program holds. It removes a folder when its record cannot be read or Expired finds it
 * too old. The lock lives to the end of each loop turn, so the removal happens while it is held.
 */
#include "keep/StaleJobs.h"

#include "keep/JobLock.h"
#include "keep/KeptDays.h"
#include "keep/KeptRecord.h"

#include <QDir>
#include <QFile>

#include <optional>

QStringList DropStaleJobs(const QString& stateFolder, const QDateTime& now)
{
    QStringList notes;
    const QDir jobs(QDir(stateFolder).filePath(QStringLiteral("jobs")));
    for (const QString& name : jobs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(jobs.filePath(name));
        const JobLock lock(folder.filePath(QStringLiteral("lock")));
        if (!lock.Held())
            continue;
        QFile file(folder.filePath(QStringLiteral("record.json")));
        std::optional<KeptRecord> record;
        if (file.open(QIODevice::ReadOnly))
            record = ParseRecord(file.read(1 << 20));
        // A folder with no record.json is removed without a note; only an existing but unreadable
        // record gets one.
        if (!record) {
            // A job stopped before its first record kept nothing usable.
            if (file.exists())
                notes << QStringLiteral("Dropped a kept video whose record could not be read");
        } else if (Expired(record->time, now)) {
            notes << QStringLiteral("Dropped the kept part of %1: older than %2 days").arg(record->address).arg(kKeptDays);
        } else {
            continue;
        }
        QDir(folder).removeRecursively();
    }
    return notes;
}
