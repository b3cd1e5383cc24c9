/*
 * Runs queued jobs one at a time through a single DownloadJob. Append starts an idle queue,
 * StartNext hands the head of m_waiting to the runner, and the runner's finished signal leads, one
 * event-loop turn later, to EndJob, which tallies the outcome and starts the next job. m_tally and
 * m_written cover one run, from the Append that wakes the queue to Finish, which emits the tally
 * and clears it.
 */
#include "download/JobQueue.h"

#include "download/DownloadJob.h"
#include "keep/KeptJob.h"

#include <algorithm>
#include <utility>

JobQueue::JobQueue(DownloadJob& job, QObject* parent) : QObject(parent), m_job(job)
{
    connect(&m_job, &DownloadJob::finished, this, &JobQueue::OnJobFinished);
}

void JobQueue::Add(const QString& address, const QString& folder)
{
    Append(std::make_shared<Job>(JobRequest(address, folder), m_settings));
}

void JobQueue::Add(const QueuedVideo& video)
{
    JobSettings settings = m_settings;
    settings.profile = video.profile;
    Append(std::make_shared<Job>(JobRequest(video.address, video.folder, {}, video.item), settings));
}

void JobQueue::Append(std::shared_ptr<Job> job)
{
    m_waiting.append(std::move(job));
    if (m_running) {
        emit waitingChanged(m_waiting.size());
        return;
    }
    // An idle queue begins a new run here: the tally and the list of written files start empty, so
    // nothing from an earlier run counts.
    m_running = true;
    m_tally = {};
    m_written.clear();
    StartNext();
}

bool JobQueue::Holds(const QString& address, const QString& folder) const
{
    const auto same = [&](const std::shared_ptr<Job>& job) {
        return job->Request().address.trimmed() == address.trimmed() &&
               job->Request().folder.trimmed() == folder.trimmed();
    };
    return (m_current && same(m_current)) || std::any_of(m_waiting.cbegin(), m_waiting.cend(), same);
}

void JobQueue::Abort()
{
    DropWaiting();
    if (!m_running)
        return;
    m_tally.stopped = true;
    if (m_current) {
        m_stopping = true;
        m_current->Stop();
    }
}

bool JobQueue::StopCurrent()
{
    if (!CanStopCurrent())
        return false;
    m_stopping = true;
    // Harmless when the job has just ended by itself: its outcome stands.
    m_current->Stop();
    return true;
}

int JobQueue::DropWaiting()
{
    const int dropped = static_cast<int>(m_waiting.size());
    if (dropped == 0)
        return 0;
    // The count is taken first and std::exchange empties m_waiting before any kept state is
    // dropped, so each dropped job is counted once.
    for (const std::shared_ptr<Job>& job : std::exchange(m_waiting, {}))
        DropKept(*job);
    m_tally.dropped += dropped;
    emit waitingChanged(0);
    return dropped;
}

void JobQueue::Suspend()
{
    // Unlike DropWaiting, the waiting jobs are neither counted as dropped nor have their kept
    // state removed.
    m_waiting.clear();
    if (m_current) {
        m_stopping = true;
        m_current->Suspend();
    }
}

namespace {

QueuedVideo Queued(const Job& job)
{
    const JobRequest& request = job.Request();
    return {request.address, request.folder, job.Settings().profile, request.item};
}

}  // namespace

QList<QueuedVideo> JobQueue::Pending() const
{
    QList<QueuedVideo> videos;
    if (m_current)
        videos << Queued(*m_current);
    for (const std::shared_ptr<Job>& job : m_waiting)
        videos << Queued(*job);
    return videos;
}

QList<QueuedVideo> JobQueue::PendingOnceEnded(const JobOutcome& outcome) const
{
    // A stopped outcome that the queue did not ask for (m_stopping false) leaves the running job
    // in the list, as Pending gives it. Any other outcome leaves it out, and one that was not
    // stopped is replaced by the videos its page listed.
    if (!m_current || (outcome.error == JobError::Stopped && !m_stopping))
        return Pending();
    QList<QueuedVideo> videos;
    if (outcome.error != JobError::Stopped) {
        for (const std::shared_ptr<Job>& video : m_current->VideoJobs(outcome))
            videos << Queued(*video);
    }
    for (const std::shared_ptr<Job>& job : m_waiting)
        videos << Queued(*job);
    return videos;
}

void JobQueue::DropKept(const Job& job)
{
    const JobSettings& settings = job.Settings();
    if (settings.stateFolder.isEmpty())
        return;
    const JobRequest& request = job.Request();
    // Opened fresh, it drops what was kept; left alone when another program has it.
    try {
        // Built and destroyed within this block; an exception is swallowed so that DropWaiting
        // goes on to the remaining jobs.
        const KeptJob kept(settings.stateFolder, {request.address, request.folder, settings.profile, request.item.position},
                           true);
    } catch (const std::exception&) {
        // No folder could be made: nothing was kept there either.
    }
}

void JobQueue::StartNext()
{
    if (m_waiting.isEmpty()) {
        Finish();
        return;
    }
    m_current = m_waiting.takeFirst();
    m_stopping = false;
    m_tally.folder = m_current->Request().folder;
    // Each job gets the AVI paths written earlier in the run, which EndJob gathers.
    m_current->SetWrittenBefore(m_written);
    m_job.Start(m_current);
    emit waitingChanged(m_waiting.size());
    emit jobStarted(m_current->Request().address);
}

void JobQueue::OnJobFinished(const JobOutcome& outcome)
{
    // The job's other receivers (its presenter) were told in the same
    // round; the end is handled behind them, so that the next job's first
    // words follow this job's last ones.
    if (!m_current)
        return;
    // Queued so that EndJob runs on a later turn of the event loop; the outcome is captured by
    // value because the signal's reference need not live that long.
    QMetaObject::invokeMethod(this, [this, outcome] { EndJob(outcome); }, Qt::QueuedConnection);
}

void JobQueue::EndJob(const JobOutcome& outcome)
{
    if (!m_current)
        return;
    const std::shared_ptr<Job> ended = std::exchange(m_current, nullptr);
    m_stopping = false;
    const QString name = ended->Request().Name();
    if (!outcome.videos.isEmpty()) {
        // The page's videos run next, in the page's order.
        const std::vector<std::shared_ptr<Job>> videos = ended->VideoJobs(outcome);
        // Null places are opened at the front and then overwritten in order, so a page listing v1
        // and v2 ahead of waiting job C leaves [v1, v2, C]; the page's own job is not tallied.
        m_waiting.insert(0, qsizetype(videos.size()), nullptr);
        std::copy(videos.cbegin(), videos.cend(), m_waiting.begin());
        emit jobFinished(name, outcome);
        StartNext();
        return;
    }
    // A search gave no AVI file, so it counts among the failed, like an error.
    if (outcome.Failed() || outcome.Searched())
        m_tally.failed << name;
    else
        ++m_tally.saved;
    if (!outcome.Failed() && !outcome.outputPath.isEmpty())
        m_written << outcome.outputPath;
    emit jobFinished(name, outcome);
    StartNext();
}

void JobQueue::Finish()
{
    m_running = false;
    const QueueTally tally = m_tally;
    m_tally = {};
    emit queueFinished(tally);
}
