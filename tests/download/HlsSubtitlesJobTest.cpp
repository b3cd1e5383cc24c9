// Subtitles that only yt-dlp fetches: a page whose video is an HLS master
// playlist with WebVTT subtitle renditions in segments. Debian's yt-dlp
// lists them and joins the chosen one's segments itself (--write-subs
// --skip-download); the .srt beside the AVI is read back by ffprobe.
// Everything on loopback.
#include "download/JobPresenter.h"
#include "support/ExtractorPages.h"
#include "support/JobTest.h"
#include "support/StreamFiles.h"
#include "support/SubRipProbe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// Its own namespace: the unity build joins this file to the other tests.
namespace {
namespace hlssubtitlesjob {

constexpr char kPage[] = "http://news.example/harbour-at-dawn";
constexpr char kHls[] = "http://media.example/hls/";
constexpr char kPlaylistType[] = "application/vnd.apple.mpegurl";
// The AVI's frame at the clip's 10 per second.
constexpr double kFrame = 0.1;
// Ticks of the MPEG-TS clock in a second.
constexpr double kTicks = 90000;

// Where each cue belongs, counted from the video's first picture: one in
// the first subtitle segment, one across the seam that both segments
// carry, one in the second.
struct PlacedCue {
    double start;
    double end;
    const char* english;
    const char* german;
};
constexpr PlacedCue kCues[] = {{0.5, 1.0, "Good morning", "Guten Morgen"},
                               {1.2, 2.0, "Across the seam", "Über die Naht"},
                               {2.3, 2.8, "Goodbye", "Auf Wiedersehen"}};
constexpr double kSeam = 1.5;

constexpr char kMaster[] =
    "#EXTM3U\n#EXT-X-VERSION:3\n"
    "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"Deutsch\",LANGUAGE=\"de\",AUTOSELECT=YES,"
    "URI=\"subs/de.m3u8\"\n"
    "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"English\",LANGUAGE=\"en\",AUTOSELECT=YES,"
    "URI=\"subs/en.m3u8\"\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,CODECS=\"avc1.64000a,mp4a.40.2\","
    "SUBTITLES=\"subs\"\nindex.m3u8\n";

// How a packager ties the cues' clock to the video's (X-TIMESTAMP-MAP): the
// MPEG-TS time it names (none: the first picture's; 1.4 s: where ffmpeg's
// MPEG-TS clock begins, two frames before the first picture) and the cue
// time that goes with it.
struct MapCase {
    const char* name;
    std::optional<double> mpegts;
    double local;
};

std::string Stamp(double seconds)
{
    const long long ms = std::llround(seconds * 1000);
    return QString::asprintf("%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                             ms % 1000)
        .toStdString();
}

// The first picture's stamp on the segment's MPEG-TS clock (ffprobe prints
// it for the program and again for the stream).
std::int64_t FirstPictureTicks(const QString& segment)
{
    bool ok = false;
    const std::int64_t ticks =
        FfprobeOutput({"-select_streams", "v:0", "-show_entries", "stream=start_pts", "-of", "csv=p=0", segment})
            .section(QLatin1Char('\n'), 0, 0)
            .trimmed()
            .toLongLong(&ok);
    if (!ok || ticks <= 0)
        throw std::runtime_error("no first picture in " + segment.toStdString());
    return ticks;
}

// One subtitle segment: the cues that show during it, on the clock the
// case's map names.
std::string Segment(const MapCase& map, std::int64_t firstPicture, int segment, bool english)
{
    const std::int64_t mpegts = map.mpegts ? std::llround(*map.mpegts * kTicks) : firstPicture;
    const double shift = map.local + static_cast<double>(firstPicture - mpegts) / kTicks;
    std::string vtt =
        "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:" + std::to_string(mpegts) + ",LOCAL:" + Stamp(map.local) + "\n";
    for (const PlacedCue& cue : kCues) {
        if (segment == 0 ? cue.start >= kSeam : cue.end <= kSeam)
            continue;
        vtt += "\n" + Stamp(cue.start + shift) + " --> " + Stamp(cue.end + shift) + "\n" +
               (english ? cue.english : cue.german) + "\n";
    }
    return vtt;
}

class HlsSubtitlesJobTest : public JobTest, public ::testing::WithParamInterface<MapCase> {
protected:
    HlsSubtitlesJobTest()
    {
        SetExtractor(QString());
        JobSettings settings = job.Settings();
        settings.subtitles.enabled = true;
        settings.subtitles.languages = {"fr", "en"};
        job.SetSettings(settings);
    }

    // The video's playlist and segments, the master over them, a German and
    // an English rendition in two segments each, and the page.
    void ServeStream()
    {
        const QString folder = fixtures.filePath(QStringLiteral("hls"));
        QDir().mkpath(folder);
        MakeHls(folder, {160, 120, 3.0, 10});
        ServeFolder(server, kHls, folder);
        server.Serve(std::string(kHls) + "master.m3u8", kMaster, kPlaylistType);
        const std::int64_t first = FirstPictureTicks(QDir(folder).filePath(QStringLiteral("seg0.ts")));
        for (const std::string language : {"en", "de"}) {
            const std::string subs = std::string(kHls) + "subs/" + language;
            server.Serve(subs + ".m3u8",
                         "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
                         "#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:1.5,\n" +
                             language + "0.vtt\n#EXTINF:1.5,\n" + language + "1.vtt\n#EXT-X-ENDLIST\n",
                         kPlaylistType);
            for (const int segment : {0, 1})
                server.Serve(subs + std::to_string(segment) + ".vtt",
                             Segment(GetParam(), first, segment, language == "en"), "text/vtt");
        }
        server.Serve(kPage, ExtractorPage("og-video.html", {{"MEDIA", std::string(kHls) + "master.m3u8"}}));
    }

    // Everything in the temp folder, folders too: yt-dlp's work folder.
    QStringList TempEntries() const
    {
        QStringList entries = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        entries.removeIf([](const QString& name) { return name.startsWith(QLatin1String("qt_temp-")); });
        return entries;
    }
};

// The first chosen language the master has is written as Title.srt: its
// segments joined with the cue they share once, each cue within a frame of
// the picture it belongs to, however the map ties the clocks.
TEST_P(HlsSubtitlesJobTest, SegmentedRenditionIsWrittenBesideTheAvi)
{
    ServeStream();

    EXPECT_EQ(RunJob(QString::fromLatin1(kPage)), kConvertedRun) << job.Outcome().Remark().toStdString();
    EXPECT_EQ(job.Outcome().subtitles, "subtitles: en");
    EXPECT_TRUE(JobPresenter::RemarkLines(job.Outcome()).contains(QStringLiteral("subtitles: en")));
    ASSERT_EQ(OutputFiles(), (QStringList{"Harbour at dawn.avi", "Harbour at dawn.srt"}));
    const QString srt = output.filePath(QStringLiteral("Harbour at dawn.srt"));
    std::vector<ProbedCue> expected;
    for (const PlacedCue& cue : kCues)
        expected.push_back({cue.start, cue.end});
    ExpectSubRip(srt, expected, kFrame);
    QFile file(srt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const PlacedCue& cue : kCues) {
        EXPECT_EQ(text.count(QString::fromUtf8(cue.english)), 1) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(cue.german))) << text.toStdString();
    }
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Maps, HlsSubtitlesJobTest,
                         ::testing::Values(MapCase{"OnTheFirstPicture", std::nullopt, 0},
                                           MapCase{"WhereTheClockBegins", 1.4, 0},
                                           MapCase{"WithALocalTime", std::nullopt, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace hlssubtitlesjob
}  // namespace
