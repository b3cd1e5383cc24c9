// The .srt beside the AVI from whole jobs: a page's <track> subtitles read
// by Debian's yt-dlp and fetched on loopback, a file's and a link's own text
// streams, the note when there are none, the " (2)" name and a fetch that
// fails. Read back by ffprobe.
#include "download/JobPresenter.h"
#include "download/JobQueue.h"
#include "support/ExtractorPages.h"
#include "support/FlvFiles.h"
#include "support/JobTest.h"
#include "support/MediaFiles.h"
#include "support/SubRipProbe.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <string>
#include <vector>

// Its own namespace: the unity build joins this file to the other tests.
namespace {
namespace subtitlesjob {

constexpr char kMedia[] = "http://media.example/clips/harbour.mp4";
constexpr char kPage[] = "http://news.example/harbour";
constexpr char kGerman[] = "http://media.example/subs/de.vtt";
constexpr char kEnglish[] = "http://media.example/subs/en.vtt";
// The AVI's frame at the clip's 10 per second.
constexpr double kFrame = 0.1;

// Each language: a styled and positioned early cue, and a late one past
// the video's end.
const QByteArray kGermanVtt = "WEBVTT\n\n"
                              "00:00:00.500 --> 00:00:01.250 line:10% align:start\n"
                              "<i>Guten</i> <c.yellow>Morgen</c>\n\n"
                              "00:00:05.000 --> 00:00:06.500\nAuf Wiedersehen\n";
const QByteArray kEnglishVtt = "WEBVTT\n\n"
                               "00:00:00.500 --> 00:00:01.250 line:10% align:start\n"
                               "<i>Good</i> <c.yellow>morning</c>\n\n"
                               "00:00:05.000 --> 00:00:06.500\nGoodbye\n";

QString Text(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class SubtitlesJobTest : public JobTest {
protected:
    SubtitlesJobTest()
    {
        SetExtractor(QString());
        clip = MakeClip(fixtures.filePath(QStringLiteral("harbour.mp4")), {160, 120, 2.0, 10});
    }

    // Subtitles on, as the front ends turn them on from the settings file.
    static JobSettings WithSubtitles(JobSettings settings, const QStringList& languages)
    {
        settings.subtitles.enabled = true;
        settings.subtitles.languages = languages;
        return settings;
    }
    void EnableSubtitles(const QStringList& languages) { job.SetSettings(WithSubtitles(job.Settings(), languages)); }

    // The page with a German and an English track; en: its address.
    void ServeTrackPage(const std::string& en = kEnglish)
    {
        server.ServeFile(kMedia, clip, "video/mp4");
        server.Serve(kGerman, kGermanVtt.toStdString(), "text/vtt");
        server.Serve(kEnglish, kEnglishVtt.toStdString(), "text/vtt");
        server.Serve(kPage, ExtractorPage("tracks.html", {{"MEDIA", kMedia}, {"DE", kGerman}, {"EN", en}}));
    }

    // A second of test pattern with a German ASS and an English SubRip
    // stream, tagged as ISO 639-2 does.
    QString MakeTwoLanguageMkv()
    {
        const QString ass = WriteFixture(
            fixtures.filePath("de.ass"),
            "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
            "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
            "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
            "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
            "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,1,0,0,100,100,0,0,1,1,"
            "0,2,10,10,10,1\n\n[Events]\n"
            "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
            "Dialogue: 0,0:00:00.40,0:00:00.90,Default,,0,0,0,,{\\an8}Hallo Welt\n");
        const QString srt =
            WriteFixture(fixtures.filePath("en.srt"), "1\n00:00:00,300 --> 00:00:00,700\nHello world\n");
        const QString mkv = fixtures.filePath("Two languages.mkv");
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-i", ass, "-i", srt, "-map",
                   "0:v", "-map", "1:s", "-map", "2:s", "-c:v", "mpeg4", "-c:s:0", "ass", "-c:s:1", "srt",
                   "-metadata:s:s:0", "language=ger", "-metadata:s:s:1", "language=eng", mkv});
        return mkv;
    }

