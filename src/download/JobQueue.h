#pragma once

#include "download/Job.h"
#include "download/JobOutcome.h"
#include "download/JobSettings.h"
#include "keep/KeptQueue.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class DownloadJob;

// How a queue went, from its first job to its last.
struct QueueTally {
    int saved = 0;
    // The addresses that gave no AVI file (failed, or searched for), in order.
    QStringList failed;
    // Abort() ended it: the running job was stopped and the rest dropped. A
    // job stopped on its own (StopCurrent) is only one of the failed.
    bool stopped = false;
    // Jobs removed before they ran (DropWaiting, Abort).
    int dropped = 0;
    // Where the last job wrote.
    QString folder;

    int Finished() const { return saved + static_cast<int>(failed.size()); }
    // Every video the queue was asked for: a page's listed videos count,
    // the page's own job does not.
    int Asked() const { return Finished() + dropped; }
};

// Jobs waiting their turn, run one after another by one runner. A failing
// job does not stop the queue; a page's job that lists several videos adds
// one job per video, which run next. Every job's start and end and the
// queue's end are signalled with values.
class JobQueue : public QObject {
    Q_OBJECT
public:
    explicit JobQueue(DownloadJob& job, QObject* parent = nullptr);

    // Puts a job for the address at the end, with the settings below; it
    // starts at once when nothing runs.
    void Add(const QString& address, const QString& folder);
    // A video an earlier run left waiting, with its own profile.
    void Add(const QueuedVideo& video);
    // What the jobs added from now on run with.
    void SetSettings(JobSettings settings) { m_settings = std::move(settings); }
    // Stops the running job and drops the addresses still waiting.
    void Abort();
    // Stops the running job only: it ends as stopped (among the failed)
    // and the next job starts. False when no job runs or the
    // running one is already stopping, so a repeated call never reaches the
    // next job. A job that ends on its own meanwhile keeps its outcome.
    bool StopCurrent();
    // Removes the addresses still waiting, and what is kept for them; the
    // running job goes on. Returns how many were removed.
    int DropWaiting();
    // The program is closing: the running job stops keeping what it
    // fetched, and the waiting ones are let go without counting as
    // dropped (their list is written down: Pending).
    void Suspend();

    // Every video not yet ended, the running one first, as a later run
    // would take them up.
    QList<QueuedVideo> Pending() const;
    // The same once the running job's worker has ended with outcome, before
    // the queue has heard of it: a job that ended on its own is no longer
    // pending (a page's, its videos are), one the user stopped neither;
    // only one stopped by a close or a signal is.
    QList<QueuedVideo> PendingOnceEnded(const JobOutcome& outcome) const;

    // From the first Add until queueFinished: a job runs or is about to.
    bool Running() const { return m_running; }
    qsizetype Waiting() const { return m_waiting.size(); }
    // A job runs that StopCurrent would stop.
    bool CanStopCurrent() const { return m_current && !m_stopping; }
    // The address and folder, both trimmed, are those of the running job or
    // of one still waiting.
    bool Holds(const QString& address, const QString& folder) const;

signals:
    void jobStarted(const QString& address);
    // name: the address, or the title of one video of a page. A page's job
    // that listed several videos ends with them in outcome.videos: their
    // jobs run next, and only they count in the tally.
    void jobFinished(const QString& name, const JobOutcome& outcome);
    // The last job has ended; nothing waits.
    void queueFinished(const QueueTally& tally);
    // The number of addresses waiting has changed.
    void waitingChanged(qsizetype waiting);

private:
    void Append(std::shared_ptr<Job> job);
    // Removes what is kept for a job that will not run.
    static void DropKept(const Job& job);
    void StartNext();
    void OnJobFinished(const JobOutcome& outcome);
    void EndJob(const JobOutcome& outcome);
    void Finish();

    DownloadJob& m_job;
    QList<std::shared_ptr<Job>> m_waiting;
    // The job that runs now, when one does.
    std::shared_ptr<Job> m_current;
    // StopCurrent has aborted the running job, which has not ended yet.
    bool m_stopping = false;
    QueueTally m_tally;
    bool m_running = false;
    JobSettings m_settings;
    // The AVI files this run has written, so that a later job with the
    // same name does not replace one.
    QStringList m_written;
};

Q_DECLARE_METATYPE(QueueTally)
