// Reading yt-dlp's -J answer: which fields make the video, and what is not a
// video to fetch.
#include "extractor/YtDlpAnswer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

// Returns the PageVideo that answer holds. When answer holds something else, it records a
// non-fatal failure and hands back an empty video, so the caller's later checks fail on empty
// fields instead of dereferencing a null pointer.
const PageVideo& VideoIn(const YtDlpAnswer& answer)
{
    // Static, so the reference returned in the failure case still points at a live object after
    // the call returns.
    static const PageVideo none;
    const auto* video = std::get_if<PageVideo>(&answer);
    EXPECT_NE(video, nullptr) << "no video";
    return video ? *video : none;
}

// Works the same way as VideoIn, but for the PageList alternative. A missing list reads as a list
// with no entries, so the caller's title and position checks then fail.
const PageList& ListIn(const YtDlpAnswer& answer)
{
    static const PageList none;
    const auto* list = std::get_if<PageList>(&answer);
    EXPECT_NE(list, nullptr) << "no list";
    return list ? *list : none;
}

// Records no failure of its own. Any answer that is not an AnswerError yields a placeholder text
// that no expected reason equals, so the caller's comparison fails and shows that text.
QString ErrorIn(const YtDlpAnswer& answer)
{
    const auto* error = std::get_if<AnswerError>(&answer);
    return error ? error->reason : QStringLiteral("<not an error>");
}

// The one format comes from the top-level url, protocol, ext and format_id, even though a
// "formats" array with another address is present. The title loses its outer spaces.
TEST(YtDlpAnswer, TopLevelFormatWithItsHeadersAndSeparateCookies)
{
    // The cookies string mixes name-value pairs with attributes such as Domain, Path, Secure and
    // Expires. Only sid=abc and lang=ru may reach the Cookie header.
    const YtDlpAnswer answer = ReadYtDlpAnswer(R"json({
        "_type": "video", "title": "  Beach day ", "extractor_key": "Generic",
        "formats": [{"url": "http://cdn.example/other.mp4", "format_id": "9"}],
        "url": "https://cdn.example/v.mp4?sig=1", "protocol": "https", "ext": "mp4", "format_id": "18",
        "http_headers": {"User-Agent": "Mozilla/5.0", "Referer": "https://site.example/watch"},
        "cookies": "sid=abc; Domain=.example; Path=/; Secure; Expires=1797175991; lang=ru; Path=/"
    })json");
    const PageVideo& video = VideoIn(answer);
    EXPECT_EQ(video.title, "Beach day");
    ASSERT_EQ(video.formats.size(), 1);
    const PageFormat& format = video.formats.front();
    EXPECT_EQ(format.address, "https://cdn.example/v.mp4?sig=1");
    EXPECT_EQ(format.protocol, "https");
    EXPECT_EQ(format.extension, "mp4");
    EXPECT_EQ(format.formatId, "18");
    // In name order (QJsonObject keeps no other), the cookies last.
    EXPECT_EQ(format.headers, (QList<QByteArray>{"Referer: https://site.example/watch",
                                                "User-Agent: Mozilla/5.0",
                                                "Cookie: sid=abc; lang=ru"}));
}

// Each header must fit on one "Name: value" line. A value with CR LF, a name with a colon, an
// empty name, a value with a NUL and a non-string value are each expected to be left out. A colon
// inside a value is kept.
TEST(YtDlpAnswer, HeadersThatWouldBreakTheirLineAreDropped)
{
    // Among the cookies, the evil piece carries CR LF and is expected to vanish entirely, injected
    // text included, while ok=1 stays.
    const YtDlpAnswer answer = ReadYtDlpAnswer(R"json({
        "url": "http://cdn.example/v.mp4",
        "http_headers": {"X-Fine": "a: b", "X-Split": "a\r\nHost: evil.example", "Bad:Name": "v",
                         "": "empty", "X-Nul": "a\u0000b", "X-Number": 5},
        "cookies": "ok=1; evil=a\r\nX-Injected: 1"
    })json");
    ASSERT_EQ(VideoIn(answer).formats.size(), 1);
    EXPECT_EQ(VideoIn(answer).formats.front().headers, (QList<QByteArray>{"X-Fine: a: b", "Cookie: ok=1"}));
}

