/*
 * Drives the RecogniseGoogleVideo recogniser through the ExtractorTest fixture. Parse takes a
 * typed address, the fixture's server answers page requests with canned text, and Found, FileName
 * and VideoUrl read the outcome. The parameterised suite checks which addresses are accepted and
 * the page address rebuilt from them, which keeps only the docid field. The fixed tests serve
 * pages, built by GoogleVideoPage or by hand, and check how the title and the player tag's
 * videoUrl field are cut out. The title becomes a file name with some punctuation removed, and the
 * stream address is percent-unescaped.
 */
#include "support/SitePages.h"
#include "sites/SiteInputs.h"
#include "support/ExtractorTest.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

// The typed form adds hl=en, which the recogniser drops, so the fetched address is the bare page
// address.
constexpr char kGoogleVideoPage[] = "http://video.google.com/videoplay?docid=-8113417128395566788";
constexpr char kGoogleVideoTyped[] = "http://video.google.com/videoplay?docid=-8113417128395566788&hl=en";

class GoogleVideoTest : public ExtractorTest {
protected:
    GoogleVideoTest() : ExtractorTest(RecogniseGoogleVideo) {}
};

struct GoogleVideoCase {
    const char* name;
    QString typed;
    // The page address fetched; empty when the address is not recognised.
    std::string pageUrl;
};

// Failure messages name the case, not its bytes.
void PrintTo(const GoogleVideoCase& c, std::ostream* os)
{
    *os << c.name;
}

class GoogleVideoRecognitionTest : public GoogleVideoTest,
                                   public ::testing::WithParamInterface<GoogleVideoCase> {};

// When the case's page address is empty, nothing may be fetched at all.
TEST_P(GoogleVideoRecognitionTest, RebuildsThePageAddressFromTheDocId)
{
    Parse(GetParam().typed);
    ExpectFetched(GetParam().pageUrl);
}

// A docid from 3 to 38 characters long is accepted, while 2 and 39 are rejected. The host must be
// the .com one, the page must be videoplay, and that path must appear in the address proper rather
// than inside another site's query. Other fields and a fragment are dropped.
INSTANTIATE_TEST_SUITE_P(
    Addresses, GoogleVideoRecognitionTest,
    ::testing::Values(
        GoogleVideoCase{"Plain", QStringLiteral("http://video.google.com/videoplay?docid=-8113417128395566788"),
                        kGoogleVideoPage},
        GoogleVideoCase{"OtherFieldsDropped",
                        QStringLiteral("http://video.google.com/videoplay?hl=en&docid=123456&q=cats#t=5"),
                        "http://video.google.com/videoplay?docid=123456"},
        GoogleVideoCase{"DocIdOf3", QStringLiteral("http://video.google.com/videoplay?docid=abc"),
                        "http://video.google.com/videoplay?docid=abc"},
        GoogleVideoCase{"DocIdOf38",
                        QStringLiteral("http://video.google.com/videoplay?docid=") + QString(38, u'7'),
                        "http://video.google.com/videoplay?docid=" + std::string(38, '7')},
        GoogleVideoCase{"DocIdOf2", QStringLiteral("http://video.google.com/videoplay?docid=ab"), ""},
        GoogleVideoCase{"DocIdOf39",
                        QStringLiteral("http://video.google.com/videoplay?docid=") + QString(39, u'7'), ""},
        GoogleVideoCase{"NoDocId", QStringLiteral("http://video.google.com/videoplay?hl=en"), ""},
        GoogleVideoCase{"NoQuery", QStringLiteral("http://video.google.com/videoplay"), ""},
        // Carried raw: the escape goes to the site as typed.
        GoogleVideoCase{"DocIdNotUnescaped", QStringLiteral("http://video.google.com/videoplay?docid=%2D12"),
                        "http://video.google.com/videoplay?docid=%2D12"},
        GoogleVideoCase{"OtherCountryHost", QStringLiteral("http://video.google.de/videoplay?docid=123456"), ""},
        GoogleVideoCase{"OtherPage", QStringLiteral("http://video.google.com/videosearch?docid=123456"), ""},
        GoogleVideoCase{"VideoplayOnlyInQuery",
                        QStringLiteral("http://www.example.com/?go=video.google.com/videoplay&docid=123456"),
                        ""}),
    [](const auto& info) { return std::string(info.param.name); });

// In the title, '&', ';' and ':' are dropped, while the entity's letters and the spaces stay, and
// the extension .avi is added. The stream address is unescaped once, so %26 and %3D become '&' and
// '='.
TEST_F(GoogleVideoTest, TakesTitleAndUnescapedStreamAddressFromThePage)
{
    server.Serve(kGoogleVideoPage, GoogleVideoPage("Funny &amp; cats: vol 2",
                                        "http%3A%2F%2Fvp.video.google.com%2Fvideodownload%3Fversion%3D0"
                                        "%26secureurl%3DuAAAA%26sigh%3Dx-y_z"));
    Parse(QString::fromLatin1(kGoogleVideoTyped));

    EXPECT_TRUE(Found());
    EXPECT_EQ(FileName(), QStringLiteral("GoogleVideo - Funny amp cats vol 2.avi"));
    EXPECT_EQ(VideoUrl(),
              QStringLiteral("http://vp.video.google.com/videodownload?version=0&secureurl=uAAAA&sigh=x-y_z"));
}

