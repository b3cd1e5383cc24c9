// A job whose stream comes from nginx through a relay that breaks answers:
// cut streams are resumed or started again, never spliced; faults are tried
// again a bounded number of times. A link that only its answer explains is
// asked once until its verdict, and is then a stream like any other.

#include "download/DownloadJob.h"
#include "support/FaultProxy.h"
#include "support/FileContents.h"
#include "support/FlvFiles.h"
#include "support/JobTest.h"
#include "support/NginxServer.h"
#include "support/SitePages.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Fault = FaultProxy::Fault;

constexpr char kYouPornWatch[] = "http://www.youporn.com/watch/12345/my-clip/";
// Where nginx finds the page the job asks for: the query is not part of it.
constexpr char kPageFile[] = "watch/12345";

// One request for the stream, as the relay saw it.
struct ResumeAsked {
    // Whether it asked for the rest (Range with If-Range).
    bool rest;
    // The status the server (or the relay) answered.
    int status;
};

struct ResumeCase {
    const char* name;
    // Under nginx's root: "clip.flv", or "noranges/clip.flv" where nginx
    // serves no ranges.
    const char* path;
    std::vector<Fault> faults;
    std::vector<ResumeAsked> asked;
    // Another stream takes the file's place before the second request.
    bool replaced = false;
    // Empty: an AVI as from the intact (final) stream. Else part of the reason.
    const char* reason = "";
};

void PrintTo(const ResumeCase& c, std::ostream* os)
{
    *os << c.name;
}

int StatusOf(const std::string& statusLine)
{
    // "HTTP/1.1 206 Partial Content"
    const std::size_t space = statusLine.find(' ');
    return space == std::string::npos ? 0 : std::stoi(statusLine.substr(space + 1, 3));
}

bool AsksForTheRest(const std::string& request)
{
    const QByteArray lower = QByteArray::fromStdString(request).toLower();
    return lower.contains("\r\nrange: bytes=") && lower.contains("\r\nif-range: ");
}

// A small FLV of that length, made (in the folder) once for all cases.
const QByteArray& Stream(double seconds, const QTemporaryDir& folder)
{
    static std::map<double, QByteArray> made;
    QByteArray& stream = made[seconds];
    if (stream.isEmpty()) {
        FlvParams small;
        small.width = 160;
        small.height = 120;
        small.seconds = seconds;
        stream = ReadAll(MakeFlv(folder.filePath(QStringLiteral("%1.flv").arg(seconds)), small));
    }
    return stream;
}

class RelayedJobTest : public JobTest {
protected:
    RelayedJobTest() { SetStallRule({1, 1024}); }

    // Puts a file where nginx serves it: written aside and renamed, as a
    // site replaces a file, and dated apart from the one before it.
    void Publish(const QString& relative, const QByteArray& content, int secondsAgo)
    {
        const QString path = QDir(nginx.Root()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path + QStringLiteral(".new"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
        file.close();
        ASSERT_TRUE(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0);
    }

    // The AVI a faulty run wrote is the one an intact run of the same
    // stream writes, byte for byte; the intact run asks once.
    void ExpectTheAviOfAnIntactRun(const QString& typed, const std::string& path, const QString& avi)
    {
        const QByteArray resumed = ReadAll(output.filePath(avi));
        ASSERT_TRUE(QFile::remove(output.filePath(avi)));
        relay.Plan(path, {});
        ASSERT_EQ(RunJob(typed), (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}}));
        EXPECT_TRUE(resumed == ReadAll(output.filePath(avi)));
        EXPECT_EQ(relay.Planned().size(), 1u);
    }

    NginxServer nginx;
    FaultProxy relay{nginx.Port()};
    // The whole job goes through the relay to nginx, page and stream.
    ProxyEnvironment throughRelay{relay.Url()};
};