// The chosen formats in both of yt-dlp's shapes, as the job reads them.
TEST(YtDlpAnswer, FormatsInEitherShape)
{
    // One expected format. chunk and size default to 0, which is also what a non-numeric chunk
    // size or a null file size must read as.
    struct Format {
        const char* address;
        const char* protocol;
        const char* extension;
        const char* id;
        bool video;
        bool audio;
        qint64 chunk = 0;
        qint64 size = 0;
    };
    // Across these cases, a codec of "none" clears hasVideo or hasAudio, while absent codecs leave
    // both set. The picture format always comes before the sound one, whatever order
    // requested_formats lists them in.
    const struct {
        const char* name;
        const char* json;
        std::vector<Format> formats;
    } cases[] = {
        {"one file at the top",
         R"json({"title": "t", "url": "http://a.example/v.mp4", "protocol": "http", "ext": "mp4",
                 "format_id": "18", "vcodec": "avc1", "acodec": "mp4a"})json",
         {{"http://a.example/v.mp4", "http", "mp4", "18", true, true}}},
        {"codecs unknown: both assumed", R"json({"title": "t", "url": "http://a.example/v", "format_id": "0"})json",
         {{"http://a.example/v", "", "", "0", true, true}}},
        {"one playlist of segments",
         R"json({"title": "t", "url": "http://a.example/lo.m3u8", "protocol": "m3u8_native", "ext": "mp4",
                 "format_id": "hls-500"})json",
         {{"http://a.example/lo.m3u8", "m3u8_native", "mp4", "hls-500", true, true}}},
        {"picture and sound apart",
         R"json({"title": "t", "format_id": "0+1", "protocol": "http_dash_segments+http_dash_segments",
                 "requested_formats": [
                   {"url": "http://a.example/m.mpd", "protocol": "http_dash_segments", "ext": "mp4",
                    "format_id": "0", "vcodec": "avc1.64001f", "acodec": "none"},
                   {"url": "http://a.example/m.mpd", "protocol": "http_dash_segments", "ext": "m4a",
                    "format_id": "1", "vcodec": "none", "acodec": "mp4a.40.2"}]})json",
         {{"http://a.example/m.mpd", "http_dash_segments", "mp4", "0", true, false},
          {"http://a.example/m.mpd", "http_dash_segments", "m4a", "1", false, true}}},
        {"sound listed first still comes second",
         R"json({"title": "t", "requested_formats": [
                   {"url": "https://a.example/a.m4a", "protocol": "https", "ext": "m4a", "format_id": "140",
                    "vcodec": "none", "acodec": "mp4a"},
                   {"url": "https://a.example/v.mp4", "protocol": "https", "ext": "mp4", "format_id": "137",
                    "vcodec": "avc1", "acodec": "none"}]})json",
         {{"https://a.example/v.mp4", "https", "mp4", "137", true, false},
          {"https://a.example/a.m4a", "https", "m4a", "140", false, true}}},
        {"each format's own piece size and file size",
         R"json({"title": "t", "requested_formats": [
                   {"url": "https://a.example/v.mp4", "protocol": "https", "ext": "mp4", "format_id": "135",
                    "vcodec": "avc1", "acodec": "none", "downloader_options": {"http_chunk_size": 10485760},
                    "filesize": 7340032},
                   {"url": "https://a.example/a.m4a", "protocol": "https", "ext": "m4a", "format_id": "140",
                    "vcodec": "none", "acodec": "mp4a", "downloader_options": {"http_chunk_size": "big"},
                    "filesize": null}]})json",
         {{"https://a.example/v.mp4", "https", "mp4", "135", true, false, 10485760, 7340032},
          {"https://a.example/a.m4a", "https", "m4a", "140", false, true, 0}}},
        {"piece size and file size of the one file",
         R"json({"title": "t", "url": "https://a.example/v.mp4", "protocol": "https", "ext": "mp4",
                 "format_id": "18", "downloader_options": {"http_chunk_size": 1048576}, "filesize": 2048})json",
         {{"https://a.example/v.mp4", "https", "mp4", "18", true, true, 1048576, 2048}}},
    };
    // SCOPED_TRACE tags every failure with the case name, because the messages alone only carry
    // the format index.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const YtDlpAnswer answer = ReadYtDlpAnswer(c.json);
        const PageVideo& video = VideoIn(answer);
        // An ASSERT returns from the whole test function. A size mismatch here therefore stops the
        // remaining cases too, rather than letting the loop below index past the end of a shorter
        // list.
        ASSERT_EQ(video.formats.size(), qsizetype(c.formats.size()));
        for (std::size_t i = 0; i < c.formats.size(); ++i) {
            const PageFormat& got = video.formats[qsizetype(i)];
            const Format& want = c.formats[i];
            EXPECT_EQ(got.address, QLatin1String(want.address)) << i;
            EXPECT_EQ(got.protocol, QLatin1String(want.protocol)) << i;
            EXPECT_EQ(got.extension, QLatin1String(want.extension)) << i;
            EXPECT_EQ(got.formatId, QLatin1String(want.id)) << i;
            EXPECT_EQ(got.hasVideo, want.video) << i;
            EXPECT_EQ(got.hasAudio, want.audio) << i;
            EXPECT_EQ(got.chunkSize, want.chunk) << i;
            EXPECT_EQ(got.fileSize, want.size) << i;
        }
        // infoJson is expected to be the input text kept as given, with only its outer whitespace
        // trimmed, rather than a rebuilt object.
        EXPECT_EQ(video.infoJson, QByteArray(c.json).trimmed());
    }
}