// Found needs a title and a src with a closing quote after the quoted player type. A missing or
// unreadable videoUrl still counts as found, with an empty address. A src that comes before the
// type, or an unquoted type, is not found.
TEST_F(GoogleVideoTest, PlayerTagVariants)
{
    const std::string title = "<html><title>Clip</title>";
    struct Case {
        const char* name;
        std::string page;
        bool found;
        QString videoUrl;
    };
    const std::vector<Case> cases = {
        {"FieldsSeparatedByEntities", GoogleVideoPage("Clip", "http%3A%2F%2Fv.example%2Fa.flv", "&amp;"),
         true, ""},
        {"NoVideoUrlField",
         title + "<embed type=\"application/x-shockwave-flash\" src=\"/googleplayer.swf?docid=1&hl=en\">",
         true, ""},
        // The closing quote is looked for from 23 past "src=", so a short
        // source reads on to the next quote.
        {"ShortSourceRunsToTheNextQuote",
         title + "<embed type=\"application/x-shockwave-flash\" src=\"/p.swf?videoUrl=x\" width=\"4\">",
         true, "x\" width="},
        {"SourceLaterInTheTag",
         title + "<embed type=\"application/x-shockwave-flash\" id=\"p\" width=\"400\" "
                 "src=\"/googleplayer.swf?videoUrl=http%3A%2F%2Fv.example%2Fb.flv\">",
         true, "http://v.example/b.flv"},
        {"SourceOnlyBeforeThePlayerType",
         title + "<embed src=\"/googleplayer.swf?videoUrl=http%3A%2F%2Fv.example%2Fc.flv\" "
                 "type=\"application/x-shockwave-flash\">",
         false, ""},
        {"TypeWithoutQuotes",
         title + "<embed type=application/x-shockwave-flash "
                 "src=\"/googleplayer.swf?videoUrl=http%3A%2F%2Fv.example%2Fd.flv\">",
         false, ""},
        {"NoClosingQuote",
         title + "<embed type=\"application/x-shockwave-flash\" src=\"/googleplayer.swf?videoUrl=e", false,
         ""},
        {"NoPlayer", title + "<p>This video is no longer available.</p>", false, ""},
    };
    // Each case serves a new page under the same address before parsing again with the same
    // fixture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Serve(kGoogleVideoPage, c.page);
        Parse(QString::fromLatin1(kGoogleVideoTyped));
        EXPECT_EQ(Found(), c.found);
        EXPECT_EQ(VideoUrl(), c.videoUrl);
        // The file name is produced only when the page is found.
        EXPECT_EQ(FileName(), c.found ? QStringLiteral("GoogleVideo - Clip.avi") : QString());
    }
}

// Without a title tag, the page is not found even though its player tag is valid, and no file name
// or address is kept.
TEST_F(GoogleVideoTest, PageWithoutTitleIsNotFound)
{
    server.Serve(kGoogleVideoPage, "<html><embed type=\"application/x-shockwave-flash\" "
                        "src=\"/googleplayer.swf?videoUrl=http%3A%2F%2Fv.example%2Fa.flv\"></html>");
    Parse(QString::fromLatin1(kGoogleVideoTyped));
    EXPECT_FALSE(Found());
    EXPECT_TRUE(FileName().isEmpty());
    EXPECT_TRUE(VideoUrl().isEmpty());
}

TEST_F(GoogleVideoTest, TitleMustCloseWithin120Characters)
{
    // "<title>" and "</title>" take 15 of the 120.
    const std::string fitting(105, 'y');
    // 105 characters put the closing tag exactly at the end of the 120-character window, and one
    // more pushes it out. The title then comes back empty while the page still counts as found,
    // unlike a page with no title tag at all.
    const std::pair<std::string, QString> cases[] = {
        {fitting, QStringLiteral("GoogleVideo - ") + QString::fromStdString(fitting) + QStringLiteral(".avi")},
        {fitting + "z", QStringLiteral("GoogleVideo - .avi")},
    };
    for (const auto& [title, fileName] : cases) {
        SCOPED_TRACE(title.size());
        server.Serve(kGoogleVideoPage, GoogleVideoPage(title, "http%3A%2F%2Fv.example%2Fa.flv"));
        Parse(QString::fromLatin1(kGoogleVideoTyped));
        EXPECT_TRUE(Found());
        EXPECT_EQ(FileName(), fileName);
        EXPECT_EQ(VideoUrl(), QStringLiteral("http://v.example/a.flv"));
    }
}

}  // namespace
