// Debian's yt-dlp on small pages served on loopback (reached through the
// proxy variable under real-looking host names), and stand-in programs for
// the yt-dlp versions and failures a user may have.
#include "extractor/FormatCheck.h"
#include "extractor/PageExtraction.h"

#include "extractor/ProcessList.h"
#include "support/ExtractorPages.h"
#include "support/MediaFiles.h"
#include "support/SiteServer.h"
#include "support/YouTubeAnswer.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <future>
#include <map>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

using ExtractionKind = PageExtraction::Kind;

// The exact note expected when the configured yt-dlp path does not exist.
const QString kNotInstalledNote = QStringLiteral(
    "yt-dlp is not installed; with it this page could be read (tamble-get --update-extractor, or [extractor] "
    "Program in the settings)");

// A server on 127.0.0.1 that takes connections (the kernel completes them)
// and never answers.
class SilentServer {
public:
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads that port back. If
    // any step fails, the constructor throws, so a test never runs against a port that is not
    // listening.
    SilentServer() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        // The port is converted from network byte order for use in the URL.
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // Tests use this as the proxy URL, so every host yt-dlp asks for ends at this silent port.
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    int m_socket;
    int m_port = 0;
};

// The version of the yt-dlp on PATH, as it prints it.
QString InstalledVersion()
{
    // Runs yt-dlp from PATH with --version and waits up to 60 s. If nothing is printed, the result
    // is an empty string.
    QProcess version;
    version.start(QStringLiteral("yt-dlp"), {QStringLiteral("--version")});
    version.waitForFinished(60000);
    return QString::fromUtf8(version.readAllStandardOutput()).trimmed();
}

QString AgeNote(const QString& version, qint64 days)
{
    // The exact age note expected after a failure. The caller works out the number of days.
    return QStringLiteral("yt-dlp %1 is %2 days old; sites change often, and a newer one may read this page")
        .arg(version)
        .arg(days);
}

class PageExtractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here needs a Ready yt-dlp on PATH. The assertion in SetUp stops the test with
        // a hint instead of letting each check fail one by one.
        ASSERT_EQ(ytDlp.state, ExtractorProgram::State::Ready)
            << "the tests need Debian's yt-dlp: tools/install-deps.sh";
        clip = MakeClip(folder.filePath(QStringLiteral("clip.mp4")));
        // The clip is served at kMedia so that the page templates can point at it.
        server.ServeFile(kMedia, clip, "video/mp4");
    }

    PageExtraction Extract(const std::string& address, ConvertProfile profile = ConvertProfile::Player,
                           const ExtractionLimits& limits = {}, int playlistItem = 0)
    {
        // Every extraction gets the fixture's shared abort flag, so a test can set that flag while
        // an extraction runs. Position 0 means no playlist entry is chosen.
        return ExtractPageVideo(ytDlp, QString::fromStdString(address), profile, abort, limits, playlistItem);
    }

    // The one format of a video found, or an empty one after a failed
    // expectation.
    static PageFormat OnlyFormat(const PageExtraction& found)
    {
        // A static helper returns a value, so it uses EXPECT rather than ASSERT. After a failed
        // check it returns an empty format, so the caller's checks fail instead of reading past
        // the list.
        EXPECT_EQ(found.kind, ExtractionKind::Found) << found.reason.toStdString();
        EXPECT_EQ(found.video.formats.size(), 1);
        return found.video.formats.isEmpty() ? PageFormat{} : found.video.formats.front();
    }

    // A stand-in for yt-dlp that answers --version with version and runs
    // body otherwise.
    ExtractorProgram StandIn(const QByteArray& version, const QByteArray& body) const
    {
        // The script answers --version with the given text and exits before reaching the body.
        // Every other call runs the body. Each call rewrites the same file named yt-dlp in the
        // folder.
        const QString path = WriteFixture(folder.filePath(QStringLiteral("yt-dlp")),
                                          "#!/bin/sh\nif [ \"$1\" = --version ]; then echo " + version +
                                              "; exit 0; fi\n" + body);
        // Without execute permission, FindExtractorProgram would report the script as
        // NotInstalled.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return FindExtractorProgram(path);
    }

    static constexpr const char* kMedia = "http://media.example/clips/clip.mp4";
    QTemporaryDir folder;
    QString clip;
    SiteServer server;
    // Resolved once per fixture from an empty setting, which means yt-dlp on PATH.
    const ExtractorProgram ytDlp = FindExtractorProgram(QString());
    // Atomic because AbortDuringExtractionLeavesNoYtDlp sets it on the test thread while the
    // extraction reads it on another thread.
    std::atomic<bool> abort{false};
};

