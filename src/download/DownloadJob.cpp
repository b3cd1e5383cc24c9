/*
 * Runs each Job through RunJob, on a fresh worker thread or on the caller's thread, and relays the
 * job's callbacks as Qt signals. An atomic raw pointer lets Abort and Suspend reach the running
 * job without locks. Two shared pointers keep both the current job and the previous one alive.
 */
#include "download/DownloadJob.h"

#include "convert/ConverterLoader.h"

static_assert(std::atomic<Job*>::is_always_lock_free, "the running job is read in a signal handler");

DownloadJob::DownloadJob() = default;

DownloadJob::~DownloadJob()
{
    Abort();
    Wait();
    // The job may have started the converter loading; the program may be
    // about to exit.
    WaitForConverterLoad();
}

void DownloadJob::Start(std::shared_ptr<Job> job)
{
    // Joining first keeps one worker at a time, so the old worker has stopped using m_job and
    // m_outcome before they change.
    Wait();
    m_running.store(job.get());
    m_previous = std::exchange(m_job, std::move(job));
    // The lambda holds its own shared_ptr, so the job stays alive while the thread runs it, even
    // after later starts replace m_job.
    m_worker = std::thread([this, job = m_job] { RunJob(*job); });
}

void DownloadJob::Start(const JobRequest& request)
{
    Start(std::make_shared<Job>(request, m_settings));
}

void DownloadJob::Abort() noexcept
{
    if (Job* job = m_running.load())
        job->Stop();
}

void DownloadJob::Suspend() noexcept
{
    if (Job* job = m_running.load())
        job->Suspend();
}

void DownloadJob::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

void DownloadJob::Run(const JobRequest& request)
{
    auto job = std::make_shared<Job>(request, m_settings);
    m_running.store(job.get());
    m_previous = std::exchange(m_job, job);
    RunJob(*job);
}

void DownloadJob::RunJob(Job& job)
{
    JobProgress::Listeners listeners;
    listeners.stageBegan = [this](JobStage stage, const QString& outputPath) { emit stageChanged(stage, outputPath); };
    listeners.told = [this](const QString& line) { emit told(line); };
    listeners.offered = [this](const QString& question) { emit keepCurrentOffered(question); };
    m_outcome = job.Run(m_figures, std::move(listeners));
    // Set to Done before finished is emitted, so a receiver that reads Stage() then sees the job
    // as ended.
    m_figures.stage = JobStage::Done;
    emit finished(m_outcome);
    // Read by the window to tell whether a job runs.
    m_figures.stage = JobStage::Idle;
}
