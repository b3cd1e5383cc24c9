#pragma once

#include "download/JobOutcome.h"
#include "download/JobStatus.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class DownloadJob;

// Turns a job's stage changes, live figures and outcome into what a log
// shows: texts appended in the normal colour, a live figure that rewrites
// itself in white, and the lines that tell why a job failed. The window's
// log and tamble-get's console are sinks for it; both show the same entry.
class JobPresenter : public QObject {
    Q_OBJECT
public:
    // How the live figure moves while a stage runs.
    enum class Refresh {
        // On every tick of the refresh timer.
        OnTimer,
        // At once when the stage begins, then on every tick.
        AtOnceAndOnTimer,
        // Not at all: only the stage's final figure is shown.
        FinalOnly,
    };
    using FigureSource = std::function<JobFigures()>;
    // Text added behind a live (not a final) download figure: the rate.
    using DownloadSuffix = std::function<QString(quint64 bytes, qint64 elapsedMs)>;

    static constexpr int kRefreshMs = 100;

    JobPresenter(FigureSource figures, Refresh refresh, QObject* parent = nullptr);

    // Presents `job` from now on: its signals and its live figures.
    void Follow(const DownloadJob& job);

    void SetDownloadSuffix(DownloadSuffix suffix) { m_suffix = std::move(suffix); }
    // A live figure is being kept up to date.
    bool FigureLive() const { return m_timer.isActive(); }

    // The lines that follow a job's entry: the reason of a failure (or the
    // note on a job that went through) and where a stream that could not be
    // converted is kept, then the line on the subtitles. Each begins in
    // lower case.
    static QStringList RemarkLines(const JobOutcome& outcome);

public slots:
    void OnStageChanged(JobStage stage, const QString& outputPath);
    void OnFinished(const JobOutcome& outcome);
    // One refresh: the figure of the stage the job is in now.
    void Tick();

signals:
    // Append text at the end, in the normal colour.
    void textAppended(const QString& text);
    // Replace the live figure (everything since the last appended text) with
    // this one, in white.
    void figureChanged(const QString& figure);
    // The job's entry is complete; these lines (possibly none) follow it.
    void finished(const JobOutcome& outcome, const QStringList& remarks);

private:
    enum class Shown { None, Download, Convert };

    void StartFigure(Shown shown);
    // Ends a live figure with its final value.
    void EndFigure(quint64 bytes, int permille);
    void ShowDownload(quint64 bytes, bool live);

    FigureSource m_figures;
    Refresh m_refresh;
    DownloadSuffix m_suffix;
    QTimer m_timer;
    QElapsedTimer m_downloadClock;
    Shown m_shown = Shown::None;
};