    QString clip;
};

// --- a page's <track> subtitles -------------------------------------------

struct PageCase {
    const char* name;
    QStringList languages;
    const char* line;
    const char* text;
};

class PageSubtitlesJobTest : public SubtitlesJobTest, public ::testing::WithParamInterface<PageCase> {};

// yt-dlp lists the tracks; the first chosen language the page has is
// fetched by our transfer and written as Title.srt, cue times kept, the
// styling reduced and the position dropped.
TEST_P(PageSubtitlesJobTest, FirstChosenLanguageIsWrittenBesideTheAvi)
{
    ServeTrackPage();
    EnableSubtitles(GetParam().languages);

    EXPECT_EQ(RunJob(QString::fromLatin1(kPage)), kConvertedRun) << job.Outcome().Remark().toStdString();
    EXPECT_EQ(job.Outcome().subtitles, QString::fromLatin1(GetParam().line));
    EXPECT_TRUE(JobPresenter::RemarkLines(job.Outcome()).contains(QString::fromLatin1(GetParam().line)));
    ASSERT_EQ(OutputFiles(), (QStringList{"Harbour tour.avi", "Harbour tour.srt"}));
    const QString srt = output.filePath("Harbour tour.srt");
    ExpectSubRip(srt, {{0.5, 1.25}, {5.0, 6.5}}, kFrame);
    const QString text = Text(srt);
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().text))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("<c"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("line:"))) << text.toStdString();
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PageSubtitlesJobTest,
    ::testing::Values(PageCase{"English", {"en", "de"}, "subtitles: en", "<i>Good</i> morning"},
                      PageCase{"German", {"de"}, "subtitles: de", "<i>Guten</i> Morgen"},
                      PageCase{"FirstMissing", {"fr", "de", "en"}, "subtitles: de", "<i>Guten</i> Morgen"}),
    [](const auto& info) { return std::string(info.param.name); });

