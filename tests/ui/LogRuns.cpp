/*
 * Turns a QTextDocument into runs of like-looking text, so tests can compare what the log shows.
 * LogRunsFrom walks each fragment of each block, cuts it at position from, and hands it to Add,
 * which merges it into the last run when colour, weight and link state all match; the gap between
 * two blocks becomes a line feed on the last run.
 */
#include "ui/LogRuns.h"

#include <QTextBlock>
#include <QTextFragment>

namespace {

void Add(std::vector<LogRun>& runs, LogRun run)
{
    if (!runs.empty() && runs.back().colour == run.colour && runs.back().bold == run.bold &&
        runs.back().link == run.link)
        runs.back().text += run.text;
    else
        runs.push_back(std::move(run));
}

}  // namespace

std::vector<LogRun> LogRunsFrom(const QTextDocument& document, int from)
{
    std::vector<LogRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // With a fragment at 10 of length 5 and from 12, skip is 2 and mid(2) keeps three
            // characters; a skip of 5 or more drops the fragment.
            const int skip = std::max(0, from - fragment.position());
            if (skip >= fragment.length())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            Add(runs, {fragment.text().mid(skip), format.foreground().color(),
                       format.fontWeight() >= QFont::Bold, format.isAnchor()});
        }
        const int separator = block.position() + block.length() - 1;
        if (block.next().isValid() && separator >= from) {
            if (runs.empty())
                runs.push_back({});
            runs.back().text += QLatin1Char('\n');
        }
    }
    return runs;
}

std::vector<LogRun> LogRuns(const QTextDocument& document)
{
    return LogRunsFrom(document, 0);
}

std::ostream& operator<<(std::ostream& out, const LogRun& run)
{
    return out << '{' << '"' << run.text.toStdString() << "\" " << run.colour.name().toStdString()
               << (run.bold ? " bold" : "") << (run.link ? " link" : "") << '}';
}
