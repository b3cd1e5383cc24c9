// Picture and sound fetched as two files: the AVI takes the pictures of the
// first and the sound of the second, in step by their timestamps whatever
// the containers are called; a second file that holds no sound fails plainly
// and leaves nothing behind.

#include "ConvertTest.h"

#include "AviPackets.h"
#include "PlayerChecks.h"
#include "support/SyncMarks.h"
#include "convert/GrowingStream.h"
#include "support/MediaFiles.h"
#include "support/MediaProbe.h"

#include <QFileInfo>

namespace {

// One frame at the clips' 25 per second: what players would call in step.
constexpr double kFrame = 1.0 / 25;

const QStringList kH264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
const QStringList kVp9{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                       "-b:v", "200k"};

struct PairCase {
    const char* name;
    QString pictureFile;
    MarkedClip picture;
    QString soundFile;
    MarkedClip sound;
    InputOrigin origin;
    // What the AVI holds: the sound's codec, the flash's time and the length.
    QString audio;
    double flashAt;
    double seconds;
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.name;
}

// Content times (flash, beep) and the files' own stamps differ where a
// file starts late: the sound's stamps then decide where its beep falls.
const PairCase kPairs[] = {
    // A DASH page's pair as a site gives it; the sound is re-encoded as MP3
    // for an input that is no Flash stream, kept as AAC for a site's stream.
    {"mp4_video_m4a_audio", "video.mp4", {4, 25, 2, -1, kH264}, "audio.m4a",
     {4, 25, -1, 2, {"-c:a", "aac"}}, InputOrigin::Other, "mp3", 2, 4},
    {"mp4_video_m4a_audio_site", "video.mp4", {4, 25, 2, -1, kH264}, "audio.m4a",
     {4, 25, -1, 2, {"-c:a", "aac"}}, InputOrigin::SiteStream, "aac", 2, 4},
    {"webm_vp9_webm_opus", "video.webm", {4, 25, 2, -1, kVp9}, "audio.webm",
     {4, 25, -1, 2, {"-c:a", "libopus"}}, InputOrigin::Other, "mp3", 2, 4},
    // HLS segments saved under MP4 names: the content tells the container.
    // Both start at MPEG-TS's usual 1.4 s.
    {"mpegts_named_mp4", "video.mp4", {4, 25, 2, -1, kH264 + QStringList{"-f", "mpegts"}},
     "audio.m4a", {4, 25, -1, 2, {"-c:a", "aac", "-f", "mpegts"}}, InputOrigin::Other, "mp3", 2,
     4},
    // The sound's stamps start 0.4 s after the pictures': silence comes
    // first, and its beep (1.6 s into its content) meets the flash.
    {"sound_starts_late", "video.webm", {4, 25, 2, -1, kVp9}, "audio.webm",
     {3.6, 25, -1, 1.6, {"-c:a", "libopus", "-output_ts_offset", "0.4"}}, InputOrigin::Other,
     "mp3", 2, 4},
    // The pictures' stamps start 0.4 s after the sound's: the sound from
    // before the first picture is left out.
    {"sound_starts_early", "video.webm",
     {3.6, 25, 1.6, -1, kVp9 + QStringList{"-output_ts_offset", "0.4"}}, "audio.m4a",
     {4, 25, -1, 2, {"-c:a", "aac"}}, InputOrigin::Other, "mp3", 1.6, 3.6},
    // Longer than the muxer would wait for a stream that falls behind: the
    // files must be read side by side for the sound to stay interleaved.
    {"longer_pair", "video.mp4", {12, 25, 10, -1, kH264}, "audio.m4a",
     {12, 25, -1, 10, {"-c:a", "aac"}}, InputOrigin::Other, "mp3", 10, 12},
    // The picture's file has sound of its own, beeping a second early: the
    // second file's sound replaces it.
    {"picture_file_with_own_sound", "video.mp4",
     {4, 25, 2, 1, kH264 + QStringList{"-c:a", "aac"}}, "audio.m4a",
     {4, 25, -1, 2, {"-c:a", "aac"}}, InputOrigin::Other, "mp3", 2, 4},
};

class ConvertSoundApart : public ConvertTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(ConvertSoundApart, JoinsPictureAndSoundInStep)
{
    const PairCase& c = GetParam();
    MakeMarkedClip(Path(c.pictureFile), c.picture);
    MakeMarkedClip(Path(c.soundFile), c.sound);
    ConvertOptions options = Options(c.origin, ConvertProfile::Player);
    options.audioPath = Path(c.soundFile).toUtf8();

