/*
 * Checks how the site's extractor recognises typed watch addresses and cuts the fetched page into
 * a file name and a stream address. The fixture ties the shared extractor harness to
 * RecogniseMetaCafe. Each test serves a page for the watch address on the test server, runs Parse,
 * then reads Found, FileName and VideoUrl. Recognition cases run as one parameterised suite, and
 * PrintTo names each case in failure messages.
 */
#include "support/SitePages.h"
#include "sites/SiteInputs.h"
#include "support/ExtractorTest.h"

#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Used both as the typed input and as the address the server answers for, because a recognised
// address is fetched exactly as typed.
constexpr char kWatch[] = "http://www.metacafe.com/watch/1234567/funny_cats/";

class MetaCafeTest : public ExtractorTest {
protected:
    MetaCafeTest() : ExtractorTest(RecogniseMetaCafe) {}
};

struct MetaCafeCase {
    const char* name;
    QString typed;
    // True means the typed text itself must be fetched; false means the expected fetch is the
    // empty string.
    bool recognised;
};

// Failure messages name the case, not its bytes.
void PrintTo(const MetaCafeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MetaCafeRecognitionTest : public MetaCafeTest,
                                public ::testing::WithParamInterface<MetaCafeCase> {};

TEST_P(MetaCafeRecognitionTest, FetchesTheWatchPageAsTyped)
{
    Parse(GetParam().typed);
    // Recognised input is fetched verbatim, query included, so only the typed string is compared
    // and nothing is rebuilt.
    ExpectFetched(GetParam().recognised ? GetParam().typed.toStdString() : std::string());
}

// "WatchOnlyInQuery" shows that the watch path must sit in the path, not the query.
// "WatchInOtherCase" shows that the match is case-sensitive. Case names become test names, so they
// use no spaces.
INSTANTIATE_TEST_SUITE_P(
    Addresses, MetaCafeRecognitionTest,
    ::testing::Values(
        MetaCafeCase{"Plain", QString::fromLatin1(kWatch), true},
        MetaCafeCase{"QueryKept",
                     QStringLiteral("http://www.metacafe.com/watch/1234567/funny_cats/?playerVars=a%3Db&x=1"),
                     true},
        MetaCafeCase{"NoWww", QStringLiteral("http://metacafe.com/watch/99/"), true},
        MetaCafeCase{"WatchOnlyInQuery",
                     QStringLiteral("http://www.metacafe.com/?go=metacafe.com/watch/1234567/"), false},
        MetaCafeCase{"WatchInOtherCase", QStringLiteral("http://www.metacafe.com/Watch/1234567/"), false},
        MetaCafeCase{"OtherPage", QStringLiteral("http://www.metacafe.com/tags/cats/"), false},
        MetaCafeCase{"NotAnAddress", QStringLiteral("metacafe"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MetaCafeTest, TakesTitleAndUnescapedMediaAddressFromThePage)
{
    // The media value carries its own escaped query (%3F, %3D, %26), so only the unescaped '&'
    // between fields separates them.
    server.Serve(kWatch, MetaCafePage("Funny &amp; cats: vol 2",
                                      "itemID=1234567&mediaURL=http%3A%2F%2Fv.mccont.com%2FItemFiles%2F"
                                      "1234567.flv%3Fkey%3Dab%26e%3D1&postRollContentURL=http%3A%2F%2Fad"));
    Parse(QString::fromLatin1(kWatch));

    EXPECT_TRUE(Found());
    // The prefix holds two spaces. The '&', ';' and ':' are dropped rather than decoded, so
    // "&amp;" leaves "amp".
    EXPECT_EQ(FileName(), QStringLiteral("MetaCafe  - Funny amp cats vol 2.avi"));
    // Unescaping happens after the fields are split, so the decoded "&e=1" stays inside the
    // address.
    EXPECT_EQ(VideoUrl(), QStringLiteral("http://v.mccont.com/ItemFiles/1234567.flv?key=ab&e=1"));
}

TEST_F(MetaCafeTest, PlayerParameterVariants)
{
    // A bare title prefix for the hand-written pages, which lack MetaCafePage's player markup.
    const std::string title = "<html><title>Clip</title>";
    struct Case {
        const char* name;
        std::string page;
        bool found;
        QString videoUrl;
    };
    // "NoMediaField" still counts as found, with an empty address. "OtherCase" shows that
    // "flashVars" in another case is not matched. The last two show that an unclosed value or a
    // missing player gives not found.
    const std::vector<Case> cases = {
        {"MediaFirst", MetaCafePage("Clip", "mediaURL=http%3A%2F%2Fv.example%2Fa.flv&itemID=1"), true,
         "http://v.example/a.flv"},
        // No address flag: a '?' in the value is not a separator.
        {"QuestionMarkInFields", MetaCafePage("Clip", "mediaURL=http%3A%2F%2Fv.example%2Fb.flv?k=1&itemID=1"),
         true, "http://v.example/b.flv?k=1"},
        {"NoMediaField", MetaCafePage("Clip", "itemID=1234567&autoPlay=yes"), true, ""},
        {"OtherCase",
         title + "<param name=\"flashVars\" value=\"mediaURL=http%3A%2F%2Fv.example%2Fa.flv\"/>", false, ""},
        {"NoClosingQuote", title + "<param name=\"flashvars\" value=\"mediaURL=http%3A%2F%2Fv", false, ""},
        {"NoPlayer", title + "<p>This item has been removed.</p>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round serves its own page under the same address and parses again, so SCOPED_TRACE
        // tells the rounds apart.
        server.Serve(kWatch, c.page);
        Parse(QString::fromLatin1(kWatch));
        EXPECT_EQ(Found(), c.found);
        EXPECT_EQ(VideoUrl(), c.videoUrl);
        EXPECT_EQ(FileName(), c.found ? QStringLiteral("MetaCafe  - Clip.avi") : QString());
    }
}

TEST_F(MetaCafeTest, PageWithoutTitleIsNotFound)
{
    // The player parameter alone is not enough: without a title tag nothing is found and both
    // outputs stay empty.
    server.Serve(kWatch, "<html><param name=\"flashvars\" value=\"mediaURL=http%3A%2F%2Fv.example%2Fa.flv\"/>");
    Parse(QString::fromLatin1(kWatch));
    EXPECT_FALSE(Found());
    EXPECT_TRUE(FileName().isEmpty());
    EXPECT_TRUE(VideoUrl().isEmpty());
}

TEST_F(MetaCafeTest, TitleMustCloseWithin240Characters)
{
    // "<title>" and "</title>" take 15 of the 240.
    const std::string fitting(225, 'y');
    // 225 + 15 = 240 fits. One more character leaves the title empty, but the clip is still found
    // and keeps the site prefix.
    const std::pair<std::string, QString> cases[] = {
        {fitting, QStringLiteral("MetaCafe  - ") + QString::fromStdString(fitting) + QStringLiteral(".avi")},
        {fitting + "z", QStringLiteral("MetaCafe  - .avi")},
    };
    for (const auto& [title, fileName] : cases) {
        SCOPED_TRACE(title.size());
        server.Serve(kWatch, MetaCafePage(title, "mediaURL=http%3A%2F%2Fv.example%2Fa.flv"));
        Parse(QString::fromLatin1(kWatch));
        EXPECT_TRUE(Found());
        EXPECT_EQ(FileName(), fileName);
    }
}

TEST_F(MetaCafeTest, TrailingPercentInTheMediaAddressEscapes)
{
    server.Serve(kWatch, MetaCafePage("Clip", "mediaURL=http%3A%2F%2Fv.example%2Fa.flv%&itemID=1"));
    // A '%' in the last place makes the unescaping throw invalid_argument, which leaves Parse
    // uncaught, and nothing counts as found.
    EXPECT_THROW(Parse(QString::fromLatin1(kWatch)), std::invalid_argument);
    EXPECT_FALSE(Found());
}

}  // namespace
