// Whole jobs on pages whose video yt-dlp fetches in pieces (HLS, DASH with
// picture and sound apart), pages whose formats ask to be fetched in bounded
// ranges (YouTube's), and pages with several videos: Debian's yt-dlp, pages
// and media served on loopback, the AVIs read back with FFmpeg.
#include "download/DownloadJob.h"
#include "download/JobQueue.h"
#include "extractor/ProcessList.h"
#include "support/ExtractorPages.h"
#include "support/JobTest.h"
#include "support/MediaFiles.h"
#include "support/MediaProbe.h"
#include "support/PieceServer.h"
#include "support/StreamFiles.h"
#include "support/YouTubeAnswer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kNewsPage[] = "http://news.example/live";
constexpr char kHls[] = "http://media.example/hls/";
constexpr char kDash[] = "http://media.example/dash/";

class PageStreamsJobTest : public JobTest {
protected:
    PageStreamsJobTest() { SetExtractor(QString()); }

    // A page whose one video is the playlist or manifest at media.
    void ServePage(const std::string& media)
    {
        server.Serve(kNewsPage, ExtractorPage("in-pieces.html", {{"MEDIA", media}}));
    }

    // Everything in the temp folder, folders included: yt-dlp's pieces too;
    // not the settings folder the test itself made there.
    QStringList TempEntries() const
    {
        QStringList entries = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        entries.removeIf([](const QString& name) { return name.startsWith(QLatin1String("qt_temp-")); });
        return entries;
    }

    // The one AVI, XVID video and the sound as long as the pictures.
    void ExpectOneGoodAvi(double seconds)
    {
        const QStringList files = OutputFiles();
        ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
        ASSERT_TRUE(files[0].endsWith(".avi")) << files[0].toStdString();
        const QString path = output.filePath(files[0]);
        const ProbeInfo avi = ProbeFile(path);
        EXPECT_EQ(avi.format, "avi") << avi.error.toStdString();
        ASSERT_NE(avi.Find("video"), nullptr);
        EXPECT_EQ(FourCc(avi.Find("video")->codecTag), "XVID");
        EXPECT_NEAR(avi.Find("video")->frames, seconds * 10, 2);
        ASSERT_NE(avi.Find("audio"), nullptr);
        EXPECT_NEAR(avi.Find("audio")->soundSeconds, seconds, 0.25);
        EXPECT_TRUE(FfmpegDecodeErrors(path).isEmpty());
    }

    void ExpectNothingLeft()
    {
        EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(", ").toStdString();
        EXPECT_TRUE(ProcessesWorkingIn(temp.path()).empty());
    }

    QString Pieces(const char* name) const { return fixtures.filePath(QString::fromLatin1(name)); }
};

TEST_F(PageStreamsJobTest, HlsPageBecomesAnAvi)
{
    QDir(fixtures.path()).mkdir("hls");
    MakeHls(Pieces("hls"), {160, 120, 3.0, 10});
    ServeFolder(server, kHls, Pieces("hls"));
    ServePage(std::string(kHls) + "index.m3u8");

    EXPECT_EQ(RunJob(kNewsPage), kConvertedRun) << job.Outcome().Remark().toStdString();
    // AAC is no sound for MPEG-4 players.
    EXPECT_EQ(job.Outcome().Remark(), "converted, sound re-encoded as MP3");
    ExpectOneGoodAvi(3.0);
    // The live figure counted what yt-dlp wrote.
    EXPECT_GT(job.Outcome().bytes, 10000u);
    ExpectNothingLeft();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PageStreamsJobTest, DashPictureAndSoundApartBecomeOneAvi)
{
    QDir(fixtures.path()).mkdir("dash");
    MakeDash(Pieces("dash"), {160, 120, 3.0, 10});
    ServeFolder(server, kDash, Pieces("dash"));
    ServePage(std::string(kDash) + "manifest.mpd");

    EXPECT_EQ(RunJob(kNewsPage), kConvertedRun) << job.Outcome().Remark().toStdString();
    ExpectOneGoodAvi(3.0);
    ExpectNothingLeft();
}

