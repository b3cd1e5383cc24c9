// The dialog's side of the job's status messages, of its queue and of the
// news lines.
#include "ui/MainWindow.h"

#include "platform/ProgramSettings.h"
#include "update/UpdateSettings.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QDir>

namespace {

// A typed "~/..." is under the home folder, as a shell would read it.
QString WithHome(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1String("~/")))
        return QDir::homePath() + trimmed.mid(1);
    return address;
}

}  // namespace

void MainWindow::ConnectJob()
{
    connect(&m_queue, &JobQueue::jobStarted, this, &MainWindow::OnJobStarted);
    // Written down at every change, so that a crash loses nothing either.
    connect(&m_queue, &JobQueue::jobStarted, this, &MainWindow::SaveKeptQueue);
    connect(&m_queue, &JobQueue::waitingChanged, this, &MainWindow::SaveKeptQueue);
    connect(&m_queue, &JobQueue::jobFinished, this, &MainWindow::SaveKeptQueue);
    connect(&m_queue, &JobQueue::queueFinished, this, &MainWindow::SaveKeptQueue);
    connect(&m_queue, &JobQueue::queueFinished, this, &MainWindow::OnQueueFinished);
    // A page's videos are queued as typed addresses are.
    connect(&m_queue, &JobQueue::jobFinished, this, [this](const QString&, const JobOutcome& outcome) {
        for (const PageEntry& video : outcome.videos)
            m_log.InsertLine(QStringLiteral("Queued: %1").arg(video.title));
    });
    m_presenter.Follow(m_job);
    // Above the running entry, as the "Queued:" lines.
    connect(&m_job, &DownloadJob::told, &m_log, &ActivityLog::InsertLine);
    connect(&m_job, &DownloadJob::keepCurrentOffered, this, &MainWindow::AskKeepCurrent);
    connect(&m_presenter, &JobPresenter::textAppended, &m_log, &ActivityLog::Append);
    connect(&m_presenter, &JobPresenter::figureChanged, &m_log, [this](const QString& figure) {
        m_log.SetTailWhite();
        m_log.ReplaceTail(figure);
    });
    connect(&m_presenter, &JobPresenter::finished, this,
            [this](const JobOutcome&, const QStringList& remarks) { OnJobFinished(remarks); });
}

void MainWindow::AddQueueCommands()
{
    const std::pair<QAction*, QKeyCombination> commands[] = {{&m_stopAction, kStopKeys},
                                                              {&m_dropAction, kDropKeys}};
    for (const auto& [action, keys] : commands) {
        action->setParent(this);
        action->setShortcut(keys);
        // Held keys stop one job, not each that follows.
        action->setAutoRepeat(false);
        addAction(action);
    }
    m_stopAction.setText(QStringLiteral("Stop this video"));
    connect(&m_stopAction, &QAction::triggered, this, &MainWindow::OnStopCurrent);
    connect(&m_dropAction, &QAction::triggered, this, &MainWindow::OnDropWaiting);
    connect(&m_queue, &JobQueue::jobStarted, this, &MainWindow::UpdateQueueCommands);
    connect(&m_queue, &JobQueue::jobFinished, this, &MainWindow::UpdateQueueCommands);
    connect(&m_queue, &JobQueue::waitingChanged, this, &MainWindow::UpdateQueueCommands);
    connect(&m_queue, &JobQueue::queueFinished, this, &MainWindow::UpdateQueueCommands);
    m_log.SetMenuActions({&m_stopAction, &m_dropAction});
    UpdateQueueCommands();
}

void MainWindow::UpdateQueueCommands()
{
    m_stopAction.setEnabled(m_queue.CanStopCurrent());
    const qsizetype waiting = m_queue.Waiting();
    m_dropAction.setText(QStringLiteral("Drop the waiting videos (%1)").arg(waiting));
    m_dropAction.setEnabled(waiting > 0);
}

void MainWindow::OnStopCurrent()
{
    // The job ends as any aborted job, in its own entry; the next starts.
    m_queue.StopCurrent();
    UpdateQueueCommands();
}

