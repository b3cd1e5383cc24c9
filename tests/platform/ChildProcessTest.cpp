// Running a separate program: its output capped, its whole process group
// ended however the run ends.
#include "platform/ChildProcess.h"

#include "extractor/ProcessList.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <future>

namespace {

// Each test gets a fresh temporary folder for its scripts and pid file, and an abort flag that
// starts false and is handed to every run.
class ChildProcessTest : public ::testing::Test {
protected:
    // A shell script in the test's folder, made executable.
    QString Script(const QString& name, const QByteArray& body) const
    {
        const QString path = WriteFixture(folder.filePath(name), "#!/bin/sh\n" + body);
        // Owner read, write and execute only, so the script can be started directly through its
        // shebang line.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // A script that leaves a "sleep" behind in its group, its pid in a file.
    QString WithChild(const QString& name, const QByteArray& rest) const
    {
        // The sleep runs in the background with both streams sent to /dev/null, so it holds none
        // of the run's output pipes. $! is its pid, written to child.pid before `rest` runs.
        return Script(name, "sleep 300 >/dev/null 2>&1 &\necho $! > '" + QFile::encodeName(ChildFile()) +
                                "'\n" + rest);
    }
    QString ChildFile() const { return folder.filePath(QStringLiteral("child.pid")); }
    qint64 Child() const
    {
        QFile file(ChildFile());
        // Gives 0 when the file is absent or does not hold a number, which the tests' ASSERT_GT
        // then rejects.
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }

    QTemporaryDir folder;
    std::atomic<bool> abort{false};
};

TEST_F(ChildProcessTest, ArgumentsAsAListAndBothStreamsRead)
{
    const QString program = Script(QStringLiteral("echo.sh"),
                                   "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
                                   "echo 'WARNING: w' >&2\necho 'ERROR: e' >&2\nexit 3\n");
    // The arguments carry brackets, spaces, $(...) and &, and each must arrive verbatim as one
    // argument. The later check that no file named nope exists shows that none went through a
    // shell.
    const ProcessResult run = RunChildProcess(
        program, {QStringLiteral("-f"), QStringLiteral("b[height<=?576]/b"), QStringLiteral("--"),
                  QStringLiteral("http://x.example/a b;$(touch nope)&c=1")},
        {}, abort);
    EXPECT_EQ(run.end, ProcessResult::End::Exited);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output, "[-f][b[height<=?576]/b][--][http://x.example/a b;$(touch nope)&c=1]");
    EXPECT_EQ(run.errors, "WARNING: w\nERROR: e\n");
    EXPECT_FALSE(QFile::exists(QStringLiteral("nope")));
}

TEST_F(ChildProcessTest, RunsInASessionOfItsOwn)
{
    // Field 6 of stat is the session id: the program leads its own.
    const QString program = Script(QStringLiteral("session.sh"),
                                   "cut -d' ' -f6 /proc/$$/stat\necho $$\n");
    const ProcessResult run = RunChildProcess(program, {}, {}, abort);
    // The first line is the script's session id and the second its pid; equal values make it the
    // session leader.
    const QList<QByteArray> lines = run.output.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << run.output.constData();
    EXPECT_EQ(lines[0], lines[1]);
}

TEST_F(ChildProcessTest, EveryEndLeavesNoProcessOfItsGroup)
{
    // hangs ends at its 1500 ms overall limit. floods writes 9437184 bytes (9 MiB) of zeros, which
    // is expected to exceed the default output cap. Every case also leaves a sleep behind that
    // must be gone once the run ends.
    const struct {
        const char* name;
        QByteArray rest;
        std::chrono::milliseconds overall;
        ProcessResult::End end;
    } cases[] = {
        {"exits", "echo null\nexit 0\n", std::chrono::seconds(60), ProcessResult::End::Exited},
        {"hangs", "sleep 300\n", std::chrono::milliseconds(1500), ProcessResult::End::TimedOut},
        {"floods", "head -c 9437184 /dev/zero\nsleep 300\n", std::chrono::seconds(60),
         ProcessResult::End::TooMuchOutput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the pid file first keeps Child from reading the previous case's sleep.
        QFile::remove(ChildFile());
        ProcessLimits limits;
        limits.overall = c.overall;
        const ProcessResult run =
            RunChildProcess(WithChild(QString::fromLatin1(c.name), c.rest), {}, limits, abort);
        EXPECT_EQ(run.end, c.end);
        EXPECT_LE(run.output.size(), limits.outputCap);
        const qint64 child = Child();
        ASSERT_GT(child, 0);
        // WaitFor polls the condition. The sleep belongs to the script's process group, so it is
        // expected to die only because the whole group was ended.
        EXPECT_TRUE(WaitFor([&] { return !IsAlive(child); })) << "sleep " << child << " outlived the run";
    }
}

TEST_F(ChildProcessTest, AbortEndsTheGroupWhileItRuns)
{
    const QString program = WithChild(QStringLiteral("waits.sh"), "sleep 300\n");
    // RunChildProcess blocks, so it runs on another thread while this one raises the abort flag.
    auto run = std::async(std::launch::async, [&] { return RunChildProcess(program, {}, {}, abort); });
    // Waiting for the pid file makes the abort land while the script and its sleep are running.
    ASSERT_TRUE(WaitFor([&] { return Child() > 0; }));
    abort = true;
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(run.get().end, ProcessResult::End::Aborted);
    const qint64 child = Child();
    EXPECT_TRUE(WaitFor([&] { return !IsAlive(child); })) << "sleep " << child << " outlived the run";
}

TEST_F(ChildProcessTest, StderrKeepsItsEndWhenCapped)
{
    // 400000 'w' bytes go to stderr, then a final line. The run still exits normally, and the
    // errors kept are exactly errorCap bytes ending with that line, so the cap keeps the tail.
    const QString program = Script(QStringLiteral("chatty.sh"),
                                   "head -c 400000 /dev/zero | tr '\\0' w >&2\necho 'ERROR: the last' >&2\n");
    const ProcessResult run = RunChildProcess(program, {}, {}, abort);
    EXPECT_EQ(run.end, ProcessResult::End::Exited);
    EXPECT_EQ(run.errors.size(), ProcessLimits{}.errorCap);
    EXPECT_TRUE(run.errors.endsWith("ERROR: the last\n"));
}

TEST_F(ChildProcessTest, LinesHandedOnWithoutTheirEnds)
{
    // 3000 lines hold more than the cap of 4096 bytes, but none is longer.
    const QString program = Script(QStringLiteral("lines.sh"),
                                   "printf 'one\\r\\n\\ntwo\\n'\nseq 1 3000\nprintf 'last'\n");
    ProcessLimits limits;
    limits.outputCap = 4096;
    QByteArrayList lines;
    const ProcessResult run = RunChildProcess(program, {}, limits, abort, [&](const QByteArray& line) {
        lines.append(line);
        // The return value says whether the line counts as progress, as the stall cases show;
        // false does not end this run.
        return false;
    });
    EXPECT_EQ(run.end, ProcessResult::End::Exited);
    EXPECT_TRUE(run.output.isEmpty());
    ASSERT_EQ(lines.size(), 3004);
    EXPECT_EQ(lines.mid(0, 4), (QByteArrayList{"one", "", "two", "1"}));
    EXPECT_EQ(lines.mid(3002), (QByteArrayList{"3000", "last"}));
}

TEST_F(ChildProcessTest, LineComesWhileTheProgramRuns)
{
    // The line ends the run through the abort flag: it came before the end.
    const QString program = WithChild(QStringLiteral("first.sh"), "echo first\nsleep 300\n");
    const ProcessResult run = RunChildProcess(program, {}, {}, abort, [&](const QByteArray& line) {
        abort = line == "first";
        return true;
    });
    EXPECT_EQ(run.end, ProcessResult::End::Aborted);
    const qint64 child = Child();
    EXPECT_TRUE(WaitFor([&] { return !IsAlive(child); })) << "sleep " << child << " outlived the run";
}

TEST_F(ChildProcessTest, LineReadingEndsWithoutProgressOrOnALongLine)
{
    // Only "progress" lines count; "tick" lines keep coming but do not.
    const struct {
        const char* name;
        QByteArray rest;
        ProcessResult::End end;
        int progress;
    } cases[] = {
        // Longer than the stall limit in all, never without progress for long.
        {"progresses", "for i in $(seq 1 15); do echo progress; sleep 0.1; done\n", ProcessResult::End::Exited, 15},
        {"only-ticks", "echo progress\nwhile :; do echo tick; sleep 0.1; done\n", ProcessResult::End::Stalled, 1},
        {"silent", "sleep 300\n", ProcessResult::End::Stalled, 0},
        {"long-line", "head -c 9000 /dev/zero | tr '\\0' x\nsleep 300\n", ProcessResult::End::TooMuchOutput, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ChildFile());
        ProcessLimits limits;
        // With a 1000 ms stall limit, progresses keeps every gap near 100 ms over 1.5 s and exits.
        // only-ticks and silent stall after their last progress line. long-line sends 9000 bytes
        // with no newline, above the 4096-byte cap, so it ends as TooMuchOutput.
        limits.outputCap = 4096;
        limits.stall = std::chrono::milliseconds(1000);
        int progress = 0;
        const ProcessResult run = RunChildProcess(
            WithChild(QString::fromLatin1(c.name), c.rest), {}, limits, abort, [&](const QByteArray& line) {
                // The bool adds 1 for a progress line and 0 otherwise, and returning the same test
                // tells the run which lines count as progress.
                progress += line == "progress";
                return line == "progress";
            });
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(progress, c.progress);
        const qint64 child = Child();
        ASSERT_GT(child, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsAlive(child); })) << "sleep " << child << " outlived the run";
    }
}

TEST_F(ChildProcessTest, MissingProgramFailsToStart)
{
    // A path in the empty folder that was never written.
    const ProcessResult run =
        RunChildProcess(folder.filePath(QStringLiteral("missing")), {}, {}, abort);
    EXPECT_EQ(run.end, ProcessResult::End::FailedToStart);
}

}  // namespace
