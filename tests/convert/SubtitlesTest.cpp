// Subtitles beside the AVI: a SubRip file made from a subtitle file or from a
// media file's text subtitle stream, in the first language of the list that
// the input has, re-timed to the AVI's start, read back by ffprobe.

#include "ConvertTest.h"

#include "PlayerChecks.h"
#include "support/SyncMarks.h"
#include "convert/ConverterLoader.h"
#include "convert/WriteSubtitles.h"
#include "support/FlvFiles.h"
#include "support/MediaFiles.h"
#include "support/SubRipProbe.h"

#include <QFileInfo>

#include <vector>

// Its own namespace: the unity build joins this file to the other tests.
namespace {
namespace subtitles {

// One frame of the AVI at the player's 25 per second.
constexpr double kFrame = 1.0 / 25;

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SubtitleOptions Languages(const QStringList& languages, const QString& untagged = QStringLiteral("en"))
{
    SubtitleOptions options;
    options.languages = languages;
    options.untaggedLanguage = untagged;
    return options;
}

// A styled cue with a position, an early and a late cue, and one of three
// lines.
const QByteArray kVtt = "WEBVTT\n\n"
                        "00:00:00.500 --> 00:00:01.250 line:10% align:start\n"
                        "<i>Early</i> <b>bold</b> <u>under</u> <c.yellow>tinted</c>\n"
                        "second line\n\n"
                        "00:00:02.000 --> 00:00:03.000\n"
                        "one\ntwo\nthree\n\n"
                        "01:02:03.040 --> 01:02:04.000\n"
                        "Late\n";

// An italic style and an override block that positions the line.
const QByteArray kAss =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,1,0,0,100,100,0,0,1,1,"
    "0,2,10,10,10,1\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.40,0:00:00.90,Default,,0,0,0,,{\\an8}{\\pos(10,20)}Hallo "
    "{\\c&H00FF00&}Welt\n";

const QByteArray kSrt = "1\n00:00:00,300 --> 00:00:00,700\nHello <font color=\"red\">world</font>\n";

class SubtitlesTest : public ConvertTest {
protected:
    SubtitleOutcome Write(const QString& input, const SubtitleOptions& options,
                          const std::atomic<bool>* abort = nullptr)
    {
        return WriteSubtitles(input.toUtf8(), Path("out.srt").toUtf8(), options, abort);
    }

    // A second of test pattern with a German ASS and an English SubRip
    // stream, tagged as ISO 639-2 does.
    QString MakeTwoLanguageMkv()
    {
        WriteFile(Path("de.ass"), kAss);
        WriteFile(Path("en.srt"), kSrt);
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-i",
                   Path("de.ass"), "-i", Path("en.srt"), "-map", "0:v", "-map", "1:s", "-map", "2:s",
                   "-c:v", "mpeg4", "-c:s:0", "ass", "-c:s:1", "srt", "-metadata:s:s:0",
                   "language=ger", "-metadata:s:s:1", "language=eng", Path("two.mkv")});
        return Path("two.mkv");
    }
};

void ExpectNear(const std::vector<ProbedCue>& cues, const std::vector<ProbedCue>& expected)
{
    ASSERT_EQ(cues.size(), expected.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        EXPECT_NEAR(cues[i].start, expected[i].start, kFrame) << "cue " << i + 1;
        EXPECT_NEAR(cues[i].end, expected[i].end, kFrame) << "cue " << i + 1;
    }
}

// --- what is written ----------------------------------------------------------

// A page's WebVTT becomes SubRip that ffprobe reads: cue times kept, styling
// reduced to <i> and <b>, the position dropped, three lines joined to two,
// UTF-8 without a byte-order mark, CR LF line ends, no temporary file left.
TEST_F(SubtitlesTest, WebVttBecomesSubRipWithItsTimesAndPlainStyling)
{
    WriteFile(Path("page.vtt"), kVtt);
    const SubtitleOutcome outcome = Write(Path("page.vtt"), Languages({"de"}, "de"));
    ASSERT_TRUE(outcome.written) << outcome.Message().toStdString();
    EXPECT_EQ(outcome.cues, 3);
    EXPECT_EQ(outcome.matchedLanguage, "de");
    EXPECT_EQ(outcome.Message(), "subtitles: de");

    const ProbedSubtitles probed = ProbeSubtitles(Path("out.srt"));
    EXPECT_EQ(probed.codec, "subrip");
    ExpectNear(probed.cues, {{0.5, 1.25}, {2.0, 3.0}, {3723.04, 3724.0}});

    const QByteArray srt = Contents(Path("out.srt"));
    EXPECT_TRUE(srt.startsWith("1\r\n00:00:00,500 --> 00:00:01,250\r\n")) << srt.toStdString();
    EXPECT_TRUE(srt.contains("<i>Early</i> <b>bold</b> under tinted\r\nsecond line\r\n"))
        << srt.toStdString();
    EXPECT_TRUE(srt.contains("one two\r\nthree\r\n") || srt.contains("one\r\ntwo three\r\n"))
        << srt.toStdString();
    EXPECT_FALSE(srt.contains("{\\")) << srt.toStdString();
    EXPECT_FALSE(srt.contains("<u>") || srt.contains("<font")) << srt.toStdString();
    EXPECT_EQ(srt.count('\n'), srt.count("\r\n"));
    EXPECT_EQ(Files(), QStringList({"out.srt", "page.vtt"}));
}

