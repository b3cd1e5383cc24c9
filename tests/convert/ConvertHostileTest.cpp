// Streams come from the network: cut short, damaged or lying about their
// sizes. A cut stream still gives an AVI of everything before the cut; a bad
// one ends with a reason in plain words, in bounded memory.

#include "ConvertTest.h"

#include "support/FlvFiles.h"
#include "support/JobTest.h"
#include "support/MediaProbe.h"

#include <QFile>

#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

// --- FLV structure, enough to cut and patch fixtures -----------------------

struct FlvTag {
    int type;          // 8 audio, 9 video, 18 script data
    qsizetype start;   // the tag header
    qsizetype end;     // just past the data, where the previous-size field starts
};

std::vector<FlvTag> FlvTags(const QByteArray& flv)
{
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(flv[i]); };
    std::vector<FlvTag> tags;
    qsizetype pos = (qsizetype{byte(5)} << 24 | byte(6) << 16 | byte(7) << 8 | byte(8)) + 4;
    while (pos + 11 <= flv.size()) {
        const qsizetype size = qsizetype{byte(pos + 1)} << 16 | byte(pos + 2) << 8 | byte(pos + 3);
        tags.push_back({byte(pos) & 0x1f, pos, pos + 11 + size});
        pos += 11 + size + 4;
    }
    return tags;
}

// Video tags whose data lies wholly before the cut.
int WholeVideoTags(const QByteArray& flv, qsizetype cut)
{
    int count = 0;
    for (const FlvTag& tag : FlvTags(flv))
        count += tag.type == 9 && tag.end <= cut;
    return count;
}

QByteArray Fixture(const QString& path, FlvParams flv = FlvParams{})
{
    flv.seconds = 2;
    const QByteArray bytes = ReadAll(MakeFlv(path, flv));
    QFile::remove(path);
    return bytes;
}

// --- a cut stream keeps everything before the cut --------------------------

struct CutCase {
    const char* name;
    // Where to cut the whole fixture.
    std::function<qsizetype(const QByteArray& flv)> cutAt;
    // Whether the cut can be seen: one at a tag's end looks like a shorter
    // stream.
    bool seen = true;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

qsizetype Fraction(const QByteArray& flv, double fraction)
{
    return static_cast<qsizetype>(flv.size() * fraction);
}

// Into the nth video tag: its header, or its data.
qsizetype IntoVideoTag(const QByteArray& flv, int nth, qsizetype offset)
{
    int seen = 0;
    for (const FlvTag& tag : FlvTags(flv))
        if (tag.type == 9 && seen++ == nth)
            return tag.start + offset;
    return flv.size();
}

const CutCase kCuts[] = {
    {"at_95_percent", [](const QByteArray& flv) { return Fraction(flv, 0.95); }},
    {"at_60_percent", [](const QByteArray& flv) { return Fraction(flv, 0.6); }},
    {"at_30_percent", [](const QByteArray& flv) { return Fraction(flv, 0.3); }},
    // The last tag is sound: the MP3 parser hides that its packet is cut.
    {"10_bytes_before_end", [](const QByteArray& flv) { return flv.size() - 10; }},
    {"inside_a_tag_header", [](const QByteArray& flv) { return IntoVideoTag(flv, 10, 5); }},
    {"after_a_video_tag", [](const QByteArray& flv) { return IntoVideoTag(flv, 11, 0) - 4; },
     false},
};

class ConvertCutStream : public ConvertTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ConvertCutStream, GivesAnAviOfTheFramesBeforeTheCut)
{
    const QByteArray whole = Fixture(Path("whole.flv"));
    const qsizetype cut = GetParam().cutAt(whole);
    ASSERT_LT(cut, whole.size());
    WriteFile(Path("in.flv"), whole.left(cut));
    const int frames = WholeVideoTags(whole, cut);
    ASSERT_GT(frames, 0);

    std::atomic<int> progress{0};
    const ConvertOutcome outcome = Convert(Path("in.flv"), Path("out.avi"), &progress);

    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    EXPECT_EQ(progress.load(), 1000);
    if (GetParam().seen) {
        EXPECT_EQ(outcome.endedEarly, "the stream ends in the middle of a packet");
        EXPECT_TRUE(outcome.Message().contains("the stream ended early"))
            << outcome.Message().toStdString();
    } else {
        EXPECT_EQ(outcome.endedEarly, "");
    }
    EXPECT_EQ(Files(), (QStringList{"in.flv", "out.avi"}));
    const ProbeInfo avi = ProbeFile(Path("out.avi"));
    ASSERT_TRUE(avi.error.isEmpty()) << avi.error.toStdString();
    ASSERT_EQ(avi.Count("video"), 1);
    EXPECT_EQ(avi.Find("video")->frames, frames);
    // Closed properly: the index covers every picture.
    EXPECT_EQ(avi.Find("video")->indexEntries, frames);
    EXPECT_EQ(avi.Count("audio"), 1);
    EXPECT_EQ(FfmpegDecodeErrors(Path("out.avi")), "");
}

