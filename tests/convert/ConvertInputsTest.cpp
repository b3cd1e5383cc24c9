// Videos people have today, from direct links and local files: every codec
// FFmpeg decodes goes into an upright, even-sized, constant-rate AVI with
// 8-bit limited-range pictures and MP3 or AC-3 sound, within what standalone
// MPEG-4 players decode (or at the input's size and rate for computers); what
// is no video fails plainly and leaves nothing behind.

#include "ConvertTest.h"

#include "AviPackets.h"
#include "PlayerChecks.h"
#include "support/FlvFiles.h"
#include "support/MediaProbe.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct InputCase {
    const char* name;
    QString file;
    int width;
    int height;
    int frameRate;
    // Extra ffmpeg arguments: filters, video encoder, sound encoder.
    QStringList encode;
    // The film's length in seconds.
    double seconds;
    // What the AVI holds.
    int outWidth;
    int outHeight;
    double outRate;
    QString audio;  // codec; empty for none
    bool asMp3;
    // The header's profile and level as mediainfo names them.
    QString level;
    ConvertOptions options = Options(InputOrigin::Other, ConvertProfile::Player);
    // Made in a second step: the pictures' timing made irregular and a
    // display matrix turning them.
    bool phone = false;
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

const QStringList kX264{"-c:v", "libx264", "-preset", "ultrafast"};

QStringList operator+(QStringList a, const char* b)
{
    return a << QString::fromUtf8(b);
}

// Levels by picture size, rate and bit rate (w x h x 3), of Advanced Simple
// where B-frames may come (not in a site's stream): 160x120 at 25 fps is
// 2,000 macroblocks a second, within its level 1's 2,970.
const InputCase kInputs[] = {
    {"h264_aac_mp4", "in.mp4", 160, 120, 25, kX264 + "-pix_fmt" + "yuv420p" + "-c:a" + "aac", 1,
     160, 120, 25, "mp3", true, "Advanced Simple@L1"},
    {"vp9_opus_webm", "in.webm", 160, 120, 25,
     {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "200k", "-c:a",
      "libopus"},
     1, 160, 120, 25, "mp3", true, "Advanced Simple@L1"},
    {"hevc_ac3_mkv", "in.mkv", 160, 120, 25,
     {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-c:a", "ac3"},
     1, 160, 120, 25, "ac3", false, "Advanced Simple@L1"},
    {"av1_flac_mkv", "in.mkv", 160, 120, 25,
     {"-c:v", "libaom-av1", "-cpu-used", "8", "-b:v", "100k", "-c:a", "flac"}, 1, 160, 120, 25,
     "mp3", true, "Advanced Simple@L1"},
    // 10-bit 4:2:2 pictures at full range, as cameras make them.
    {"h264_10bit_422_full_vorbis_mkv", "in.mkv", 160, 120, 25,
     kX264 + "-vf" + "scale=out_range=full,format=yuv422p10le" + "-color_range" + "pc" + "-c:a" +
         "libvorbis",
     1, 160, 120, 25, "mp3", true, "Advanced Simple@L1"},
    {"h264_444_odd_size_mp3_mp4", "in.mp4", 161, 121, 25,
     kX264 + "-pix_fmt" + "yuv444p" + "-c:a" + "libmp3lame", 1, 160, 120, 25, "mp3", false,
     "Advanced Simple@L1"},
    // A phone's portrait video: landscape pictures turned by the display
    // matrix, 30 frames per second slowing to 20.
    {"phone_rotated_vfr_mp4", "in.mp4", 160, 96, 30,
     kX264 + "-pix_fmt" + "yuv420p" + "-vf" + "setpts='if(lt(N,30),N/30,1+(N-30)/20)/TB'" +
         "-vsync" + "passthrough" + "-c:a" + "aac",
     2.5, 96, 160, 30, "mp3", true, "Advanced Simple@L1",
     Options(InputOrigin::Other, ConvertProfile::Player), true},
    // A site's stream keeps its sound's codec.
    {"site_flv_aac", "in.flv", 320, 240, 25,
     {"-c:v", "flv", "-c:a", "aac", "-ar", "44100"}, 1, 320, 240, 25, "aac", false, "Simple@L3",
     kSite},
    // Faster than players go: every other picture.
    {"h264_60fps_mp4", "in.mp4", 320, 240, 60, kX264 + "-pix_fmt" + "yuv420p" + "-c:a" + "aac",
     1, 320, 240, 30, "mp3", true, "Advanced Simple@L3"},
    // Larger than players go: 1280x720 fits 720x576 as 720x405, even.
    {"h264_720p_mp4", "in.mp4", 1280, 720, 25, kX264 + "-pix_fmt" + "yuv420p" + "-c:a" + "aac",
     1, 720, 404, 25, "mp3", true, "Advanced Simple@L5"},
    // For computers: size and rate kept, the header still honest (Advanced
    // Simple ends at 720x576).
    {"original_720p60_mp4", "in.mp4", 1280, 720, 60,
     kX264 + "-pix_fmt" + "yuv420p" + "-c:a" + "aac", 0.5, 1280, 720, 60, "mp3", true, "Main@L4",
     kOriginal},
    {"original_720p25_mp4", "in.mp4", 1280, 720, 25,
     kX264 + "-pix_fmt" + "yuv420p" + "-c:a" + "aac", 0.5, 1280, 720, 25, "mp3", true,
     "Main@L4", kOriginal},
};

// An 8 x 8 grey thumbnail of the first picture, as the ffmpeg command line
// shows it (turned by the display matrix).
QByteArray Thumbnail(const QString& path)
{
    return FfmpegOutput({"-i", path, "-frames:v", "1", "-vf", "scale=8:8:flags=area,format=gray",
                         "-f", "rawvideo", "-"});
}

double MeanDifference(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 255;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i])));
    return sum / double(a.size());
}