struct FoundCase {
    const char* name;
    const char* page;
    const char* title;
};

class PageWithVideo : public PageExtractionTest, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(PageWithVideo, FoundWithTitleAddressAndHeaders)
{
    // Each case is served under its own name on the made-up news host.
    const std::string address = std::string("http://news.example/") + GetParam().name;
    server.Serve(address, ExtractorPage(GetParam().page, {{"MEDIA", kMedia}}));
    // The proxy variable sends yt-dlp's requests for the made-up hosts to the loopback server, for
    // as long as this object lives.
    const ProxyEnvironment proxy(server.ProxyUrl());

    const PageExtraction found = Extract(address);
    ASSERT_EQ(found.kind, ExtractionKind::Found) << found.reason.toStdString();
    EXPECT_EQ(found.video.title, QString::fromUtf8(GetParam().title));
    const PageFormat format = OnlyFormat(found);
    EXPECT_EQ(format.address, QLatin1String(kMedia));
    EXPECT_EQ(format.protocol, "http");
    EXPECT_EQ(format.extension, "mp4");
    EXPECT_EQ(CheckFormat(format), FormatFit::Fetchable);
    EXPECT_TRUE(found.reason.isEmpty());
    EXPECT_TRUE(found.note.isEmpty());
    // True when any header of the format starts with the given text.
    const auto has = [&](const QByteArray& start) {
        return std::any_of(format.headers.begin(), format.headers.end(),
                           [&](const QByteArray& header) { return header.startsWith(start); });
    };
    EXPECT_TRUE(has("User-Agent: "));
    // The Referer must carry the page's own address.
    EXPECT_TRUE(has("Referer: " + QByteArray::fromStdString(address)));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageWithVideo,
    ::testing::Values(FoundCase{"video-src", "video-src.html", "Прогулка у моря"},
                      FoundCase{"og-video", "og-video.html", "Harbour at dawn"},
                      FoundCase{"json-ld", "json-ld.html", "ビーチの一日"}),
    [](const ::testing::TestParamInfo<FoundCase>& info) {
        // Test names may hold only letters, digits and underscores, so "video-src" becomes
        // "video_src".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(PageExtractionTest, ProfileChoosesAmongSizes)
{
    const std::string address = "http://news.example/two-sizes";
    server.Serve(address, ExtractorPage("two-sizes.html", {{"HIGH", "http://media.example/hi.mp4"},
                                                 {"LOW", "http://media.example/lo.mp4"}}));
    const ProxyEnvironment proxy(server.ProxyUrl());
    const PageExtraction player = Extract(address, ConvertProfile::Player);
    const PageExtraction original = Extract(address, ConvertProfile::Original);
    // The player profile takes the smaller file and the original profile takes the larger one.
    EXPECT_EQ(OnlyFormat(player).address, "http://media.example/lo.mp4");
    EXPECT_EQ(OnlyFormat(original).address, "http://media.example/hi.mp4");
}

TEST_F(PageExtractionTest, PageWithoutVideoIsUnsupportedWithoutNote)
{
    const std::string address = "http://news.example/text";
    server.Serve(address, ExtractorPage("no-video.html", {}));
    const ProxyEnvironment proxy(server.ProxyUrl());
    const PageExtraction none = Extract(address);
    // A page with no video is Unsupported, with an empty reason and an empty note.
    EXPECT_EQ(none.kind, ExtractionKind::Unsupported) << none.reason.toStdString();
    EXPECT_EQ(none.reason, "");
    EXPECT_EQ(none.note, "");
}

TEST_F(PageExtractionTest, PageLeadingToALocalFileIsRefused)
{
    const std::string address = "http://news.example/local";
    // The file's state is taken before extraction, so the test can show afterwards that the
    // refusal left the file unchanged.
    const FileState before = StateOf(clip);
    server.Serve(address, ExtractorPage("og-video.html", {{"MEDIA", "file://" + clip.toStdString()}}));
    const ProxyEnvironment proxy(server.ProxyUrl());
    const PageExtraction refused = Extract(address);
    EXPECT_EQ(refused.kind, ExtractionKind::Refused);
    EXPECT_EQ(refused.reason, "a page never leads to a file on this computer");
    // The refusal reason must not reveal the local path.
    EXPECT_FALSE(refused.reason.contains(clip));
    EXPECT_EQ(StateOf(clip), before);
}

TEST_F(PageExtractionTest, VideoInPiecesIsFoundWithItsProtocolForYtDlp)
{
    const std::string address = "http://news.example/live";
    server.Serve(address, ExtractorPage("in-pieces.html", {{"MEDIA", "http://media.example/live/list.m3u8"}}));
    // A one-segment playlist is enough for extraction to describe the format.
    server.Serve("http://media.example/live/list.m3u8",
                 "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nseg0.ts\n#EXT-X-ENDLIST\n",
                 "application/vnd.apple.mpegurl");
    const ProxyEnvironment proxy(server.ProxyUrl());
    const PageExtraction pieces = Extract(address);
    const PageFormat format = OnlyFormat(pieces);
    EXPECT_EQ(pieces.video.title, "Live");
    EXPECT_EQ(format.address, "http://media.example/live/list.m3u8");
    EXPECT_EQ(format.protocol, "m3u8_native");
    // A playlist is not a plain file, so our own transfer must not take it.
    EXPECT_NE(CheckFormat(format), FormatFit::Fetchable);
    // What yt-dlp needs to fetch it without reading the page again.
    const QJsonObject info = QJsonDocument::fromJson(pieces.video.infoJson).object();
    // The info JSON keeps both the media URL and the page URL.
    EXPECT_EQ(info.value("url").toString(), "http://media.example/live/list.m3u8");
    EXPECT_EQ(info.value("webpage_url").toString(), QString::fromStdString(address));
}

// Today's YouTube shapes through yt-dlp's own selection: the player takes the
// 480p H.264 picture with the AAC sound over the 360p file with both and over
// the VP9 picture of the same size.
TEST_F(PageExtractionTest, ProfileChoosesAmongYouTubeFormats)
{
    // Each case lists the format ids in the fake answer and the ids each profile should choose.
    // For example, with AAC 140 missing, the player pairs picture 135 with sound 251. With only
    // 18, both profiles take 18.
    const struct {
        const char* name;
        std::vector<std::string> ids;
        QStringList player;
        QStringList original;
    } cases[] = {
        {"all", {"18", "134", "135", "244", "140", "251"}, {"135", "140"}, {"244", "251"}},
        {"without 18", {"134", "135", "244", "140", "251"}, {"135", "140"}, {"244", "251"}},
        {"without AAC", {"18", "134", "135", "244", "251"}, {"135", "251"}, {"244", "251"}},
        {"only 18", {"18"}, {"18"}, {"18"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, ShapedSource> sources;
        for (const std::string& id : c.ids)
            sources[id] = {"https://rr1.googlevideo.example/videoplayback?itag=" + id, 0, 10 << 20};
        const QString answer = WriteFixture(folder.filePath(QStringLiteral("answer.json")), YouTubeAnswer(sources));
        // The answer file and the script are written again for each case at the same paths, so one
        // case's formats do not leak into the next.
        const ExtractorProgram standIn =
            FindExtractorProgram(WriteSelectingStandIn(folder.filePath(QStringLiteral("yt-dlp")), answer));
        for (const auto& [profile, expected] :
             {std::pair{ConvertProfile::Player, c.player}, std::pair{ConvertProfile::Original, c.original}}) {
            const PageExtraction found = ExtractPageVideo(
                standIn, QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk"), profile, abort);
            ASSERT_EQ(found.kind, ExtractionKind::Found) << found.reason.toStdString();
            QStringList chosen;
            for (const PageFormat& format : found.video.formats)
                chosen << format.formatId;
            EXPECT_EQ(chosen, expected) << (profile == ConvertProfile::Player ? "player" : "original");
        }
    }
}

// Asked again for one format (its address expired), the page gives that one
// alone with its address and size, whatever the profile would choose; a
// format the page no longer has is a failure.
TEST_F(PageExtractionTest, AskedAgainGivesTheOneFormat)
{
    // Sizes are 100000 plus the id, so 18 gives 100018 and 140 gives 100140. This way a wrong
    // format would show up as a wrong size.
    std::map<std::string, ShapedSource> sources;
    for (const std::string id : {"18", "135", "140"})
        sources[id] = {"https://rr1.googlevideo.example/videoplayback?itag=" + id + "&expire=1999999999",
                       100000 + std::stoll(id), 10 << 20};
    const QString answer = WriteFixture(folder.filePath(QStringLiteral("answer.json")), YouTubeAnswer(sources));
    const ExtractorProgram standIn =
        FindExtractorProgram(WriteSelectingStandIn(folder.filePath(QStringLiteral("yt-dlp")), answer));
    const QString page = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    for (const std::string id : {"18", "140"}) {
        const PageExtraction again = ExtractPageFormat(standIn, page, QString::fromStdString(id), abort);
        ASSERT_EQ(again.kind, ExtractionKind::Found) << id << ": " << again.reason.toStdString();
        ASSERT_EQ(again.video.formats.size(), 1) << id;
        const PageFormat& format = again.video.formats.front();
        EXPECT_EQ(format.formatId.toStdString(), id);
        EXPECT_EQ(format.address.toStdString(), sources.at(id).url);
        EXPECT_EQ(format.fileSize, sources.at(id).filesize);
        // 10 << 20 is 10485760, the third field of every source.
        EXPECT_EQ(format.chunkSize, 10 << 20);
    }
    // 137 is not among the sources served.
    const PageExtraction gone = ExtractPageFormat(standIn, page, QStringLiteral("137"), abort);
    EXPECT_EQ(gone.kind, ExtractionKind::Failed);
    EXPECT_TRUE(gone.reason.contains(QStringLiteral("not available"))) << gone.reason.toStdString();
}

// A master playlist with a variant above 576 lines and one below: the player
// profile takes the one below, the original the best.
TEST_F(PageExtractionTest, ProfileChoosesAmongHlsVariants)
{
    const std::string address = "http://news.example/hls";
    server.Serve(address, ExtractorPage("in-pieces.html", {{"MEDIA", "http://media.example/hls/master.m3u8"}}));
    const std::string mpegUrl = "application/vnd.apple.mpegurl";
    // The master playlist has 720 lines at 2 Mb/s and 360 lines at 500 kb/s. 720 is above 576, so
    // the player profile must take the 360-line variant.
    server.Serve("http://media.example/hls/master.m3u8",
                 "#EXTM3U\n"
                 "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720\nhigh.m3u8\n"
                 "#EXT-X-STREAM-INF:BANDWIDTH=500000,RESOLUTION=640x360\nlow.m3u8\n",
                 mpegUrl);
    // Both variant playlists have the same one-segment content, so only the address tells them
    // apart.
    for (const char* variant : {"high", "low"})
        server.Serve(std::string("http://media.example/hls/") + variant + ".m3u8",
                     "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nseg0.ts\n#EXT-X-ENDLIST\n", mpegUrl);
    const ProxyEnvironment proxy(server.ProxyUrl());

    const PageFormat player = OnlyFormat(Extract(address, ConvertProfile::Player));
    const PageFormat original = OnlyFormat(Extract(address, ConvertProfile::Original));
    EXPECT_EQ(player.address, "http://media.example/hls/low.m3u8");
    EXPECT_EQ(original.address, "http://media.example/hls/high.m3u8");
    for (const PageFormat& format : {player, original}) {
        EXPECT_EQ(format.protocol, "m3u8_native");
        // Each HLS variant here carries picture and sound together.
        EXPECT_TRUE(format.hasVideo && format.hasAudio);
    }
}

// A DASH manifest that ffmpeg wrote: picture and sound apart, each fetched on
// its own.
TEST_F(PageExtractionTest, DashGivesPictureThenSound)
{
    const QString dash = folder.filePath(QStringLiteral("dash"));
    ASSERT_TRUE(QDir().mkpath(dash));
    QProcess ffmpeg;
    // ffmpeg writes into the dash folder so that the manifest and its files land together. It
    // copies the streams without re-encoding, and its stderr is shown if it fails.
    ffmpeg.setWorkingDirectory(dash);
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), clip,
                                            QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"),
                                            QStringLiteral("0:a"), QStringLiteral("-c"), QStringLiteral("copy"),
                                            QStringLiteral("-f"), QStringLiteral("dash"), QStringLiteral("manifest.mpd")});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    const std::string manifest = "http://media.example/dash/manifest.mpd";
    server.ServeFile(manifest, QDir(dash).filePath(QStringLiteral("manifest.mpd")), "application/dash+xml");
    const std::string address = "http://news.example/dash";
    server.Serve(address, ExtractorPage("in-pieces.html", {{"MEDIA", manifest}}));
    const ProxyEnvironment proxy(server.ProxyUrl());

    for (const ConvertProfile profile : {ConvertProfile::Player, ConvertProfile::Original}) {
        SCOPED_TRACE(profile == ConvertProfile::Player ? "player" : "original");
        const PageExtraction found = Extract(address, profile);
        ASSERT_EQ(found.kind, ExtractionKind::Found) << found.reason.toStdString();
        // The picture format comes first and the sound format second.
        ASSERT_EQ(found.video.formats.size(), 2);
        const PageFormat& picture = found.video.formats[0];
        const PageFormat& sound = found.video.formats[1];
        EXPECT_TRUE(picture.hasVideo && !picture.hasAudio);
        EXPECT_TRUE(!sound.hasVideo && sound.hasAudio);
        for (const PageFormat& format : found.video.formats) {
            // Both formats share the manifest address. Only the format id separates them, which
            // the check below confirms.
            EXPECT_EQ(format.address, QString::fromStdString(manifest));
            EXPECT_EQ(format.protocol, "http_dash_segments");
            EXPECT_NE(CheckFormat(format), FormatFit::Fetchable);
            EXPECT_FALSE(format.headers.isEmpty());
        }
        EXPECT_NE(picture.formatId, sound.formatId);
        const QJsonObject info = QJsonDocument::fromJson(found.video.infoJson).object();
        // The info JSON names both requested formats, so yt-dlp can fetch the pair without reading
        // the page again.
        EXPECT_EQ(info.value("requested_formats").toArray().size(), 2);
    }
}

TEST_F(PageExtractionTest, PageWithTwoVideosListsThemAndGivesEachByPosition)
{
    const std::string address = "http://news.example/two";
    server.Serve(address, ExtractorPage("two-videos.html", {{"FIRST", "http://media.example/one.mp4"},
                                                           {"SECOND", "http://media.example/two.mp4"}}));
    const ProxyEnvironment proxy(server.ProxyUrl());

    const PageExtraction several = Extract(address);
    // A page with two videos is reported as Several. The entries are numbered from 1 and carry no
    // formats.
    ASSERT_EQ(several.kind, ExtractionKind::Several) << several.reason.toStdString();
    ASSERT_EQ(several.entries.size(), 2);
    EXPECT_EQ(several.entries[0].title, "Two clips (1)");
    EXPECT_EQ(several.entries[0].position, 1);
    EXPECT_EQ(several.entries[1].title, "Two clips (2)");
    EXPECT_EQ(several.entries[1].position, 2);
    EXPECT_TRUE(several.video.formats.isEmpty());

    // Position 2 picks the second video.
    const PageExtraction second = Extract(address, ConvertProfile::Player, {}, 2);
    EXPECT_EQ(OnlyFormat(second).address, "http://media.example/two.mp4");
    EXPECT_EQ(second.video.title, "Two clips (2)");
    const QJsonObject info = QJsonDocument::fromJson(second.video.infoJson).object();
    EXPECT_EQ(info.value("url").toString(), "http://media.example/two.mp4");
    // The info JSON is cut down to the chosen entry, with no list of entries left in it.
    EXPECT_FALSE(info.contains("entries"));

    const PageExtraction beyond = Extract(address, ConvertProfile::Player, {}, 3);
    EXPECT_EQ(beyond.kind, ExtractionKind::Failed);
    // A position past the last entry fails, and the reason names the position asked for.
    EXPECT_EQ(beyond.reason, "yt-dlp found no video 3 on this page");
}

// A feed lists each item's page without reading it: several items are
// listed by their titles; a feed of one is read through to its video.
TEST_F(PageExtractionTest, FeedItemsAreListedOrReadThrough)
{
    // Builds an RSS 2.0 feed with one item per number, titled "Clip N" and linking to /clipN. For
    // example, {2} gives a single item, "Clip 2", that points at /clip2.
    const auto feed = [](const std::vector<int>& items) {
        std::string rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Clips</title>"
                          "<link>http://news.example/</link>";
        for (const int item : items)
            rss += "<item><title>Clip " + std::to_string(item) + "</title><link>http://news.example/clip" +
                   std::to_string(item) + "</link></item>";
        return rss + "</channel></rss>";
    };
    server.Serve("http://news.example/three.xml", feed({1, 2, 3}), "application/rss+xml");
    server.Serve("http://news.example/one.xml", feed({2}), "application/rss+xml");
    // Only clip2's page is served, and only the one-item feed leads to it.
    server.Serve("http://news.example/clip2", ExtractorPage("og-video.html", {{"MEDIA", kMedia}}));
    const ProxyEnvironment proxy(server.ProxyUrl());

    const PageExtraction several = Extract("http://news.example/three.xml");
    ASSERT_EQ(several.kind, ExtractionKind::Several) << several.reason.toStdString();
    ASSERT_EQ(several.entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(several.entries[i].title, QStringLiteral("Clip %1").arg(i + 1));
        EXPECT_EQ(several.entries[i].position, i + 1);
    }
    // Only listed: no item's page was asked for.
    const std::vector<std::string> targets = server.Targets();
    // The server's request log shows that clip2's page was never fetched while the three items
    // were listed.
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "http://news.example/clip2"), 0);

