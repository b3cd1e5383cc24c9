// Reading yt-dlp's -J answer: which fields make the video, and what is not a
// video to fetch.
#include "extractor/YtDlpAnswer.h"

#include <gtest/gtest.h>

namespace {

const PageVideo& VideoIn(const YtDlpAnswer& answer)
{
    static const PageVideo none;
    const auto* video = std::get_if<PageVideo>(&answer);
    EXPECT_NE(video, nullptr) << "no video";
    return video ? *video : none;
}

QString ErrorIn(const YtDlpAnswer& answer)
{
    const auto* error = std::get_if<AnswerError>(&answer);
    return error ? error->reason : QStringLiteral("<not an error>");
}

TEST(YtDlpAnswer, TopLevelFormatWithItsHeadersAndSeparateCookies)
{
    const YtDlpAnswer answer = ReadYtDlpAnswer(R"json({
        "_type": "video", "title": "  Beach day ", "extractor_key": "Generic",
        "formats": [{"url": "http://cdn.example/other.mp4", "format_id": "9"}],
        "url": "https://cdn.example/v.mp4?sig=1", "protocol": "https", "ext": "mp4", "format_id": "18",
        "http_headers": {"User-Agent": "Mozilla/5.0", "Referer": "https://site.example/watch"},
        "cookies": "sid=abc; Domain=.example; Path=/; Secure; Expires=1797175991; lang=ru; Path=/"
    })json");
    const PageVideo& video = VideoIn(answer);
    EXPECT_EQ(video.title, "Beach day");
    EXPECT_EQ(video.address, "https://cdn.example/v.mp4?sig=1");
    EXPECT_EQ(video.protocol, "https");
    EXPECT_EQ(video.extension, "mp4");
    EXPECT_EQ(video.formatId, "18");
    // In name order (QJsonObject keeps no other), the cookies last.
    EXPECT_EQ(video.headers, (QList<QByteArray>{"Referer: https://site.example/watch",
                                                "User-Agent: Mozilla/5.0",
                                                "Cookie: sid=abc; lang=ru"}));
}

TEST(YtDlpAnswer, HeadersThatWouldBreakTheirLineAreDropped)
{
    const YtDlpAnswer answer = ReadYtDlpAnswer(R"json({
        "url": "http://cdn.example/v.mp4",
        "http_headers": {"X-Fine": "a: b", "X-Split": "a\r\nHost: evil.example", "Bad:Name": "v",
                         "": "empty", "X-Nul": "a\u0000b", "X-Number": 5},
        "cookies": "ok=1; evil=a\r\nX-Injected: 1"
    })json");
    EXPECT_EQ(VideoIn(answer).headers, (QList<QByteArray>{"X-Fine: a: b", "Cookie: ok=1"}));
}

TEST(YtDlpAnswer, PlaylistGivesItsFirstReadableEntryWithoutThePageNumbering)
{
    const YtDlpAnswer answer = ReadYtDlpAnswer(R"json({
        "_type": "playlist", "title": "Two", "entries": [null,
          {"title": "Two (1)", "extractor_key": "HTML5MediaEmbed", "url": "http://a.example/1.mp4", "protocol": "http"},
          {"title": "Two (2)", "extractor_key": "HTML5MediaEmbed", "url": "http://a.example/2.mp4", "protocol": "http"}]
    })json");
    const PageVideo& video = VideoIn(answer);
    EXPECT_EQ(video.title, "Two");
    EXPECT_EQ(video.address, "http://a.example/1.mp4");
}

TEST(YtDlpAnswer, NumberingKeptWhereItIsTheTitlesOwn)
{
    const YtDlpAnswer answer = ReadYtDlpAnswer(
        R"json({"title": "Part (1)", "extractor_key": "Generic", "url": "http://a.example/1.mp4"})json");
    EXPECT_EQ(VideoIn(answer).title, "Part (1)");
}

TEST(YtDlpAnswer, NothingOnThePage)
{
    for (const char* json : {"null\n", R"json({"_type": "playlist", "entries": []})json",
                             R"json({"_type": "playlist", "entries": [null]})json"})
        EXPECT_TRUE(std::holds_alternative<NoVideo>(ReadYtDlpAnswer(json))) << json;
}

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
        {R"json({"title": "apart", "requested_formats": [{"url": "http://a.example/v"}, {"url": "http://a.example/a"}]})json",
         "this page's video comes with picture and sound apart, which is not supported yet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorIn(ReadYtDlpAnswer(c.json)), QLatin1String(c.reason)) << c.json;
}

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