// Of a file's text streams, the first language of the list that it has is
// written, whatever form the codes take; ASS styling comes out as <i>.
TEST_F(SubtitlesTest, TakesTheFirstListedLanguageOfAFilesTextStreams)
{
    const QString mkv = MakeTwoLanguageMkv();
    const struct {
        QStringList languages;
        const char* tag;
        const char* text;
        ProbedCue cue;
    } cases[] = {
        {{"en"}, "eng", "Hello world", {0.3, 0.7}},
        {{"de", "en"}, "ger", "<i>Hallo Welt</i>", {0.4, 0.9}},
        {{"fr", "deu", "en"}, "ger", "<i>Hallo Welt</i>", {0.4, 0.9}},
        {{"pt-BR", "en-GB"}, "eng", "Hello world", {0.3, 0.7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.join(',').toStdString());
        const SubtitleOutcome outcome = Write(mkv, Languages(c.languages));
        ASSERT_TRUE(outcome.written) << outcome.Message().toStdString();
        EXPECT_EQ(outcome.language, c.tag);
        const ProbedSubtitles probed = ProbeSubtitles(Path("out.srt"));
        EXPECT_EQ(probed.codec, "subrip");
        ExpectNear(probed.cues, {c.cue});
        const QByteArray srt = Contents(Path("out.srt"));
        EXPECT_TRUE(srt.contains(QByteArray(c.text) + "\r\n")) << srt.toStdString();
        EXPECT_FALSE(srt.contains("<font") || srt.contains("{\\")) << srt.toStdString();
    }
}

// MP4 timed text (mov_text), and an untagged stream, which counts as the
// language the caller gives for it (the desktop's).
TEST_F(SubtitlesTest, ReadsMp4TimedTextAndUntaggedStreams)
{
    WriteFile(Path("en.srt"), kSrt);
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-i", Path("en.srt"),
               "-map", "0:v", "-map", "1:s", "-c:v", "mpeg4", "-c:s", "mov_text",
               "-metadata:s:s:0", "language=eng", Path("tagged.mp4")});
    RunFfmpeg({"-i", Path("tagged.mp4"), "-map", "0", "-c", "copy", "-metadata:s:s:0",
               "language=und", Path("untagged.mp4")});
    const struct {
        const char* file;
        SubtitleOptions options;
        bool written;
    } cases[] = {
        {"tagged.mp4", Languages({"en"}, "fr"), true},
        {"tagged.mp4", Languages({"fr"}, "fr"), false},
        {"untagged.mp4", Languages({"fr"}, "fr"), true},
        {"untagged.mp4", Languages({"en"}, "fr"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " for " + c.options.languages.join(',').toStdString());
        QFile::remove(Path("out.srt"));
        const SubtitleOutcome outcome = Write(Path(c.file), c.options);
        EXPECT_FALSE(outcome.Failed()) << outcome.Message().toStdString();
        ASSERT_EQ(outcome.written, c.written) << outcome.Message().toStdString();
        EXPECT_EQ(QFileInfo::exists(Path("out.srt")), c.written);
        if (!c.written)
            continue;
        ExpectNear(ProbeSubtitles(Path("out.srt")).cues, {{0.3, 0.7}});
        EXPECT_TRUE(Contents(Path("out.srt")).contains("Hello world\r\n"));
    }
}

