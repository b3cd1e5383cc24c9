#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

// How long a run may take and how much it may write.
struct ProcessLimits {
    // milliseconds::max(): no limit.
    std::chrono::milliseconds overall{120'000};
    // Read line by line: the longest line.
    qint64 outputCap = 8 * 1024 * 1024;
    qint64 errorCap = 256 * 1024;
    // Read line by line, when not zero: the run ends as Stalled once no line
    // that showed progress came for this long (counted from the start).
    std::chrono::milliseconds stall{0};
};

// Takes one whole line of stdout, without its line end, while the program
// runs; returns whether the line shows progress.
using OutputLine = std::function<bool(const QByteArray& line)>;

// How a run ended, with what it wrote (at most the caps).
struct ProcessResult {
    enum class End {
        Exited,
        // Killed by a signal it did not ask for (a crash).
        Crashed,
        // stdout passed its cap; the process was ended.
        TooMuchOutput,
        TimedOut,
        // Read line by line: no progress line within the stall limit.
        Stalled,
        Aborted,
        FailedToStart,
    };
    End end = End::FailedToStart;
    // Valid when Exited.
    int exitCode = -1;
    // Empty when read line by line.
    QByteArray output;
    // Cut at its cap, keeping the end (where the last error is).
    QByteArray errors;
};

// One run of a separate program: arguments as a list (never a shell), stdin
// empty, in a session and process group of its own so that the whole group
// can be ended. Meant for a worker thread without an event loop: it waits in
// slices of about 50 ms, checking the abort flag between them. Whatever way
// the run ends, the group is killed and the program reaped before Run returns;
// the destructor does the same for a run cut short by an exception.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The folder the program starts in; the caller's own when not set.
    void SetWorkingDirectory(const QString& folder);

    ProcessResult Run(const QString& program, const QStringList& arguments,
                      const ProcessLimits& limits, const std::atomic<bool>& abort);
    // The same with stdout handed to onLine a line at a time, on the calling
    // thread, as it comes (within a slice); a last line without a line end
    // is handed on when the program exits.
    ProcessResult Run(const QString& program, const QStringList& arguments,
                      const ProcessLimits& limits, const std::atomic<bool>& abort,
                      const OutputLine& onLine);

private:
    enum class Drained { TooMuch, Read, Progress };
    // Reads what the pipes hold into result, or hands stdout's whole lines
    // to the line reader when there is one (with the last unended line when
    // atEnd). TooMuch when stdout, or one line of it, passed the cap;
    // Progress when a line showed progress.
    Drained Drain(ProcessResult& result, const ProcessLimits& limits, bool atEnd);
    Drained HandLines(const ProcessLimits& limits, bool atEnd);
    // SIGTERM to the group, a short grace for the leader, then SIGKILL to the
    // group; reaps the leader.
    void EndGroup();

    QProcess m_process;
    qint64 m_group = 0;
    OutputLine m_onLine;
    // Read line by line: the start of a line whose end has not come yet.
    QByteArray m_pending;
};

// A run in one call.
ProcessResult RunChildProcess(const QString& program, const QStringList& arguments,
                                  const ProcessLimits& limits, const std::atomic<bool>& abort);
// The same, stdout read line by line.
ProcessResult RunChildProcess(const QString& program, const QStringList& arguments,
                                  const ProcessLimits& limits, const std::atomic<bool>& abort,
                                  const OutputLine& onLine);

// The first line of `PROGRAM --version` (10 s at most), or empty when it
// cannot tell.
QString VersionLine(const QString& program, const std::atomic<bool>& abort);
