// What tamble-get decides without a process: exit statuses, stop signals,
// the live rate and the lines the console shows.

#include "cli/CliOptions.h"
#include "cli/ConsoleStatus.h"
#include "cli/ExitStatus.h"
#include "cli/InputArgument.h"
#include "cli/RateMeter.h"
#include "cli/StopSignals.h"
#include "download/JobPresenter.h"
#include "download/JobStatus.h"
#include "download/DownloadJob.h"
#include "support/StatusRecorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// ExitStatusFor lets a signal change the status only when the job did not end cleanly, and then
// returns 128 plus the signal number: SIGINT (2) gives 130 and SIGTERM (15) gives 143. A search
// with no signal gives 2, and a signal during the search still gives 130.
TEST(ExitStatusTest, ASavedFileStaysSavedWhateverSignalCame)
{
    // A signal of 0 means none arrived. Searched marks input that went to the search rather than
    // to a download.
    const struct {
        const char* name;
        int signal;
        bool searched;
        JobError jobError;
        int status;
    } cases[] = {
        {"saved", 0, false, JobError::None, 0},
        {"saved, then Ctrl-C", SIGINT, false, JobError::None, 0},
        {"saved, then terminated", SIGTERM, false, JobError::None, 0},
        {"failed", 0, false, JobError::Internet, 1},
        {"short stream", 0, false, JobError::ShortStream, 1},
        {"searched", 0, true, JobError::None, 2},
        {"Ctrl-C stopped the download", SIGINT, false, JobError::Internet, 130},
        {"terminated during the conversion", SIGTERM, false, JobError::Convert, 143},
        {"Ctrl-C during the search", SIGINT, true, JobError::None, 130},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExitStatusFor(c.signal, c.searched, c.jobError), c.status) << c.name;
}

// QueueExitStatus gives 0 whenever saved equals addresses, even after a signal. Otherwise a signal
// gives 128 plus its number (SIGHUP, 1, gives 129), and with no signal any unsaved address gives
// 1.
TEST(ExitStatusTest, SeveralAddressesExit0OnlyWhenEveryOneWasSaved)
{
    const struct {
        const char* name;
        int signal;
        int saved;
        int addresses;
        int status;
    } cases[] = {
        {"all saved", 0, 3, 3, 0},
        {"one failed", 0, 2, 3, 1},
        {"none saved", 0, 0, 2, 1},
        {"all saved, then Ctrl-C", SIGINT, 2, 2, 0},
        {"Ctrl-C stopped the queue", SIGINT, 1, 3, 130},
        {"terminated in the first job", SIGTERM, 0, 3, 143},
        {"hang-up", SIGHUP, 2, 3, 129},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueueExitStatus(c.signal, c.saved, c.addresses), c.status) << c.name;
}

// -a and --batch-file take their value either attached or as the next argument. "-" is kept as a
// batch file name, and everything after "--" is an address even when it looks like an option.
TEST(CliOptionsTest, AddressesAndBatchFilesInEveryForm)
{
    const struct {
        QStringList arguments;
        QStringList urls;
        QStringList batchFiles;
    } cases[] = {
        {{"a"}, {"a"}, {}},
        {{"a", "b", "c"}, {"a", "b", "c"}, {}},
        {{"-a", "list.txt"}, {}, {"list.txt"}},
        {{"--batch-file", "list.txt", "x"}, {"x"}, {"list.txt"}},
        {{"--batch-file=list.txt"}, {}, {"list.txt"}},
        {{"-alist.txt", "-a", "-"}, {}, {"list.txt", "-"}},
        {{"x", "--", "-a"}, {"x", "-a"}, {}},
    };
    // Each expectation is tagged with the joined arguments, so a failure names its case.
    for (const auto& c : cases) {
        const CliOptions options = ParseCliOptions(c.arguments);
        EXPECT_EQ(options.action, CliOptions::Action::Run) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.urls, c.urls) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.batchFiles, c.batchFiles) << c.arguments.join(' ').toStdString();
    }
}

// Each case runs in a child process of its own: the handlers and the first
// signal stay there.
class StopSignalsDeathTest : public ::testing::TestWithParam<int> {
protected:
    // The threadsafe style runs each death test in a freshly started copy of the binary. Installed
    // handlers and the recorded first signal therefore never leak into other tests.
    StopSignalsDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The first signal only records itself and asks the job to stop. The second makes the handler end
// the process with 128 plus the signal number and the interrupted line on stderr.
TEST_P(StopSignalsDeathTest, FirstAbortsTheJobASecondEndsAtOnce)
{
    const int signal = GetParam();
    // Inside the child, exit code 3 means the first signal was not recorded or did not reach the
    // job, and 4 means the second did not end the process. std::_Exit skips destructors, so only
    // the handler's own exit can match.
    EXPECT_EXIT(
        {
            DownloadJob job;
            // A job that ends at once (words go to the search): the runner
            // still reaches it.
            const auto running = std::make_shared<Job>(JobRequest(QStringLiteral("cats"), QDir::tempPath()),
                                                       JobSettings{});
            job.Start(running);
            SetStopTarget(&job);
            InstallStopSignals();
            std::raise(signal);
            // The first one only asks: the program goes on to clean up.
            if (!running->StopAsked() || StopSignal() != signal)
                std::_Exit(3);
            std::raise(signal);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(128 + signal), "^tamble-get: interrupted\n$");
}

// Each instance is named by its signal instead of the parameter's index.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsDeathTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT    ? "CtrlC"
                                                : info.param == SIGTERM ? "Terminate"
                                                                        : "HangUp");
                         });

