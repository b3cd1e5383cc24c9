#pragma once

#include "cli/RateMeter.h"

#include <QObject>

#include <cstdio>

class JobPresenter;

// Writes a job's entry to the console as the presenter tells it, the same
// text the window's log shows. On a terminal the live figure rewrites itself
// in place, the download's with its rate beside it ("12.3M 1.4M/s");
// elsewhere the presenter gives only the final figures.
class ConsoleStatus : public QObject {
public:
    ConsoleStatus(JobPresenter& presenter, std::FILE* out, bool live);

private:
    void ShowFigure(const QString& figure);
    QString RateSuffix(quint64 bytes, qint64 elapsedMs);
    void Write(const QString& text);

    std::FILE* m_out;
    bool m_live;
    // Characters of the figure written since the last text.
    qsizetype m_figureLength = 0;
    RateMeter m_rate;
    qint64 m_lastElapsedMs = -1;
};
