// The settings the AVI is written with: video bit rate, MP3 chunking, the
// MP3 stand-in's rate and channels, which streams are taken, progress.

#include "ConvertTest.h"
#include "support/CaseNames.h"

#include "AviHeaders.h"
#include "support/FlvFiles.h"
#include "support/MediaProbe.h"
#include "convert/ffmpeg/Progress.h"

#include <QFile>

namespace {

// --- video bit rate: width x height x 3 -----------------------------------

struct BitRateCase {
    int width;
    int height;
    std::uint32_t bitRate;
};

void PrintTo(const BitRateCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class ConvertBitRate : public ConvertTest, public ::testing::WithParamInterface<BitRateCase> {};

TEST_P(ConvertBitRate, IsThreeBitsPerPixel)
{
    FlvParams flv;
    flv.width = GetParam().width;
    flv.height = GetParam().height;
    flv.audio = false;
    ASSERT_TRUE(Convert(MakeFlv(Path("in.flv"), flv), Path("out.avi")).ok);

    const AviHeaders headers = ReadAviHeaders(Path("out.avi"));
    ASSERT_TRUE(headers.valid);
    ASSERT_EQ(headers.streams.size(), 1u);
    EXPECT_EQ(headers.streams[0].type, "vids");
    // The four bytes X, V, I, D in file order.
    EXPECT_EQ(headers.streams[0].handler, "XVID");
    // With video alone the file's rate is the video encoder's.
    EXPECT_EQ(headers.maxBytesPerSec * 8, GetParam().bitRate);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConvertBitRate,
                         ::testing::Values(BitRateCase{320, 240, 230400},
                                           BitRateCase{400, 226, 271200}),
                         PrintedCaseName());

// --- audio chunking: MP3 one frame per chunk, PCM in samples ---------------

struct ChunkCase {
    const char* name;
    QString audioCodec;
    int channels;
    std::uint32_t sampleSize;
};

void PrintTo(const ChunkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConvertAudioChunks : public ConvertTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ConvertAudioChunks, SetSampleSize)
{
    FlvParams flv;
    flv.audioCodec = GetParam().audioCodec;
    flv.channels = GetParam().channels;
    ASSERT_TRUE(Convert(MakeFlv(Path("in.flv"), flv), Path("out.avi")).ok);

    const AviHeaders headers = ReadAviHeaders(Path("out.avi"));
    ASSERT_TRUE(headers.valid);
    int audioStreams = 0;
    for (const AviStreamHeader& stream : headers.streams) {
        if (stream.type != "auds")
            continue;
        ++audioStreams;
        EXPECT_EQ(stream.sampleSize, GetParam().sampleSize);
    }
    EXPECT_EQ(audioStreams, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, ConvertAudioChunks,
    ::testing::Values(
        // A block alignment of 0: variable-size MP3 chunks, seekable by frame.
        ChunkCase{"mp3", "libmp3lame", 1, 0},
        ChunkCase{"nellymoser_as_mp3", "nellymoser", 1, 0},
        // PCM keeps its block alignment: 2 bytes x 2 channels.
        ChunkCase{"pcm_stereo", "pcm_s16le", 2, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// --- MP3 is written with a block alignment of 0, whatever the input's ------

struct BlockAlignCase {
    const char* name;
    std::uint16_t inputBlockAlign;
    std::uint32_t sampleSize;
};

void PrintTo(const BlockAlignCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConvertMp3BlockAlign : public ConvertTest, public ::testing::WithParamInterface<BlockAlignCase> {};

// An AVI with MP3 sound whose format header gives the block alignment; the
// demuxer hands it to the decoder as it stands.
TEST_P(ConvertMp3BlockAlign, KeepsOneMp3FramePerChunk)
{
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
               "sine=sample_rate=22050:duration=1", "-c:v", "flv", "-c:a", "libmp3lame", "-ac", "1",
               Path("in.avi")});
    QByteArray avi = ReadAll(Path("in.avi"));
    // WAVEFORMATEX after "strf" and its size: tag, channels, rate, bytes per
    // second, then nBlockAlign.
    const qsizetype format = avi.indexOf("strf", avi.indexOf("auds"));
    ASSERT_GT(format, 0);
    avi[format + 8 + 12] = static_cast<char>(GetParam().inputBlockAlign & 0xff);
    avi[format + 8 + 13] = static_cast<char>(GetParam().inputBlockAlign >> 8);
    WriteFile(Path("in.avi"), avi);

    const ConvertOutcome outcome = Convert(Path("in.avi"), Path("out.avi"));
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    const AviHeaders headers = ReadAviHeaders(Path("out.avi"));
    ASSERT_TRUE(headers.valid);
    ASSERT_EQ(headers.streams.size(), 2u);
    EXPECT_EQ(headers.streams[1].type, "auds");
    EXPECT_EQ(headers.streams[1].sampleSize, GetParam().sampleSize);
    EXPECT_EQ(FfmpegDecodeErrors(Path("out.avi")), "");
}

INSTANTIATE_TEST_SUITE_P(Alignments, ConvertMp3BlockAlign,
                         ::testing::Values(BlockAlignCase{"one", 1, 0},
                                           // Kept, it breaks the file's timing.
                                           BlockAlignCase{"frame_of_576", 576, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the MP3 stand-in keeps rate and channels where MP3 can ----------------

struct Mp3Case {
    const char* name;
    int sampleRate;
    int channels;
    int mp3SampleRate;
    int mp3Channels;
};

void PrintTo(const Mp3Case& c, std::ostream* os)
{
    *os << c.name;
}

class ConvertToMp3 : public ConvertTest, public ::testing::WithParamInterface<Mp3Case> {};

TEST_P(ConvertToMp3, TakesNearestRateAndAtMostStereo)
{
    const Mp3Case& c = GetParam();
    // Big-endian PCM has no AVI tag; Matroska carries it at any rate.
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
               QStringLiteral("sine=sample_rate=%1:duration=1").arg(c.sampleRate), "-c:v", "mpeg4",
               "-c:a", "pcm_s16be", "-ac", QString::number(c.channels), Path("in.mkv")});

    const ConvertOutcome outcome = Convert(Path("in.mkv"), Path("out.avi"));
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    EXPECT_TRUE(outcome.audioAsMp3);
    const ProbeInfo avi = ProbeFile(Path("out.avi"));
    ASSERT_EQ(avi.Count("audio"), 1);
    const StreamProbe& audio = *avi.Find("audio");
    EXPECT_EQ(audio.codec, "mp3");
    EXPECT_EQ(audio.sampleRate, c.mp3SampleRate);
    EXPECT_EQ(audio.channels, c.mp3Channels);
    EXPECT_NEAR(audio.soundSeconds, 1.0, SoundSlack(audio.sampleRate));
    EXPECT_EQ(FfmpegDecodeErrors(Path("out.avi")), "");
}

INSTANTIATE_TEST_SUITE_P(Rates, ConvertToMp3,
                         ::testing::Values(Mp3Case{"rate_96k", 96000, 2, 48000, 2},
                                           Mp3Case{"rate_5512", 5512, 1, 8000, 1},
                                           Mp3Case{"six_channels", 44100, 6, 44100, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- several streams of a type: the last one, packets kept apart ----------

TEST_F(ConvertTest, TakesLastStreamOfEachTypeAndDropsOthers)
{
    QFile subtitles(Path("in.srt"));
    ASSERT_TRUE(subtitles.open(QIODevice::WriteOnly));
    subtitles.write("1\n00:00:00,000 --> 00:00:01,000\nhello\n\n");
    subtitles.close();
    // Streams: MP3 22.05 kHz mono, video, subtitles, AAC 44.1 kHz stereo.
    RunFfmpeg({"-f", "lavfi", "-i", "sine=sample_rate=22050:duration=1", "-f", "lavfi", "-i",
               "testsrc=size=320x240:rate=25:duration=1", "-i", Path("in.srt"), "-f", "lavfi", "-i",
               "sine=frequency=1000:sample_rate=44100:duration=1", "-map", "0", "-map", "1", "-map",
               "2", "-map", "3", "-c:a:0", "libmp3lame", "-c:v", "flv", "-c:s", "srt", "-c:a:1",
               "aac", "-ac:a:1", "2", Path("in.mkv")});

    const ConvertOutcome outcome = Convert(Path("in.mkv"), Path("out.avi"));
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    const ProbeInfo avi = ProbeFile(Path("out.avi"));
    ASSERT_EQ(avi.streams.size(), 2u);
    EXPECT_EQ(avi.streams[0].type, "video");
    EXPECT_EQ(avi.streams[0].frames, 25);
    EXPECT_EQ(avi.streams[1].codec, "aac");
    EXPECT_EQ(avi.streams[1].sampleRate, 44100);
    EXPECT_EQ(avi.streams[1].channels, 2);
    EXPECT_NEAR(avi.streams[1].soundSeconds, 1.0, SoundSlack(44100));
    EXPECT_EQ(FfmpegDecodeErrors(Path("out.avi")), "");
}

// --- progress ---------------------------------------------------------------

TEST_F(ConvertTest, ProgressEndsAtThousand)
{
    FlvParams flv;
    flv.seconds = 2;
    std::atomic<int> progress{-1};
    ASSERT_TRUE(Convert(MakeFlv(Path("in.flv"), flv), Path("out.avi"), &progress).ok);
    EXPECT_EQ(progress.load(), 1000);
}

TEST_F(ConvertTest, RunsWithoutProgressTarget)
{
    const ConvertOutcome outcome = Convert(MakeFlv(Path("in.flv"), FlvParams{}), Path("out.avi"));
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    EXPECT_EQ(ProbeFile(Path("out.avi")).Count("video"), 1);
}

struct PermilleCase {
    std::int64_t pos;
    std::int64_t size;
    int permille;
};

void PrintTo(const PermilleCase& c, std::ostream* os)
{
    *os << c.pos << " of " << c.size;
}

class ProgressPermille : public ::testing::TestWithParam<PermilleCase> {};

TEST_P(ProgressPermille, FollowsBytePosition)
{
    EXPECT_EQ(convert::ProgressPermille(GetParam().pos, GetParam().size), GetParam().permille);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ProgressPermille,
    ::testing::Values(PermilleCase{0, 1000, 0}, PermilleCase{999, 1000, 999},
                      PermilleCase{1000, 1000, 1000},
                      // Past 2 GiB the product needs 64 bits.
                      PermilleCase{3'000'000'000, 4'000'000'000, 750},
                      // Unknown position or size: no division, no bogus figure.
                      PermilleCase{-1, 1000, 0}, PermilleCase{500, 0, 0},
                      PermilleCase{500, -1, 0}),
    PrintedCaseName());

} // namespace