    const PageExtraction one = Extract("http://news.example/one.xml");
    EXPECT_EQ(OnlyFormat(one).address, QLatin1String(kMedia));
    // The feed names it.
    EXPECT_EQ(one.video.title, "Clip 2");
}

TEST_F(PageExtractionTest, SilentServerEndsWithinTheLimits)
{
    const SilentServer silent;
    // Every connection through this proxy is accepted and then never answered.
    const ProxyEnvironment proxy(silent.Url());
    const QString version = InstalledVersion();
    // The expected note counts the days from the date at the start of the installed version to
    // today.
    const QString note = AgeNote(version, QDate::fromString(version.left(10), QStringLiteral("yyyy.MM.dd"))
                                              .daysTo(QDate::currentDate()));

    // yt-dlp's own socket limit: its error, without the bug-report tail.
    ExtractionLimits socketLimit;
    // yt-dlp is given a 2 s socket timeout, so its own error ends the run.
    socketLimit.socketTimeout = std::chrono::seconds(2);
    const PageExtraction timedOut = Extract("http://slow.example/socket", ConvertProfile::Player, socketLimit);
    EXPECT_EQ(timedOut.kind, ExtractionKind::Failed);
    EXPECT_TRUE(timedOut.reason.startsWith("yt-dlp: ") && timedOut.reason.contains("timed out"))
        << timedOut.reason.toStdString();
    EXPECT_FALSE(timedOut.reason.contains("report")) << timedOut.reason.toStdString();
    EXPECT_EQ(timedOut.note, note);

    // Ours, far below yt-dlp's.
    ExtractionLimits overall;
    // A socket limit of 600 s keeps yt-dlp waiting, so only the overall limit of 3 s can end it.
    // The reason must name those 3 s.
    overall.socketTimeout = std::chrono::seconds(600);
    overall.overall = std::chrono::seconds(3);
    const PageExtraction stopped = Extract("http://slow.example/overall", ConvertProfile::Player, overall);
    EXPECT_EQ(stopped.kind, ExtractionKind::Failed);
    EXPECT_EQ(stopped.reason, "yt-dlp did not finish within 3 s");
    EXPECT_EQ(stopped.note, note);
    // No process naming the address may outlive the limit.
    EXPECT_TRUE(ProcessesNaming("http://slow.example/overall").empty());
}

