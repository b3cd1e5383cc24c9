/*
 * Runs an external program through QProcess on a thread without an event loop, polling it in 50 ms
 * slices. Run starts the program and takes its pid as the group id (the child calls setsid). It
 * then loops over checks of the abort flag, the overall deadline, the output caps and, in line
 * mode, the stall timer, until the program exits or a limit ends the run. Drain gathers stderr and
 * either buffers stdout or hands it, through HandLines, line by line to the caller. EndGroup runs
 * last every time: SIGTERM, then SIGKILL to the whole group, then the leader is reaped.
 */
#include "platform/ChildProcess.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <csignal>
#include <utility>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// How late an abort, a deadline or new output can be noticed.
constexpr int kSliceMs = 50;
// How long the leader gets after SIGTERM before the group is killed.
constexpr int kTermGraceMs = 500;
// Limit for starting, and for reaping after a kill.
constexpr int kReapMs = 5000;

}  // namespace

ChildProcess::ChildProcess()
{
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Its own session: the group id is its pid, and a terminal's signals
    // (Ctrl-C) reach us, not it; we end it ourselves.
    // It ends with us, even when we are killed: left running, it would go
    // on writing where the next run continues.
    const pid_t parent = ::getpid();
    // Runs in the child after fork, before exec. If the parent died before prctl took effect, the
    // child is already reparented and would never get the signal, so it exits with 127 instead.
    m_process.setChildProcessModifier([parent] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
}

ChildProcess::~ChildProcess()
{
    EndGroup();
}

void ChildProcess::SetWorkingDirectory(const QString& folder)
{
    m_process.setWorkingDirectory(folder);
}

ProcessResult ChildProcess::Run(const QString& program, const QStringList& arguments,
                                    const ProcessLimits& limits, const std::atomic<bool>& abort)
{
    return Run(program, arguments, limits, abort, {});
}

ProcessResult ChildProcess::Run(const QString& program, const QStringList& arguments,
                                    const ProcessLimits& limits, const std::atomic<bool>& abort,
                                    const OutputLine& onLine)
{
    ProcessResult result;
    m_onLine = onLine;
    m_pending.clear();
    m_process.start(program, arguments, QIODevice::ReadOnly);
    // On failure the result keeps End::FailedToStart and exitCode -1.
    if (!m_process.waitForStarted(kReapMs)) {
        EndGroup();
        return result;
    }
    // The pid is also the group id because the child made its own session.
    m_group = m_process.processId();

    const QDeadlineTimer deadline(limits.overall);
    // Stall is watched only in line mode with a positive limit; otherwise its deadline is set to
    // milliseconds::max().
    const bool watchStall = m_onLine && limits.stall.count() > 0;
    QDeadlineTimer stallDeadline(watchStall ? limits.stall : std::chrono::milliseconds::max());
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
        // waitForFinished returns false for a process that had already finished before the call,
        // so state() catches that exit.
        const bool finished = m_process.waitForFinished(kSliceMs) ||
                              m_process.state() == QProcess::NotRunning;
        // Draining once more after the exit picks up output written just before it, and hands on a
        // last unended line.
        const Drained drained = Drain(result, limits, finished);
        if (drained == Drained::TooMuch) {
            result.end = ProcessResult::End::TooMuchOutput;
            break;
        }
        if (finished)
            break;
        // Only a line the callback marks as progress resets the stall timer. Example: with a 30 s
        // limit and a progress line every 10 s, the run never stalls.
        if (drained == Drained::Progress) {
            stallDeadline.setRemainingTime(limits.stall);
        } else if (stallDeadline.hasExpired()) {
            result.end = ProcessResult::End::Stalled;
            break;
        }
    }
    // Only a natural exit reads the exit status; a run ended by a limit keeps exitCode -1.
    if (result.end == ProcessResult::End::Exited) {
        if (m_process.exitStatus() == QProcess::CrashExit)
            result.end = ProcessResult::End::Crashed;
        else
            result.exitCode = m_process.exitCode();
    }
    EndGroup();
    return result;
}