// The luma plane of the first picture as decoded.
QByteArray Luma(const QString& path, int width, int height)
{
    return FfmpegOutput({"-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                         "-"})
        .left(qsizetype{width} * height);
}

class ConvertInputs : public ConvertTest, public ::testing::WithParamInterface<InputCase> {
protected:
    QString MakeInput(const InputCase& c)
    {
        const QString seconds = QString::number(c.seconds);
        const QString path = Path(c.file);
        QStringList args{"-f", "lavfi", "-i",
                         QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                             .arg(c.width)
                             .arg(c.height)
                             .arg(c.frameRate)
                             .arg(c.phone ? 2 : c.seconds)};
        if (!c.audio.isEmpty())
            args << "-f" << "lavfi" << "-i"
                 << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds);
        args << c.encode;
        if (!c.phone) {
            RunFfmpeg(args << path);
            return path;
        }
        const QString straight = Path("straight.mp4");
        RunFfmpeg(args << straight);
        // The command line writes a display matrix only when it copies.
        RunFfmpeg({"-i", straight, "-c", "copy", "-metadata:s:v:0", "rotate=90", path});
        QFile::remove(straight);
        return path;
    }

    // Header level, key frames, B-frames (none in a site's stream, at most
    // one in a row otherwise), buffer and rate, interleaving.
    void ExpectPlayerReady(const FilePackets& file, const InputCase& c)
    {
        EXPECT_EQ(file.profileLevel, LevelCode(c.level)) << c.level.toStdString();
        ASSERT_FALSE(file.packets.empty());
        EXPECT_LE(LongestBRun(file.packets), 1);
        if (c.options.origin == InputOrigin::SiteStream) {
            EXPECT_EQ(file.videoDelay, 0);
            EXPECT_EQ(LongestBRun(file.packets), 0);
        }
        EXPECT_LE(LongestGop(file.packets), kMaxKeyFrameDistance);
        if (!c.audio.isEmpty()) {
            EXPECT_LE(LongestSilentRun(file.packets), 2);
        }
        if (c.options.profile == ConvertProfile::Player) {
            EXPECT_LE(c.outRate, 30.0);
            EXPECT_LE(VideoBitRate(file.packets, c.seconds), kMaxAverageBitRate);
            EXPECT_EQ(VbvUnderflow(file.packets, c.outRate), -1);
        }
    }
};

TEST_P(ConvertInputs, MakesUprightConstantRatePlayerReadyAvi)
{
    const InputCase& c = GetParam();
    const QString input = MakeInput(c);
    const ProbeInfo source = ProbeFile(input);
    ASSERT_TRUE(source.error.isEmpty()) << source.error.toStdString();

    const ConvertOutcome outcome = Convert(input, Path("out.avi"), nullptr, nullptr, c.options);
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    EXPECT_EQ(outcome.audioAsMp3, c.asMp3);
    EXPECT_EQ(Files(), (QStringList{QFileInfo(input).fileName(), "out.avi"}));

    const ProbeInfo avi = ProbeFile(Path("out.avi"));
    ASSERT_TRUE(avi.error.isEmpty()) << avi.error.toStdString();
    ASSERT_EQ(avi.Count("video"), 1);
    const StreamProbe& video = *avi.Find("video");
    EXPECT_EQ(video.codec, "mpeg4");
    EXPECT_EQ(FourCc(video.codecTag), "XVID");
    EXPECT_EQ(video.width, c.outWidth);
    EXPECT_EQ(video.height, c.outHeight);
    EXPECT_EQ(video.decodeErrors, 0);

    // A constant rate with every second of the film: a frame (possibly an
    // empty repeat) per tick of the output rate.
    const FilePackets packets = ReadPackets(Path("out.avi"));
    ASSERT_TRUE(packets.error.isEmpty()) << packets.error.toStdString();
    EXPECT_NEAR(packets.videoRate, c.outRate, 0.01);
    const long frames = packets.videoFrames;
    EXPECT_NEAR(double(frames), c.seconds * c.outRate, 2.0);

    // Upright: the first picture as the command line shows the input.
    EXPECT_LT(MeanDifference(Thumbnail(Path("out.avi")), Thumbnail(input)), 12.0);
    // Video levels: the pattern's full-range black and white are squeezed
    // to 16 and 235 (the encoder's ringing at edges aside).
    QByteArray luma = Luma(Path("out.avi"), c.outWidth, c.outHeight);
    ASSERT_EQ(luma.size(), qsizetype{c.outWidth} * c.outHeight);
    std::sort(luma.begin(), luma.end(), [](char a, char b) { return uchar(a) < uchar(b); });
    EXPECT_GE(uchar(luma[luma.size() / 50]), 14);
    EXPECT_LE(uchar(luma[luma.size() - 1 - luma.size() / 50]), 237);

    if (c.audio.isEmpty()) {
        EXPECT_EQ(avi.Count("audio"), 0);
    } else {
        ASSERT_EQ(avi.Count("audio"), 1);
        ASSERT_NE(source.Find("audio"), nullptr);
        const StreamProbe& audio = *avi.Find("audio");
        EXPECT_EQ(audio.codec, c.audio);
        EXPECT_EQ(audio.decodeErrors, 0);
        const double sourceSeconds = source.Find("audio")->soundSeconds;
        EXPECT_GE(audio.soundSeconds, sourceSeconds - 0.05);
        EXPECT_LE(audio.soundSeconds, sourceSeconds + SoundSlack(audio.sampleRate));
        // In step: sound and pictures end together.
        EXPECT_NEAR(audio.soundSeconds, double(frames) / c.outRate, 0.15);
    }
    EXPECT_EQ(FfmpegDecodeErrors(Path("out.avi")), "");
    ExpectPlayerReady(packets, c);
    ExpectOtherReaders(Path("out.avi"),
                       QStringLiteral("%1|%2|%3|XVID").arg(c.level).arg(c.outWidth).arg(c.outHeight),
                       packets);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ConvertInputs, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// --- pixel shape ----------------------------------------------------------

// Anamorphic pictures keep their pixel shape, turned with the picture; square
// ones stay square.
TEST_F(ConvertTest, KeepsThePixelShape)
{
    const struct {
        const char* sar;
        const char* rotate;
        QString expected;  // as ffprobe shows the AVI's
    } cases[] = {{"1/1", "0", "1:1"}, {"4/3", "0", "4:3"}, {"4/3", "90", "3:4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sar) + " turned " + c.rotate);
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x96:rate=25:duration=0.4", "-vf",
                   QStringLiteral("setsar=%1").arg(c.sar), "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", Path("flat.mp4")});
        RunFfmpeg({"-i", Path("flat.mp4"), "-c", "copy", "-metadata:s:v:0",
                   QStringLiteral("rotate=%1").arg(c.rotate), Path("in.mp4")});
        const ConvertOutcome outcome = Convert(Path("in.mp4"), Path("out.avi"), nullptr, nullptr,
                                               Options(InputOrigin::Other, ConvertProfile::Player));
        ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
        const QString sar = ProgramOutput("ffprobe", {"-v", "error", "-select_streams", "v",
                                                      "-show_entries", "stream=sample_aspect_ratio",
                                                      "-of", "csv=p=0", Path("out.avi")});
        EXPECT_EQ(sar.trimmed(), c.expected);
    }
}

// --- which tracks ------------------------------------------------------------

// Of two sound tracks the one marked default is taken (here the second, in
// stereo); subtitles are left out.
TEST_F(ConvertTest, TakesTheDefaultSoundTrackAndLeavesSubtitlesOut)
{
    WriteFile(Path("in.srt"), "1\n00:00:00,000 --> 00:00:00,800\nHello\n");
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=48000:duration=1", "-f", "lavfi", "-i",
               "sine=frequency=880:sample_rate=44100:duration=1", "-i", Path("in.srt"), "-map",
               "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s", "-c:v", "libx264", "-preset",
               "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac:a:1", "2", "-c:s", "srt",
               "-disposition:a:0", "0", "-disposition:a:1", "default", Path("in.mkv")});
    const ConvertOutcome outcome = Convert(Path("in.mkv"), Path("out.avi"), nullptr, nullptr,
                                           Options(InputOrigin::Other, ConvertProfile::Player));
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    const ProbeInfo avi = ProbeFile(Path("out.avi"));
    ASSERT_EQ(avi.streams.size(), 2u);
    ASSERT_EQ(avi.Count("audio"), 1);
    EXPECT_EQ(avi.Find("audio")->channels, 2);
    EXPECT_EQ(avi.Find("audio")->sampleRate, 44100);
}

