/*
 * Keeps a job's downloaded streams in a folder named after the job, with a record of them, so a
 * later run can reuse them. The constructor takes the folder's lock, then either loads the earlier
 * record or clears what lies there; Stream hands out a kept entry or a fresh one, Record saves
 * each finished stream durably, and the destructor removes a folder that holds neither an earlier
 * record nor a new one.
 */
#include "keep/KeptJob.h"

#include "keep/DurableFile.h"
#include "platform/Errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kRecord = QStringLiteral("record.json");
const QString kLock = QStringLiteral("lock");

}  // namespace

QString KeptJobFolder(const QString& stateFolder, const KeptJobKey& key)
{
    QByteArray text = key.address.trimmed().toUtf8() + '\n';
    text += QDir::cleanPath(QFileInfo(key.folder.trimmed()).absoluteFilePath()).toUtf8() + '\n';
    text += QByteArray::number(static_cast<int>(key.profile)) + '\n' + QByteArray::number(key.position);
    // The same address, folder, profile and position always give the same 32 hex digits, so a
    // later run finds this folder; a relative folder and its absolute form give the same name.
    const QByteArray name = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(32);
    return QDir(stateFolder).filePath(QStringLiteral("jobs/") + QString::fromLatin1(name));
}

KeptJob::KeptJob(const QString& stateFolder, const KeptJobKey& key, bool fresh)
    : m_folder(KeptJobFolder(stateFolder, key))
{
    if (!QDir().mkpath(m_folder))
        throw FileError("cannot create the folder '" + m_folder.toStdString() + "'");
    m_lock = std::make_unique<JobLock>(QDir(m_folder).filePath(kLock));
    m_record.address = key.address;
    m_record.folder = key.folder;
    // When Busy(), the constructor leaves the folder untouched and reads nothing.
    if (Busy())
        return;
    QFile file(RecordPath());
    if (fresh || !file.exists()) {
        Drop();
        return;
    }
    if (file.open(QIODevice::ReadOnly))
        m_earlier = ParseRecord(file.read(1 << 20));
    if (!m_earlier) {
        m_note = QStringLiteral("what an earlier run kept of this video could not be read; it starts again");
        Drop();
        return;
    }
    m_record.streams = m_earlier->streams;
}

KeptJob::~KeptJob()
{
    // The folder goes while the lock is still held; the lock file with it.
    if (!Busy() && !m_recorded && !m_earlier)
        QDir(m_folder).removeRecursively();
}

quint64 KeptJob::KeptBytes() const
{
    return m_earlier ? m_earlier->Bytes() : 0;
}

KeptStream KeptJob::Stream(const QString& role, const QString& source) const
{
    const KeptStream* kept = m_earlier ? m_earlier->Stream(role) : nullptr;
    // A kept stream from another source is not reused: a fresh entry, its file named after the
    // role, is handed out instead.
    if (kept && kept->source == source)
        return *kept;
    KeptStream fresh;
    fresh.role = role;
    fresh.source = source;
    fresh.file = role;
    return fresh;
}

QString KeptJob::PathOf(const KeptStream& stream) const
{
    return QDir(m_folder).filePath(stream.file);
}

void KeptJob::Record(const KeptStream& stream)
{
    const std::lock_guard lock(m_mutex);
    if (Busy())
        return;
    bool found = false;
    for (KeptStream& kept : m_record.streams) {
        if (kept.role == stream.role) {
            kept = stream;
            found = true;
        }
    }
    if (!found)
        m_record.streams << stream;
    m_record.time = QDateTime::currentDateTimeUtc();
    WriteDurably(RecordPath(), RecordJson(m_record));
    // Marks the folder as worth keeping for the destructor.
    m_recorded = true;
}

void KeptJob::Drop()
{
    const std::lock_guard lock(m_mutex);
    if (Busy())
        return;
    // All but the lock file, which another program may be trying.
    const QDir folder(m_folder);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == kLock)
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    // With the earlier record gone and nothing recorded, the destructor removes the folder unless
    // a stream is recorded afterwards.
    m_earlier.reset();
    m_record.streams.clear();
    m_recorded = false;
}

QString KeptJob::RecordPath() const
{
    return QDir(m_folder).filePath(kRecord);
}
