// The dialog's side of what outlives it: the queue written down as it
// changes, and taken up again at the next start.

#include "ui/MainWindow.h"

#include "keep/KeptQueue.h"
#include "keep/StaleJobs.h"
#include "platform/Errors.h"
#include "update/UpdateSettings.h"

#include <QDateTime>

// Each queue signal wired to this in ConnectJob rewrites the file, so the kept list follows every
// start, change and finish.
void MainWindow::SaveKeptQueue()
{
    KeepQueue(m_queue.Pending());
}

void MainWindow::KeepQueue(const QList<QueuedVideo>& videos)
{
    try {
        SaveQueue(DefaultStateFolder(), videos);
    } catch (const FileError& e) {
        // std::exchange returns the old flag, so only the first failure is logged; nothing shown
        // here clears it again.
        if (!std::exchange(m_keptQueueFailed, true))
            m_log.InsertLine(QStringLiteral("The waiting videos cannot be kept for the next start: %1")
                                 .arg(QString::fromStdString(e.what())));
    }
}

void MainWindow::ContinueKept()
{
    const QString state = DefaultStateFolder();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Stale jobs and the kept queue are judged against the same UTC moment.
    for (const QString& note : DropStaleJobs(state, now))
        m_log.InsertLine(note);
    const KeptQueue kept = LoadQueue(state, now);
    if (!kept.note.isEmpty())
        m_log.InsertLine(kept.note);
    if (kept.videos.isEmpty())
        return;
    m_log.InsertLine(kept.videos.size() == 1 ? QStringLiteral("Continuing 1 video")
                                             : QStringLiteral("Continuing %1 videos").arg(kept.videos.size()));
    // Fresh settings before the kept videos are added, as Enqueue does for typed addresses.
    m_queue.SetSettings(StoredJobSettings());
    for (const QueuedVideo& video : kept.videos)
        m_queue.Add(video);
}