// Pictures the container describes but nothing can decode: the reason names
// the codec and no AVI is left.
TEST_F(ConvertTest, UndecodablePicturesNameTheirCodec)
{
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "libx264",
               "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
               Path("in.mp4")});
    // The picture data (after the mdat box's header) overwritten with noise
    // that holds no start code.
    QByteArray bytes = ReadAll(Path("in.mp4"));
    const qsizetype data = bytes.indexOf("mdat") + 4;
    ASSERT_GT(data, 4);
    for (qsizetype i = data; i < bytes.size(); ++i)
        bytes[i] = char(0x55 + (i % 7));
    WriteFile(Path("in.mp4"), bytes);

    const ConvertOutcome outcome = Convert(Path("in.mp4"), Path("out.avi"), nullptr, nullptr,
                                           Options(InputOrigin::Other, ConvertProfile::Player));
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.notMedia);
    EXPECT_TRUE(outcome.reason.contains("h264")) << outcome.Message().toStdString();
    EXPECT_EQ(Files(), QStringList{"in.mp4"});
}

// --- what is no video -------------------------------------------------------

struct BadInputCase {
    const char* name;
    QString file;
    QByteArray bytes;
};

void PrintTo(const BadInputCase& c, std::ostream* os)
{
    *os << c.name;
}

const BadInputCase kBadInputs[] = {
    {"text_file", "notes.txt", "Shopping list\nmilk\nbread\n"},
    {"text_without_extension", "notes", "Shopping list\nmilk\nbread\n"},
    {"html_page_as_mp4", "clip.mp4",
     "<!DOCTYPE html>\n<html><head><title>Not found</title></head>"
     "<body><p>The video you asked for is gone.</p></body></html>\n"},
    {"empty_webm", "clip.webm", ""},
};

class ConvertBadInput : public ConvertTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(ConvertBadInput, FailsAsNoVideoAndLeavesNothing)
{
    const BadInputCase& c = GetParam();
    WriteFile(Path(c.file), c.bytes);
    const ConvertOutcome outcome = Convert(Path(c.file), Path("out.avi"), nullptr, nullptr,
                                           Options(InputOrigin::Other, ConvertProfile::Player));
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.notMedia);
    EXPECT_EQ(outcome.reason, "not a video file");
    EXPECT_EQ(Files(), QStringList{c.file});
    EXPECT_EQ(ReadAll(Path(c.file)), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(NoVideo, ConvertBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
