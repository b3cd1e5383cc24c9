// Whole jobs on pages of today's sites, read by Debian's yt-dlp: pages,
// media and the stream's faults all served on loopback.
#include "download/DownloadJob.h"
#include "extractor/ProcessList.h"
#include "support/ExtractorPages.h"
#include "support/FaultProxy.h"
#include "support/JobTest.h"
#include "support/MediaFiles.h"
#include "support/MediaProbe.h"
#include "support/NginxServer.h"
#include "support/SitePages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>
#include <memory>
#include <string>

namespace {

// Each page case points at this address, served from the clip the fixture makes.
constexpr char kMedia[] = "http://media.example/clips/clip.mp4";

class PageJobTest : public JobTest {
protected:
    PageJobTest()
    {
        SetExtractor(QString());
        // The clip is 160 by 120, and 2.0 seconds at 10 frames a second give the 20 frames and 2.0
        // s of sound that ExpectGoodAvi checks.
        clip = MakeClip(fixtures.filePath(QStringLiteral("clip.mp4")), {160, 120, 2.0, 10});
    }

    // The AVI as the other inputs' are checked: XVID video of every frame,
    // the sound as long as the pictures, a clean decode.
    void ExpectGoodAvi(const QString& name)
    {
        const ProbeInfo avi = ProbeFile(output.filePath(name));
        EXPECT_EQ(avi.format, "avi") << avi.error.toStdString();
        // ASSERT rather than EXPECT, since the lines below dereference what Find returns.
        ASSERT_NE(avi.Find("video"), nullptr);
        EXPECT_EQ(FourCc(avi.Find("video")->codecTag), "XVID");
        EXPECT_EQ(avi.Find("video")->frames, 20);
        ASSERT_NE(avi.Find("audio"), nullptr);
        EXPECT_NEAR(avi.Find("audio")->soundSeconds, 2.0, 0.15);
        EXPECT_TRUE(FfmpegDecodeErrors(output.filePath(name)).isEmpty());
    }

    QString clip;
};

// name is both the page's path under news.example and the instance's name. avi is the output
// expected from the page's title.
struct PageCase {
    const char* name;
    const char* page;
    const char* avi;
};

class PageWithVideoJobTest : public PageJobTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageWithVideoJobTest, GivesTheAviNamedAfterTheTitle)
{
    // The media is served before the run so that yt-dlp's request for it is answered. The page's
    // MEDIA placeholder is filled with kMedia.
    server.ServeFile(kMedia, clip, "video/mp4");
    const std::string address = std::string("http://news.example/") + GetParam().name;
    server.Serve(address, ExtractorPage(GetParam().page, {{"MEDIA", kMedia}}));

