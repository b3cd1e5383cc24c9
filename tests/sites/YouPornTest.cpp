/*
 * Checks that an address with "/watch/" in its path is recognised and that the fetched page is
 * rebuilt from the digits after the marker plus "?user_choice=Enter". It then checks that the
 * title and the player's single-quoted 'file' value are taken as written. The file name is the
 * title plus ".avi", falling back to "downloaded.avi". The fixture ties the harness to
 * RecogniseYouPorn, and each page test serves kYouPornPage before parsing kYouPornTyped.
 */
#include "support/SitePages.h"
#include "sites/SiteInputs.h"
#include "support/ExtractorTest.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

// The typed address and the fetched address differ, because the slug after the digits is dropped
// and a fixed query is added.
constexpr char kYouPornTyped[] = "http://www.youporn.com/watch/12345/hot-title/";
constexpr char kYouPornPage[] = "http://www.youporn.com/watch/12345?user_choice=Enter";

class YouPornTest : public ExtractorTest {
protected:
    YouPornTest() : ExtractorTest(RecogniseYouPorn) {}
};

struct YouPornCase {
    const char* name;
    QString typed;
    // The page address fetched; empty when the address is not recognised.
    std::string pageUrl;
};

// Failure messages name the case, not its bytes.
void PrintTo(const YouPornCase& c, std::ostream* os)
{
    *os << c.name;
}

class YouPornRecognitionTest : public YouPornTest,
                               public ::testing::WithParamInterface<YouPornCase> {};

TEST_P(YouPornRecognitionTest, RebuildsThePageAddressFromTheDigits)
{
    Parse(GetParam().typed);
    // An empty expected address means the typed input must not be recognised at all.
    ExpectFetched(GetParam().pageUrl);
}

// Digits are read up to the first non-digit, so "0042x9" gives "0042" with its leading zeros kept.
// A letter right after the marker gives an empty id that is still fetched. "/watch?v=" lacks the
// slash and is not recognised, and the query of a recognised address is ignored.
INSTANTIATE_TEST_SUITE_P(
    Addresses, YouPornRecognitionTest,
    ::testing::Values(
        YouPornCase{"DigitsThenMoreText", QString::fromLatin1(kYouPornTyped), kYouPornPage},
        YouPornCase{"DigitsOnly", QStringLiteral("http://youporn.com/watch/12345"), kYouPornPage},
        // Every digit counts, the last of them too.
        YouPornCase{"EveryDigit", QStringLiteral("http://www.youporn.com/watch/9876543210/x/"),
                    "http://www.youporn.com/watch/9876543210?user_choice=Enter"},
        YouPornCase{"QueryIgnored", QStringLiteral("http://www.youporn.com/watch/12345?user_choice=Leave&x=9"),
                    kYouPornPage},
        YouPornCase{"DigitsUpToALetter", QStringLiteral("http://www.youporn.com/watch/0042x9/"),
                    "http://www.youporn.com/watch/0042?user_choice=Enter"},
        YouPornCase{"LetterFirstGivesAnEmptyId", QStringLiteral("http://www.youporn.com/watch/abc/"),
                    "http://www.youporn.com/watch/?user_choice=Enter"},
        YouPornCase{"NothingAfterTheMarker", QStringLiteral("http://www.youporn.com/watch/"),
                    "http://www.youporn.com/watch/?user_choice=Enter"},
        YouPornCase{"MarkerWithoutSlash", QStringLiteral("http://www.youporn.com/watch?v=12345"), ""},
        YouPornCase{"MarkerOnlyInQuery", QStringLiteral("http://www.example.com/?go=youporn.com/watch/12345"),
                    ""},
        YouPornCase{"OtherPage", QStringLiteral("http://www.youporn.com/browse/12345/"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(YouPornTest, TakesTitleAndStreamAddressAsWritten)
{
    // Escapes and entities are the player's business: nothing is decoded.
    const std::string file =
        "http://download.youporn.com/download/12345/flv/12345_hot.flv?xml=1&amp;e=2%20x";
    // YouPornPage wraps the title and the file value in the page markup the extractor cuts.
    server.Serve(kYouPornPage, YouPornPage("Hot &amp; title: vol 2", file));
    Parse(QString::fromLatin1(kYouPornTyped));

    EXPECT_TRUE(Found());
    // There is no site prefix here. '&', ';' and ':' are dropped, so the entity's letters remain.
    EXPECT_EQ(FileName(), QStringLiteral("Hot amp title vol 2.avi"));
    EXPECT_EQ(VideoUrl(), QString::fromStdString(file));
}

TEST_F(YouPornTest, PlayerVariableVariants)
{
    const std::string title = "<html><title>Clip</title>";
    struct Case {
        const char* name;
        std::string page;
        bool found;
        QString videoUrl;
    };
    // The marker may be followed by ':' as well as by a comma. A double-quoted "file" is not
    // matched, and an unclosed value gives not found.
    const std::vector<Case> cases = {
        {"ColonForm", title + "var flashvars = {'file':'http://v.example/a.flv', 'x': 1};", true,
         "http://v.example/a.flv"},
        // The closing quote is looked for from 11 past the marker's start, so
        // the only quote there is both ends.
        {"OneQuoteAfterTheMarker", title + "'file'     'http://v.example/a.flv", true, ""},
        {"DoubleQuotedName", title + "so.addVariable(\"file\", \"http://v.example/a.flv\");", false, ""},
        {"NoClosingQuote", title + "so.addVariable('file', 'http://v.example/a.flv", false, ""},
        {"NoPlayer", title + "<p>Video not found.</p>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Serve(kYouPornPage, c.page);
        Parse(QString::fromLatin1(kYouPornTyped));
        EXPECT_EQ(Found(), c.found);
        EXPECT_EQ(VideoUrl(), c.videoUrl);
        EXPECT_EQ(FileName(), c.found ? QStringLiteral("Clip.avi") : QString());
    }
}

TEST_F(YouPornTest, PageWithoutTitleIsNotFound)
{
    // A player variable with no title tag is still not found, and both outputs stay empty.
    server.Serve(kYouPornPage, "<html>so.addVariable('file', 'http://v.example/a.flv');</html>");
    Parse(QString::fromLatin1(kYouPornTyped));
    EXPECT_FALSE(Found());
    EXPECT_TRUE(FileName().isEmpty());
    EXPECT_TRUE(VideoUrl().isEmpty());
}

TEST_F(YouPornTest, TitleMustCloseWithin240Characters)
{
    // "<title>" and "</title>" take 15 of the 240.
    const std::string fitting(225, 'y');
    // Both the over-long title and the empty one still count as found with the stream address
    // intact; only the name falls back to "downloaded.avi".
    const std::pair<std::string, QString> cases[] = {
        {fitting, QString::fromStdString(fitting) + QStringLiteral(".avi")},
        {fitting + "z", QStringLiteral("downloaded.avi")},
        {"", QStringLiteral("downloaded.avi")},
    };
    for (const auto& [title, fileName] : cases) {
        SCOPED_TRACE(title.size());
        server.Serve(kYouPornPage, YouPornPage(title, "http://v.example/a.flv"));
        Parse(QString::fromLatin1(kYouPornTyped));
        EXPECT_TRUE(Found());
        EXPECT_EQ(FileName(), fileName);
        EXPECT_EQ(VideoUrl(), QStringLiteral("http://v.example/a.flv"));
    }
}

}  // namespace
