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
    // Abort() ended it: the running job was stopped and the rest dropped.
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

    // From the first Add until queueFinished: a job runs or is about to.
    bool Running() const { return m_running; }
    qsizetype Waiting() const { return m_waiting.size(); }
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
    QueueTally m_tally;
    bool m_running = false;
    ConvertProfile m_profile = ConvertProfile::Player;
    // The AVI files this run has written, so that a later job with the
    // same name does not replace one.
    QStringList m_written;
};

Q_DECLARE_METATYPE(QueueTally)
