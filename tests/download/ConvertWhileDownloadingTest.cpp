// A whole job whose stream arrives slowly: containers that read front to
// back are converted while they arrive and end as the same AVI file as a
// stream that arrives at once; a download that breaks off leaves nothing.

#include "download/DownloadJob.h"
#include "support/FileContents.h"
#include "support/FlvFiles.h"
#include "support/JobTest.h"
#include "support/MediaProbe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace {

constexpr int kSeconds = 8;
constexpr int kFrames = kSeconds * 25;

const Messages kInternetError{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}};

// A tiny test pattern and tone in the codecs and container given, long
// enough that the analysis of an FLV (up to 5 s of stream) ends before the
// held-back tail.
QByteArray MakeClip(const QString& path, const QStringList& codecs)
{
    RunFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + QString::number(kSeconds), "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=22050:duration=" + QString::number(kSeconds)} +
              codecs + QStringList{path});
    return ReadAll(path);
}

// How the stream's server behaves.
struct Serving {
    // The first answer stops at this part of the stream and waits there
    // until the converter's output file appears (or `patience` ends).
    double holdAt = 0.8;
    std::chrono::milliseconds patience = std::chrono::seconds(20);
    enum class Then {
        // The rest follows.
        Rest,
        // The connection drops; later requests are dropped the same way.
        CutEveryTime,
        // The connection drops; later requests get a 404 (the one for the
        // rest a 416 from the server library, so the job asks once more).
        CutThenGone,
        // The connection drops; the next request (for the rest) gets the
        // whole stream again with a 200.
        CutThenWhole,
        // The job is aborted while the stream goes on trickling.
        Abort,
    } then = Then::Rest;
};

class ConvertWhileDownloadingTest : public JobTest {
protected:
    ~ConvertWhileDownloadingTest() override { *m_released = true; }

    // Whether the converter has begun writing its (hidden, temporary) output.
    bool ConverterWrites() const { return !OutputFiles().isEmpty(); }

    // Serves `bytes` at `url` slowly, in chunks without a length, as
    // `serving` says. `sawOutput` tells whether the converter's output
    // appeared while the first answer was held back.
    void ServeSlowly(const std::string& url, const QByteArray& bytes, Serving serving,
                     std::shared_ptr<std::atomic<bool>> sawOutput)
    {
        auto requests = std::make_shared<std::atomic<int>>(0);
        server.ServeHandler(url, [=, this, released = m_released, rest = m_askedForTheRest](const httplib::Request& asked,
                                                                  httplib::Response& response) {
            const int request = (*requests)++;
            if (asked.has_header("Range"))
                rest->store(true);
            response.set_header("ETag", "\"v1\"");
            if (request > 0 && serving.then == Serving::Then::CutThenGone) {
                response.status = 404;
                response.set_content("gone", "text/html");
                return;
            }
            response.status = 200;
            const bool dropAtOnce = request > 0 && serving.then == Serving::Then::CutEveryTime;
            const bool whole = request > 0 || serving.then == Serving::Then::Rest;
            response.set_chunked_content_provider(
                "video/mp4", [=, this](size_t, httplib::DataSink& sink) {
                    if (dropAtOnce)
                        return false;
                    const qsizetype hold = static_cast<qsizetype>(bytes.size() * serving.holdAt);
                    for (qsizetype at = 0; at < bytes.size();) {
                        if (at == hold && request == 0) {
                            const auto limit = std::chrono::steady_clock::now() + serving.patience;
                            while (!*released && !ConverterWrites() && std::chrono::steady_clock::now() < limit)
                                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                            sawOutput->store(ConverterWrites());
                            if (serving.then == Serving::Then::Abort)
                                job.Abort();
                            else if (!whole)
                                return false;
                        }
                        const qsizetype end = std::min(bytes.size(), at < hold && request == 0 ? hold : at + 2048);
                        const qsizetype piece = std::min<qsizetype>(2048, end - at);
                        if (*released || !sink.is_writable() ||
                            !sink.write(bytes.constData() + at, static_cast<size_t>(piece)))
                            return false;
                        at += piece;
                        std::this_thread::sleep_for(std::chrono::milliseconds(
                            serving.then == Serving::Then::Abort && at > hold ? 50 : 1));
                    }
                    sink.done();
                    return true;
                });
        });
    }