// The picture format carries its own http_headers and cookies, so it sends User-Agent: video and a
// Cookie with Path dropped. The sound format has neither and falls back to the page's User-Agent.
TEST(YtDlpAnswer, EachRequestedFormatSendsItsOwnHeaders)
{
    const YtDlpAnswer answer = ReadYtDlpAnswer(R"json({
        "title": "t", "http_headers": {"User-Agent": "page"},
        "requested_formats": [
          {"url": "https://a.example/v", "vcodec": "avc1", "acodec": "none",
           "http_headers": {"User-Agent": "video"}, "cookies": "v=1; Path=/"},
          {"url": "https://a.example/a", "vcodec": "none", "acodec": "opus"}]
    })json");
    const PageVideo& video = VideoIn(answer);
    ASSERT_EQ(video.formats.size(), 2);
    EXPECT_EQ(video.formats[0].headers, (QList<QByteArray>{"User-Agent: video", "Cookie: v=1"}));
    EXPECT_EQ(video.formats[1].headers, (QList<QByteArray>{"User-Agent: page"}));
}

// The null entry is skipped, so the one resolved entry is answered as a video rather than a list.
// Its infoJson is the entry's own object: it holds the entry's url, and neither the list's entries
// nor the list's http_headers.
TEST(YtDlpAnswer, PlaylistOfOneResolvedEntryGivesItWithItsOwnJson)
{
    const YtDlpAnswer answer = ReadYtDlpAnswer(R"json({
        "_type": "playlist", "title": "Two", "http_headers": {"X-Secret": "list"}, "entries": [null,
          {"title": "Two (2)", "extractor_key": "HTML5MediaEmbed", "playlist_count": 2, "playlist_index": 2,
           "url": "http://a.example/2.mp4", "protocol": "http"}]
    })json");
    // playlist_count is 2 here, so the " (2)" suffix stays in the title.
    const PageVideo& video = VideoIn(answer);
    // Numbered where the page holds more than one.
    EXPECT_EQ(video.title, "Two (2)");
    ASSERT_EQ(video.formats.size(), 1);
    EXPECT_EQ(video.formats.front().address, "http://a.example/2.mp4");
    const QJsonDocument info = QJsonDocument::fromJson(video.infoJson);
    ASSERT_TRUE(info.isObject());
    EXPECT_EQ(info.object().value("url").toString(), "http://a.example/2.mp4");
    EXPECT_FALSE(info.object().contains("entries"));
    EXPECT_FALSE(video.infoJson.contains("X-Secret"));
}

// A lone HTML5MediaEmbed video and a one-entry playlist with playlist_count 1 both lose the " (1)"
// suffix, giving "Live".
TEST(YtDlpAnswer, PageNumberingDroppedFromTheOnlyVideo)
{
    for (const char* json :
         {R"json({"title": "Live (1)", "extractor_key": "HTML5MediaEmbed", "url": "http://a.example/1.mp4"})json",
          R"json({"_type": "playlist", "title": "Live", "entries": [{"title": "Live (1)",
              "extractor_key": "HTML5MediaEmbed", "playlist_count": 1, "url": "http://a.example/1.mp4"}]})json"})
        EXPECT_EQ(VideoIn(ReadYtDlpAnswer(json)).title, "Live") << json;
}