class ResumeJobTest : public RelayedJobTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeJobTest, EndsWithTheWholeStreamOrAReason)
{
    const ResumeCase& c = GetParam();
    ASSERT_TRUE(nginx.Running());
    const QByteArray& first = Stream(1.0, fixtures);
    const QByteArray& second = c.replaced ? Stream(2.0, fixtures) : first;
    const std::string streamUrl = std::string("http://download.youporn.com/") + c.path;
    Publish(QString::fromLatin1(kPageFile), QByteArray::fromStdString(YouPornPage("My clip", streamUrl)), 3600);
    Publish(QString::fromLatin1(c.path), first, 7200);
    if (c.replaced) {
        ASSERT_NE(first.size(), second.size());
    }
    relay.Plan(c.path, c.faults, [&](int request) {
        if (c.replaced && request == 1)
            Publish(QString::fromLatin1(c.path), second, 60);
    });

    const Messages messages = RunJob(QString::fromLatin1(kYouPornWatch));

    const std::vector<FaultProxy::Seen> seen = relay.Planned();
    ASSERT_EQ(seen.size(), c.asked.size()) << job.Outcome().Remark().toStdString();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(AsksForTheRest(seen[i].request), c.asked[i].rest) << "request " << i << ":\n" << seen[i].request;
        EXPECT_EQ(StatusOf(seen[i].answer), c.asked[i].status) << "request " << i;
    }
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();

    if (*c.reason != '\0') {
        EXPECT_EQ(messages, (Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}}));
        EXPECT_TRUE(job.Outcome().Remark().contains(QString::fromLatin1(c.reason))) << job.Outcome().Remark().toStdString();
        EXPECT_TRUE(OutputFiles().isEmpty());
        return;
    }
    ASSERT_EQ(messages, (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}})) << job.Outcome().Remark().toStdString();
    ASSERT_EQ(OutputFiles(), QStringList{"My clip.avi"});
    ExpectTheAviOfAnIntactRun(QString::fromLatin1(kYouPornWatch), c.path, QStringLiteral("My clip.avi"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ResumeJobTest,
    ::testing::Values(
        ResumeCase{"CutOnceHalfway", "clip.flv", {Fault::CutHalfway}, {{false, 200}, {true, 206}}},
        ResumeCase{"CutTwice", "clip.flv", {Fault::CutHalfway, Fault::CutHalfway},
                   {{false, 200}, {true, 206}, {true, 206}}},
        // The server sends the whole file again: the file starts again.
        ResumeCase{"ServerWithoutRanges", "noranges/clip.flv", {Fault::CutHalfway}, {{false, 200}, {true, 200}}},
        // If-Range no longer matches: the new file whole, not its second half.
        ResumeCase{"FileReplacedBetweenAttempts", "clip.flv", {Fault::CutHalfway}, {{false, 200}, {true, 200}},
                   true},
        ResumeCase{"ServerTroubleOnce", "clip.flv", {Fault::Answer503}, {{false, 503}, {false, 200}}},
        // Two stalls in a row end it, and nothing is left behind.
        ResumeCase{"NeverSendsABody", "clip.flv", {Fault::SilentAfterHeaders, Fault::SilentAfterHeaders},
                   {{false, 200}, {false, 200}}, false,
                   "the transfer stalled: less than 1024 bytes/s for 1 s (gave up after 2 attempts)"},
        ResumeCase{"ServerTroubleForEver", "clip.flv",
                   {Fault::Answer503, Fault::Answer503, Fault::Answer503, Fault::Answer503, Fault::Answer503},
                   {{false, 503}, {false, 503}, {false, 503}, {false, 503}, {false, 503}}, false,
                   "the server answered 503 Service Unavailable for the video stream (gave up after 5 attempts)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a link without a media extension ------------------------------------

struct ProbedCase {
    const char* name;
    // Under nginx's root, without an extension: served untyped, so its
    // first bytes decide.
    const char* path;
    std::vector<Fault> faults;
    std::vector<ResumeAsked> asked;
    bool replaced = false;
    // Null: an AVI as from the intact (final) stream. Else the job goes to
    // the search, and this is part of its note ("": no note).
    const char* searchNote = nullptr;
    // A page is served there instead of the stream.
    bool page = false;
};

void PrintTo(const ProbedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProbedLinkJobTest : public RelayedJobTest, public ::testing::WithParamInterface<ProbedCase> {};

TEST_P(ProbedLinkJobTest, EndsWithTheWholeStreamOrTheSearch)
{
    const ProbedCase& c = GetParam();
    ASSERT_TRUE(nginx.Running());
    const QByteArray& first = Stream(1.0, fixtures);
    const QByteArray& second = c.replaced ? Stream(2.0, fixtures) : first;
    QByteArray page = "<!DOCTYPE html><html><head><title>Holiday</title></head><body>";
    while (page.size() < 8000)
        page += "<p>Our holiday, day by day: <video src=\"/v/42.mp4\"></video></p>";
    Publish(QString::fromLatin1(c.path), c.page ? page : first, 7200);
    relay.Plan(c.path, c.faults, [&](int request) {
        if (c.replaced && request == 1)
            Publish(QString::fromLatin1(c.path), second, 60);
    });
    const QString link = QStringLiteral("http://media.example.org/") + QString::fromLatin1(c.path);

    const Messages messages = RunJob(link);

    const std::vector<FaultProxy::Seen> seen = relay.Planned();
    ASSERT_EQ(seen.size(), c.asked.size()) << job.Outcome().Remark().toStdString();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(AsksForTheRest(seen[i].request), c.asked[i].rest) << "request " << i << ":\n" << seen[i].request;
        EXPECT_EQ(StatusOf(seen[i].answer), c.asked[i].status) << "request " << i;
    }
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();

    if (c.searchNote != nullptr) {
        EXPECT_EQ(messages, (Messages{{1, 0}, {4, 0}, {5, 0}, {0, 0}}));
        EXPECT_EQ(opened.size(), 1);
        if (*c.searchNote == '\0')
            EXPECT_TRUE(job.Outcome().note.isEmpty()) << job.Outcome().note.toStdString();
        else
            EXPECT_TRUE(job.Outcome().note.contains(QString::fromLatin1(c.searchNote))) << job.Outcome().note.toStdString();
        EXPECT_TRUE(OutputFiles().isEmpty());
        return;
    }
    ASSERT_EQ(messages, (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}})) << job.Outcome().Remark().toStdString();
    ASSERT_EQ(OutputFiles(), QStringList{"clip.avi"});
    ExpectTheAviOfAnIntactRun(link, c.path, QStringLiteral("clip.avi"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProbedLinkJobTest,
    ::testing::Values(
        ProbedCase{"CutOnceHalfway", "get/clip", {Fault::CutHalfway}, {{false, 200}, {true, 206}}},
        ProbedCase{"CutTwice", "get/clip", {Fault::CutHalfway, Fault::CutHalfway},
                   {{false, 200}, {true, 206}, {true, 206}}},
        ProbedCase{"ServerWithoutRanges", "noranges/clip", {Fault::CutHalfway}, {{false, 200}, {true, 200}}},
        ProbedCase{"FileReplacedBetweenAttempts", "get/clip", {Fault::CutHalfway}, {{false, 200}, {true, 200}},
                   true},
        // After the verdict, server trouble is tried again as for any stream.
        ProbedCase{"ServerTroubleAfterTheVerdict", "get/clip", {Fault::CutHalfway, Fault::Answer503},
                   {{false, 200}, {true, 503}, {true, 206}}},
        // Before it, nothing is: one request, and the search.
        ProbedCase{"ServerTroubleBeforeTheVerdict", "get/clip", {Fault::Answer503}, {{false, 503}}, false,
                   "the server answered 503 Service Unavailable for the page"},
        ProbedCase{"SilentBeforeTheVerdict", "get/clip", {Fault::SilentAfterHeaders}, {{false, 200}}, false,
                   "could not ask for the address: the transfer stalled"},
        ProbedCase{"PageCutHalfway", "watch/42", {Fault::CutHalfway}, {{false, 200}}, false, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
