/*
 * Runs one external program to the end on a blocking thread, polling it in short slices while it
 * collects capped stdout and stderr. Run starts the child and records its pid as the process-group
 * id; the two match because the child calls setsid before exec. The loop then checks the abort
 * flag and the overall deadline, waits one slice, and calls Drain. Every path out of Run ends in
 * EndGroup, which the destructor also calls. EndGroup resets m_group to 0, so a second call only
 * kills and waits on the QProcess child.
 */
#include "extractor/ExtractorProcess.h"

#include <QDeadlineTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// kSliceMs bounds how late an abort or a deadline is noticed, kTermGraceMs is the wait between
// SIGTERM and SIGKILL, and kReapMs is the wait both for starting and for reaping.
constexpr int kSliceMs = 50;
constexpr int kTermGraceMs = 500;
constexpr int kReapMs = 5000;

}  // namespace

ExtractorProcess::ExtractorProcess()
{
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Its own session: the group id is its pid, and a terminal's signals
    // (Ctrl-C) reach us, not it; we end it ourselves.
    m_process.setChildProcessModifier([] { ::setsid(); });
}

ExtractorProcess::~ExtractorProcess()
{
    EndGroup();
}

ProcessResult ExtractorProcess::Run(const QString& program, const QStringList& arguments,
                                    const ProcessLimits& limits, const std::atomic<bool>& abort)
{
    ProcessResult result;
    m_process.start(program, arguments, QIODevice::ReadOnly);
    // result.end keeps its default FailedToStart here, and m_group is still 0, so EndGroup only
    // kills and waits on the QProcess child.
    if (!m_process.waitForStarted(kReapMs)) {
        EndGroup();
        return result;
    }
    m_group = m_process.processId();

    const QDeadlineTimer deadline(limits.overall);
    result.end = ProcessResult::End::Exited;
    for (;;) {
        if (abort.load()) {
            result.end = ProcessResult::End::Aborted;
            break;
        }
        if (deadline.hasExpired()) {
            result.end = ProcessResult::End::TimedOut;
            break;
        }
        // The state check covers a child that had already finished before the call, because
        // waitForFinished returns false for a process that is not running.
        const bool finished = m_process.waitForFinished(kSliceMs) ||
                              m_process.state() == QProcess::NotRunning;
        // Drain runs on the finishing slice too, so whatever the child wrote just before it exited
        // is read before the loop breaks.
        if (!Drain(result, limits)) {
            result.end = ProcessResult::End::TooMuchOutput;
            break;
        }
        if (finished)
            break;
    }
    // Only a run that left the loop on its own reaches this point still marked Exited. A crash
    // replaces that with Crashed, and exitCode stays -1.
    if (result.end == ProcessResult::End::Exited) {
        if (m_process.exitStatus() == QProcess::CrashExit)
            result.end = ProcessResult::End::Crashed;
        else
            result.exitCode = m_process.exitCode();
    }
    EndGroup();
    return result;
}

bool ExtractorProcess::Drain(ProcessResult& result, const ProcessLimits& limits)
{
    result.errors += m_process.readAllStandardError();
    // Keeps the newest errorCap bytes. For example, with a cap of 256 KiB and 300 KiB collected,
    // the first 44 KiB are dropped.
    if (result.errors.size() > limits.errorCap)
        result.errors = result.errors.right(limits.errorCap);
    // One byte past the cap tells too much from just enough.
    m_process.setReadChannel(QProcess::StandardOutput);
    // Reads at most enough to bring output to cap+1. With an 8 MiB cap and 8 MiB already held, it
    // reads 1 byte, and that byte alone proves the overflow.
    result.output += m_process.read(limits.outputCap + 1 - result.output.size());
    if (result.output.size() <= limits.outputCap)
        return true;
    result.output.truncate(limits.outputCap);
    return false;
}

void ExtractorProcess::EndGroup()
{
    // With no group recorded (the child never started, or the group was already ended), only the
    // direct child can be killed.
    if (m_group <= 0) {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kReapMs);
        }
        return;
    }
    const auto group = static_cast<pid_t>(m_group);
    // Cleared before signalling, so a later call, such as the destructor's after Run, takes the
    // path above.
    m_group = 0;
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(-group, SIGTERM);
        const QDeadlineTimer grace(kTermGraceMs);
        while (m_process.state() != QProcess::NotRunning && !grace.hasExpired())
            m_process.waitForFinished(kSliceMs);
    }
    // Also after a normal exit: whatever it started and left behind.
    ::kill(-group, SIGKILL);
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForFinished(kReapMs);
}

ProcessResult RunExtractorProcess(const QString& program, const QStringList& arguments,
                                  const ProcessLimits& limits, const std::atomic<bool>& abort)
{
    ExtractorProcess process;
    return process.Run(program, arguments, limits, abort);
}