TEST_F(PageExtractionTest, AbortDuringExtractionLeavesNoYtDlp)
{
    const SilentServer silent;
    const ProxyEnvironment proxy(silent.Url());
    const QByteArray address = "http://slow.example/abort";
    ExtractionLimits limits;
    limits.socketTimeout = std::chrono::seconds(600);
    // The extraction runs on another thread so that this thread can set abort while it is blocked.
    auto extraction = std::async(std::launch::async, [&] {
        return Extract(address.toStdString(), ConvertProfile::Player, limits);
    });
    // Waits up to 60 s until a yt-dlp process naming the address exists, so the abort arrives in
    // the middle of extraction.
    ASSERT_TRUE(WaitFor([&] { return !ProcessesNaming(address).empty(); }, std::chrono::seconds(60)));
    abort = true;
    // Far below any limit it runs under.
    ASSERT_EQ(extraction.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const PageExtraction aborted = extraction.get();
    // An aborted run has no note, unlike the timed-out runs above.
    EXPECT_EQ(aborted.kind, ExtractionKind::Aborted);
    EXPECT_EQ(aborted.note, "");
    EXPECT_TRUE(ProcessesNaming(address).empty());
}

TEST_F(PageExtractionTest, SettingAndVersionsGiveTheirMessages)
{
    // Worked out at run time, so the note matches on whatever day the test runs.
    const qint64 oldDays = QDate(2023, 3, 4).daysTo(QDate::currentDate());
    // Today's date in version form, so the cases that use it expect no age note.
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toLatin1();
    // Prints a warning and then an error with a long report tail, and exits 1. The expected reason
    // keeps only the error's text before that tail and drops the warning.
    const QByteArray reportedError =
        "echo 'WARNING: [site] a warning nobody sees' >&2\n"
        "echo \"ERROR: [site] 42: Private video; please report this issue on  "
        "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. "
        "Confirm you are on the latest version using  yt-dlp -U\" >&2\nexit 1\n";
    // "off" gives Off, with no reason and no note. A missing path gives NotInstalled with the
    // install note. The same failure adds an age note only when the version is old.
    const struct {
        const char* name;
        std::function<ExtractorProgram()> program;
        ExtractionKind kind;
        QString reason;
        QString note;
    } cases[] = {
        {"off", [] { return FindExtractorProgram(QStringLiteral("off")); }, ExtractionKind::Off, {}, {}},
        {"missing path",
         [&] { return FindExtractorProgram(folder.filePath(QStringLiteral("bin/yt-dlp"))); },
         ExtractionKind::NotInstalled, {}, kNotInstalledNote},
        {"too old",
         [&] {
             // The script rejects --ignore-config with exit 2. The reason must name both the
             // version and the option it lacks.
             return StandIn("2021.12.27",
                            "echo 'Usage: yt-dlp [OPTIONS] URL [URL...]' >&2\necho >&2\n"
                            "echo 'yt-dlp: error: no such option: --ignore-config' >&2\nexit 2\n");
         },
         ExtractionKind::Failed, QStringLiteral("yt-dlp 2021.12.27 is too old (it does not know --ignore-config)"), {}},
        {"recent, fails", [&] { return StandIn(today, reportedError); }, ExtractionKind::Failed,
         QStringLiteral("yt-dlp: [site] 42: Private video"), {}},
        {"old, fails", [&] { return StandIn("2023.03.04", reportedError); }, ExtractionKind::Failed,
         QStringLiteral("yt-dlp: [site] 42: Private video"), AgeNote(QStringLiteral("2023.03.04"), oldDays)},
        {"says nothing", [&] { return StandIn(today, "exit 1\n"); }, ExtractionKind::Failed,
         QStringLiteral("yt-dlp ended with exit status 1 without saying why"), {}},
        {"bot check",
         [&] {
             // A sign-in error gets advice about CookiesFromBrowser added after the error text.
             return StandIn(today, "echo \"ERROR: [youtube] abcdefghijk: Sign in to confirm you're not a bot. Use "
                                   "--cookies-from-browser or --cookies for the authentication.\" >&2\nexit 1\n");
         },
         ExtractionKind::Failed,
         QStringLiteral("yt-dlp: [youtube] abcdefghijk: Sign in to confirm you're not a bot. Use "
                        "--cookies-from-browser or --cookies for the authentication.; this site asks for a "
                        "signed-in browser: set [extractor] CookiesFromBrowser (see the README)"),
         {}},
        {"members only",
         [&] {
             // An error about registered users gets the same sign-in advice.
             return StandIn(today, "echo 'ERROR: [vimeo] 7: This video is only available for registered users' "
                                   ">&2\nexit 1\n");
         },
         ExtractionKind::Failed,
         QStringLiteral("yt-dlp: [vimeo] 7: This video is only available for registered users; this site asks "
                        "for a signed-in browser: set [extractor] CookiesFromBrowser (see the README)"),
         {}},
        {"no JavaScript runtime",
         [&] {
             // A warning about the JavaScript runtime adds advice on deno or node to the error
             // that follows it.
             return StandIn(today, "echo 'WARNING: [youtube] No supported JavaScript runtime could be found. Only "
                                   "deno is enabled by default' >&2\n"
                                   "echo 'ERROR: [youtube] abcdefghijk: Requested format is not available' >&2\n"
                                   "exit 1\n");
         },
         ExtractionKind::Failed,
         QStringLiteral("yt-dlp: [youtube] abcdefghijk: Requested format is not available; yt-dlp needs deno or "
                        "node 22 for this site (tamble-get --update-extractor)"),
         {}},
        // A warning about something else adds nothing.
        {"words only in a warning",
         [&] {
             return StandIn(today, "echo 'WARNING: login required for the comments' >&2\n"
                                   "echo 'ERROR: [site] 42: Private video' >&2\nexit 1\n");
         },
         ExtractionKind::Failed, QStringLiteral("yt-dlp: [site] 42: Private video"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its program just before use, because every StandIn call overwrites the
        // same script.
        const PageExtraction result =
            ExtractPageVideo(c.program(), QStringLiteral("http://news.example/x"), ConvertProfile::Player, abort);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.note, c.note);
    }
}

TEST_F(PageExtractionTest, HeadersAndCookiesStayOutOfReasons)
{
    // A stand-in whose answer carries secrets but leads nowhere we fetch.
    const ExtractorProgram program = StandIn(
        "2026.01.01", "echo '{\"title\": \"t\", \"url\": \"file:///etc/passwd\", \"protocol\": \"file\", "
                      "\"http_headers\": {\"Authorization\": \"Bearer SECRET1\"}, \"cookies\": \"sid=SECRET2\"}'\n");
    // The script's answer points at a file: URL, so extraction is Refused. The header and cookie
    // values in that answer must not appear in the reason or the note.
    const PageExtraction refused =
        ExtractPageVideo(program, QStringLiteral("http://news.example/x"), ConvertProfile::Player, abort);
    EXPECT_EQ(refused.kind, ExtractionKind::Refused);
    for (const QString& text : {refused.reason, refused.note})
        EXPECT_FALSE(text.contains("SECRET")) << text.toStdString();
}

}  // namespace
