// The whole job over real HTTP: the loopback server stands in for the sites
// and the program reaches it as its proxy.

#include "download/DownloadJob.h"
#include "download/AviName.h"
#include "support/FlvFiles.h"
#include "support/SitePages.h"
#include "support/JobTest.h"
#include "support/SiteServer.h"
#include "support/StatusRecorder.h"
#include "support/TempDirEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Fixture for jobs on one fixed watch address, whose page points at the fixed stream address.
class DownloadJobTest : public JobTest {
protected:
    // The page carries fixed player arguments, so only the title, and with it the AVI name, varies
    // between tests.
    void ServeVideoPage(const std::string& title = "My clip")
    {
        server.Serve(kYouTubeClipWatch, YouTubePage(title, "abcdefgh123", "tok", "key"));
    }

    // By default the user types the watch address itself.
    Messages RunJob(const QString& typed = QString::fromLatin1(kYouTubeClipWatch)) { return JobTest::RunJob(typed); }
};

TEST_F(DownloadJobTest, ConvertsARecognisedVideo)
{
    // The colon in this title is dropped from the file name checked below.
    ServeVideoPage("My clip: the best!");
    server.ServeFile(kYouTubeClipStream, MakeFlv(fixtures.filePath("in.flv"), FlvParams{}));

    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}}));

    EXPECT_EQ(OutputFiles(), QStringList{"My clip the best!.avi"});
    const JobOutcome& outcome = job.Outcome();
    EXPECT_EQ(outcome.outputPath, output.filePath("My clip the best!.avi"));
    EXPECT_EQ(outcome.reached, JobStage::Converting);
    EXPECT_EQ(outcome.permille, 1000);
    // Larger than 12 bytes, the least a stream needs to go to the converter, and equal to what the
    // job reports as downloaded.
    EXPECT_GT(outcome.bytes, 12u);
    EXPECT_EQ(outcome.bytes, job.Downloaded());
    EXPECT_TRUE(TempFiles().isEmpty());
    // The job returns to Idle, while outcome.reached keeps the last stage it got to.
    EXPECT_EQ(job.Stage(), JobStage::Idle);
    EXPECT_EQ(outcome.error, JobError::None);
    EXPECT_TRUE(outcome.reason.isEmpty());
    EXPECT_TRUE(outcome.keptStream.isEmpty());

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, kYouTubeClipWatch);
    EXPECT_EQ(seen[1].target, kYouTubeClipStream);
    // Every request, page and stream alike, carries the same fixed user agent.
    for (const auto& request : seen)
        EXPECT_EQ(request.userAgent, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)");
    // Page and stream over one connection.
    EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
}

TEST_F(DownloadJobTest, StreamShorterThan12BytesIsNotConverted)
{
    ServeVideoPage();
    // Eleven bytes, one short of the 12 the converter needs: the job ends with code 1 and no
    // converting step.
    server.Serve(kYouTubeClipStream, "01234567890", "video/x-flv");

    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {2, 0}, {5, 1}, {0, 0}}));
    EXPECT_EQ(job.Outcome().bytes, 11u);
    EXPECT_EQ(job.Outcome().error, JobError::ShortStream);
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(DownloadJobTest, StreamOf12BytesGoesToTheConverterAndIsKeptWhenItFails)
{
    ServeVideoPage();
    // "not a video!" is exactly 12 bytes, so it reaches the converter, which fails on it.
    server.Serve(kYouTubeClipStream, "not a video!", "video/x-flv");

    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {2, 0}, {3, 0}, {5, Code(JobError::Convert)}, {0, 0}}));
    EXPECT_TRUE(OutputFiles().isEmpty());
    // The stream stays for the user, where the job says it is.
    ASSERT_EQ(TempFiles().size(), 1);
    // The kept stream's file name starts with the job's temporary prefix "tj".
    EXPECT_TRUE(TempFiles().front().startsWith(QLatin1String("tj")));
    EXPECT_EQ(job.Outcome().keptStream, temp.filePath(TempFiles().front()));
    EXPECT_FALSE(job.Outcome().reason.isEmpty());
    EXPECT_TRUE(job.Outcome().note.isEmpty());
}

