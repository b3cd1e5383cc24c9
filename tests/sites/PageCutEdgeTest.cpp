// Where the page cutting counts characters, the edges are exact: a stream
// value that closes right at a site's quote offset, one before and one after
// it, and the player arguments' closing brace at the last place inside the
// window and the first outside it.

#include "sites/PageCuts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct EdgeCase {
    const char* name;
    std::function<PageCut(const QString&)> cut;
    QString page;
    QString videoUrl;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Google Video: the source's closing quote is searched from "src=" + 23, so
// a source of 18 characters written right after src=" closes exactly there.
QString GoogleVideoEdgePage(const QString& source)
{
    return QStringLiteral("<title>t</title><embed type=\"application/x-shockwave-flash\" src=\"") +
           source + QStringLiteral("\" allow=\"all\"></embed>");
}

// MetaCafe: the closing quote is searched from "flashvars" + 33, so a value
// of 15 characters closes exactly there.
QString MetaCafeEdgePage(const QString& flashvars)
{
    return QStringLiteral("<title>t</title><param name=\"flashvars\" value=\"") + flashvars +
           QStringLiteral("\"/><param name=\"quality\" value=\"high\"/>");
}

// YouPorn: the closing quote is searched from "'file'" + 11, so a value of
// 2 characters closes exactly there.
QString YouPornEdgePage(const QString& file)
{
    return QStringLiteral("<title>t</title>so.addVariable('file', '") + file +
           QStringLiteral("');\nso.addVariable('autostart', 'true');");
}

// YouTube: the arguments are read from the 280 characters after "swfArgs";
// the object is padded so its closing brace stands at window position `at`.
QString YouTubeEdgePage(int at)
{
    const QString head = QStringLiteral(" = {\"video_id\": \"vid\", \"t\": \"tok\", \"sk\": \"key\"");
    return QStringLiteral("<title>t</title>var swfArgs") + head + QString(at - head.size(), u' ') +
           QStringLiteral("};\n</script>");
}

const QString kYouTubeStream = QStringLiteral("http://www.youtube.com/get_video?video_id=");

const EdgeCase kEdgeCases[] = {
    {"GoogleVideoSourceOf17RunsOnToTheNextQuote", CutGoogleVideoPage,
     GoogleVideoEdgePage(QStringLiteral("/p?videoUrl=abcde")), QStringLiteral("abcde\" allow=")},
    {"GoogleVideoSourceOf18ClosesAtTheOffset", CutGoogleVideoPage,
     GoogleVideoEdgePage(QStringLiteral("/p?videoUrl=abcdef")), QStringLiteral("abcdef")},
    {"GoogleVideoSourceOf19", CutGoogleVideoPage, GoogleVideoEdgePage(QStringLiteral("/p?videoUrl=abcdefg")),
     QStringLiteral("abcdefg")},
    {"MetaCafeVariablesOf14RunOnToTheNextQuote", CutMetaCafePage,
     MetaCafeEdgePage(QStringLiteral("mediaURL=abcde")), QStringLiteral("abcde\"/><param name=")},
    {"MetaCafeVariablesOf15CloseAtTheOffset", CutMetaCafePage,
     MetaCafeEdgePage(QStringLiteral("mediaURL=abcdef")), QStringLiteral("abcdef")},
    {"MetaCafeVariablesOf16", CutMetaCafePage, MetaCafeEdgePage(QStringLiteral("mediaURL=abcdefg")),
     QStringLiteral("abcdefg")},
    {"YouPornFileOf1RunsOnToTheNextQuote", CutYouPornPage, YouPornEdgePage(QStringLiteral("a")),
     QStringLiteral("a');\nso.addVariable(")},
    {"YouPornFileOf2ClosesAtTheOffset", CutYouPornPage, YouPornEdgePage(QStringLiteral("ab")),
     QStringLiteral("ab")},
    {"YouPornFileOf3", CutYouPornPage, YouPornEdgePage(QStringLiteral("abc")), QStringLiteral("abc")},
    {"YouTubeBraceAtTheWindowsLastPlace", CutYouTubePage, YouTubeEdgePage(279),
     kYouTubeStream + QStringLiteral("vid&t=tok&sk=key")},
    // No closing brace inside the window: no object, empty arguments.
    {"YouTubeBraceJustOutsideTheWindow", CutYouTubePage, YouTubeEdgePage(280),
     kYouTubeStream + QStringLiteral("&t=&sk=")},
};

class PageCutEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PageCutEdgeTest, CutsExactlyAtTheEdge)
{
    const PageCut cut = GetParam().cut(GetParam().page);
    ASSERT_TRUE(cut.videoUrl.has_value());
    EXPECT_EQ(*cut.videoUrl, GetParam().videoUrl);
}

INSTANTIATE_TEST_SUITE_P(Sites, PageCutEdgeTest, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
