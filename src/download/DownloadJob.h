#pragma once

#include "download/JobOutcome.h"
#include "download/JobRequest.h"
#include "download/JobRun.h"
#include "download/JobStatus.h"
#include "platform/HttpSession.h"

#include <QObject>
#include <QString>

#include <thread>

// One download job at a time: recognise the input, fetch its page and
// stream, convert it into an AVI file. Runs on a worker thread; its stage
// changes and its outcome reach the receivers' threads as queued signals.
class DownloadJob : public QObject {
    Q_OBJECT
public:
    DownloadJob();
    // Stops a running job (transfer or conversion aborted, temp file removed)
    // and waits for its thread.
    ~DownloadJob() override;

    // Starts a job on a new worker thread, with a copy of the request.
    void Start(const JobRequest& request);
    // Stops the running transfer or conversion at once; the job then ends
    // with an error. Safe from any thread and from a signal handler.
    void Abort() noexcept { m_session.Abort(); }
    // Waits for the worker of the last job to end.
    void Wait();

    // The job's HTTP session: its retry and stall settings apply to the
    // jobs started after a change.
    HttpSession& Session() { return m_session; }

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

private:
    HttpSession m_session;
    LiveFigures m_figures;
    // The worker's, until finished() is emitted.
    JobOutcome m_outcome;
    std::thread m_worker;
};
