// A job meeting faults of the network and the file system: each ends at
// once, with the error code and a reason that names the fault.

#include "download/DownloadJob.h"
#include "download/AviName.h"
#include "support/FlvFiles.h"
#include "support/JobTest.h"
#include "support/SitePages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Runs whole download jobs against faults and checks that each ends at once with the expected
// messages, a reason naming the fault and nothing left behind. Four groups are covered: bad server
// answers, unusable output folders, stream addresses that must be percent-encoded on the way out,
// and titles too long for a file name. Each parameterised case supplies a function that fills the
// loopback SiteServer, or makes the folder, before the job runs. JobAnswerTest shares a `released`
// flag with its handlers so that a stream which never finishes can be let go when the fixture
// ends.
httplib::Server::Handler Answer(int status, std::string body)
{
    return [status, body](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "text/html");
    };
}

// --- what the server answers ------------------------------------------------

struct AnswerCase {
    const char* name;
    // Only the silent-stream case uses `released`; the others take it as `const auto&` and ignore
    // it.
    std::function<void(SiteServer&, const std::shared_ptr<std::atomic<bool>>& released)> serve;
    Messages messages;
    // Part of the job's reason (or of its note, for a search).
    const char* reason;
    // True only where the job is expected to open the search, checked as exactly one entry in
    // `opened`.
    bool searched;
};

// googletest uses this to print the case by its name in failure output instead of dumping its
// bytes, which include a std::function.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class JobAnswerTest : public JobTest, public ::testing::WithParamInterface<AnswerCase> {
protected:
    // Setting the flag on teardown lets the stalled provider leave its wait loop at once instead
    // of holding a server thread for up to 30 s.
    ~JobAnswerTest() override { *released = true; }

    // Shared with the handlers, which may outlive this fixture's own members.
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
};

TEST_P(JobAnswerTest, EndsWithAReasonThatNamesTheAnswer)
{
    const AnswerCase& c = GetParam();
    // The stall rule is set for every case, but only StreamFallsSilent relies on it to end as
    // "stalled" rather than wait on a silent stream.
    SetStallRule({1, 1024});
    c.serve(server, released);

    EXPECT_EQ(RunJob(QString::fromLatin1(kYouTubeClipWatch)), c.messages);
    EXPECT_TRUE(job.Outcome().Remark().contains(QString::fromLatin1(c.reason))) << job.Outcome().Remark().toStdString();
    // Only a page the job could not recognise is sent to the search; a stream error ends the job
    // without one.
    EXPECT_EQ(opened.size(), c.searched ? 1 : 0);
    // No AVI was begun, so none is named.
    EXPECT_TRUE(job.Outcome().outputPath.isEmpty()) << job.Outcome().outputPath.toStdString();
    // Nothing that came with an error is kept as a stream.
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(OutputFiles().isEmpty());
}

