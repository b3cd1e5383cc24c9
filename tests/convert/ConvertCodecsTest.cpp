// Every Flash video and audio codec the ffmpeg command line can make goes
// into a playable AVI: MPEG-4 tagged XVID with every input picture, and the
// sound in its own codec or as MP3 where the AVI cannot carry it. (VP6 has
// no encoder in FFmpeg, so no VP6 file can be made here.)

#include "ConvertTest.h"

#include "support/FlvFiles.h"
#include "support/MediaProbe.h"

#include <QStringList>

namespace {

struct CodecCase {
    const char* name;
    FlvParams flv;
    QString audio;  // codec expected in the AVI; empty for none
    bool asMp3 = false;
};

void PrintTo(const CodecCase& c, std::ostream* os)
{
    *os << c.name;
}

FlvParams Flv(QString video, QString audio, int sampleRate = 22050, int channels = 1)
{
    FlvParams flv;
    flv.videoCodec = std::move(video);
    flv.audioCodec = std::move(audio);
    flv.sampleRate = sampleRate;
    flv.channels = channels;
    return flv;
}

FlvParams VideoOnly(FlvParams flv)
{
    flv.audio = false;
    return flv;
}

FlvParams PixelFormat(FlvParams flv, QString format)
{
    flv.pixelFormat = std::move(format);
    return flv;
}

FlvParams FrameRate(FlvParams flv, int rate)
{
    flv.frameRate = rate;
    flv.seconds = 2;
    return flv;
}

FlvParams Size(FlvParams flv, int width, int height)
{
    flv.width = width;
    flv.height = height;
    return flv;
}

const CodecCase kCases[] = {
    {"flv_mp3", Flv("flv", "libmp3lame"), "mp3"},
    {"flv_mp3_stereo_44k", Flv("flv", "libmp3lame", 44100, 2), "mp3"},
    {"flv_aac", Flv("flv", "aac", 44100, 2), "aac"},
    {"flv_pcm", Flv("flv", "pcm_s16le", 44100, 2), "pcm_s16le"},
    // ADPCM Flash has no AVI tag that players know: MP3.
    {"flv_adpcm_swf", Flv("flv", "adpcm_swf", 44100, 2), "mp3", true},
    // Nellymoser has no AVI tag: MP3 at its rate.
    {"flv_nellymoser", Flv("flv", "nellymoser"), "mp3", true},
    {"flv_nellymoser_8k", Flv("flv", "nellymoser", 8000), "mp3", true},
    {"flv_speex", Flv("flv", "libspeex", 16000), "speex"},
    // Flash Screen Video decodes to BGR24, which MPEG-4 does not take.
    {"flashsv_mp3", Flv("flashsv", "libmp3lame"), "mp3"},
    {"flashsv2_mp3", Flv("flashsv2", "libmp3lame"), "mp3"},
    {"h264_aac", PixelFormat(Flv("libx264", "aac", 44100, 2), "yuv420p"), "aac"},
    // libx264 makes 4:4:4 of the pattern; another picture conversion.
    {"h264_444_mp3", Flv("libx264", "libmp3lame"), "mp3"},
    // Millisecond stamps of 30 fps do not fall on whole frames.
    {"flv_30fps", FrameRate(Flv("flv", "libmp3lame"), 30), "mp3"},
    {"flv_400x226", Size(Flv("flv", "libmp3lame"), 400, 226), "mp3"},
    {"flv_video_only", VideoOnly(Flv("flv", "libmp3lame")), ""},
};

class ConvertCodecs : public ConvertTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(ConvertCodecs, MakesPlayableAvi)
{
    const CodecCase& c = GetParam();
    QStringList encoders{c.flv.videoCodec};
    if (c.flv.audio)
        encoders << c.flv.audioCodec;
    for (const QString& encoder : encoders)
        if (!FfmpegHasEncoder(encoder))
            GTEST_SKIP() << "the ffmpeg command line here has no " << encoder.toStdString();

    const QString input = MakeFlv(Path("in.flv"), c.flv);
    const ProbeInfo source = ProbeFile(input);
    ASSERT_TRUE(source.error.isEmpty()) << source.error.toStdString();
    const StreamProbe* sourceVideo = source.Find("video");
    ASSERT_NE(sourceVideo, nullptr);
    ASSERT_GT(sourceVideo->frames, 0);

    const ConvertOutcome outcome = Convert(input, Path("out.avi"));
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    EXPECT_EQ(outcome.audioAsMp3, c.asMp3);
    EXPECT_EQ(Files(), (QStringList{"in.flv", "out.avi"}));

    const ProbeInfo avi = ProbeFile(Path("out.avi"));
    ASSERT_TRUE(avi.error.isEmpty()) << avi.error.toStdString();
    EXPECT_EQ(avi.format, "avi");
    ASSERT_EQ(avi.Count("video"), 1);
    const StreamProbe& video = *avi.Find("video");
    EXPECT_EQ(video.codec, "mpeg4");
    EXPECT_EQ(FourCc(video.codecTag), "XVID");
    EXPECT_EQ(video.width, c.flv.width);
    EXPECT_EQ(video.height, c.flv.height);
    EXPECT_EQ(video.frames, sourceVideo->frames);
    EXPECT_EQ(video.decodeErrors, 0);
    // One index entry per picture: players can seek.
    EXPECT_EQ(video.indexEntries, video.frames);

    if (c.audio.isEmpty()) {
        EXPECT_EQ(avi.Count("audio"), 0);
    } else {
        ASSERT_EQ(avi.Count("audio"), 1);
        const StreamProbe& audio = *avi.Find("audio");
        ASSERT_NE(source.Find("audio"), nullptr);
        const StreamProbe& sourceAudio = *source.Find("audio");
        EXPECT_EQ(audio.codec, c.audio);
        EXPECT_EQ(audio.sampleRate, c.flv.sampleRate);
        EXPECT_EQ(audio.channels, c.flv.channels);
        EXPECT_EQ(audio.decodeErrors, 0);
        // Every input sample reaches the file (the encoder is drained); only
        // priming and padding may add a little.
        EXPECT_GE(audio.soundSeconds, sourceAudio.soundSeconds);
        EXPECT_LE(audio.soundSeconds, sourceAudio.soundSeconds + SoundSlack(audio.sampleRate));
    }
    EXPECT_EQ(FfmpegDecodeErrors(Path("out.avi")), "");
}

INSTANTIATE_TEST_SUITE_P(FlashCodecs, ConvertCodecs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