// Subtitles that cannot be fetched leave the AVI as it is and say why.
TEST_F(SubtitlesJobTest, FailedSubtitleDownloadKeepsTheAviAndSaysWhy)
{
    ServeTrackPage("http://media.example/subs/gone.vtt");
    server.ServeHandler("http://media.example/subs/gone.vtt",
                        [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    EnableSubtitles({"en"});

    EXPECT_EQ(RunJob(QString::fromLatin1(kPage)), kConvertedRun) << job.Outcome().Remark().toStdString();
    EXPECT_FALSE(job.Outcome().Failed());
    EXPECT_EQ(job.Outcome().subtitles, "subtitles: download: the server answered 404 Not Found for the subtitles");
    EXPECT_EQ(OutputFiles(), QStringList{"Harbour tour.avi"});
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
}

// --- a media file's own text streams ------------------------------------

struct StreamCase {
    const char* name;
    bool link;
    QStringList languages;
    const char* line;
    const char* text;
    ProbedCue cue;
};

class StreamSubtitlesJobTest : public SubtitlesJobTest, public ::testing::WithParamInterface<StreamCase> {};

// The user's MKV, or the same file as a link: the stream of the first
// chosen language, by its ISO 639-2 tag.
TEST_P(StreamSubtitlesJobTest, TaggedStreamOfTheChosenLanguageIsWritten)
{
    const StreamCase& c = GetParam();
    QString typed = MakeTwoLanguageMkv();
    if (c.link) {
        server.ServeFile("http://media.example/two.mkv", typed, "video/x-matroska");
        typed = QStringLiteral("http://media.example/two.mkv");
    }
    EnableSubtitles(c.languages);

    RunJob(typed);
    ASSERT_FALSE(job.Outcome().Failed()) << job.Outcome().Remark().toStdString();
    EXPECT_EQ(job.Outcome().subtitles, QString::fromLatin1(c.line));
    const QString name = c.link ? QStringLiteral("two") : QStringLiteral("Two languages");
    ASSERT_EQ(OutputFiles(), (QStringList{name + ".avi", name + ".srt"}));
    ExpectSubRip(output.filePath(name + ".srt"), {c.cue}, kFrame);
    const QString text = Text(output.filePath(name + ".srt"));
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.text))) << text.toStdString();
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamSubtitlesJobTest,
    ::testing::Values(StreamCase{"FileEnglish", false, {"en"}, "subtitles: en", "Hello world", {0.3, 0.7}},
                      StreamCase{"FileGerman", false, {"de", "en"}, "subtitles: de", "Hallo Welt", {0.4, 0.9}},
                      StreamCase{"LinkGerman", true, {"de"}, "subtitles: de", "Hallo Welt", {0.4, 0.9}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- none, and none wanted ------------------------------------------------

struct NoneCase {
    const char* name;
    bool page;
    QStringList languages;
    bool enabled;
    const char* line;
};

class NoSubtitlesJobTest : public SubtitlesJobTest, public ::testing::WithParamInterface<NoneCase> {};

// No subtitles in the chosen languages: the AVI alone and the note; with
// subtitles off, not even the note.
TEST_P(NoSubtitlesJobTest, OnlyTheAviIsWritten)
{
    const NoneCase& c = GetParam();
    ServeTrackPage();
    EnableSubtitles(c.languages);
    if (!c.enabled) {
        JobSettings settings = job.Settings();
        settings.subtitles.enabled = false;
        job.SetSettings(settings);
    }

    RunJob(c.page ? QString::fromLatin1(kPage) : clip);
    ASSERT_FALSE(job.Outcome().Failed()) << job.Outcome().Remark().toStdString();
    EXPECT_EQ(job.Outcome().subtitles, QString::fromLatin1(c.line));
    EXPECT_EQ(JobPresenter::RemarkLines(job.Outcome()).contains(QString::fromLatin1(c.line)), c.enabled);
    EXPECT_EQ(OutputFiles().size(), 1) << OutputFiles().join(' ').toStdString();
    EXPECT_TRUE(OutputFiles().front().endsWith(QLatin1String(".avi")));
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    None, NoSubtitlesJobTest,
    ::testing::Values(
        NoneCase{"PageWithoutTheLanguages", true, {"fr", "it"}, true, "no subtitles in the chosen languages (fr, it)"},
        NoneCase{"FileWithoutTextStreams", false, {"en"}, true, "no subtitles in the chosen languages (en)"},
        NoneCase{"PageWithSubtitlesOff", true, {"en"}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the name --------------------------------------------------------------

// Two jobs of one run with one name: the second AVI is "Name (2).avi", and
// its subtitles "Name (2).srt", never over the first's.
TEST_F(SubtitlesJobTest, SecondJobOfTheNameGetsTheNumberedSrtToo)
{
    const QString mkv = MakeTwoLanguageMkv();
    QDir(fixtures.path()).mkdir(QStringLiteral("other"));
    const QString second = fixtures.filePath(QStringLiteral("other/Two languages.mkv"));
    ASSERT_TRUE(QFile::copy(mkv, second));
    JobQueue queue(job);
    queue.SetSettings(WithSubtitles(job.Settings(), {"de"}));
    std::vector<JobOutcome> outcomes;
    QObject::connect(&queue, &JobQueue::jobFinished,
                     [&](const QString&, const JobOutcome& outcome) { outcomes.push_back(outcome); });

    queue.Add(mkv, output.path());
    queue.Add(second, output.path());
    QEventLoop loop;
    QObject::connect(&queue, &JobQueue::queueFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (queue.Running())
        loop.exec();

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].subtitles, "subtitles: de");
    EXPECT_EQ(OutputFiles(), (QStringList{"Two languages (2).avi", "Two languages (2).srt", "Two languages.avi",
                                          "Two languages.srt"}));
    ExpectSubRip(output.filePath("Two languages (2).srt"), {{0.4, 0.9}}, kFrame);
}

}  // namespace subtitlesjob
}  // namespace
