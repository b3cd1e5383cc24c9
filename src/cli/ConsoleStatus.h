#pragma once

#include "cli/RateMeter.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdio>

class CDownloader;

// Prints a job's status messages the way the window's log shows them. On a
// terminal the live figure rewrites itself in place, the download's with its
// rate beside it ("12.3M 1.4M/s"); elsewhere only the final figures are
// printed. Quits the event loop when the job is idle again.
class ConsoleStatus : public QObject {
public:
    ConsoleStatus(const CDownloader& job, std::FILE* out, bool live);

    bool Searched() const { return m_searched; }
    int Error() const { return m_error; }

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void OnDownloadStatus(int status, int error);
    void ShowFigure(const QString& figure);
    void ShowLiveDownload();
    void StartTimer();
    void StopTimer();
    void Write(const QString& text);

    const CDownloader& m_job;
    std::FILE* m_out;
    bool m_live;
    int m_timer = 0;
    bool m_downloadShown = false;
    bool m_convertShown = false;
    qsizetype m_figureLength = 0;
    QElapsedTimer m_clock;
    RateMeter m_rate;
    bool m_searched = false;
    int m_error = 0;
};
