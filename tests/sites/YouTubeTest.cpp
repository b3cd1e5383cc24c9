/*
 * Checks that a watch address on any youtube.com host is recognised when its v= id has 8 to 18
 * characters. The page fetched is rebuilt as plain http on www with only that id. From the page it
 * checks the title and the video_id, t and sk arguments of the swfArgs object, which form the
 * get_video query. It also checks that pages lacking the title or the arguments are reported
 * differently.
 */
#include "support/SitePages.h"
#include "sites/SiteInputs.h"
#include "support/ExtractorTest.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

class YouTubeTest : public ExtractorTest {
protected:
    // Ties the shared harness to RecogniseYouTube, so Parse runs only that recogniser.
    YouTubeTest() : ExtractorTest(RecogniseYouTube) {}
};

struct YouTubeCase {
    const char* name;
    QString typed;
    // The page address fetched; empty when the address is not recognised.
    std::string pageUrl;
};

// Failure messages name the case, not its bytes.
void PrintTo(const YouTubeCase& c, std::ostream* os)
{
    *os << c.name;
}

class YouTubeRecognitionTest : public YouTubeTest,
                               public ::testing::WithParamInterface<YouTubeCase> {};

TEST_P(YouTubeRecognitionTest, RebuildsThePageAddressFromTheId)
{
    Parse(GetParam().typed);
    ExpectFetched(GetParam().pageUrl);
}

// "IdOf7" and "IdOf19" sit just outside the accepted 8–18 range. An https address on the uk host
// is fetched from www over http, and fields around the id are dropped.
INSTANTIATE_TEST_SUITE_P(
    Addresses, YouTubeRecognitionTest,
    ::testing::Values(
        YouTubeCase{"Plain", QStringLiteral("http://www.youtube.com/watch?v=abcdefgh123"),
                    "http://www.youtube.com/watch?v=abcdefgh123"},
        YouTubeCase{"IdOf8", QStringLiteral("http://www.youtube.com/watch?v=abcdefgh"),
                    "http://www.youtube.com/watch?v=abcdefgh"},
        YouTubeCase{"IdOf18", QStringLiteral("http://www.youtube.com/watch?v=abcdefghijklmnopqr"),
                    "http://www.youtube.com/watch?v=abcdefghijklmnopqr"},
        YouTubeCase{"IdOf7", QStringLiteral("http://www.youtube.com/watch?v=abcdefg"), ""},
        YouTubeCase{"IdOf19", QStringLiteral("http://www.youtube.com/watch?v=abcdefghijklmnopqrs"), ""},
        YouTubeCase{"NoId", QStringLiteral("http://www.youtube.com/watch?feature=x"), ""},
        YouTubeCase{"IdAfterOtherFieldsOnlyIdCarried",
                    QStringLiteral("https://uk.youtube.com/watch?feature=related&v=Xy_z-0123ab&t=5"),
                    "http://www.youtube.com/watch?v=Xy_z-0123ab"},
        YouTubeCase{"WatchOnlyInQuery",
                    QStringLiteral("http://www.example.com/?go=youtube.com/watch&v=abcdefgh123"), ""},
        YouTubeCase{"OtherSite", QStringLiteral("http://www.youtube.com/user/abcdefgh123"), ""},
        YouTubeCase{"NotAnAddress", QStringLiteral("cats & dogs"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(YouTubeTest, TakesTitleAndStreamAddressFromThePage)
{
    server.Serve("http://www.youtube.com/watch?v=abcdefgh123",
                 YouTubePage("Funny &amp; cats: part 2", "abcdefgh123", "T0k3n", "sKey"));
    Parse(QStringLiteral("http://youtube.com/watch?v=abcdefgh123"));

    EXPECT_TRUE(Found());
    // As on the other sites, '&', ';' and ':' are dropped from the title and no prefix is added.
    EXPECT_EQ(FileName(), QStringLiteral("Funny amp cats part 2.avi"));
    EXPECT_EQ(VideoUrl(),
              QStringLiteral("http://www.youtube.com/get_video?video_id=abcdefgh123&t=T0k3n&sk=sKey"));
}

TEST_F(YouTubeTest, ArgumentQuotingStyles)
{
    // Single quotes, no quotes and double quotes all work. A missing field gives an empty value.
    // An object closing beyond the 280-character window gives all three values empty while the
    // page is still found.
    const std::pair<std::string, QString> cases[] = {
        {"swfArgs = {'video_id': 'id1', 't': 'tt', 'sk': 'kk'};", QStringLiteral("video_id=id1&t=tt&sk=kk")},
        {"swfArgs = {video_id: id2, t: tt, sk: kk};", QStringLiteral("video_id=id2&t=tt&sk=kk")},
        {"swfArgs = {\"video_id\": \"id3\"};", QStringLiteral("video_id=id3&t=&sk=")},
        // The object must close within 280 characters of the marker.
        {"swfArgs = {\"video_id\": \"id4\", \"pad\": \"" + std::string(300, 'p') + "\"};",
         QStringLiteral("video_id=&t=&sk=")},
    };
    for (const auto& [args, query] : cases) {
        SCOPED_TRACE(args.substr(0, 40));
        server.Serve("http://www.youtube.com/watch?v=abcdefgh123",
                     "<html><title>T</title><script>var " + args + "</script></html>");
        Parse(QStringLiteral("http://www.youtube.com/watch?v=abcdefgh123"));
        EXPECT_TRUE(Found());
        EXPECT_EQ(VideoUrl(), QStringLiteral("http://www.youtube.com/get_video?") + query);
    }
}

TEST_F(YouTubeTest, PagesWithoutTheMarkersAreNotFound)
{
    server.Serve("http://www.youtube.com/watch?v=notitle11", "<html>swfArgs = {t: 1}</html>");
    // Without a title the clip is not found, yet PageUrl still reports the address that was
    // fetched.
    Parse(QStringLiteral("http://www.youtube.com/watch?v=notitle11"));
    EXPECT_FALSE(Found());
    EXPECT_EQ(PageUrl(), QStringLiteral("http://www.youtube.com/watch?v=notitle11"));

    server.Serve("http://www.youtube.com/watch?v=noargs111", "<title>Only a title</title>");
    Parse(QStringLiteral("http://www.youtube.com/watch?v=noargs111"));
    // A title without swfArgs is told apart as NoVideo in the answer kind, not just as not found.
    EXPECT_EQ(answer.kind, InputAnswer::Kind::NoVideo);
}

TEST_F(YouTubeTest, TitleClosingBeyondItsWindowGivesTheDefaultName)
{
    const std::string longTitle(220 - 7 - 8 + 1, 'x');  // "</title>" ends one past the window
    server.Serve("http://www.youtube.com/watch?v=abcdefgh123",
                 YouTubePage(longTitle, "abcdefgh123", "t", "s"));
    Parse(QStringLiteral("http://www.youtube.com/watch?v=abcdefgh123"));
    EXPECT_EQ(FileName(), QStringLiteral("downloaded.avi"));

    // 220 − 7 − 8 = 205 characters, so "</title>" ends on the window's last place.
    const std::string fitting(220 - 7 - 8, 'y');
    server.Serve("http://www.youtube.com/watch?v=abcdefgh123",
                 YouTubePage(fitting, "abcdefgh123", "t", "s"));
    Parse(QStringLiteral("http://www.youtube.com/watch?v=abcdefgh123"));
    EXPECT_EQ(FileName(), QString::fromStdString(fitting) + QStringLiteral(".avi"));
}

}  // namespace