// Blu-ray picture subtitles (PGS) in the first language are left out with a
// note naming them; the text stream of the next language is written.
TEST_F(SubtitlesTest, PictureSubtitlesAreLeftOutWithANote)
{
    // Two PGS display sets that each only clear the screen: enough for the
    // demuxer to know the stream.
    QByteArray sup;
    for (const char* pts : {"\x00\x00\xaf\xc8", "\x00\x01\x5f\x90"}) {
        sup += QByteArray("PG") + QByteArray(pts, 4) + QByteArray(4, 0) +
               QByteArray("\x16\x00\x0b\x00\xa0\x00\x78\x10\x00\x00\x80\x00\x00\x00", 14);
        sup += QByteArray("PG") + QByteArray(pts, 4) + QByteArray(4, 0) + QByteArray("\x80\x00\x00", 3);
    }
    WriteFile(Path("de.sup"), sup);
    WriteFile(Path("en.srt"), kSrt);
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-i", Path("de.sup"),
               "-i", Path("en.srt"), "-map", "0:v", "-map", "1:s", "-map", "2:s", "-c:v", "mpeg4",
               "-c:s:0", "copy", "-c:s:1", "srt", "-metadata:s:s:0", "language=ger",
               "-metadata:s:s:1", "language=eng", Path("pictures.mkv")});
    const SubtitleOutcome outcome = Write(Path("pictures.mkv"), Languages({"de", "en"}));
    ASSERT_TRUE(outcome.written) << outcome.Message().toStdString();
    EXPECT_EQ(outcome.matchedLanguage, "en");
    EXPECT_EQ(outcome.notes, QStringList({"picture subtitles left out (hdmv_pgs_subtitle ger)"}));
    EXPECT_EQ(outcome.Message(), "subtitles: en; picture subtitles left out (hdmv_pgs_subtitle ger)");
    EXPECT_TRUE(Contents(Path("out.srt")).contains("Hello world\r\n"));
}

// --- timing -------------------------------------------------------------------

// An input whose clock starts at 2 s, at 50 pictures a second that the AVI
// for players halves: the cue stays within a frame of the picture it was
// made for, as the AVI shows it.
TEST_F(SubtitlesTest, CueStaysOnItsPictureWhenTheInputStartsLate)
{
    const double flashAt = 1.3;
    WriteFile(Path("flash.srt"), "1\n00:00:01,300 --> 00:00:02,000\nFlash\n");
    RunFfmpeg({"-f", "lavfi", "-i",
               "color=c=black:s=160x120:r=50:d=3,"
               "geq=lum='if(between(T,1.3,1.499),235,16)':cb=128:cr=128",
               "-i", Path("flash.srt"), "-map", "0:v", "-map", "1:s", "-c:v", "mpeg4", "-q:v", "3",
               "-c:s", "srt", "-metadata:s:s:0", "language=eng", "-output_ts_offset", "2",
               Path("late.mkv")});
    ASSERT_TRUE(Convert(Path("late.mkv"), Path("out.avi"), nullptr, nullptr,
                        Options(InputOrigin::Other, ConvertProfile::Player))
                    .ok);
    const SubtitleOutcome outcome = Write(Path("late.mkv"), Languages({"en"}));
    ASSERT_TRUE(outcome.written) << outcome.Message().toStdString();

    const ProbedSubtitles probed = ProbeSubtitles(Path("out.srt"));
    ASSERT_EQ(probed.cues.size(), 1u);
    // Where the input shows the flash, counted from its first picture.
    ASSERT_NEAR(FlashTime(Path("late.mkv")), flashAt, 0.001);
    EXPECT_NEAR(probed.cues[0].start, flashAt, kFrame);
    EXPECT_NEAR(probed.cues[0].end, 2.0, kFrame);
    // Where the AVI shows it: its frame's place in the file, which FFmpeg
    // stamps one frame late behind a B-frame.
    const double aviFlash = FlashTime(Path("out.avi")) - kFrame;
    EXPECT_NEAR(probed.cues[0].start, aviFlash, kFrame);
}

// A cut at the start: cues that end before it are dropped, one that spans it
// starts at 0, the rest move by the cut.
TEST_F(SubtitlesTest, CutAtTheStartMovesTheCues)
{
    WriteFile(Path("cut.vtt"), "WEBVTT\n\n00:00:00.500 --> 00:00:00.900\nGone\n\n"
                               "00:00:00.800 --> 00:00:01.500\nSpans\n\n"
                               "00:00:03.000 --> 00:00:04.000\nMoved\n");
    SubtitleOptions options = Languages({"en"});
    options.startMicroseconds = 1'000'000;
    const SubtitleOutcome outcome = Write(Path("cut.vtt"), options);
    ASSERT_TRUE(outcome.written) << outcome.Message().toStdString();
    ExpectNear(ProbeSubtitles(Path("out.srt")).cues, {{0.0, 0.5}, {2.0, 3.0}});
    const QByteArray srt = Contents(Path("out.srt"));
    EXPECT_FALSE(srt.contains("Gone"));
    EXPECT_TRUE(srt.contains("Spans") && srt.contains("Moved"));
}