TEST_F(DownloadJobTest, UnrecognisedAddressOpensTheSearch)
{
    // Each reserved character is percent-escaped in the query: space as %20, & as %26, # as %23
    // and % as %25.
    EXPECT_EQ(RunJob(QStringLiteral("cats & dogs #1 100%")),
              (Messages{{1, 0}, {4, 0}, {5, 0}, {0, 0}}));
    EXPECT_EQ(opened, QStringList{"http://www.tamble.example/search?client=tamble&q="
                                  "cats%20%26%20dogs%20%231%20100%25"});
    // Text that is no address never reaches the network.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(DownloadJobTest, SearchCarriesNonAsciiTextAsUtf8)
{
    // Each of the five Cyrillic letters is two bytes in UTF-8, hence the ten escapes expected.
    RunJob(QStringLiteral("Кошка"));
    EXPECT_EQ(opened, QStringList{"http://www.tamble.example/search?client=tamble&q="
                                  "%D0%9A%D0%BE%D1%88%D0%BA%D0%B0"});
}

TEST_F(DownloadJobTest, InternetErrorWhileExtracting)
{
    // The proxy points at port 1 on loopback, where nothing listens, so the page fetch itself
    // fails and the job ends before downloading.
    ProxyEnvironment dead(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {5, Code(JobError::Internet)}, {0, 0}}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(DownloadJobTest, InternetErrorWhileDownloading)
{
    ServeVideoPage();
    // Promises a megabyte, sends a little, then drops the connection.
    server.ServeHandler(kYouTubeClipStream, [](const auto&, httplib::Response& response) {
        // The answer declares 1<<20 bytes (1,048,576) but writes 16 and then returns false, which
        // drops the connection mid-body.
        response.set_content_provider(1 << 20, "video/x-flv",
                                      [](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write("FLV\x01\x05partial data", 16);
                                          return false;
                                      });
    });

    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}}));
    // The partial stream is removed, not kept as a failed conversion's stream would be.
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(OutputFiles().isEmpty());
}

TEST_F(DownloadJobTest, SecondJobStartsCleanAfterAFailedOne)
{
    ServeVideoPage();
    server.Serve(kYouTubeClipStream, "short", "video/x-flv");
    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {2, 0}, {5, 1}, {0, 0}}));

    // Replacing the stream shows that the failed job left nothing that stops the next one; the
    // third run then shows the search path still works.
    server.ServeFile(kYouTubeClipStream, MakeFlv(fixtures.filePath("in.flv"), FlvParams{}));
    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}}));
    EXPECT_EQ(OutputFiles(), QStringList{"My clip.avi"});

    EXPECT_EQ(RunJob(QStringLiteral("not a site")), (Messages{{1, 0}, {4, 0}, {5, 0}, {0, 0}}));
}

TEST_F(DownloadJobTest, RunsToTheEndWithoutATarget)
{
    // With the recorder disconnected the job has no listener for its signals and must still
    // finish.
    job.disconnect(&recorder);
    ServeVideoPage();
    server.ServeFile(kYouTubeClipStream, MakeFlv(fixtures.filePath("in.flv"), FlvParams{}));

    // Three trailing slashes on the folder test how the output path is joined.
    job.Start({QString::fromLatin1(kYouTubeClipWatch), output.path() + QStringLiteral("///")});
    job.Wait();
    // Delivers any queued signals, so the empty recorder below shows that nothing was received.
    QCoreApplication::processEvents();

    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_EQ(OutputFiles(), QStringList{"My clip.avi"});
    // Trailing separators of the folder are dropped.
    EXPECT_EQ(job.Outcome().outputPath, output.path() + QStringLiteral("/My clip.avi"));
}

TEST_F(DownloadJobTest, PageBeyondOneMebibyteIsCut)
{
    // The player arguments stand past the page buffer, so the page is not a video.
    server.Serve(kYouTubeClipWatch, "<title>Big</title>" + std::string(1 << 20, ' ') +
                            "swfArgs = {\"video_id\": \"abcdefgh123\", \"t\": \"tok\", \"sk\": \"key\"}");
    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {4, 0}, {5, 0}, {0, 0}}));
    // Only the page is fetched; the stream is never asked for.
    EXPECT_EQ(server.Targets(), std::vector<std::string>{kYouTubeClipWatch});
}

TEST_F(DownloadJobTest, ZeroByteEndsThePage)
{
    std::string page = "<title>Zero</title>";
    // Appended as a char, the zero byte stays inside the std::string and is served; the job reads
    // the page only up to it.
    page += '\0';
    page += "swfArgs = {\"video_id\": \"abcdefgh123\", \"t\": \"tok\", \"sk\": \"key\"}";
    server.Serve(kYouTubeClipWatch, page);
    EXPECT_EQ(RunJob(), (Messages{{1, 0}, {4, 0}, {5, 0}, {0, 0}}));
}