INSTANTIATE_TEST_SUITE_P(Cuts, ConvertCutStream, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// --- bad streams end with a reason, in bounded memory ----------------------

struct BadCase {
    const char* name;
    // Makes the input from the whole fixture.
    std::function<QByteArray(const QByteArray& flv)> make;
    // The start of the failure's reason, in plain words.
    QString reason;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

void PutBigEndian(QByteArray& bytes, qsizetype at, std::uint64_t value, int length)
{
    for (int i = length - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xff);
}

// Every video tag's H.263 picture header, written with 16-bit sizes by the
// fixture (300 x 300 is no standard size), claims width x height.
QByteArray ClaimPictureSize(QByteArray flv, int width, int height)
{
    for (const FlvTag& tag : FlvTags(flv)) {
        if (tag.type != 9)
            continue;
        // After the tag header and the frame-type byte: start code (17
        // bits), version (5), time (8), size format (3), then the sizes.
        const qsizetype bits = (tag.start + 12) * 8 + 33;
        const std::uint32_t sizes = std::uint32_t(width) << 16 | std::uint32_t(height);
        for (int i = 0; i < 32; ++i) {
            const qsizetype bit = bits + i;
            const char mask = static_cast<char>(0x80 >> (bit % 8));
            if (sizes & (0x80000000u >> i))
                flv[bit / 8] = static_cast<char>(flv[bit / 8] | mask);
            else
                flv[bit / 8] = static_cast<char>(flv[bit / 8] & ~mask);
        }
    }
    return flv;
}

// The first video tag claims the largest size a tag can have.
QByteArray ClaimTagSize(QByteArray flv)
{
    for (const FlvTag& tag : FlvTags(flv)) {
        if (tag.type == 9) {
            PutBigEndian(flv, tag.start + 1, 0xffffff, 3);
            break;
        }
    }
    return flv;
}

// Every previous-tag-size field claims 2^31 bytes.
QByteArray ClaimPreviousSizes(QByteArray flv)
{
    for (const FlvTag& tag : FlvTags(flv))
        if (tag.end + 4 <= flv.size())
            PutBigEndian(flv, tag.end, 0x80000000u, 4);
    return flv;
}

// The header's data offset points 2^31 bytes into the file.
QByteArray ClaimHeaderSize(QByteArray flv)
{
    PutBigEndian(flv, 5, 0x80000000u, 4);
    return flv;
}

QByteArray HeaderThenGarbage(const QByteArray& flv)
{
    QByteArray bytes = flv.left(13);
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>((i * 7919 + 13) % 251);
    return bytes;
}

const BadCase kBad[] = {
    {"web_page", [](const QByteArray&) { return QByteArray("<html>Not found</html>\n"); },
     "not a Flash video"},
    {"empty", [](const QByteArray&) { return QByteArray(); }, "not a Flash video"},
    {"header_then_garbage", HeaderThenGarbage, "the stream ends before its first frame"},
    {"header_only", [](const QByteArray& flv) { return flv.left(13); },
     "the stream ends before its first frame"},
    {"cut_before_first_picture",
     [](const QByteArray& flv) { return flv.left(IntoVideoTag(flv, 0, 20)); },
     "the stream ends before its first frame"},
    {"picture_65535x65535",
     [](const QByteArray& flv) { return ClaimPictureSize(flv, 65535, 65535); },
     "no picture in the stream can be decoded"},
    {"header_claims_2GiB", ClaimHeaderSize, "the Flash video header is damaged"},
    {"tag_claims_16MiB", ClaimTagSize, "the stream ends before its first frame"},
    // The demuxer resynchronises past every tag.
    {"previous_sizes_claim_2GiB", ClaimPreviousSizes, "the stream ends before its first frame"},
};

class ConvertBadStream : public ConvertTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ConvertBadStream, EndsWithAReasonInBoundedMemory)
{
    FlvParams flv;
    flv.width = 300;
    flv.height = 300;
    WriteFile(Path("in.flv"), GetParam().make(Fixture(Path("whole.flv"), flv)));

    const ConvertOutcome outcome = Convert(Path("in.flv"), Path("out.avi"));

    if (GetParam().reason.isEmpty()) {
        EXPECT_TRUE(outcome.ok) << outcome.Message().toStdString();
    } else {
        ASSERT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.reason.startsWith(GetParam().reason)) << outcome.Message().toStdString();
        EXPECT_EQ(Files(), QStringList{"in.flv"});
    }
    // The whole test program's peak: gigabytes claimed were never taken.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "peak KiB";
}

INSTANTIATE_TEST_SUITE_P(Streams, ConvertBadStream, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the job with a cut stream succeeds and says so ------------------------

class CutStreamJobTest : public JobTest {};

TEST_F(CutStreamJobTest, SucceedsWithANote)
{
    constexpr char kWatch[] = "http://www.youtube.com/watch?v=abcdefgh123";
    constexpr char kStream[] =
        "http://www.youtube.com/get_video?video_id=abcdefgh123&t=tok&sk=key";
    server.Serve(kWatch, "<title>Cut</title> swfArgs = {\"video_id\": \"abcdefgh123\", "
                         "\"t\": \"tok\", \"sk\": \"key\"}");
    const QByteArray whole = Fixture(fixtures.filePath("whole.flv"));
    server.Serve(kStream, whole.left(whole.size() * 3 / 4).toStdString(), "video/x-flv");

    EXPECT_EQ(RunJob(QString::fromLatin1(kWatch)), (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}}));
    EXPECT_EQ(OutputFiles(), QStringList{"Cut.avi"});
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(job.Outcome().note.contains("the stream ended early")) << job.Outcome().note.toStdString();
}

} // namespace