    // The downloaded bytes when the Converting stage was posted.
    void WatchConvertingStage()
    {
        QObject::connect(
            &job, &DownloadJob::stageChanged, &job,
            [this](JobStage stage, const QString&) {
                if (stage == JobStage::Converting)
                    m_downloadedAtConverting = job.Downloaded();
            },
            Qt::DirectConnection);
    }

    std::shared_ptr<std::atomic<bool>> m_released = std::make_shared<std::atomic<bool>>(false);
    std::atomic<quint64> m_downloadedAtConverting{0};
    std::shared_ptr<std::atomic<bool>> m_askedForTheRest = std::make_shared<std::atomic<bool>>(false);
};

struct Container {
    const char* name;
    const char* fileName;
    QStringList codecs;
    // Whether its first bytes let the conversion start before the end.
    bool early;
};

void PrintTo(const Container& c, std::ostream* os)
{
    *os << c.name;
}

class SlowStreamTest : public ConvertWhileDownloadingTest, public ::testing::WithParamInterface<Container> {};

TEST_P(SlowStreamTest, EndsWithTheAviOfAFastStream)
{
    const Container& c = GetParam();
    const QByteArray bytes = MakeClip(fixtures.filePath(QString::fromLatin1(c.fileName)), c.codecs);
    ASSERT_FALSE(bytes.isEmpty());
    const std::string url = std::string("http://media.example.org/v/") + c.fileName;
    const QString typed = QString::fromStdString(url);
    const QString avi = QFileInfo(QString::fromLatin1(c.fileName)).completeBaseName() + QStringLiteral(".avi");

    server.ServeFile(url, fixtures.filePath(QString::fromLatin1(c.fileName)), "video/mp4");
    ASSERT_EQ(RunJob(typed), kConvertedRun) << job.Outcome().Remark().toStdString();
    ASSERT_EQ(OutputFiles(), QStringList{avi});
    const QByteArray fast = ReadAll(output.filePath(avi));
    const ProbeInfo fastProbe = ProbeFile(output.filePath(avi));
    ASSERT_TRUE(QFile::remove(output.filePath(avi)));

    auto sawOutput = std::make_shared<std::atomic<bool>>(false);
    Serving serving;
    // An index at the end holds the converter back: a short look suffices.
    if (!c.early)
        serving.patience = std::chrono::milliseconds(300);
    ServeSlowly(url, bytes, serving, sawOutput);
    WatchConvertingStage();
    EXPECT_EQ(RunJob(typed), kConvertedRun) << job.Outcome().Remark().toStdString();

    EXPECT_EQ(sawOutput->load(), c.early);
    // The log's order: the download line ends before the conversion's.
    EXPECT_EQ(m_downloadedAtConverting.load(), static_cast<quint64>(bytes.size()));
    EXPECT_EQ(job.Outcome().permille, 1000);
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
    ASSERT_EQ(OutputFiles(), QStringList{avi});
    const ProbeInfo slow = ProbeFile(output.filePath(avi));
    ASSERT_TRUE(slow.error.isEmpty()) << slow.error.toStdString();
    ASSERT_EQ(slow.streams.size(), fastProbe.streams.size());
    for (std::size_t i = 0; i < slow.streams.size(); ++i) {
        EXPECT_EQ(slow.streams[i].codec, fastProbe.streams[i].codec) << "stream " << i;
        EXPECT_EQ(slow.streams[i].frames, fastProbe.streams[i].frames) << "stream " << i;
    }
    ASSERT_NE(slow.Find(QStringLiteral("video")), nullptr);
    EXPECT_EQ(slow.Find(QStringLiteral("video"))->frames, kFrames);
    EXPECT_EQ(FfmpegDecodeErrors(output.filePath(avi)), QString());
    EXPECT_TRUE(ReadAll(output.filePath(avi)) == fast);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, SlowStreamTest,
    ::testing::Values(
        Container{"Flv", "clip.flv", {"-c:v", "flv", "-c:a", "libmp3lame"}, true},
        Container{"Matroska", "clip.mkv", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, true},
        Container{"Mp4IndexFirst", "clip.mp4", {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart"}, true},
        // Converted once the download is whole.
        Container{"Mp4IndexAtTheEnd", "late.mp4", {"-c:v", "mpeg4", "-c:a", "aac"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertWhileDownloadingTest, UnreadableStreamIsKeptAndReportedOnceTheDownloadEnds)
{
    // A Flash video's header, then no tag at all: the conversion starts
    // early and cannot succeed.
    QByteArray bytes("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);
    for (int i = 0; i < 60000; ++i)
        bytes += static_cast<char>((i * 7919 + 13) % 251);
    const std::string url = "http://media.example.org/v/clip.flv";
    Serving serving;
    serving.patience = std::chrono::milliseconds(300);
    ServeSlowly(url, bytes, serving, std::make_shared<std::atomic<bool>>(false));
    WatchConvertingStage();

    EXPECT_EQ(RunJob(QString::fromStdString(url)),
              (Messages{{1, 0}, {2, 0}, {3, 0}, {5, Code(JobError::Convert)}, {0, 0}}));
    EXPECT_EQ(m_downloadedAtConverting.load(), static_cast<quint64>(bytes.size()));
    EXPECT_TRUE(job.Outcome().reason.contains(QStringLiteral("the stream ends before its first frame")))
        << job.Outcome().reason.toStdString();
    EXPECT_TRUE(OutputFiles().isEmpty()) << OutputFiles().join(' ').toStdString();
    // The whole stream stays where the job says.
    ASSERT_EQ(TempFiles().size(), 1);
    EXPECT_EQ(job.Outcome().keptStream, temp.filePath(TempFiles().front()));
    EXPECT_TRUE(ReadAll(job.Outcome().keptStream) == bytes);
}

// --- a download that breaks off while the conversion runs ------------------

struct BreakCase {
    const char* name;
    Serving::Then then;
    Messages messages;
    // The job ends with an AVI file.
    bool converted;
};

void PrintTo(const BreakCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenStreamTest : public ConvertWhileDownloadingTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BrokenStreamTest, LeavesAWholeAviOrNothing)
{
    const BreakCase& c = GetParam();
    FlvParams small;
    small.width = 160;
    small.height = 120;
    small.seconds = kSeconds;
    const QByteArray bytes = ReadAll(MakeFlv(fixtures.filePath("clip.flv"), small));
    ASSERT_FALSE(bytes.isEmpty());
    const std::string url = "http://media.example.org/v/clip.flv";

    auto sawOutput = std::make_shared<std::atomic<bool>>(false);
    Serving serving;
    serving.then = c.then;
    ServeSlowly(url, bytes, serving, sawOutput);
    const Messages messages = RunJob(QString::fromStdString(url));

    // The break came while the converter wrote.
    EXPECT_TRUE(sawOutput->load());
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
    if (c.then != Serving::Then::Abort) {
        EXPECT_EQ(messages, c.messages) << job.Outcome().Remark().toStdString();
        // With a chunked answer the server sends the whole stream again.
        EXPECT_TRUE(m_askedForTheRest->load());
    }
    if (!c.converted) {
        EXPECT_TRUE(OutputFiles().isEmpty()) << OutputFiles().join(' ').toStdString();
        return;
    }
    ASSERT_EQ(OutputFiles(), QStringList{"clip.avi"});
    const ProbeInfo avi = ProbeFile(output.filePath("clip.avi"));
    ASSERT_NE(avi.Find(QStringLiteral("video")), nullptr) << avi.error.toStdString();
    EXPECT_EQ(avi.Find(QStringLiteral("video"))->frames, kFrames);
    EXPECT_EQ(FfmpegDecodeErrors(output.filePath("clip.avi")), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, BrokenStreamTest,
    ::testing::Values(BreakCase{"CutEveryTime", Serving::Then::CutEveryTime, kInternetError, false},
                      BreakCase{"CutThenGone", Serving::Then::CutThenGone, kInternetError, false},
                      BreakCase{"Aborted", Serving::Then::Abort, {}, false},
                      // The conversion starts again with the stream.
                      BreakCase{"CutThenWholeAgain", Serving::Then::CutThenWhole, kConvertedRun, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
