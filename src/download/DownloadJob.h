#pragma once

#include "download/Job.h"
#include "download/JobOutcome.h"
#include "download/JobRequest.h"
#include "download/JobSettings.h"
#include "download/JobStatus.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// Runs jobs one at a time on a worker thread of its own; their stage
// changes and outcomes reach the receivers' threads as queued signals.
class DownloadJob : public QObject {
    Q_OBJECT
public:
    DownloadJob();
    // Stops a running job (transfer or conversion stopped, its files
    // removed) and waits for its thread.
    ~DownloadJob() override;

    // What the jobs that Start(request) makes run with, from then on.
    void SetSettings(JobSettings settings) { m_settings = std::move(settings); }
    const JobSettings& Settings() const { return m_settings; }

    // Starts the job on a new worker thread, once the last one has ended.
    void Start(std::shared_ptr<Job> job);
    // A new job for the request, with the settings above.
    void Start(const JobRequest& request);
    // Stops the running job at once; it then ends as stopped. Nothing
    // happens between jobs. Safe from any thread and from a signal handler.
    void Abort() noexcept;
    // As Abort, but the job keeps what it fetched for a later run, when
    // its settings name a state folder. Safe from a signal handler.
    void Suspend() noexcept;
    // Waits for the worker of the last job to end.
    void Wait();

    // The live figures, for a timer on any thread (relaxed atomics; a stale
    // value only shows an older figure).
    JobStage Stage() const { return m_figures.stage.load(std::memory_order_relaxed); }
    quint64 Downloaded() const { return m_figures.downloaded.load(std::memory_order_relaxed); }
    int Progress() const { return m_figures.progress.load(std::memory_order_relaxed); }
    JobFigures Figures() const { return {Stage(), Downloaded(), Progress()}; }
    // The last job's outcome; read it after Wait() or once finished() arrived.
    const JobOutcome& Outcome() const { return m_outcome; }

    // One job on the calling thread, as the worker runs it.
    void Run(const JobRequest& request);

signals:
    // A new stage began: GettingInfo, Downloading, Converting (outputPath is
    // then the AVI file's full path) or Searching.
    void stageChanged(JobStage stage, const QString& outputPath);
    // The job has ended; a new one may start.
    void finished(const JobOutcome& outcome);
    // A line for the log beside the running entry: "Updating yt-dlp A -> B...
    // Done", or why it was not updated.
    void told(const QString& line);
    // The yt-dlp that pages run is old or missing: the question whether to
    // keep one current. The job goes on meanwhile.
    void keepCurrentOffered(const QString& question);

private:
    void RunJob(Job& job);

    JobSettings m_settings;
    LiveFigures m_figures;
    // The worker's, until finished() is emitted.
    JobOutcome m_outcome;
    // The running (or last) job, and the one before it: a signal handler
    // that read the running one just before a new start still reaches a
    // live object.
    std::shared_ptr<Job> m_job;
    std::shared_ptr<Job> m_previous;
    std::atomic<Job*> m_running{nullptr};
    std::thread m_worker;
};