// --- text encodings -----------------------------------------------------------

// A local code page: Cyrillic kept in its bytes, what it cannot hold (emoji)
// written as "?" and said once.
TEST_F(SubtitlesTest, NamedEncodingReplacesWhatItCannotHoldAndSaysSoOnce)
{
    WriteFile(Path("ru.vtt"), "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n"
                              "Привет \xF0\x9F\x8E\x89\n\n"
                              "00:00:03.000 --> 00:00:04.000\nмир \xF0\x9F\x98\x80\n");
    SubtitleOptions options = Languages({"ru"}, "ru");
    options.encoding = "windows-1251";
    const SubtitleOutcome outcome = Write(Path("ru.vtt"), options);
    ASSERT_TRUE(outcome.written) << outcome.Message().toStdString();
    ASSERT_EQ(outcome.notes.size(), 1) << outcome.Message().toStdString();
    EXPECT_TRUE(outcome.notes[0].contains("windows-1251")) << outcome.notes[0].toStdString();
    EXPECT_TRUE(outcome.notes[0].startsWith("2 ")) << outcome.notes[0].toStdString();
    const QByteArray srt = Contents(Path("out.srt"));
    // "Привет" and "мир" in windows-1251.
    EXPECT_TRUE(srt.contains("\xCF\xF0\xE8\xE2\xE5\xF2 ?\r\n")) << srt.toHex().toStdString();
    EXPECT_TRUE(srt.contains("\xEC\xE8\xF0 ?\r\n")) << srt.toHex().toStdString();
}

// --- nothing to write, failures -------------------------------------------------

// No stream in the languages, or none at all: no file, and a note that says
// which languages were looked for.
TEST_F(SubtitlesTest, NoSubtitlesInTheLanguagesWritesNothingAndSaysSo)
{
    const QString mkv = MakeTwoLanguageMkv();
    MakeClip(Path("plain.mp4"));
    for (const QString& input : {mkv, Path("plain.mp4")}) {
        SCOPED_TRACE(input.toStdString());
        const SubtitleOutcome outcome = Write(input, Languages({"fr", "es"}));
        EXPECT_FALSE(outcome.written);
        EXPECT_FALSE(outcome.Failed()) << outcome.Message().toStdString();
        EXPECT_EQ(outcome.Message(), "no subtitles in the chosen languages (fr, es)");
        EXPECT_FALSE(QFileInfo::exists(Path("out.srt")));
    }
    EXPECT_FALSE(Files().join(' ').contains(".tj"));
}

// A failure leaves no file of its own and keeps an earlier one.
TEST_F(SubtitlesTest, FailureKeepsAnEarlierFileAndLeavesNoTemporaryOne)
{
    WriteFile(Path("page.vtt"), kVtt);
    WriteFile(Path("out.srt"), "earlier");
    const std::atomic<bool> stop{true};
    SubtitleOptions badEncoding = Languages({"en"});
    badEncoding.encoding = "no-such-code-page";
    const struct {
        const char* name;
        QString input;
        SubtitleOptions options;
        const std::atomic<bool>* abort;
        const char* step;
    } cases[] = {
        {"missing input", Path("missing.vtt"), Languages({"en"}), nullptr, "open input"},
        {"unknown encoding", Path("page.vtt"), badEncoding, nullptr, "open encoding"},
        {"aborted", Path("page.vtt"), Languages({"en"}), &stop, "write subtitles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SubtitleOutcome outcome = Write(c.input, c.options, c.abort);
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(outcome.failedStep, c.step) << outcome.Message().toStdString();
        EXPECT_EQ(outcome.aborted, c.abort != nullptr);
        EXPECT_EQ(Contents(Path("out.srt")), "earlier");
        EXPECT_EQ(Files(), QStringList({"out.srt", "page.vtt"}));
    }
}

// The job's way in: the loaded module writes the same file.
TEST_F(SubtitlesTest, ModuleWritesSubtitles)
{
    WriteFile(Path("page.vtt"), kVtt);
    const SubtitleOutcome outcome = WriteSubtitlesInModule(
        Path("page.vtt").toUtf8(), SubtitlePathFor(Path("Title (2).avi").toUtf8()),
        Languages({"en"}));
    ASSERT_TRUE(outcome.written) << outcome.Message().toStdString();
    EXPECT_EQ(outcome.path, Path("Title (2).srt").toUtf8());
    EXPECT_EQ(ProbeSubtitles(Path("Title (2).srt")).cues.size(), 3u);
}

} // namespace subtitles
} // namespace