    std::atomic<int> progress{0};
    const ConvertOutcome outcome =
        Convert(Path(c.pictureFile), Path("out.avi"), &progress, nullptr, options);
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    EXPECT_EQ(outcome.audioAsMp3, c.audio == "mp3");
    EXPECT_EQ(progress.load(), 1000);
    QStringList files{c.soundFile, c.pictureFile, "out.avi"};
    files.sort();
    EXPECT_EQ(Files(), files);

    const ProbeInfo avi = ProbeFile(Path("out.avi"));
    ASSERT_TRUE(avi.error.isEmpty()) << avi.error.toStdString();
    ASSERT_EQ(avi.streams.size(), 2u);
    ASSERT_EQ(avi.Count("video"), 1);
    ASSERT_EQ(avi.Count("audio"), 1);
    const StreamProbe& video = *avi.Find("video");
    const StreamProbe& audio = *avi.Find("audio");
    EXPECT_EQ(video.codec, "mpeg4");
    EXPECT_EQ(FourCc(video.codecTag), "XVID");
    EXPECT_EQ(audio.codec, c.audio);
    EXPECT_EQ(video.decodeErrors, 0);
    EXPECT_EQ(audio.decodeErrors, 0);
    EXPECT_EQ(FfmpegDecodeErrors(Path("out.avi")), "");

    // Sound between the pictures all along, as from one file.
    const FilePackets packets = ReadPackets(Path("out.avi"));
    ASSERT_TRUE(packets.error.isEmpty()) << packets.error.toStdString();
    EXPECT_LE(LongestSilentRun(packets.packets), 2);

    // Both as long as the film.
    EXPECT_NEAR(video.frames * kFrame, c.seconds, 2 * kFrame);
    EXPECT_GE(audio.soundSeconds, c.seconds - 0.05);
    EXPECT_LE(audio.soundSeconds, c.seconds + SoundSlack(audio.sampleRate));

    // The flash where the pictures put it (FFmpeg stamps an AVI's pictures
    // one frame late behind a B-frame), and the beep with it.
    const double flash = FlashTime(Path("out.avi"));
    const double beep = BeepTime(Path("out.avi"));
    EXPECT_GE(flash, c.flashAt - 0.001);
    EXPECT_LE(flash, c.flashAt + kFrame + 0.001);
    EXPECT_NEAR(beep, flash, kFrame);