TEST_F(DownloadJobTest, DestroyingTheJobStopsItsDownload)
{
    ServeVideoPage();
    // The trickled stream never ends, so only destroying the job can stop the download.
    server.ServeTrickle(kYouTubeClipStream);

    auto doomed = std::make_unique<DownloadJob>();
    doomed->Start({QString::fromLatin1(kYouTubeClipWatch), output.path()});
    // At least 24 bytes in the Downloading stage guarantees the temporary stream exists before the
    // job is destroyed.
    ASSERT_TRUE(WaitUntil([&] {
        return doomed->Downloaded() >= 24 && doomed->Stage() == JobStage::Downloading;
    })) << "the download never got going";
    ASSERT_EQ(TempFiles().size(), 1);

    const auto started = std::chrono::steady_clock::now();
    doomed.reset();
    // Destruction must stop the transfer within five seconds, not wait for the stream to end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(OutputFiles().isEmpty());
}

TEST_F(DownloadJobTest, DestroyingTheJobWhileSavingLeavesNoStream)
{
    ServeVideoPage();
    // Long enough that the conversion is still running when the job goes.
    FlvParams flv;
    // A 640x360, 30-second clip keeps the converter busy long enough to destroy the job during the
    // conversion.
    flv.width = 640;
    flv.height = 360;
    flv.seconds = 30;
    server.ServeFile(kYouTubeClipStream, MakeFlv(fixtures.filePath("in.flv"), flv));

    auto doomed = std::make_unique<DownloadJob>();
    doomed->Start({QString::fromLatin1(kYouTubeClipWatch), output.path()});
    ASSERT_TRUE(WaitUntil([&] {
        return doomed->Stage() == JobStage::Converting || doomed->Stage() == JobStage::Done;
    }));
    // If the job ended first, the test would prove nothing, so it fails here instead.
    ASSERT_EQ(doomed->Stage(), JobStage::Converting) << "ended before it was saving";
    // Destroying while converting leaves neither the temporary stream nor a partial AVI.
    doomed.reset();

    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(OutputFiles().isEmpty());
}

TEST_F(DownloadJobTest, AbortStopsTheJobBetweenItsSteps)
{
    // No transfer runs for an unknown address: only the job's own check
    // keeps it from opening the search. It ends as stopped, not as failed.
    const auto stopped = std::make_shared<Job>(JobRequest(QStringLiteral("not a site"), output.path()), job.Settings());
    stopped->Stop();
    job.Start(stopped);
    // WaitForIdle waits for the recorded messages to settle; Wait then joins the job's work.
    EXPECT_TRUE(recorder.WaitForIdle());
    job.Wait();

    // Code 4 never appears: the stop is checked before the search opens.
    EXPECT_EQ(recorder.Messages(), (Messages{{1, 0}, {5, Code(JobError::Stopped)}, {0, 0}}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(job.Outcome().Stopped());
    EXPECT_EQ(job.Outcome().reason, "");
}

TEST(OutputPathTest, JoinsFolderAndName)
{
    const std::tuple<QString, QString> cases[] = {
        {QStringLiteral("/home/me/Videos"), QStringLiteral("/home/me/Videos/a.avi")},
        {QStringLiteral("/home/me/Videos/"), QStringLiteral("/home/me/Videos/a.avi")},
        {QStringLiteral("/home/me/Videos///"), QStringLiteral("/home/me/Videos/a.avi")},
        {QStringLiteral("/"), QStringLiteral("/a.avi")},
        {QStringLiteral("relative"), QStringLiteral("relative/a.avi")},
    };
    // Any number of trailing separators on the folder collapses to one before the name.
    for (const auto& [folder, path] : cases)
        EXPECT_EQ(OutputPath(folder, QStringLiteral("a.avi")), path) << folder.toStdString();
    // The third argument chooses the separator; "C:\\\\" in source is C: followed by two
    // backslashes, which collapse to one.
    EXPECT_EQ(OutputPath(QStringLiteral("C:\\\\"), QStringLiteral("a.avi"), QLatin1Char('\\')),
              QStringLiteral("C:\\a.avi"));
}

}  // namespace