void MainWindow::OnDropWaiting()
{
    const int dropped = m_queue.DropWaiting();
    if (dropped == 0)
        return;
    // Above the running entry, as the "Queued:" lines.
    m_log.InsertLine(dropped == 1 ? QStringLiteral("Dropped 1 waiting video")
                                  : QStringLiteral("Dropped %1 waiting videos").arg(dropped));
}

void MainWindow::OnJobFinished(const QStringList& remarks)
{
    // A failure's reason, or a note on a job that went through anyway, as
    // sentences under the entry.
    for (QString line : remarks) {
        line[0] = line[0].toUpper();
        m_log.Append(line + QLatin1Char('\n'));
    }
    m_newsPending = true;
}

void MainWindow::AskKeepCurrent(const QString& question)
{
    // Once: the answer is stored, and jobs that run meanwhile ask again.
    if (m_keepCurrentAsked)
        return;
    m_keepCurrentAsked = true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("yt-dlp"), question, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("keepCurrentQuestion"));
    QPushButton* keep = box.addButton(QStringLiteral("Keep it current"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not now"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.exec();
    ProgramSettings::SetExtractorKeepCurrent(box.clickedButton() == keep ? QStringLiteral("yes")
                                                                         : QStringLiteral("no"));
}

void MainWindow::OnJobStarted()
{
    m_log.Append(QStringLiteral("Started...\n"));
}

JobSettings MainWindow::StoredJobSettings()
{
    JobSettings settings;
    settings.extractorProgram = ProgramSettings::ExtractorProgram();
    settings.makerWeb = ProgramSettings::MakerWeb();
    settings.update.releases = ProgramSettings::ExtractorReleases();
    settings.update.releaseKey = ProgramSettings::ExtractorReleaseKey();
    settings.update.keepCurrent = KeepCurrentFromText(ProgramSettings::ExtractorKeepCurrent());
    settings.update = WithDefaults(settings.update);
    settings.subtitles.enabled = ProgramSettings::SubtitlesEnabled();
    settings.subtitles.languages = ProgramSettings::SubtitleLanguages();
    settings.subtitles.automatic = ProgramSettings::SubtitleAutomatic();
    settings.subtitles.encoding = ProgramSettings::SubtitleEncoding();
    settings.cookiesFromBrowser = ProgramSettings::ExtractorCookiesFromBrowser();
    settings.cookiesFile = ProgramSettings::ExtractorCookiesFile();
    // A close or a crash keeps the running job's input for the next start.
    settings.stateFolder = DefaultStateFolder();
    return settings;
}

qsizetype MainWindow::Enqueue(const QStringList& addresses)
{
    const QString folder = m_folderBox.text();
    // The settings file as it is now, for the jobs added here.
    m_queue.SetSettings(StoredJobSettings());
    qsizetype added = 0;
    for (const QString& typed : addresses) {
        const QString address = WithHome(typed);
        // Already running or waiting: a second copy would only replace the first's AVI.
        if (m_queue.Holds(address, folder))
            continue;
        if (m_queue.Running())
            m_log.InsertLine(QStringLiteral("Queued: %1").arg(address));
        m_queue.Add(address, folder);
        ++added;
    }
    return added;
}

void MainWindow::OnQueueFinished(const QueueTally& tally)
{
    if (tally.stopped || isActiveWindow())
        return;
    m_notifier.Notify(DesktopNotifier::Body(tally.saved, static_cast<int>(tally.failed.size())), tally.folder);
    QApplication::alert(this);
}

bool MainWindow::JobRunning() const
{
    // The job's own status is set on its thread, a moment after the start.
    return m_queue.Running() || m_job.Stage() != JobStage::Idle;
}

void MainWindow::ShowNews()
{
    if (!m_newsPending || JobRunning() || !m_news.Answered())
        return;
    for (int i = 0; i < NewsChecker::kNewsLines; ++i) {
        const QString value = m_news.NewsValue(i);
        if (value.isEmpty())
            continue;
        if (value.front() == QLatin1Char('L')) {
            m_log.SetTailLink();
            m_log.Append(value.mid(1));
        } else if (value.front() == QLatin1Char('T')) {
            m_log.Append(value.mid(1));
        }
    }
    m_newsPending = false;
}