ChildProcess::Drained ChildProcess::Drain(ProcessResult& result, const ProcessLimits& limits,
                                                  bool atEnd)
{
    // stderr keeps its newest errorCap bytes: with a cap of 4, "abcdef" becomes "cdef".
    result.errors += m_process.readAllStandardError();
    if (result.errors.size() > limits.errorCap)
        result.errors = result.errors.right(limits.errorCap);
    m_process.setReadChannel(QProcess::StandardOutput);
    if (m_onLine)
        return HandLines(limits, atEnd);
    // One byte past the cap tells too much from just enough.
    result.output += m_process.read(limits.outputCap + 1 - result.output.size());
    if (result.output.size() <= limits.outputCap)
        return Drained::Read;
    // Cut back so the result holds exactly the cap.
    result.output.truncate(limits.outputCap);
    return Drained::TooMuch;
}

// Reads until a read returns nothing, each chunk at most cap+1 bytes; m_pending carries whatever
// follows the last newline into the next call.
ChildProcess::Drained ChildProcess::HandLines(const ProcessLimits& limits, bool atEnd)
{
    bool progress = false;
    for (;;) {
        // Never more than one line past the cap in memory.
        const QByteArray chunk =
            m_process.read(std::min(m_process.bytesAvailable(), limits.outputCap + 1));
        m_pending += chunk;
        qsizetype start = 0;
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
            // A line longer than the cap ends the run even when its newline has already come.
            if (end - start > limits.outputCap)
                return Drained::TooMuch;
            QByteArray line = m_pending.mid(start, end - start);
            if (line.endsWith('\r'))
                line.chop(1);
            // The call comes before the ||, so that short-circuiting never skips a line after one
            // that showed progress.
            progress = m_onLine(line) || progress;
            start = end + 1;
        }
        m_pending.remove(0, start);
        // An unended remainder longer than the cap ends the run as well.
        if (m_pending.size() > limits.outputCap)
            return Drained::TooMuch;
        if (chunk.isEmpty())
            break;
    }
    // At exit the last unended line is handed on; exchange leaves m_pending empty.
    if (atEnd && !m_pending.isEmpty())
        progress = m_onLine(std::exchange(m_pending, {})) || progress;
    return progress ? Drained::Progress : Drained::Read;
}

// m_group is 0 after a failed start or once the group has been ended. A destructor call after Run
// therefore only kills a leader that is somehow still running.
void ChildProcess::EndGroup()
{
    if (m_group <= 0) {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kReapMs);
        }
        return;
    }
    const auto group = static_cast<pid_t>(m_group);
    m_group = 0;
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(-group, SIGTERM);
        const QDeadlineTimer grace(kTermGraceMs);
        while (m_process.state() != QProcess::NotRunning && !grace.hasExpired())
            m_process.waitForFinished(kSliceMs);
    }
    // Also after a normal exit: whatever it started and left behind.
    ::kill(-group, SIGKILL);
    // Reaps the leader if it has not ended yet after SIGKILL.
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForFinished(kReapMs);
}

ProcessResult RunChildProcess(const QString& program, const QStringList& arguments,
                                  const ProcessLimits& limits, const std::atomic<bool>& abort)
{
    ChildProcess process;
    return process.Run(program, arguments, limits, abort);
}

ProcessResult RunChildProcess(const QString& program, const QStringList& arguments,
                                  const ProcessLimits& limits, const std::atomic<bool>& abort,
                                  const OutputLine& onLine)
{
    ChildProcess process;
    return process.Run(program, arguments, limits, abort, onLine);
}

QString VersionLine(const QString& program, const std::atomic<bool>& abort)
{
    // Ten seconds and 4 KiB are enough for a version banner; any end other than a zero exit gives
    // an empty string.
    ProcessLimits limits;
    limits.overall = std::chrono::seconds(10);
    limits.outputCap = 4096;
    const ProcessResult run = RunChildProcess(program, {QStringLiteral("--version")}, limits, abort);
    if (run.end != ProcessResult::End::Exited || run.exitCode != 0)
        return {};
    return QString::fromUtf8(run.output).section(QLatin1Char('\n'), 0, 0).trimmed();
}
