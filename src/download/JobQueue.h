#pragma once

#include "convert/ConvertToAvi.h"
#include "download/JobOutcome.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class DownloadJob;

// How a queue went, from its first job to its last.
struct QueueTally {
    int saved = 0;
    // The addresses that gave no AVI file (failed, or searched for), in order.
    QStringList failed;
    // Abort() ended it: the running job was stopped and the rest dropped. A
    // job stopped on its own (StopCurrent) is only one of the failed.
    bool stopped = false;
    // Where the last job wrote.
    QString folder;

    int Finished() const { return saved + static_cast<int>(failed.size()); }
};

// Addresses waiting their turn, run one after another on one job. A failing
// job does not stop the queue; every job's start and end and the queue's end
// are signalled with values.
class JobQueue : public QObject {
    Q_OBJECT
public:
    explicit JobQueue(DownloadJob& job, QObject* parent = nullptr);

    // Puts the address at the end; it starts at once when nothing runs.
    void Add(const QString& address, const QString& folder);
    // What the AVIs must suit; for the jobs started after the call.
    void SetProfile(ConvertProfile profile) { m_profile = profile; }
    // Stops the running job and drops the addresses still waiting.
    void Abort();
    // Stops the running job only: it ends as an aborted job (among the
    // failed) and the next address starts. False when no job runs or the
    // running one is already stopping, so a repeated call never reaches the
    // next job. A job that ends on its own meanwhile keeps its outcome.
    bool StopCurrent();
    // Removes the addresses still waiting; the running job goes on. Returns
    // how many were removed.
    int DropWaiting();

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
    // name: the address, or the title of one video of a page. A page with
    // several videos ends with them in outcome.videos: they run next, and
    // only they count in the tally.
    void jobFinished(const QString& name, const JobOutcome& outcome);
    // The last job has ended; nothing waits.
    void queueFinished(const QueueTally& tally);
    // The number of addresses waiting has changed.
    void waitingChanged(qsizetype waiting);

private:
    struct Entry {
        QString address;
        QString folder;
        // One video of the page at address; position 0 for the address itself.
        PageItem item;

        // What the user knows it by: the video's title, else the address.
        const QString& Name() const { return item.position > 0 ? item.title : address; }
    };

    void StartNext();
    void OnJobFinished(const JobOutcome& outcome);
    void EndJob(const JobOutcome& outcome);
    void Finish();

    DownloadJob& m_job;
    QList<Entry> m_waiting;
    // The job that runs now, when one does.
    std::optional<Entry> m_current;
    // StopCurrent has aborted the running job, which has not ended yet.
    bool m_stopping = false;
    QueueTally m_tally;
    bool m_running = false;
    ConvertProfile m_profile = ConvertProfile::Player;
    // The AVI files this run has written, so that a later job with the
    // same name does not replace one.
    QStringList m_written;
};

Q_DECLARE_METATYPE(QueueTally)