// A relative argument is made absolute against the given folder, and cleaned, when it names
// something that exists or starts with ./ or ../. So "cats" changes and "missing.mp4" does not,
// while absolute paths, file: and web addresses, and the empty string pass through unchanged.
TEST(InputArgumentTest, RelativePathsBecomeAbsoluteOnlyWhenTheyArePaths)
{
    QTemporaryDir here;
    QDir(here.path()).mkpath(QStringLiteral("Videos"));
    // Each temporary QFile creates an empty file and closes it at the end of its statement, so
    // these paths exist for the checks below.
    QFile(here.filePath(QStringLiteral("Videos/clip.mp4"))).open(QIODevice::WriteOnly);
    QFile(here.filePath(QStringLiteral("cats"))).open(QIODevice::WriteOnly);
    const QString in = here.path() + QLatin1Char('/');
    const struct {
        QString argument;
        QString job;
    } cases[] = {
        {"Videos/clip.mp4", in + "Videos/clip.mp4"},
        {"Videos/../Videos/clip.mp4", in + "Videos/clip.mp4"},
        {"Videos", in + "Videos"},
        {"cats", in + "cats"},
        {"./missing.mp4", in + "missing.mp4"},
        {"../missing.mp4", QDir::cleanPath(in + "../missing.mp4")},
        {"missing.mp4", "missing.mp4"},
        {"cats and dogs", "cats and dogs"},
        {"/elsewhere/clip.mp4", "/elsewhere/clip.mp4"},
        {"file:Videos/clip.mp4", "file:Videos/clip.mp4"},
        {"http://www.youtube.com/watch?v=abcdefgh123", "http://www.youtube.com/watch?v=abcdefgh123"},
        {"www.youtube.com/watch?v=abcdefgh123", "www.youtube.com/watch?v=abcdefgh123"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InputFromArgument(c.argument, here.path()), c.job) << c.argument.toStdString();
}

// Add takes a time in milliseconds and the running total of bytes.
TEST(RateMeterTest, RateOverTheLastTwoSeconds)
{
    RateMeter meter;
    EXPECT_EQ(meter.BytesPerSecond(), 0u);
    meter.Add(0, 0);
    EXPECT_EQ(meter.BytesPerSecond(), 0u);
    // 100 KB every 100 ms: 1,000,000 bytes/s.
    for (qint64 ms = 100; ms <= 3000; ms += 100)
        meter.Add(ms, static_cast<quint64>(ms) * 1000);
    // At 3000 ms the window starts at 1000 ms: (3,000,000 - 1,000,000) bytes over 2 s gives
    // 1,000,000.
    EXPECT_EQ(meter.BytesPerSecond(), 1000000u);
    // Then nothing arrives: the rate falls to 0 once the window has passed.
    meter.Add(4000, 3000000);
    // The window now runs from 2000 ms, where the total was 2,000,000: 1,000,000 bytes over 2 s
    // gives 500,000.
    EXPECT_EQ(meter.BytesPerSecond(), 500000u);
    meter.Add(5000, 3000000);
    EXPECT_EQ(meter.BytesPerSecond(), 0u);
}

// The program's M here is 1,024,000 bytes. For example, 1433600 / 1024000 = 1.4 and 12697600 /
// 1024000 = 12.4.
TEST(RateMeterTest, FigureInTenthsOfTheProgramsM)
{
    const std::pair<quint64, const char*> cases[] = {
        {0, "0.0M/s"}, {102400, "0.1M/s"}, {1433600, "1.4M/s"}, {12697600, "12.4M/s"},
    };
    for (const auto& [rate, figure] : cases)
        EXPECT_EQ(RateFigure(rate), QLatin1String(figure)) << rate;
}

// What the console writes for a download that ends, as the presenter tells
// it, the output caught in memory.
std::string ShowDownload(bool live, JobError error)
{
    // A QCoreApplication must exist before the presenter and the console are built.
    EnsureCoreApplication();
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream gathers everything the console writes in memory. buffer and size hold the
    // final text only after fclose.
    std::FILE* out = open_memstream(&buffer, &size);
    {
        // The presenter's figure source returns these same values on every call.
        const JobFigures now{JobStage::Downloading, 1433600, 0};
        JobPresenter presenter([&now] { return now; },
                               live ? JobPresenter::Refresh::AtOnceAndOnTimer : JobPresenter::Refresh::FinalOnly);
        ConsoleStatus console(presenter, out, live);
        presenter.OnStageChanged(JobStage::Downloading, {});
        JobOutcome outcome;
        outcome.reached = JobStage::Downloading;
        outcome.error = error;
        outcome.bytes = 1433600;
        presenter.OnFinished(outcome);
    }
    // The presenter and the console go out of scope in the block above, so anything they write at
    // destruction is caught before the stream closes.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// "1.4M 0.0M/s" is 11 characters, hence 11 backspaces. After "1.4M", 7 spaces blank the leftover "
// 0.0M/s" and 7 backspaces return before the outcome word.
TEST(ConsoleStatusTest, TerminalShowsTheRateBesideTheSizeThenTheFinalSize)
{
    // The live figure, then back over it: the size alone, blanks over the
    // rest, and back again before the outcome.
    EXPECT_EQ(ShowDownload(true, JobError::None),
              " Done\nDownloading... 1.4M 0.0M/s" + std::string(11, '\b') + "1.4M" +
                  std::string(7, ' ') + std::string(7, '\b') + " Done\n");
}

// Without a terminal there is no live figure and there are no backspaces, only the final size and
// then Done or Error!.
TEST(ConsoleStatusTest, PipeShowsOnlyTheFinalSize)
{
    EXPECT_EQ(ShowDownload(false, JobError::None), " Done\nDownloading... 1.4M Done\n");
    EXPECT_EQ(ShowDownload(false, JobError::Internet), " Done\nDownloading... 1.4M Error!\n");
}

}  // namespace
