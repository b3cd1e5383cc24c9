/*
 * Turns a job's stage signals and polled figures into log text. OnStageChanged appends each
 * stage's status text and starts a live figure, Tick redraws that figure from m_figures every
 * kRefreshMs, and EndFigure stops the timer and writes the final value before the next stage's
 * text or the outcome. m_shown records which figure is live, so EndFigure knows whether to show
 * bytes, permille or nothing.
 */
#include "download/JobPresenter.h"

#include "download/DownloadJob.h"
#include "download/StatusText.h"

JobPresenter::JobPresenter(FigureSource figures, Refresh refresh, QObject* parent)
    : QObject(parent), m_figures(std::move(figures)), m_refresh(refresh)
{
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &JobPresenter::Tick);
}

void JobPresenter::Follow(const DownloadJob& job)
{
    // Captures the job by reference, so the job must outlive every later tick and stage change
    // that reads these figures.
    m_figures = [&job] { return job.Figures(); };
    connect(&job, &DownloadJob::stageChanged, this, &JobPresenter::OnStageChanged);
    connect(&job, &DownloadJob::finished, this, &JobPresenter::OnFinished);
}

QStringList JobPresenter::RemarkLines(const JobOutcome& outcome)
{
    QStringList lines;
    if (!outcome.Remark().isEmpty())
        lines << outcome.Remark();
    // A failure may carry a word on what could help.
    if (outcome.Failed() && !outcome.note.isEmpty())
        lines << outcome.note;
    if (outcome.error == JobError::Convert && !outcome.keptStream.isEmpty())
        lines << QStringLiteral("the downloaded stream is kept at '%1'").arg(outcome.keptStream);
    if (!outcome.subtitles.isEmpty())
        lines << outcome.subtitles;
    return lines;
}

void JobPresenter::OnStageChanged(JobStage stage, const QString& outputPath)
{
    switch (stage) {
    case JobStage::GettingInfo:
    case JobStage::Searching:
        emit textAppended(StatusText(stage, JobError::None, {}));
        break;
    case JobStage::Downloading:
        emit textAppended(StatusText(stage, JobError::None, {}));
        m_downloadClock.start();
        StartFigure(Shown::Download);
        break;
    case JobStage::Converting: {
        // Reads the figures now to close the download line with its final byte count before the
        // conversion's text is appended.
        const JobFigures now = m_figures();
        EndFigure(now.bytes, now.permille);
        emit textAppended(StatusText(stage, JobError::None, outputPath));
        StartFigure(Shown::Convert);
        break;
    }
    default:
        break;
    }
}

void JobPresenter::OnFinished(const JobOutcome& outcome)
{
    // The outcome's own bytes and permille close whichever figure is live, so the last value shown
    // is the job's end state, not the last tick's.
    EndFigure(outcome.bytes, outcome.permille);
    emit textAppended(StatusText(JobStage::Done, outcome.error, {}));
    emit finished(outcome, RemarkLines(outcome));
}

void JobPresenter::Tick()
{
    // The job's own stage decides, so a tick between two stages shows nothing.
    const JobFigures now = m_figures();
    if (now.stage == JobStage::Downloading)
        ShowDownload(now.bytes, true);
    else if (now.stage == JobStage::Converting)
        emit figureChanged(ConvertFigure(now.permille));
}

void JobPresenter::StartFigure(Shown shown)
{
    m_shown = shown;
    // With FinalOnly the timer never runs and FigureLive stays false, so only EndFigure shows a
    // value.
    if (m_refresh == Refresh::FinalOnly)
        return;
    m_timer.start();
    if (m_refresh == Refresh::AtOnceAndOnTimer) {
        const JobFigures now = m_figures();
        if (shown == Shown::Download)
            ShowDownload(now.bytes, true);
        else
            emit figureChanged(ConvertFigure(now.permille));
    }
}

void JobPresenter::EndFigure(quint64 bytes, int permille)
{
    m_timer.stop();
    const Shown shown = m_shown;
    // m_shown is cleared before emitting, so a second EndFigure with no figure started since shows
    // nothing.
    m_shown = Shown::None;
    if (shown == Shown::Download)
        ShowDownload(bytes, false);
    else if (shown == Shown::Convert)
        emit figureChanged(ConvertFigure(permille));
}

void JobPresenter::ShowDownload(quint64 bytes, bool live)
{
    QString figure = DownloadFigure(bytes);
    // Only live figures get the suffix; before the download clock has started, the elapsed time
    // passed is 0.
    if (live && m_suffix)
        figure += m_suffix(bytes, m_downloadClock.isValid() ? m_downloadClock.elapsed() : 0);
    emit figureChanged(figure);
}
