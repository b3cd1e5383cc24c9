// The queue on real jobs: the user's own small clips (converted where they
// are, no download), a missing file and plain words in between, and a
// trickling stream to stop a queue in the middle of a download.
#include "download/AddressLines.h"
#include "download/JobQueue.h"
#include "support/JobTest.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>

namespace {

TEST(AddressLinesTest, PastedTextAndBatchFiles)
{
    const struct {
        const char* name;
        QString text;
        QStringList pasted;
        QStringList batch;
    } cases[] = {
        {"one line", "http://a.example/v.mp4", {"http://a.example/v.mp4"}, {"http://a.example/v.mp4"}},
        {"blank and space-only lines", "a\n\n   \nb\n", {"a", "b"}, {"a", "b"}},
        {"every line end", "a\r\nb\rc\nd", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        {"surrounding spaces and tabs", "  a \t\n\tb  ", {"a", "b"}, {"a", "b"}},
        {"comments, indented too", "# mine\na\n   # later\nb#c", {"# mine", "a", "# later", "b#c"},
         {"a", "b#c"}},
        {"spaces inside stay", " /home/me/My clip.mp4 ", {"/home/me/My clip.mp4"}, {"/home/me/My clip.mp4"}},
        {"nothing", "", {}, {}},
        {"only blanks and comments", "\n \n#x\n", {"#x"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressLines(c.text), c.pasted) << c.name;
        EXPECT_EQ(BatchFileLines(c.text), c.batch) << c.name;
    }
}

class JobQueueTest : public JobTest {
protected:
    static void SetUpTestSuite()
    {
        s_clips = std::make_unique<QTemporaryDir>();
        for (const char* name : {"A.mp4", "B.mkv", "C.mp4"})
            MakeClip(s_clips->filePath(name));
    }
    static void TearDownTestSuite() { s_clips.reset(); }
    static QString Clip(const char* name) { return s_clips->filePath(name); }

    JobQueueTest()
    {
        QObject::connect(&queue, &JobQueue::jobStarted, [this](const QString& address) { started << address; });
        QObject::connect(&queue, &JobQueue::jobFinished, [this](const QString& address, const JobOutcome& outcome) {
            ended << address;
            outcomes.push_back(outcome);
        });
        QObject::connect(&queue, &JobQueue::queueFinished, [this](const QueueTally& t) {
            tally = t;
            ++queueEnds;
        });
        QObject::connect(&queue, &JobQueue::waitingChanged, [this](qsizetype n) { waitingSeen << n; });
    }

    // Until the running job is downloading its stream into a temp file.
    bool WaitForDownload()
    {
        return WaitUntil([this] {
            QCoreApplication::processEvents();
            return job.Stage() == JobStage::Downloading && job.Downloaded() > 0 && !TempFiles().isEmpty();
        });
    }

    void ClearRecords()
    {
        started.clear();
        ended.clear();
        outcomes.clear();
        waitingSeen.clear();
        queueEnds = 0;
        for (const QString& file : OutputFiles())
            QFile::remove(output.filePath(file));
    }

    // Runs the event loop until the queue has ended; false after a minute.
    bool WaitForQueueEnd()
    {
        QEventLoop loop;
        QObject::connect(&queue, &JobQueue::queueFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (queue.Running())
            loop.exec();
        return !queue.Running();
    }

    static inline std::unique_ptr<QTemporaryDir> s_clips;
    JobQueue queue{job};
    QStringList started;
    QStringList ended;
    std::vector<JobOutcome> outcomes;
    QueueTally tally;
    int queueEnds = 0;
    QList<qsizetype> waitingSeen;
};

TEST_F(JobQueueTest, ANameWrittenEarlierInTheRunGetsANumber)
{
    // Two clips of one name in two folders; an AVI of that name from before.
    QDir(fixtures.path()).mkdir(QStringLiteral("other"));
    const QString second = fixtures.filePath(QStringLiteral("other/A.mp4"));
    ASSERT_TRUE(QFile::copy(Clip("A.mp4"), second));
    const FileState before = StateOf(WriteFixture(output.filePath("A.avi"), "an old file"));

    for (const QString& address : {Clip("A.mp4"), second, Clip("A.mp4")})
        queue.Add(address, output.path());
    ASSERT_TRUE(WaitForQueueEnd());

    // The old file is replaced, as ever; the run's own are kept.
    EXPECT_EQ(OutputFiles(), (QStringList{"A (2).avi", "A (3).avi", "A.avi"}));
    EXPECT_NE(StateOf(output.filePath("A.avi")), before);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[1].outputPath, output.filePath("A (2).avi"));

    // A new run starts with no names of its own.
    queue.Add(Clip("A.mp4"), output.path());
    ASSERT_TRUE(WaitForQueueEnd());
    EXPECT_EQ(outcomes.back().outputPath, output.filePath("A.avi"));
}

TEST_F(JobQueueTest, RunsInOrderAndAFailureDoesNotStopIt)
{
    const QString missing = fixtures.filePath("missing.mp4");
    const QString text = WriteFixture(fixtures.filePath("notes.mp4"), "milk, bread\n");
    const struct {
        const char* name;
        QStringList addresses;
        QStringList files;
        QStringList failed;
    } cases[] = {
        {"all saved", {Clip("A.mp4"), Clip("B.mkv"), Clip("C.mp4")}, {"A.avi", "B.avi", "C.avi"}, {}},
        {"failure in the middle", {Clip("A.mp4"), missing, Clip("C.mp4")}, {"A.avi", "C.avi"}, {missing}},
        {"failures first and last", {text, Clip("B.mkv"), missing}, {"B.avi"}, {text, missing}},
        {"words searched for count as not saved", {"cats and dogs", Clip("A.mp4")}, {"A.avi"}, {"cats and dogs"}},
        {"one", {Clip("B.mkv")}, {"B.avi"}, {}},
    };
    for (const auto& c : cases) {
        started.clear();
        ended.clear();
        queueEnds = 0;
        for (const QString& file : OutputFiles())
            QFile::remove(output.filePath(file));
        for (const QString& address : c.addresses)
            queue.Add(address, output.path());
        // The first starts at once, the rest wait.
        EXPECT_EQ(started, c.addresses.mid(0, 1)) << c.name;
        EXPECT_EQ(queue.Waiting(), c.addresses.size() - 1) << c.name;
        ASSERT_TRUE(WaitForQueueEnd()) << c.name;
        EXPECT_EQ(started, c.addresses) << c.name;
        EXPECT_EQ(ended, c.addresses) << c.name;
        EXPECT_EQ(queueEnds, 1) << c.name;
        EXPECT_EQ(tally.saved, c.addresses.size() - c.failed.size()) << c.name;
        EXPECT_EQ(tally.failed, c.failed) << c.name;
        EXPECT_FALSE(tally.stopped) << c.name;
        EXPECT_EQ(tally.folder, output.path()) << c.name;
        EXPECT_EQ(OutputFiles(), c.files) << c.name;
        EXPECT_TRUE(TempFiles().isEmpty()) << c.name;
    }
    // Each outcome is its own job's: the AVI's path of a saved one, the
    // reason of a failed one.
    ASSERT_EQ(outcomes.size(), 12u);
    EXPECT_EQ(outcomes[3].outputPath, output.filePath("A.avi"));
    EXPECT_TRUE(outcomes[4].Failed());
    EXPECT_TRUE(outcomes[4].reason.contains("missing.mp4")) << outcomes[4].reason.toStdString();
    EXPECT_EQ(outcomes[5].outputPath, output.filePath("C.avi"));
}

TEST_F(JobQueueTest, AddingWhileAJobRunsPutsTheAddressLast)
{
    queue.Add(Clip("A.mp4"), output.path());
    QObject::connect(&queue, &JobQueue::jobFinished, [this](const QString& address) {
        if (address == Clip("A.mp4"))
            queue.Add(Clip("C.mp4"), output.path());
    });
    queue.Add(Clip("B.mkv"), output.path());
    ASSERT_TRUE(WaitForQueueEnd());
    EXPECT_EQ(started, (QStringList{Clip("A.mp4"), Clip("B.mkv"), Clip("C.mp4")}));
    EXPECT_EQ(tally.saved, 3);
    EXPECT_EQ(queueEnds, 1);
}

TEST_F(JobQueueTest, AbortStopsTheRunningJobAndDropsTheRest)
{
    constexpr char kSlow[] = "http://media.example.org/slow.flv";
    server.ServeTrickle(kSlow);
    const struct {
        const char* name;
        // Stop once this many jobs have ended.
        int endedBefore;
    } cases[] = {
        {"in the first job", 0},
        {"in a later job", 1},
    };
    for (const auto& c : cases) {
        started.clear();
        ended.clear();
        QStringList addresses{QString::fromLatin1(kSlow), Clip("A.mp4"), Clip("B.mkv")};
        if (c.endedBefore == 1)
            addresses.prepend(Clip("C.mp4"));
        for (const QString& address : addresses)
            queue.Add(address, output.path());
        ASSERT_TRUE(WaitUntil([this] {
            QCoreApplication::processEvents();
            return job.Stage() == JobStage::Downloading && job.Downloaded() > 0 && !TempFiles().isEmpty();
        })) << c.name;
        queue.Abort();
        EXPECT_EQ(queue.Waiting(), 0) << c.name;
        ASSERT_TRUE(WaitForQueueEnd()) << c.name;
        EXPECT_EQ(started, addresses.mid(0, c.endedBefore + 1)) << c.name;
        EXPECT_TRUE(tally.stopped) << c.name;
        EXPECT_EQ(tally.failed, QStringList{QString::fromLatin1(kSlow)}) << c.name;
        EXPECT_TRUE(TempFiles().isEmpty()) << c.name;
        EXPECT_EQ(OutputFiles(), c.endedBefore == 1 ? QStringList{"C.avi"} : QStringList{}) << c.name;
        for (const QString& file : OutputFiles())
            QFile::remove(output.filePath(file));
    }
    // Nothing waits, so nothing starts later.
    QCoreApplication::processEvents();
    EXPECT_FALSE(queue.Running());
}

// The stopped job ends aborted among the failed, and the queue goes on:
// the next job starts with the abort cleared and is saved.
TEST_F(JobQueueTest, StopCurrentEndsTheRunningJobOnly)
{
    const QString slow = QStringLiteral("http://media.example.org/slow.flv");
    server.ServeTrickle(slow.toStdString());
    const struct {
        const char* name;
        QStringList addresses;
        QStringList files;
    } cases[] = {
        {"first of three", {slow, Clip("A.mp4"), Clip("B.mkv")}, {"A.avi", "B.avi"}},
        {"in the middle", {Clip("A.mp4"), slow, Clip("C.mp4")}, {"A.avi", "C.avi"}},
        {"the last", {Clip("B.mkv"), slow}, {"B.avi"}},
    };
    for (const auto& c : cases) {
        ClearRecords();
        for (const QString& address : c.addresses)
            queue.Add(address, output.path());
        ASSERT_TRUE(WaitForDownload()) << c.name;
        const qsizetype waiting = queue.Waiting();
        ASSERT_TRUE(queue.CanStopCurrent()) << c.name;
        EXPECT_TRUE(queue.StopCurrent()) << c.name;
        // Once stopping, a second stop (a held key) cannot reach the next job.
        EXPECT_FALSE(queue.CanStopCurrent()) << c.name;
        EXPECT_FALSE(queue.StopCurrent()) << c.name;
        EXPECT_EQ(queue.Waiting(), waiting) << c.name;
        ASSERT_TRUE(WaitForQueueEnd()) << c.name;

        EXPECT_EQ(started, c.addresses) << c.name;
        EXPECT_EQ(ended, c.addresses) << c.name;
        EXPECT_EQ(queueEnds, 1) << c.name;
        EXPECT_FALSE(tally.stopped) << c.name;
        EXPECT_EQ(tally.failed, QStringList{slow}) << c.name;
        EXPECT_EQ(tally.saved, c.addresses.size() - 1) << c.name;
        ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(c.addresses.size())) << c.name;
        const JobOutcome& stopped = outcomes[static_cast<std::size_t>(c.addresses.indexOf(slow))];
        EXPECT_TRUE(stopped.Failed()) << c.name;
        EXPECT_EQ(stopped.reached, JobStage::Downloading) << c.name;
        EXPECT_TRUE(stopped.keptStream.isEmpty()) << c.name;
        EXPECT_EQ(OutputFiles(), c.files) << c.name;
        EXPECT_TRUE(TempFiles().isEmpty()) << c.name;
    }
    // Nothing runs: nothing to stop or drop.
    EXPECT_FALSE(queue.CanStopCurrent());
    EXPECT_FALSE(queue.StopCurrent());
    EXPECT_EQ(queue.DropWaiting(), 0);
}

// A stop that comes after the job's worker has ended but before the queue
// has heard of it: the job keeps its outcome, and the flag it set does not
// reach the next job, whether that one waited or comes in a later run.
TEST_F(JobQueueTest, AStopMeetingTheJobsOwnEndIsHarmless)
{
    std::atomic<int> workerEnds{0};
    // On the worker's thread, before the queue's own queued handling.
    QObject::connect(&job, &DownloadJob::finished, [&workerEnds] { ++workerEnds; });
    const struct {
        const char* name;
        QStringList first;
        QStringList later;
    } cases[] = {
        {"a job waits behind", {Clip("A.mp4"), Clip("B.mkv")}, {}},
        {"the last job, then a new run", {Clip("A.mp4")}, {Clip("B.mkv")}},
    };
    for (const auto& c : cases) {
        ClearRecords();
        workerEnds = 0;
        for (const QString& address : c.first)
            queue.Add(address, output.path());
        // No events run meanwhile: the queue still holds the job as running.
        ASSERT_TRUE(WaitUntil([&workerEnds] { return workerEnds > 0; })) << c.name;
        EXPECT_TRUE(queue.StopCurrent()) << c.name;
        ASSERT_TRUE(WaitForQueueEnd()) << c.name;
        for (const QString& address : c.later)
            queue.Add(address, output.path());
        ASSERT_TRUE(WaitForQueueEnd()) << c.name;

        EXPECT_EQ(started, c.first + c.later) << c.name;
        // The last run's tally: every job of it saved.
        EXPECT_EQ(tally.saved, (c.later.isEmpty() ? c.first : c.later).size()) << c.name;
        EXPECT_TRUE(tally.failed.isEmpty()) << c.name;
        ASSERT_EQ(outcomes.size(), 2u) << c.name;
        EXPECT_FALSE(outcomes[0].Failed()) << c.name << outcomes[0].reason.toStdString();
        EXPECT_FALSE(outcomes[1].Failed()) << c.name << outcomes[1].reason.toStdString();
        EXPECT_EQ(OutputFiles(), (QStringList{"A.avi", "B.avi"})) << c.name;
        EXPECT_TRUE(TempFiles().isEmpty()) << c.name;
    }
}

// What a close writes down once the running job's worker has ended, before
// the queue has heard of the end: a job that got through, or that the user
// stopped, is not done again at the next start; one the close suspended is.
TEST_F(JobQueueTest, PendingOnceTheWorkerEndedLeavesOutWhatIsDone)
{
    const QString slow = QStringLiteral("http://media.example.org/slow.flv");
    server.ServeTrickle(slow.toStdString());
    enum class End { OnItsOwn, StoppedByTheUser, Suspended };
    const struct {
        const char* name;
        QStringList addresses;
        End end;
        QStringList pending;
    } cases[] = {
        {"got through", {Clip("A.mp4"), Clip("B.mkv")}, End::OnItsOwn, {Clip("B.mkv")}},
        {"stopped by the user", {slow, Clip("A.mp4")}, End::StoppedByTheUser, {Clip("A.mp4")}},
        {"suspended by a close", {slow, Clip("A.mp4")}, End::Suspended, {slow, Clip("A.mp4")}},
    };
    std::atomic<int> workerEnds{0};
    QObject::connect(&job, &DownloadJob::finished, [&workerEnds] { ++workerEnds; });
    const auto addresses = [](const QList<QueuedVideo>& videos) {
        QStringList list;
        for (const QueuedVideo& video : videos)
            list << video.address;
        return list;
    };
    for (const auto& c : cases) {
        ClearRecords();
        workerEnds = 0;
        for (const QString& address : c.addresses)
            queue.Add(address, output.path());
        if (c.end == End::OnItsOwn) {
            // No events run meanwhile: the queue still holds the job as running.
            ASSERT_TRUE(WaitUntil([&workerEnds] { return workerEnds > 0; })) << c.name;
        } else {
            ASSERT_TRUE(WaitForDownload()) << c.name;
            if (c.end == End::StoppedByTheUser)
                queue.StopCurrent();
            else
                job.Suspend();
        }
        job.Wait();
        EXPECT_EQ(addresses(queue.Pending()), c.addresses) << c.name;
        EXPECT_EQ(addresses(queue.PendingOnceEnded(job.Outcome())), c.pending) << c.name;
        queue.Abort();
        ASSERT_TRUE(WaitForQueueEnd()) << c.name;
    }
}

TEST_F(JobQueueTest, DropWaitingLeavesTheRunningJob)
{
    for (const char* clip : {"A.mp4", "B.mkv", "C.mp4"})
        queue.Add(Clip(clip), output.path());
    // The first job runs on its worker; the queue hears of its end only
    // from the event loop, not run here.
    ASSERT_EQ(queue.Waiting(), 2);
    EXPECT_EQ(queue.DropWaiting(), 2);
    EXPECT_EQ(queue.Waiting(), 0);
    EXPECT_EQ(queue.DropWaiting(), 0);
    EXPECT_TRUE(queue.Running());
    // A dropped address is no longer held: it can be queued again.
    EXPECT_FALSE(queue.Holds(Clip("B.mkv"), output.path()));
    queue.Add(Clip("C.mp4"), output.path());
    ASSERT_TRUE(WaitForQueueEnd());

    EXPECT_EQ(started, (QStringList{Clip("A.mp4"), Clip("C.mp4")}));
    EXPECT_EQ(queueEnds, 1);
    EXPECT_EQ(tally.saved, 2);
    EXPECT_TRUE(tally.failed.isEmpty());
    EXPECT_FALSE(tally.stopped);
    EXPECT_EQ(OutputFiles(), (QStringList{"A.avi", "C.avi"}));
    // Every change of the number waiting was told, the drop's too.
    EXPECT_EQ(waitingSeen, (QList<qsizetype>{0, 1, 2, 0, 1, 0}));
}

}  // namespace
