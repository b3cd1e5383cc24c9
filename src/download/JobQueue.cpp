#include "download/JobQueue.h"

#include "download/DownloadJob.h"

#include <algorithm>

JobQueue::JobQueue(DownloadJob& job, QObject* parent) : QObject(parent), m_job(job)
{
    connect(&m_job, &DownloadJob::finished, this, &JobQueue::OnJobFinished);
}

void JobQueue::Add(const QString& address, const QString& folder)
{
    m_waiting.append({address, folder});
    if (!m_running) {
        m_running = true;
        m_tally = {};
        m_written.clear();
        StartNext();
    }
}

bool JobQueue::Holds(const QString& address, const QString& folder) const
{
    const auto same = [&](const Entry& entry) {
        return entry.address.trimmed() == address.trimmed() && entry.folder.trimmed() == folder.trimmed();
    };
    return (m_current && same(*m_current)) || std::any_of(m_waiting.cbegin(), m_waiting.cend(), same);
}

void JobQueue::Abort()
{
    m_waiting.clear();
    if (!m_running)
        return;
    m_tally.stopped = true;
    if (m_current)
        m_job.Abort();
}

void JobQueue::StartNext()
{
    if (m_waiting.isEmpty()) {
        Finish();
        return;
    }
    m_current = m_waiting.takeFirst();
    m_tally.folder = m_current->folder;
    m_job.Start({m_current->address, m_current->folder, m_profile, m_written, m_current->item});
    emit jobStarted(m_current->address);
}

void JobQueue::OnJobFinished(const JobOutcome& outcome)
{
    // The job's other receivers (its presenter) were told in the same
    // round; the end is handled behind them, so that the next job's first
    // words follow this job's last ones.
    if (!m_current)
        return;
    QMetaObject::invokeMethod(this, [this, outcome] { EndJob(outcome); }, Qt::QueuedConnection);
}

void JobQueue::EndJob(const JobOutcome& outcome)
{
    if (!m_current)
        return;
    const Entry ended = *m_current;
    m_current.reset();
    if (!outcome.videos.isEmpty()) {
        // The page's videos run next, in the page's order.
        for (auto video = outcome.videos.crbegin(); video != outcome.videos.crend(); ++video)
            m_waiting.prepend({ended.address, ended.folder, *video});
        emit jobFinished(ended.Name(), outcome);
        StartNext();
        return;
    }
    if (outcome.Failed() || outcome.Searched())
        m_tally.failed << ended.Name();
    else
        ++m_tally.saved;
    if (!outcome.Failed() && !outcome.outputPath.isEmpty())
        m_written << outcome.outputPath;
    emit jobFinished(ended.Name(), outcome);
    StartNext();
}

void JobQueue::Finish()
{
    m_running = false;
    const QueueTally tally = m_tally;
    m_tally = {};
    emit queueFinished(tally);
}