// A segment that never comes: held until the test lets it go.
class HeldSegmentTest : public PageStreamsJobTest {
protected:
    HeldSegmentTest()
    {
        QDir(fixtures.path()).mkdir("hls");
        MakeHls(Pieces("hls"), {160, 120, 3.0, 10});
        ServeFolder(server, kHls, Pieces("hls"));
        server.ServeHandler(std::string(kHls) + "seg1.ts", [release = release](const httplib::Request&,
                                                                               httplib::Response& response) {
            for (int i = 0; i < 1200 && !*release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            response.status = 404;
        });
        ServePage(std::string(kHls) + "index.m3u8");
    }
    ~HeldSegmentTest() override { *release = true; }

    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(HeldSegmentTest, AbortDuringTheDownloadLeavesNothing)
{
    job.Start({QString::fromLatin1(kNewsPage), output.path()});
    ASSERT_TRUE(WaitUntil([&] { return !ProcessesWorkingIn(temp.path()).empty(); }));
    ASSERT_TRUE(WaitUntil([&] { return job.Stage() == JobStage::Downloading; }));
    job.Abort();
    EXPECT_TRUE(recorder.WaitForIdle(10000));
    job.Wait();

    EXPECT_TRUE(job.Outcome().Stopped());
    EXPECT_EQ(job.Outcome().reason, "");
    EXPECT_TRUE(OutputFiles().isEmpty());
    ExpectNothingLeft();
}

TEST_F(HeldSegmentTest, ServerThatStopsSendingEndsAfterTheStall)
{
    SetStallRule({5, 1024});
    EXPECT_EQ(RunJob(kNewsPage), (Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}}))
        << job.Outcome().Remark().toStdString();
    EXPECT_FALSE(job.Outcome().reason.isEmpty());
    EXPECT_TRUE(OutputFiles().isEmpty());
    ExpectNothingLeft();
}

