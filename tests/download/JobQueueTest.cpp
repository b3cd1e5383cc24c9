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

}  // namespace
