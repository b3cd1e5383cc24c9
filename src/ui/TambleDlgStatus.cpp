// The dialog's side of the job's status messages and of the news lines.
#include "ui/TambleDlg.h"

#include "download/StatusText.h"

#include <QTimerEvent>

int CtambleDlg::OnDownloadStatus(int status, int error)
{
    switch (status) {
    case STATUS_IDLE:
        m_jobRunning = false;
        m_btnDownload.setEnabled(true);
        break;
    case STATUS_GETTING_INFO:
    case STATUS_SEARCHING:
        m_log.Append(StatusText(status, error, {}));
        break;
    case STATUS_DOWNLOADING:
        m_log.Append(StatusText(status, error, {}));
        m_downloadShown = true;
        StartProgressTimer();
        break;
    case STATUS_CONVERTING:
        StopProgressTimer();
        if (m_downloadShown) {
            m_downloadShown = false;
            ShowDownloadProgress();
        }
        // The job wrote the full output path before it posted this.
        m_log.Append(StatusText(status, error, m_downloader.m_folder));
        m_convertShown = true;
        StartProgressTimer();
        break;
    case STATUS_DONE:
        StopProgressTimer();
        if (m_convertShown) {
            m_convertShown = false;
            ShowConvertProgress();
        }
        m_log.Append(StatusText(status, error, {}));
        // A failure's reason, or a note on a job that went through anyway
        // (a stream that ended early, a page that answered an error).
        if (error != 0 || !m_downloader.m_outcomeText.isEmpty())
            ShowOutcomeReason(error);
        m_newsPending = true;
        break;
    default:
        break;
    }
    return 1;
}

void CtambleDlg::ShowOutcomeReason(int error)
{
    // Written by the job before it posted STATUS_DONE, and left alone until
    // the next job starts.
    QString reason = m_downloader.m_outcomeText;
    if (!reason.isEmpty()) {
        reason[0] = reason[0].toUpper();
        m_log.Append(reason + QLatin1Char('\n'));
    }
    if (error == JOB_ERROR_CONVERT && !m_downloader.m_tempPath.isEmpty())
        m_log.Append(QStringLiteral("The downloaded stream is kept at '%1'\n")
                         .arg(m_downloader.m_tempPath));
}

void CtambleDlg::ShowDownloadProgress()
{
    m_log.SetTailWhite();
    m_log.ReplaceTail(DownloadFigure(m_downloader.m_downloaded.load(std::memory_order_relaxed)));
}

void CtambleDlg::ShowConvertProgress()
{
    m_log.SetTailWhite();
    m_log.ReplaceTail(ConvertFigure(m_downloader.m_progress.load(std::memory_order_relaxed)));
}

void CtambleDlg::StartProgressTimer()
{
    StopProgressTimer();
    m_progressTimer = startTimer(kProgressPeriodMs);
}

void CtambleDlg::StopProgressTimer()
{
    if (m_progressTimer) {
        killTimer(m_progressTimer);
        m_progressTimer = 0;
    }
}

void CtambleDlg::OnTimer(int timer)
{
    if (timer == TIMER_PROGRESS) {
        switch (m_downloader.m_status.load(std::memory_order_relaxed)) {
        case STATUS_DOWNLOADING:
            ShowDownloadProgress();
            break;
        case STATUS_CONVERTING:
            ShowConvertProgress();
            break;
        default:
            break;
        }
    } else if (timer == TIMER_NEWS) {
        ShowNews();
    }
}

void CtambleDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_progressTimer && m_progressTimer)
        OnTimer(TIMER_PROGRESS);
    else if (event->timerId() == m_newsTimer && m_newsTimer)
        OnTimer(TIMER_NEWS);
    QDialog::timerEvent(event);
}

int CtambleDlg::OnNewsReady()
{
    ShowNews();
    return 1;
}

bool CtambleDlg::JobRunning() const
{
    // The job's own status is set on its thread, a moment after the press.
    return m_jobRunning || m_downloader.m_status.load(std::memory_order_relaxed) != STATUS_IDLE;
}

void CtambleDlg::ShowNews()
{
    if (!m_newsPending || JobRunning() || !m_version.m_done.load(std::memory_order_acquire))
        return;
    for (int i = 0; i < 40; ++i) {
        const QString value = m_version.m_fields.GetValue(QString::asprintf("l%02d", i));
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