    if (HasProgram("mediainfo")) {
        const QString info = ProgramOutput(
            "mediainfo", {"--Inform=General;%VideoCount%|%AudioCount%|%Video_Format_List%",
                          Path("out.avi")});
        EXPECT_EQ(info.trimmed(), "1|1|MPEG-4 Visual") << info.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ConvertSoundApart, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what is no sound -------------------------------------------------------

struct BadSoundCase {
    const char* name;
    // The second file; not made when empty.
    QString file;
    QByteArray bytes;
    // A picture-only clip in place of bytes.
    bool pictureOnly;
    QString reason;  // how the reason starts
};

void PrintTo(const BadSoundCase& c, std::ostream* os)
{
    *os << c.name;
}

const BadSoundCase kBadSounds[] = {
    {"missing", "", {}, false, "No such file or directory"},
    {"picture_only", "audio.mp4", {}, true, "no sound in the file"},
    {"html_page_as_m4a", "audio.m4a",
     "<!DOCTYPE html>\n<html><head><title>Gone</title></head><body></body></html>\n", false,
     "not a sound or video file"},
    {"empty_webm", "audio.webm", "", false, "not a sound or video file"},
};

class ConvertBadSound : public ConvertTest, public ::testing::WithParamInterface<BadSoundCase> {};

TEST_P(ConvertBadSound, FailsAtTheSoundAndLeavesNothing)
{
    const BadSoundCase& c = GetParam();
    MakeMarkedClip(Path("video.mp4"), {1, 25, 0.5, -1, kH264});
    WriteFile(Path("out.avi"), "earlier");
    QStringList files{"out.avi", "video.mp4"};
    const QString sound = Path(c.file.isEmpty() ? QStringLiteral("audio.m4a") : c.file);
    if (c.pictureOnly)
        MakeMarkedClip(sound, {1, 25, 0.5, -1, kH264});
    else if (!c.file.isEmpty())
        WriteFile(sound, c.bytes);
    if (!c.file.isEmpty())
        files.prepend(c.file);

    ConvertOptions options = Options(InputOrigin::Other, ConvertProfile::Player);
    options.audioPath = sound.toUtf8();
    const ConvertOutcome outcome =
        Convert(Path("video.mp4"), Path("out.avi"), nullptr, nullptr, options);

    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.aborted);
    // The film itself is fine.
    EXPECT_FALSE(outcome.notMedia);
    EXPECT_EQ(outcome.failedStep, "open sound input");
    EXPECT_TRUE(outcome.reason.startsWith(c.reason)) << outcome.reason.toStdString();
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(ReadAll(Path("out.avi")), "earlier");
}

INSTANTIATE_TEST_SUITE_P(NoSound, ConvertBadSound, ::testing::ValuesIn(kBadSounds),
                         [](const auto& info) { return std::string(info.param.name); });

// An abort set beforehand stops two files as it stops one.
TEST_F(ConvertTest, AbortStopsAJoinedConversion)
{
    MakeMarkedClip(Path("video.mp4"), {1, 25, 0.5, -1, kH264});
    MakeMarkedClip(Path("audio.m4a"), {1, 25, -1, 0.5, {"-c:a", "aac"}});
    ConvertOptions options = Options(InputOrigin::Other, ConvertProfile::Player);
    options.audioPath = Path("audio.m4a").toUtf8();
    const std::atomic<bool> abort{true};

    const ConvertOutcome outcome =
        Convert(Path("video.mp4"), Path("out.avi"), nullptr, &abort, options);

    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(Files(), (QStringList{"audio.m4a", "video.mp4"}));
}

// A download that has ended: the whole file is there.
class WholeFile final : public GrowingStream {
public:
    explicit WholeFile(std::int64_t size) : m_size(size) {}
    Extent WaitBeyond(std::int64_t, std::uint64_t, const std::atomic<bool>*) override
    {
        return {m_size, State::Complete, 0};
    }
    Extent Now(const std::atomic<bool>*) const override { return {m_size, State::Complete, 0}; }

private:
    std::int64_t m_size;
};

// A file still downloading is read as it grows, which a second file cannot
// keep step with: refused before anything is read.
TEST_F(ConvertTest, GrowingInputTakesNoSecondFile)
{
    MakeMarkedClip(Path("video.mp4"), {1, 25, 0.5, -1, kH264});
    MakeMarkedClip(Path("audio.m4a"), {1, 25, -1, 0.5, {"-c:a", "aac"}});
    WholeFile growing(QFileInfo(Path("video.mp4")).size());
    ConvertOptions options = Options(InputOrigin::Other, ConvertProfile::Player);
    options.growing = &growing;
    options.audioPath = Path("audio.m4a").toUtf8();

    const ConvertOutcome outcome =
        Convert(Path("video.mp4"), Path("out.avi"), nullptr, nullptr, options);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failedStep, "open sound input");
    EXPECT_EQ(Files(), (QStringList{"audio.m4a", "video.mp4"}));
}

} // namespace
