#include "download/JobQueue.h"

#include "download/DownloadJob.h"

#include <algorithm>

JobQueue::JobQueue(DownloadJob& job, QObject* parent) : QObject(parent), m_job(job)
{
    connect(&m_job, &DownloadJob::finished, this, &JobQueue::OnJobFinished);
}

void JobQueue::Add(const QString& address, const QString& folder)
{
    m_waiting.append({address, folder, {}});
    if (m_running) {
        emit waitingChanged(m_waiting.size());
        return;
    }
    m_running = true;
    m_tally = {};
    m_written.clear();
    StartNext();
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
    DropWaiting();
    if (!m_running)
        return;
    m_tally.stopped = true;
    if (m_current) {
        m_stopping = true;
        m_job.Abort();
    }
}

bool JobQueue::StopCurrent()
{
    if (!CanStopCurrent())
        return false;
    m_stopping = true;
    // Harmless when the job has just ended by itself: its outcome stands,
    // and the next Start clears the flag before its first step.
    m_job.Abort();
    return true;
}

int JobQueue::DropWaiting()
{
    const int dropped = static_cast<int>(m_waiting.size());
    if (dropped == 0)
        return 0;
    m_waiting.clear();
    emit waitingChanged(0);
    return dropped;
}

void JobQueue::StartNext()
{
    if (m_waiting.isEmpty()) {
        Finish();
        return;
    }
    m_current = m_waiting.takeFirst();
    m_stopping = false;
    m_tally.folder = m_current->folder;
    // Started before anyone hears of it: a stop from a receiver must come
    // after the start has cleared the job's abort flag.
    m_job.Start({m_current->address, m_current->folder, m_profile, m_written, m_current->item});
    emit waitingChanged(m_waiting.size());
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
    m_stopping = false;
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
