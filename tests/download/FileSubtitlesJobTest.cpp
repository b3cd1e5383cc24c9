// The .srt beside the AVI from whole jobs on files of this computer, made by
// ffmpeg: MP4 timed text, an input whose clock starts at 2 s at a rate the
// player profile halves, and a code page that cannot hold every character.
// Read back by ffprobe, the AVI's pictures by ffmpeg.
#include "download/JobPresenter.h"
#include "support/FlvFiles.h"
#include "support/JobTest.h"
#include "support/MediaFiles.h"
#include "support/SubRipProbe.h"
#include "support/SyncMarks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

// Its own namespace: the unity build joins this file to the other tests.
namespace {
namespace filesubtitlesjob {

// One frame of the AVI at the player's 25 a second.
constexpr double kFrame = 1.0 / 25;

// A video file with one subtitle stream, made in folder from the SubRip text
// srt; returns its path.
using MakeInput = QString (*)(const QDir& folder);

QString WithSubRip(const QDir& folder, const QByteArray& srt, const QStringList& ffmpeg)
{
    WriteFixture(folder.filePath(QStringLiteral("in.srt")), srt);
    RunFfmpeg(ffmpeg);
    return ffmpeg.last();
}

// A second of test pattern with English MP4 timed text (mov_text).
QString Mp4TimedText(const QDir& folder)
{
    return WithSubRip(folder, "1\n00:00:00,300 --> 00:00:00,700\nHello world\n",
                      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-i",
                       folder.filePath("in.srt"), "-map", "0:v", "-map", "1:s", "-c:v", "mpeg4", "-c:s",
                       "mov_text", "-metadata:s:s:0", "language=eng", folder.filePath("Timed text.mp4")});
}

// Black at 50 pictures a second, white from 1.3 s for a fifth, with a cue
// that begins on the white; every stamp 2 s late.
QString LateClock(const QDir& folder)
{
    return WithSubRip(folder, "1\n00:00:01,300 --> 00:00:02,000\nFlash\n",
                      {"-f", "lavfi", "-i",
                       "color=c=black:s=160x120:r=50:d=3,geq=lum='if(between(T,1.3,1.499),235,16)':cb=128:cr=128",
                       "-i", folder.filePath("in.srt"), "-map", "0:v", "-map", "1:s", "-c:v", "mpeg4", "-q:v", "3",
                       "-c:s", "srt", "-metadata:s:s:0", "language=eng", "-output_ts_offset", "2",
                       folder.filePath("Late clock.mkv")});
}

// Russian cues, each with an emoji that windows-1251 has no place for.
QString Cyrillic(const QDir& folder)
{
    return WithSubRip(folder,
                      "1\n00:00:00,200 --> 00:00:00,500\nПривет \xF0\x9F\x8E\x89\n\n"
                      "2\n00:00:00,600 --> 00:00:00,900\nмир \xF0\x9F\x98\x80\n",
                      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-i",
                       folder.filePath("in.srt"), "-map", "0:v", "-map", "1:s", "-c:v", "mpeg4", "-c:s", "srt",
                       "-metadata:s:s:0", "language=rus", folder.filePath("Cyrillic.mkv")});
}

struct FileCase {
    const char* name;
    MakeInput make;
    QStringList languages;
    QByteArray encoding;
    const char* line;
    std::vector<ProbedCue> cues;
    // What the .srt holds, in its encoding.
    QByteArray text;
    // The first cue begins on the first white picture.
    bool onFlash;
};

class FileSubtitlesJobTest : public JobTest, public ::testing::WithParamInterface<FileCase> {};

// The file's stream in the chosen language, as Title.srt: its cues where
// the AVI shows their pictures, its text in the chosen encoding, and the
// log's line after the conversion saying so, a replacement noted once.
TEST_P(FileSubtitlesJobTest, StreamIsWrittenBesideTheAvi)
{
    const FileCase& c = GetParam();
    const QString input = c.make(QDir(fixtures.path()));
    JobSettings settings = job.Settings();
    settings.subtitles.enabled = true;
    settings.subtitles.languages = c.languages;
    settings.subtitles.encoding = c.encoding;
    job.SetSettings(settings);

    RunJob(input);
    ASSERT_FALSE(job.Outcome().Failed()) << job.Outcome().Remark().toStdString();
    const QString line = QString::fromUtf8(c.line);
    EXPECT_EQ(job.Outcome().subtitles, line);
    const QStringList log = JobPresenter::RemarkLines(job.Outcome());
    EXPECT_TRUE(log.contains(line)) << log.join('\n').toStdString();
    EXPECT_EQ(log.join('\n').count(QLatin1String("cannot hold")), c.encoding.isEmpty() ? 0 : 1)
        << log.join('\n').toStdString();

    const QString name = QFileInfo(input).completeBaseName();
    ASSERT_EQ(OutputFiles(), (QStringList{name + ".avi", name + ".srt"}));
    const QString srt = output.filePath(name + ".srt");
    ExpectSubRip(srt, c.cues, kFrame);
    QFile file(srt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(c.text)) << bytes.toHex(' ').toStdString();
    if (c.onFlash) {
        // Where the AVI shows the white: its frame's place in the file,
        // which FFmpeg stamps one frame late behind a B-frame.
        ASSERT_NEAR(FlashTime(input), c.cues.front().start, 0.001);
        const double aviFlash = FlashTime(output.filePath(name + ".avi")) - kFrame;
        EXPECT_NEAR(ProbeSubtitles(srt).cues.front().start, aviFlash, kFrame);
    }
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileSubtitlesJobTest,
    ::testing::Values(FileCase{"Mp4TimedText", Mp4TimedText, {"en"}, {}, "subtitles: en", {{0.3, 0.7}},
                               "Hello world\r\n", false},
                      FileCase{"ClockStartingAtTwoSeconds", LateClock, {"en"}, {}, "subtitles: en",
                               {{1.3, 2.0}}, "Flash\r\n", true},
                      // "Привет ?" and "мир ?" in windows-1251.
                      FileCase{"Windows1251", Cyrillic, {"ru"}, "windows-1251",
                               "subtitles: ru; 2 characters that windows-1251 cannot hold written as \"?\"",
                               {{0.2, 0.5}, {0.6, 0.9}}, "\xCF\xF0\xE8\xE2\xE5\xF2 ?\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace filesubtitlesjob
}  // namespace
