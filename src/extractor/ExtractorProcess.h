#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>

// How long a run may take and how much it may write.
struct ProcessLimits {
    std::chrono::milliseconds overall{120'000};
    qint64 outputCap = 8 * 1024 * 1024;
    qint64 errorCap = 256 * 1024;
};

// How a run ended, with what it wrote (at most the caps).
struct ProcessResult {
    enum class End {
        Exited,
        // Killed by a signal it did not ask for (a crash).
        Crashed,
        // stdout passed its cap; the process was ended.
        TooMuchOutput,
        TimedOut,
        Aborted,
        FailedToStart,
    };
    End end = End::FailedToStart;
    // Valid when Exited.
    int exitCode = -1;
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
class ExtractorProcess {
public:
    ExtractorProcess();
    ~ExtractorProcess();
    ExtractorProcess(const ExtractorProcess&) = delete;
    ExtractorProcess& operator=(const ExtractorProcess&) = delete;

    ProcessResult Run(const QString& program, const QStringList& arguments,
                      const ProcessLimits& limits, const std::atomic<bool>& abort);

private:
    // Reads what the pipes hold into result; false when stdout passed its cap.
    bool Drain(ProcessResult& result, const ProcessLimits& limits);
    // SIGTERM to the group, a short grace for the leader, then SIGKILL to the
    // group; reaps the leader.
    void EndGroup();

    QProcess m_process;
    qint64 m_group = 0;
};

// A run in one call.
ProcessResult RunExtractorProcess(const QString& program, const QStringList& arguments,
                                  const ProcessLimits& limits, const std::atomic<bool>& abort);