TEST(YtDlpAnswer, PlaylistListsItsEntries)
{
    // Null entries are skipped but still use up a position, so "Feed" yields positions 1, 3 and 4.
    // A missing or blank title becomes the list title plus the position in parentheses, or "Video
    // N" when the list has no title. A playlist_index of 0 does not replace the position of 2.
    const struct {
        const char* name;
        const char* json;
        QList<QString> titles;
        QList<int> positions;
    } cases[] = {
        {"resolved, numbered by yt-dlp",
         R"json({"_type": "playlist", "title": "Two", "entries": [
           {"title": "Two (1)", "extractor_key": "HTML5MediaEmbed", "playlist_index": 1, "url": "http://a.example/1.mp4"},
           {"title": "Two (2)", "extractor_key": "HTML5MediaEmbed", "playlist_index": 2, "url": "http://a.example/2.mp4"}]})json",
         {"Two (1)", "Two (2)"}, {1, 2}},
        {"flat, unreadable and untitled ones",
         R"json({"_type": "playlist", "title": "Feed", "entries": [
           {"_type": "url_transparent", "url": "http://a.example/p1", "title": "First"},
           null,
           {"_type": "url", "url": "http://a.example/p3"},
           {"_type": "url", "url": "http://a.example/p4", "title": "  "}]})json",
         {"First", "Feed (3)", "Feed (4)"}, {1, 3, 4}},
        {"no titles at all",
         R"json({"_type": "playlist", "entries": [{"_type": "url", "url": "http://a.example/p1"},
           {"_type": "url", "url": "http://a.example/p2", "playlist_index": 0}]})json",
         {"Video 1", "Video 2"}, {1, 2}},
        {"one entry only named: read again by position",
         R"json({"_type": "playlist", "title": "One", "entries": [null, null,
           {"_type": "url", "url": "http://a.example/p3", "title": "Third"}]})json",
         {"Third"}, {3}},
    };
    // Collects titles and positions in entry order, so a wrong order fails as surely as a wrong
    // value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const YtDlpAnswer answer = ReadYtDlpAnswer(c.json);
        const PageList& list = ListIn(answer);
        QList<QString> titles;
        QList<int> positions;
        for (const PageEntry& entry : list.entries) {
            titles << entry.title;
            positions << entry.position;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(positions, c.positions);
    }
}

// With extractor_key Generic, the "(1)" is treated as part of the title and kept. Only the
// HTML5MediaEmbed cases above strip it.
TEST(YtDlpAnswer, NumberingKeptWhereItIsTheTitlesOwn)
{
    const YtDlpAnswer answer = ReadYtDlpAnswer(
        R"json({"title": "Part (1)", "extractor_key": "Generic", "url": "http://a.example/1.mp4"})json");
    EXPECT_EQ(VideoIn(answer).title, "Part (1)");
}

// A JSON null, a playlist with no entries and a playlist whose only entry is null all mean the
// page has nothing. The answer is NoVideo, not an error.
TEST(YtDlpAnswer, NothingOnThePage)
{
    for (const char* json : {"null\n", R"json({"_type": "playlist", "entries": []})json",
                             R"json({"_type": "playlist", "entries": [null]})json"})
        EXPECT_TRUE(std::holds_alternative<NoVideo>(ReadYtDlpAnswer(json))) << json;
}

// Text that does not parse as one JSON object gives the first reason. This covers empty text, an
// array and a cut-off object.
TEST(YtDlpAnswer, AnswersThatGiveNoFileToFetch)
{
    const struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {"", "yt-dlp's answer is not a JSON object"},
        {"[1, 2]", "yt-dlp's answer is not a JSON object"},
        {R"json({"title": "cut)json", "yt-dlp's answer is not a JSON object"},
        {R"json({"title": "no address", "formats": []})json", "yt-dlp gave no address for the video"},
        {R"json({"title": "sound without address", "requested_formats": [{"url": "http://a.example/v"}, {"format_id": "1"}]})json",
         "yt-dlp gave no address for the video"},
        {R"json({"title": "nothing requested", "requested_formats": []})json", "yt-dlp gave no address for the video"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorIn(ReadYtDlpAnswer(c.json)), QLatin1String(c.reason)) << c.json;
}

// CookieHeaderValue keeps each name=value piece in order, joined by "; ", and drops cookie
// attributes. Lower-case max-age and SameSite are dropped too.
TEST(YtDlpAnswer, CookieHeaderKeepsOnlyTheNameValuePairs)
{
    const struct {
        const char* cookies;
        const char* header;
    } cases[] = {
        {"", ""},
        {"a=1", "a=1"},
        {"a=1; Domain=.x.example; Path=/; Secure; HttpOnly; Expires=Wed, 21 Oct 2026 07:28:00 GMT; b=2=3",
         "a=1; b=2=3"},
        {"token=x; max-age=60; SameSite=Lax", "token=x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CookieHeaderValue(QString::fromUtf8(c.cookies)), QByteArray(c.header)) << c.cookies;
}

}  // namespace
