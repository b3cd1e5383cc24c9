#pragma once

#include <QColor>
#include <QString>
#include <QTextDocument>

#include <ostream>
#include <vector>

// What a person sees of a stretch of the log: its text, colour, weight and
// whether it is a link. Adjacent stretches that look the same are one run; a
// line feed belongs to the run in front of it.
struct LogRun {
    QString text;
    QColor colour;
    bool bold = false;
    bool link = false;

    bool operator==(const LogRun&) const = default;
};

std::vector<LogRun> LogRuns(const QTextDocument& document);

// The runs from character position `from` on, cut at that position.
std::vector<LogRun> LogRunsFrom(const QTextDocument& document, int from);

std::ostream& operator<<(std::ostream& out, const LogRun& run);
