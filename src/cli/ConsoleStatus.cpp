#include "cli/ConsoleStatus.h"

#include "download/Downloader.h"
#include "download/StatusText.h"

#include <QCoreApplication>
#include <QTimerEvent>

ConsoleStatus::ConsoleStatus(const CDownloader& job, std::FILE* out, bool live)
    : m_job(job), m_out(out), m_live(live)
{
}

bool ConsoleStatus::event(QEvent* event)
{
    if (event->type() == WM_DOWNLOAD_STATUS) {
        const auto* status = static_cast<DownloadStatusEvent*>(event);
        OnDownloadStatus(status->wParam(), status->lParam());
        return true;
    }
    return QObject::event(event);
}

void ConsoleStatus::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    const int status = m_job.m_status.load(std::memory_order_relaxed);
    if (status == STATUS_DOWNLOADING)
        ShowLiveDownload();
    else if (status == STATUS_CONVERTING)
        ShowFigure(ConvertFigure(m_job.m_progress.load(std::memory_order_relaxed)));
}

void ConsoleStatus::OnDownloadStatus(int status, int error)
{
    switch (status) {
    case STATUS_IDLE:
        StopTimer();
        QCoreApplication::quit();
        return;
    case STATUS_DOWNLOADING:
        Write(StatusText(status, error, {}));
        m_downloadShown = true;
        StartTimer();
        m_rate = RateMeter();
        m_clock.start();
        if (m_live)
            ShowLiveDownload();
        return;
    case STATUS_CONVERTING:
        StopTimer();
        if (m_downloadShown) {
            m_downloadShown = false;
            ShowFigure(DownloadFigure(m_job.m_downloaded.load()));
        }
        // The job does not touch m_folder again once it posted this status.
        Write(StatusText(status, error, m_job.m_folder));
        m_convertShown = true;
        StartTimer();
        if (m_live)
            ShowFigure(ConvertFigure(0));
        return;
    case STATUS_SEARCHING:
        m_searched = true;
        Write(StatusText(status, error, {}));
        return;
    case STATUS_DONE:
        StopTimer();
        if (m_downloadShown) {
            m_downloadShown = false;
            ShowFigure(DownloadFigure(m_job.m_downloaded.load()));
        }
        if (m_convertShown) {
            m_convertShown = false;
            ShowFigure(ConvertFigure(m_job.m_progress.load()));
        }
        m_error = error;
        Write(StatusText(status, error, {}));
        return;
    default:
        Write(StatusText(status, error, {}));
        return;
    }
}

void ConsoleStatus::ShowFigure(const QString& figure)
{
    if (m_live) {
        // Step back over the previous figure and write the new one over it.
        QString text(m_figureLength, QLatin1Char('\b'));
        text += figure;
        if (figure.size() < m_figureLength) {
            const qsizetype extra = m_figureLength - figure.size();
            text += QString(extra, QLatin1Char(' ')) + QString(extra, QLatin1Char('\b'));
        }
        Write(text);
    } else {
        Write(figure);
    }
    m_figureLength = figure.size();
}

void ConsoleStatus::ShowLiveDownload()
{
    const quint64 downloaded = m_job.m_downloaded.load(std::memory_order_relaxed);
    m_rate.Add(m_clock.elapsed(), downloaded);
    ShowFigure(DownloadFigure(downloaded) + QLatin1Char(' ') + RateFigure(m_rate.BytesPerSecond()));
}

void ConsoleStatus::StartTimer()
{
    m_figureLength = 0;
    if (m_live)
        m_timer = startTimer(100);
}

void ConsoleStatus::StopTimer()
{
    if (m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void ConsoleStatus::Write(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
    std::fflush(m_out);
}