// Serves the watch page that the stream cases share; each of those cases then adds its own handler
// for the stream address.
void ServeYouTubePage(SiteServer& server)
{
    server.Serve(kYouTubeClipWatch, YouTubePage("My clip", "abcdefgh123", "tok", "key"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, JobAnswerTest,
    ::testing::Values(
        AnswerCase{"StreamNotFound",
                   [](SiteServer& server, const auto&) {
                       ServeYouTubePage(server);
                       server.ServeHandler(kYouTubeClipStream, Answer(404, "<html>no such video here</html>"));
                   },
                   Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}},
                   "the server answered 404 Not Found for the video stream", false},
        AnswerCase{"StreamServerError",
                   [](SiteServer& server, const auto&) {
                       ServeYouTubePage(server);
                       server.ServeHandler(kYouTubeClipStream, Answer(503, "overloaded, try later"));
                   },
                   Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}},
                   "the server answered 503 Service Unavailable for the video stream", false},
        AnswerCase{"StreamFallsSilent",
                   [](SiteServer& server, const std::shared_ptr<std::atomic<bool>>& released) {
                       ServeYouTubePage(server);
                       // The handler and its provider capture the shared_ptr by value, so the flag
                       // stays alive even after the fixture's members are destroyed.
                       server.ServeHandler(kYouTubeClipStream, [released](const auto&, httplib::Response& response) {
                           response.set_chunked_content_provider(
                               "video/x-flv", [released](size_t, httplib::DataSink& sink) {
                                   // A few bytes go out first so the download has begun, and then
                                   // nothing more is sent.
                                   sink.write("FLV\x01\x05 first bytes", 16);
                                   // Waits until the fixture releases it or 30 s pass, whichever
                                   // comes first; the job has to give up on its own before either.
                                   const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                                   while (!*released && std::chrono::steady_clock::now() < until)
                                       std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                   // Ends the chunked response so the server thread can finish its
                                   // request.
                                   sink.done();
                                   return true;
                               });
                       });
                   },
                   Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}}, "stalled", false},
        // The page is read whatever its status; unrecognised, it goes to the search.
        AnswerCase{"PageNotFoundGoesToTheSearch",
                   [](SiteServer& server, const auto&) {
                       // Only the page is served, and it answers 404; the job still reads its
                       // body, finds nothing it knows and turns to the search.
                       server.ServeHandler(kYouTubeClipWatch, Answer(404, "<html><title>Gone</title></html>"));
                   },
                   Messages{{1, 0}, {4, 0}, {5, 0}, {0, 0}},
                   "the server answered 404 Not Found for the page", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the output folder ------------------------------------------------------

struct FolderCase {
    const char* name;
    // Makes the folder under a scratch folder and returns its path.
    std::function<QString(const QString& scratch)> make;
    const char* reason;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class JobFolderTest : public JobTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(JobFolderTest, IsCheckedBeforeTheStream)
{
    const FolderCase& c = GetParam();
    // `make` builds the folder under the fixtures folder; an empty path means the fault cannot be
    // produced here, so the case is skipped.
    const QString folder = c.make(fixtures.path());
    if (folder.isEmpty())
        GTEST_SKIP() << "a read-only folder is writable for this user";
    ServeYouTubePage(server);
    server.ServeFile(kYouTubeClipStream, MakeFlv(fixtures.filePath("in.flv"), FlvParams{}));

    // Start is called directly rather than through RunJob because the output folder has to be the
    // faulty one; the test waits for the recorder to go idle and then joins the job.
    job.Start({QString::fromLatin1(kYouTubeClipWatch), folder});
    ASSERT_TRUE(recorder.WaitForIdle());
    job.Wait();

    EXPECT_EQ(recorder.Messages(), (Messages{{1, 0}, {5, Code(JobError::Other)}, {0, 0}}));
    EXPECT_TRUE(job.Outcome().Remark().contains(QString::fromLatin1(c.reason))) << job.Outcome().Remark().toStdString();
    EXPECT_TRUE(job.Outcome().Remark().contains(folder)) << job.Outcome().Remark().toStdString();
    // The stream was never asked for.
    EXPECT_EQ(server.Targets(), std::vector<std::string>{kYouTubeClipWatch});
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(job.Outcome().outputPath.isEmpty()) << job.Outcome().outputPath.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, JobFolderTest,
    ::testing::Values(
        FolderCase{"Missing",
                   [](const QString& scratch) { return scratch + QStringLiteral("/no/such/folder"); },
                   "does not exist"},
        FolderCase{"AFile",
                   [](const QString& scratch) {
                       const QString path = scratch + QStringLiteral("/plain file");
                       QFile file(path);
                       EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                       return path;
                   },
                   "is not a folder"},
        FolderCase{"ReadOnly",
                   [](const QString& scratch) {
                       const QString path = scratch + QStringLiteral("/read only");
                       QDir().mkpath(path);
                       // The owner keeps read and search rights but loses write, so writing into
                       // the folder should fail.
                       QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
                       // Whoever may write anyway (root) cannot see this fault.
                       return ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? QString() : path;
                   },
                   "cannot write into the output folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- stream addresses that need encoding on the way out ----------------------

struct AddressCase {
    const char* name;
    QString typed;
    std::string pageUrl;
    std::string page;
    // As it must arrive at the server.
    std::string streamTarget;
    QString aviName;
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class JobAddressTest : public JobTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(JobAddressTest, StreamWithSpacesAndAccentsIsSaved)
{
    const AddressCase& c = GetParam();
    // The stream is served only at its encoded target, so a request sent with a raw space or raw
    // UTF-8 bytes would not reach the served file.
    server.Serve(c.pageUrl, c.page);
    server.ServeFile(c.streamTarget, MakeFlv(fixtures.filePath("in.flv"), FlvParams{}));

    EXPECT_EQ(RunJob(c.typed), (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}})) << job.Outcome().Remark().toStdString();
    // Exactly two requests are expected, in this order: the page, then the stream at its encoded
    // address.
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{c.pageUrl, c.streamTarget}));
    EXPECT_EQ(OutputFiles(), QStringList{c.aviName});
}

INSTANTIATE_TEST_SUITE_P(
    Sites, JobAddressTest,
    ::testing::Values(
        // The player's source carries the address escaped: %20 and UTF-8 pairs.
        AddressCase{"EscapedInThePage",
                    QStringLiteral("http://video.google.com/videoplay?docid=-8113417128395566788"),
                    "http://video.google.com/videoplay?docid=-8113417128395566788",
                    GoogleVideoPage("Caf\xC3\xA9 clip",
                                    "http%3A%2F%2Fvideo.google.com%2Fget%2Fmy%20clip%2Fcaf%C3%A9.flv"),
                    "http://video.google.com/get/my%20clip/caf%C3%A9.flv",
                    QStringLiteral("GoogleVideo - Caf clip.avi")},
        // The player takes the address as the page writes it.
        AddressCase{"RawInThePage", QStringLiteral("http://www.youporn.com/watch/12345/my-clip/"),
                    "http://www.youporn.com/watch/12345?user_choice=Enter",
                    YouPornPage("My clip", "http://download.youporn.com/my clip/caf\xC3\xA9.flv"),
                    "http://download.youporn.com/my%20clip/caf%C3%A9.flv",
                    QStringLiteral("My clip.avi")}),
    [](const auto& info) { return std::string(info.param.name); });

// --- titles longer than a file name may be -----------------------------------

class JobFileNameTest : public JobTest {};

TEST_F(JobFileNameTest, LongTitleIsCutToANameThatFits)
{
    // The player service gives the whole title, however long.
    const QByteArray query = "m=1234567&amp;local=true&amp;u=40";
    // The player address carries the query base64-encoded, including its `&amp;` escapes.
    const std::string answerUrl =
        "http://www.pornotube.com/player/player.php?" + query.toBase64().toStdString();
    // A 300-character title: with the "PornoTube - " prefix and ".avi" it comes to 316 bytes, over
    // the name limit.
    server.Serve(answerUrl, PornoTubeAnswer(std::string(300, 'x'), "42", "1234567"));
    server.ServeFile("http://video.pornotube.com/42/1234567.flv",
                     MakeFlv(fixtures.filePath("in.flv"), FlvParams{}));

    EXPECT_EQ(RunJob(QStringLiteral("http://www.pornotube.com/media.php?m=1234567")),
              (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}}))
        << job.Outcome().Remark().toStdString();
    ASSERT_EQ(OutputFiles().size(), 1);
    const QString name = OutputFiles().front();
    // The prefix and the start of the title survive the cut.
    EXPECT_TRUE(name.startsWith(QStringLiteral("PornoTube - xxxxxxxxxx"))) << name.toStdString();
    // The ".avi" ending survives even though the title had to be shortened.
    EXPECT_TRUE(name.endsWith(QLatin1String("xxx.avi"))) << name.toStdString();
    // The name fills the limit exactly; the limit is counted in encoded bytes, not in characters.
    EXPECT_EQ(QFile::encodeName(name).size(), kMaxFileNameBytes);
}

}  // namespace
