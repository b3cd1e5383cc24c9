#include "download/KeptStreamFile.h"

#include "keep/KeptJob.h"

namespace {

// How often the record follows the file: a crash loses at most this much.
constexpr qint64 kRecordEveryMs = 250;
constexpr quint64 kRecordEveryBytes = 4 << 20;

}  // namespace

KeptStreamFile::KeptStreamFile(KeptJob* kept, const QString& role, const QString& source, const QString& folder)
    : m_job(kept)
{
    if (!m_job) {
        m_file = std::make_unique<TempFile>(QStringLiteral("tj"), folder);
        return;
    }
    m_kept = m_job->Stream(role, source);
    m_file = std::make_unique<TempFile>(m_job->PathOf(m_kept), TempFile::KeepFirst{m_kept.point.bytes});
    // A file shorter than its record starts again.
    if (m_file->Kept() != m_kept.point.bytes)
        m_kept.point = {};
    m_last = m_kept.point;
    m_sinceRecord.start();
}

KeptStreamFile::~KeptStreamFile()
{
    try {
        Close();
    } catch (const std::exception&) {
        // The record stays at its last point: a later run asks for more.
    }
}

void KeptStreamFile::OnDisk(const ResumePoint& point)
{
    if (!m_job)
        return;
    // Emptied: said at once, before any byte changes.
    const bool due = point.bytes < m_last.bytes || point.bytes >= m_last.bytes + kRecordEveryBytes ||
                     m_sinceRecord.elapsed() >= kRecordEveryMs;
    if (due)
        Record(point);
    m_last = point;
}

void KeptStreamFile::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_job)
        Record(m_last);
    m_file->Close();
}

void KeptStreamFile::Record(const ResumePoint& point)
{
    m_file->Sync();
    m_kept.point = point;
    m_job->Record(m_kept);
    m_sinceRecord.restart();
}
