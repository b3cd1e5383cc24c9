#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What `ffprobe -v error <args>` prints on stdout.
QString FfprobeOutput(const QStringList& args);

// A subtitle file as ffprobe reads it: its one stream's codec and each cue's
// start and end in seconds.
struct ProbedCue {
    double start = 0;
    double end = 0;
};
struct ProbedSubtitles {
    QString codec;
    std::vector<ProbedCue> cues;
};
ProbedSubtitles ProbeSubtitles(const QString& path);

// ffprobe reads path as SubRip holding expected's cues, each start and end
// within tolerance seconds.
void ExpectSubRip(const QString& path, const std::vector<ProbedCue>& expected, double tolerance);