    EXPECT_EQ(RunJob(QString::fromStdString(address)), kConvertedRun) << job.Outcome().Remark().toStdString();
    EXPECT_TRUE(job.Outcome().Remark().isEmpty()) << job.Outcome().Remark().toStdString();
    ASSERT_EQ(OutputFiles(), QStringList{QString::fromUtf8(GetParam().avi)});
    ExpectGoodAvi(QString::fromUtf8(GetParam().avi));
    EXPECT_TRUE(TempFiles().isEmpty());
    // A page that yields a video never goes to the search.
    EXPECT_TRUE(opened.isEmpty());
    // The stream was asked for as yt-dlp would: its own user agent, not ours.
    for (const SiteServer::Seen& seen : server.Requests()) {
        // The page is fetched by both the job and yt-dlp, so only the media request is held to
        // yt-dlp's agent, which lacks MSIE.
        if (seen.target == kMedia) {
            EXPECT_EQ(seen.userAgent.find("MSIE"), std::string::npos) << seen.userAgent;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageWithVideoJobTest,
                         ::testing::Values(PageCase{"video_src", "video-src.html", "Прогулка у моря.avi"},
                                           PageCase{"og_video", "og-video.html", "Harbour at dawn.avi"},
                                           PageCase{"json_ld", "json-ld.html", "ビーチの一日.avi"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageJobTest, PageWithoutAVideoGoesToTheSearchLeavingNothing)
{
    const std::string address = "http://news.example/story";
    server.Serve(address, ExtractorPage("no-video.html", {}));

    EXPECT_EQ(RunJob(QString::fromStdString(address)), kSearchedRun);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(job.Outcome().note.isEmpty()) << job.Outcome().note.toStdString();
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(PageJobTest, PageLeadingToAFileOnThisComputerIsRefused)
{
    const FileState before = StateOf(clip);
    const std::string address = "http://news.example/local";
    server.Serve(address, ExtractorPage("og-video.html", {{"MEDIA", "file://" + clip.toStdString()}}));

    // Unlike a redirect to a file, which ends in an Internet error, a file: address found on a
    // page is refused as Other with its own reason.
    EXPECT_EQ(RunJob(QString::fromStdString(address)), (Messages{{1, 0}, {5, Code(JobError::Other)}, {0, 0}}));
    EXPECT_EQ(job.Outcome().reason, "a page never leads to a file on this computer");
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_EQ(StateOf(clip), before);
}

// The address is of a known site, yet the generic og-video page is served there, so the run must
// still find kMedia through yt-dlp.
TEST_F(PageJobTest, SitePageWithoutItsPlayerIsReadByYtDlp)
{
    // Today's page of one of the five sites: its own markers are gone.
    const std::string watch = "http://video.google.com/videoplay?docid=1234567";
    server.ServeFile(kMedia, clip, "video/mp4");
    server.Serve(watch, ExtractorPage("og-video.html", {{"MEDIA", kMedia}}));

    EXPECT_EQ(RunJob(QString::fromStdString(watch)), kConvertedRun) << job.Outcome().Remark().toStdString();
    EXPECT_EQ(OutputFiles(), QStringList{QStringLiteral("Harbour at dawn.avi")});
}

TEST_F(PageJobTest, AbortDuringTheExtractionLeavesNoYtDlp)
{
    // The page answers our own request at once, and holds yt-dlp's.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    // A User-Agent containing MSIE is answered at once. Any other request is held up to 600 × 50
    // ms = 30 s, or until release is set.
    server.ServeHandler("http://news.example/slow", [release](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("User-Agent").find("MSIE") == std::string::npos) {
            for (int i = 0; i < 600 && !*release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        response.set_content("<html><title>Slow</title></html>", "text/html");
    });
    job.Start({QStringLiteral("http://news.example/slow"), output.path()});
    // The test aborts only once a process naming the page exists, so the abort lands during
    // extraction.
    ASSERT_TRUE(WaitUntil([&] { return !ProcessesNaming("news.example/slow").empty(); }));
    job.Abort();
    EXPECT_TRUE(recorder.WaitForIdle(10000));
    job.Wait();
    *release = true;

    EXPECT_TRUE(job.Outcome().Stopped());
    EXPECT_EQ(job.Outcome().reason, "");
    // Abort must end yt-dlp itself, so no process naming the page may remain.
    EXPECT_TRUE(ProcessesNaming("news.example/slow").empty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

// A page whose stream is cut halfway: the rest is asked for with Range, and
// with the headers yt-dlp gave for it, again.
class PageResumeTest : public PageJobTest {
protected:
    // Members start in declaration order: nginx first, then the relay forwarding to its port, then
    // the proxy setting that routes the job through the relay. They end in reverse.
    NginxServer nginx;
    FaultProxy relay{nginx.Port()};
    ProxyEnvironment throughRelay{relay.Url()};
};

TEST_F(PageResumeTest, CutStreamResumesWithTheFormatsHeaders)
{
    ASSERT_TRUE(nginx.Running());
    const QString root = nginx.Root();
    ASSERT_TRUE(QFile::copy(clip, QDir(root).filePath(QStringLiteral("clip.mp4"))));
    // The page sets a session cookie; the video is on the same site.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("session")));
    // The media's address is on the page's own site, so its request goes through the same relay
    // and should carry the page's cookie.
    WriteFixture(QDir(root).filePath(QStringLiteral("session/story.html")),
                 QByteArray::fromStdString(ExtractorPage("video-src.html", {{"MEDIA", "http://news.example/clip.mp4"}})));
    // Only clip.mp4 is planned. Its first answer is cut halfway, which needs exactly one resumed
    // request, as the size check below expects.
    relay.Plan("clip.mp4", {FaultProxy::Fault::CutHalfway});

    EXPECT_EQ(RunJob(QStringLiteral("http://news.example/session/story.html")), kConvertedRun)
        << job.Outcome().Remark().toStdString();
    ASSERT_EQ(OutputFiles(), QStringList{QStringLiteral("Прогулка у моря.avi")});
    ExpectGoodAvi(QStringLiteral("Прогулка у моря.avi"));

    const std::vector<FaultProxy::Seen> seen = relay.Planned();
    ASSERT_EQ(seen.size(), 2u);
    // Returns the whole lowercased header line, name included, such as "range: bytes=…". Searching
    // after a CRLF keeps the request line from matching, and an absent header gives an empty
    // array.
    const auto header = [](const std::string& request, const char* name) {
        const QByteArray lower = QByteArray::fromStdString(request).toLower();
        const qsizetype at = lower.indexOf(QByteArray("\r\n") + name + ": ");
        return at < 0 ? QByteArray() : lower.mid(at + 2, lower.indexOf("\r\n", at + 2) - at - 2);
    };
    // The first request starts at the beginning, and the resumed one asks for a byte range.
    EXPECT_TRUE(header(seen[0].request, "range").isEmpty());
    EXPECT_TRUE(header(seen[1].request, "range").startsWith("range: bytes="));
    // User-Agent and Referer must exist on the first request and be sent unchanged on the resume.
    for (const char* name : {"user-agent", "referer"}) {
        EXPECT_FALSE(header(seen[0].request, name).isEmpty()) << name;
        EXPECT_EQ(header(seen[1].request, name), header(seen[0].request, name)) << name;
    }
    EXPECT_TRUE(header(seen[0].request, "referer").contains("news.example/session/story.html"));
    // The lines are lowercased, so the MSIE check looks for msie.
    EXPECT_FALSE(header(seen[0].request, "user-agent").contains("msie"));
    for (const FaultProxy::Seen& request : seen) {
        EXPECT_TRUE(header(request.request, "cookie").contains("session=tk-4711")) << request.request;
    }
}

}  // namespace
