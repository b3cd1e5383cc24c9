/*
 * Checks that a media address with an m= code leads to a fetch of the player service, whose query
 * is the Base64 of that code wrapped in fixed fields. It also checks that the service's answer
 * fields build the file name and the stream address. PlayerUrl works out the expected address
 * independently with Qt's encoder. Recognition runs as a parameterised suite; the answer tests
 * serve text at the computed player address before Parse.
 */
#include "support/SitePages.h"
#include "sites/SiteInputs.h"
#include "support/ExtractorTest.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QByteArray>

#include <string>
#include <vector>

namespace {

// The player service address for a media code, worked out here with Qt's
// own Base64 rather than the program's coder.
std::string PlayerUrl(const QString& code)
{
    // The "&amp;" entities are part of the encoded text. The code is appended raw and then taken
    // as UTF-8, so a non-ASCII code is encoded as its bytes.
    const QByteArray query = (QStringLiteral("m=") + code + QStringLiteral("&amp;local=true&amp;u=40")).toUtf8();
    // QByteArray::toBase64 uses the standard alphabet with '=' padding, and the result is appended
    // with no escaping.
    return "http://www.pornotube.com/player/player.php?" + query.toBase64().toStdString();
}

// Its code, 1234567, is the one later tests pass to PlayerUrl.
constexpr char kPornoTubeTyped[] = "http://www.pornotube.com/media.php?m=1234567";

class PornoTubeTest : public ExtractorTest {
protected:
    PornoTubeTest() : ExtractorTest(RecognisePornoTube) {}
};

struct PornoTubeCase {
    const char* name;
    QString typed;
    // The media code carried to the player service; null when the address is
    // not recognised.
    QString code;
};

// Failure messages name the case, not its bytes.
void PrintTo(const PornoTubeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PornoTubeRecognitionTest : public PornoTubeTest,
                                 public ::testing::WithParamInterface<PornoTubeCase> {};

TEST_P(PornoTubeRecognitionTest, AsksThePlayerServiceWithTheEncodedQuery)
{
    Parse(GetParam().typed);
    // A null code stands for an unrecognised address, so the expected fetch is the empty string.
    ExpectFetched(GetParam().code.isNull() ? std::string() : PlayerUrl(GetParam().code));
}

// For "PaddedCode", 29 bytes are 9 full groups of three plus 2 left over, giving 40 characters
// with a final '='. "EmptyCode" shows that "m=" with nothing after it is not recognised.
// "PageOnlyInQuery" shows that the page name must be in the path.
INSTANTIATE_TEST_SUITE_P(
    Addresses, PornoTubeRecognitionTest,
    ::testing::Values(
        PornoTubeCase{"Plain", QString::fromLatin1(kPornoTubeTyped), QStringLiteral("1234567")},
        // "m=abc&amp;local=true&amp;u=40" is 29 bytes: the code ends padded.
        PornoTubeCase{"PaddedCode", QStringLiteral("http://pornotube.com/media.php?m=abc"), QStringLiteral("abc")},
        PornoTubeCase{"OtherFieldsIgnored",
                      QStringLiteral("http://www.pornotube.com/media.php?v=2&m=98765&ref=home"),
                      QStringLiteral("98765")},
        // Carried raw, so the escape itself is encoded.
        PornoTubeCase{"CodeNotUnescaped", QStringLiteral("http://www.pornotube.com/media.php?m=a%20b"),
                      QStringLiteral("a%20b")},
        // Codes whose encoding holds '+' and '/', which go out unescaped.
        PornoTubeCase{"EncodingWithPlus", QStringLiteral("http://www.pornotube.com/media.php?m=~~~"),
                      QStringLiteral("~~~")},
        PornoTubeCase{"EncodingWithSlash", QStringLiteral("http://www.pornotube.com/media.php?m=?>?"),
                      QStringLiteral("?>?")},
        PornoTubeCase{"NonAsciiCodeAsUtf8", QStringLiteral("http://www.pornotube.com/media.php?m=é"),
                      QStringLiteral("é")},
        PornoTubeCase{"NoCode", QStringLiteral("http://www.pornotube.com/media.php?v=2"), QString()},
        PornoTubeCase{"EmptyCode", QStringLiteral("http://www.pornotube.com/media.php?m=&v=2"), QString()},
        PornoTubeCase{"OtherPage", QStringLiteral("http://www.pornotube.com/channels.php?m=1234567"), QString()},
        PornoTubeCase{"PageOnlyInQuery",
                      QStringLiteral("http://www.example.com/?go=pornotube.com/media.php&m=1234567"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PornoTubeTest, BuildsTheStreamAddressFromTheAnswer)
{
    // Served at the computed address, so any difference in the encoded query leaves the answer
    // unfetched and the expectations fail.
    server.Serve(PlayerUrl("1234567"), PornoTubeAnswer("Hot clip (vol 2)", "U1", "M1"));
    Parse(QString::fromLatin1(kPornoTubeTyped));

    EXPECT_TRUE(Found());
    EXPECT_EQ(FileName(), QStringLiteral("PornoTube - Hot clip (vol 2).avi"));
    // The stream address is the video host, then userId, then mediaId with ".flv"; the parentheses
    // survive into the file name.
    EXPECT_EQ(VideoUrl(), QStringLiteral("http://video.pornotube.com/U1/M1.flv"));
}

TEST_F(PornoTubeTest, AnswerVariants)
{
    struct Case {
        const char* name;
        std::string answer;
        QString fileName;
        QString videoUrl;
    };
    // Fields are read in any order. A missing userId or mediaId leaves an empty path segment, as
    // in "//.flv", and a missing title leaves the name empty after the prefix.
    const std::vector<Case> cases = {
        // The title is not unescaped; the file name just drops what it cannot hold.
        {"EscapedTitle", PornoTubeAnswer("a%20b+c", "U1", "M1"), "PornoTube - a20bc.avi",
         "http://video.pornotube.com/U1/M1.flv"},
        {"NoTitle", "mediaId=M2&userId=U2", "PornoTube - .avi", "http://video.pornotube.com/U2/M2.flv"},
        {"SinglePair", "title=Solo", "PornoTube - Solo.avi", "http://video.pornotube.com//.flv"},
        {"NoFields", "error", "PornoTube - .avi", "http://video.pornotube.com//.flv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Serve(PlayerUrl("1234567"), c.answer);
        Parse(QString::fromLatin1(kPornoTubeTyped));
        // Every answer, even a bare "error", counts as found.
        EXPECT_TRUE(Found());
        EXPECT_EQ(FileName(), c.fileName);
        EXPECT_EQ(VideoUrl(), c.videoUrl);
    }
}

}  // namespace