// A page with two videos: each becomes a job of the queue, named by its
// own title.
TEST_F(PageStreamsJobTest, PageWithTwoVideosQueuesEach)
{
    const QString first = MakeClip(fixtures.filePath("first.mp4"), {160, 120, 2.0, 10});
    const QString second = MakeClip(fixtures.filePath("second.mp4"), {160, 120, 2.0, 10});
    server.ServeFile("http://media.example/first.mp4", first, "video/mp4");
    server.ServeFile("http://media.example/second.mp4", second, "video/mp4");
    server.Serve(kNewsPage, ExtractorPage("two-videos.html", {{"FIRST", "http://media.example/first.mp4"},
                                                          {"SECOND", "http://media.example/second.mp4"}}));

    JobQueue queue(job);
    QStringList started;
    QObject::connect(&queue, &JobQueue::jobStarted, [&](const QString& address) { started << address; });
    QueueTally tally;
    QEventLoop loop;
    QObject::connect(&queue, &JobQueue::queueFinished, [&](const QueueTally& ended) {
        tally = ended;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    queue.Add(QString::fromLatin1(kNewsPage), output.path());
    loop.exec();

    EXPECT_EQ(started.size(), 3) << started.join(", ").toStdString();
    EXPECT_EQ(tally.saved, 2);
    EXPECT_TRUE(tally.failed.isEmpty()) << tally.failed.join(", ").toStdString();
    const QStringList files = OutputFiles();
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    for (const QString& name : files) {
        const ProbeInfo avi = ProbeFile(output.filePath(name));
        EXPECT_EQ(avi.format, "avi") << name.toStdString();
        ASSERT_NE(avi.Find("video"), nullptr);
        EXPECT_EQ(avi.Find("video")->frames, 20);
    }
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(", ").toStdString();
}

// --- formats that ask for pieces, as YouTube's do ----------------------------

constexpr char kWatchPage[] = "http://watch.example/v/abcdefghijk";

// Several pieces for each file; a file smaller than one would not do (the
// loopback server's library answers a range past the end of a file with a
// Content-Range that does not fit it).
constexpr qint64 kChunk = 1024;

std::string ShapedUrl(const std::string& id)
{
    return "http://rr1.googlevideo.example/videoplayback?itag=" + id + "&expire=1999999999";
}

class ChunkedFormatsJobTest : public JobTest {
protected:
    ChunkedFormatsJobTest()
    {
        picture = MakeMarkedClip(fixtures.filePath("135.mp4"), {4, 25, 2, -1, kH264});
        sound = MakeMarkedClip(fixtures.filePath("140.m4a"), {4, 25, -1, 2, {"-c:a", "aac", "-f", "mp4"}});
        for (const QString& file : {picture, sound})
            EXPECT_GT(QFileInfo(file).size(), 3 * kChunk) << file.toStdString();
        for (const std::string id : {"18", "134", "135", "244", "140", "251"}) {
            const QString& file = YouTubeFormats().at(id).height > 0 ? picture : sound;
            logs[id] = ServePieces(server, ShapedUrl(id), file, kChunk);
            sources[id] = {ShapedUrl(id), 0, kChunk};
        }
        const QString answer = WriteFixture(fixtures.filePath("answer.json"), YouTubeAnswer(sources));
        SetExtractor(WriteSelectingStandIn(fixtures.filePath("yt-dlp"), answer));
        server.Serve(kWatchPage, "<html><head><title>Shaped</title></head><body>a player</body></html>");
    }

    // Every picture a key frame: a file of several pieces.
    inline static const QStringList kH264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                          "-g", "1", "-f", "mp4"};

    QString picture;
    QString sound;
    std::map<std::string, ShapedSource> sources;
    std::map<std::string, std::shared_ptr<PieceLog>> logs;
};

TEST_F(ChunkedFormatsJobTest, PairAskedInBoundedRangesBecomesOneAvi)
{
    EXPECT_EQ(RunJob(kWatchPage), kConvertedRun) << job.Outcome().Remark().toStdString();

    // The 480p H.264 picture and the AAC sound, nothing else.
    for (const auto& [id, log] : logs) {
        const std::vector<std::string> ranges = log->Ranges();
        std::string asked;
        for (const std::string& range : ranges)
            asked += range + "; ";
        EXPECT_EQ(!ranges.empty(), id == "135" || id == "140") << id << ": " << asked;
        for (const std::string& range : ranges)
            EXPECT_TRUE(IsBoundedRange(range, kChunk)) << id << ": " << range;
    }
    EXPECT_GT(logs.at("135")->Ranges().size(), 1u);
    const QStringList files = OutputFiles();
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    const ProbeInfo avi = ProbeFile(output.filePath(files[0]));
    EXPECT_EQ(avi.format, "avi") << avi.error.toStdString();
    EXPECT_NE(avi.Find("video"), nullptr);
    ASSERT_NE(avi.Find("audio"), nullptr);
    EXPECT_NEAR(avi.Find("audio")->soundSeconds, 4, 0.25);
}

// The picture's first answer waits for the sound's first request: a job that
// fetched them one after the other would get none (404 after the wait).
TEST_F(ChunkedFormatsJobTest, PictureAndSoundAreFetchedAtTheSameTime)
{
    QFile file(fixtures.filePath("135.mp4"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string picture = file.readAll().toStdString();
    const qint64 soundSize = QFileInfo(fixtures.filePath("140.m4a")).size();
    server.ServeHandler(ShapedUrl("135"), [picture, sound = logs.at("140")](const httplib::Request&,
                                                                              httplib::Response& response) {
        for (int i = 0; i < 1000 && sound->Ranges().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (sound->Ranges().empty()) {
            response.status = 404;
            return;
        }
        response.set_content(picture, "video/mp4");
    });

    EXPECT_EQ(RunJob(kWatchPage), kConvertedRun) << job.Outcome().Remark().toStdString();
    // The figure counts both files.
    EXPECT_EQ(job.Outcome().bytes, static_cast<quint64>(qint64(picture.size()) + soundSize));
    EXPECT_EQ(OutputFiles().size(), 1);
}

// One file of the pair refused while the other's server has not answered
// yet: the job ends with the refusal at once, without waiting for the other.
TEST_F(ChunkedFormatsJobTest, EitherFileRefusedEndsTheOtherAtOnce)
{
    const struct {
        const char* name;
        std::string refused;
        std::string held;
        const char* subject;
    } cases[] = {
        {"sound refused", "140", "135", "the sound stream"},
        {"picture refused", "135", "140", "the video stream"},
    };
    for (const auto& c : cases) {
        const auto release = std::make_shared<std::atomic<bool>>(false);
        const auto answered = std::make_shared<std::atomic<bool>>(false);
        server.ServeHandler(ShapedUrl(c.refused), [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
        });
        server.ServeHandler(ShapedUrl(c.held), [release, answered](const httplib::Request&, httplib::Response& response) {
            for (int i = 0; i < 3000 && !*release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            *answered = true;
            response.status = 404;
        });

        EXPECT_NE(RunJob(kWatchPage), kConvertedRun) << c.name;
        // Ended while the other file's server still held its answer.
        EXPECT_FALSE(*answered) << c.name;
        *release = true;
        EXPECT_TRUE(job.Outcome().Failed()) << c.name;
        EXPECT_TRUE(job.Outcome().reason.contains(QLatin1String(c.subject)))
            << c.name << ": " << job.Outcome().reason.toStdString();
        EXPECT_TRUE(OutputFiles().isEmpty()) << c.name;
    }
}

// --- addresses that expire ---------------------------------------------------

// What the page gives for the changing format at one reading.
struct Lease {
    // Requests answered before every further one is refused with 403 (-1:
    // none is).
    int refuseAfter = -1;
    // Its address's expire=.
    qint64 expire = 1999999999;
    // Another, longer file in the format's place (and its size).
    bool otherFile = false;
};

struct FreshCase {
    const char* name;
    // The page's formats (18 alone: one file with both), and the one whose
    // address changes with each reading of the page.
    std::vector<std::string> ids;
    std::string changing;
    std::vector<Lease> leases;
    // yt-dlp's readings of the page, the job's own first among them.
    int readings;
    // The first range each lease's address was asked; "" for never.
    std::vector<std::string> firstRanges;
    // Empty: converted. Else the failure's reason.
    const char* reason = "";
};

void PrintTo(const FreshCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string LeaseUrl(const std::string& id, std::size_t lease, qint64 expire)
{
    return "http://rr1.googlevideo.example/videoplayback?itag=" + id + "&lease=" + std::to_string(lease) +
           "&expire=" + std::to_string(expire);
}

class FreshAddressJobTest : public ChunkedFormatsJobTest, public ::testing::WithParamInterface<FreshCase> {
protected:
    FreshAddressJobTest()
    {
        // The one file with both, for a page that has no other.
        const QString both = MakeMarkedClip(fixtures.filePath("18.mp4"), {4, 25, 2, 2, kH264 + QStringList{"-c:a", "aac"}});
        logs["18"] = ServePieces(server, ShapedUrl("18"), both, kChunk);
        for (auto& [id, source] : sources) {
            files[id] = id == "18" ? both : YouTubeFormats().at(id).height > 0 ? picture : sound;
            source.filesize = QFileInfo(files.at(id)).size();
        }
    }

    // The answer of the page with only ids, changed as given; its path.
    QString Answer(const QString& name, const std::vector<std::string>& ids,
                   const std::map<std::string, ShapedSource>& changed = {})
    {
        std::map<std::string, ShapedSource> chosen;
        for (const std::string& id : ids)
            chosen[id] = changed.count(id) ? changed.at(id) : sources.at(id);
        return WriteFixture(fixtures.filePath(name), YouTubeAnswer(chosen));
    }

    // The one AVI's digest; the AVI goes.
    QByteArray TakeAvi()
    {
        const QStringList avis = OutputFiles();
        if (avis.size() != 1)
            return {};
        const QString path = output.filePath(avis[0]);
        const QByteArray digest = StateOf(path).sha256;
        QFile::remove(path);
        return digest;
    }

    std::map<std::string, QString> files;
};

// A format whose address expires or is refused goes on at the address of a
// new reading of the page; what reaches the converter is the file as an
// uncut run has it, or another file whole.
TEST_P(FreshAddressJobTest, GoesOnAtAFreshAddress)
{
    const FreshCase& c = GetParam();
    const bool another = std::any_of(c.leases.begin(), c.leases.end(), [](const Lease& l) { return l.otherFile; });
    QByteArray uncut;
    if (*c.reason == '\0' && !another) {
        SetExtractor(WriteSelectingStandIn(fixtures.filePath("yt-dlp-uncut"), Answer("uncut.json", c.ids)));
        ASSERT_EQ(RunJob(kWatchPage), kConvertedRun) << job.Outcome().Remark().toStdString();
        uncut = TakeAvi();
        ASSERT_FALSE(uncut.isEmpty());
    }
    const QString longer = another ? MakeMarkedClip(fixtures.filePath("longer.mp4"), {6, 25, 2, -1, kH264}) : QString();
    QStringList answers;
    std::vector<std::shared_ptr<PieceLog>> leaseLogs;
    for (std::size_t n = 0; n < c.leases.size(); ++n) {
        const Lease& lease = c.leases[n];
        const QString file = lease.otherFile ? longer : files.at(c.changing);
        const std::string url = LeaseUrl(c.changing, n + 1, lease.expire);
        leaseLogs.push_back(ServePieces(server, url, file, kChunk, lease.refuseAfter));
        answers << Answer(QStringLiteral("answer-%1.json").arg(n + 1), c.ids,
                          {{c.changing, {url, QFileInfo(file).size(), kChunk}}});
    }
    const QString standIn = WriteSelectingStandIn(fixtures.filePath("yt-dlp"), answers);
    SetExtractor(standIn);

    // The figure, watched while the job runs: it never goes back.
    std::atomic<bool> ended{false};
    std::vector<quint64> figures;
    std::thread watch([&] {
        while (!ended) {
            if (job.Stage() == JobStage::Downloading)
                figures.push_back(job.Downloaded());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const Messages messages = RunJob(kWatchPage);
    ended = true;
    watch.join();

    EXPECT_EQ(StandInRuns(standIn), c.readings);
    for (std::size_t n = 0; n < c.leases.size(); ++n) {
        const std::vector<std::string> asked = leaseLogs[n]->Ranges();
        EXPECT_EQ(asked.empty() ? "" : asked.front(), c.firstRanges.at(n)) << "lease " << n + 1;
        for (const std::string& range : asked)
            EXPECT_TRUE(IsBoundedRange(range, kChunk)) << "lease " << n + 1 << ": " << range;
    }
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
    if (*c.reason != '\0') {
        EXPECT_EQ(job.Outcome().error, JobError::Internet);
        EXPECT_EQ(job.Outcome().reason, c.reason);
        EXPECT_TRUE(OutputFiles().isEmpty());
        return;
    }
    ASSERT_EQ(messages, kConvertedRun) << job.Outcome().Remark().toStdString();
    if (!another) {
        EXPECT_EQ(TakeAvi(), uncut);
        return;
    }
    // The longer picture alone, whole: none of the first file's bytes.
    const QString avi = output.filePath(OutputFiles().value(0));
    EXPECT_TRUE(FfmpegDecodeErrors(avi).isEmpty());
    const ProbeInfo probe = ProbeFile(avi);
    ASSERT_NE(probe.Find("video"), nullptr);
    EXPECT_NEAR(probe.Find("video")->frames, 6 * 25, 2);
}

const std::vector<std::string> kPair{"18", "134", "135", "244", "140", "251"};
const std::vector<std::string> kOneFile{"18"};
const Lease kRefusedAfterTwo{2};
const Lease kRefused{0};
const Lease kWhole{};
const std::string kFirst = "bytes=0-1023";
const std::string kThird = "bytes=2048-3071";

INSTANTIATE_TEST_SUITE_P(
    Readings, FreshAddressJobTest,
    ::testing::Values(
        FreshCase{"PictureRefusedAfterTwoPiecesGoesOn", kPair, "135", {kRefusedAfterTwo, kWhole}, 2, {kFirst, kThird}},
        FreshCase{"SoundRefusedAfterTwoPiecesGoesOn", kPair, "140", {kRefusedAfterTwo, kWhole}, 2, {kFirst, kThird}},
        FreshCase{"OneFileRefusedAfterTwoPiecesGoesOn", kOneFile, "18", {kRefusedAfterTwo, kWhole}, 2,
                  {kFirst, kThird}},
        FreshCase{"ExpiredBeforeItsFirstRequestIsNeverAsked", kPair, "135", {Lease{-1, 1000}, kWhole}, 2,
                  {"", kFirst}},
        FreshCase{"AnotherSizeStartsAgain", kPair, "135", {kRefusedAfterTwo, Lease{-1, 1999999999, true}}, 2,
                  {kFirst, kFirst}},
        FreshCase{"RefusedAtThreeFreshAddressesFails", kPair, "135",
                  {kRefusedAfterTwo, kRefused, kRefused, kRefused, kWhole}, 4, {kFirst, kThird, kThird, kThird, ""},
                  "the server answered 403 Forbidden for the video stream, after 3 fresh addresses"},
        FreshCase{"RefusedAtTheFirstRequestFails", kPair, "135", {kRefused, kWhole}, 1, {kFirst, ""},
                  "the server answered 403 Forbidden for the video stream"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
