/*
 * Tests the page-text helpers: AviFileName, which turns a title into an ".avi" file name under a
 * default rule or NameRule::AnyScript; NumberedFileName, which puts a counter before the
 * extension; ExtractTagText, which cuts the text between a tag's markers; and SessionPageFetcher,
 * which fetches a page from a local SiteServer through a proxy. The table-driven suites give each
 * case a name that gtest uses both as the test's suffix and, through PrintTo, in failure messages.
 * FetchPageTest builds its members in declaration order, so the server exists before the proxy
 * takes its URL, and the session and byte counter exist before the fetcher is given them.
 */
#include "download/AviName.h"
#include "inputs/SessionPageFetcher.h"
#include "sites/PageHelpers.h"
#include "platform/Errors.h"
#include "support/QuickRetries.h"
#include "support/SiteServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>

#include <string>

namespace {

// One title and the exact name expected for it; name must be a valid gtest identifier and unique,
// since it becomes the test's suffix.
struct FileNameCase {
    const char* name;
    QString title;
    QString expected;
};

// Failure messages name the case, not its bytes.
void PrintTo(const FileNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class MakeFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(MakeFileNameTest, KeepsOnlyAllowedCharacters)
{
    EXPECT_EQ(AviFileName(GetParam().title), GetParam().expected);
}

// Under the default rule the cases show that disallowed characters are removed before the length
// cut. For example, 300 letters 'Ж' are dropped entirely, leaving "short". Also 251 bytes plus
// ".avi" is exactly 255 bytes, so 252 'b' are cut to 251.
INSTANTIATE_TEST_SUITE_P(
    Titles, MakeFileNameTest,
    ::testing::Values(
        FileNameCase{"Plain", QStringLiteral("My Cat (2007) [HQ] - part_1!"),
                     QStringLiteral("My Cat (2007) [HQ] - part_1!.avi")},
        FileNameCase{"Empty", QString(), QStringLiteral("downloaded.avi")},
        FileNameCase{"Cyrillic", QStringLiteral("Кошка"), QStringLiteral("downloaded.avi")},
        FileNameCase{"Japanese", QStringLiteral("猫の動画"), QStringLiteral("downloaded.avi")},
        FileNameCase{"EntityKeepsLetters", QStringLiteral("Tom &amp; Jerry: Best"),
                     QStringLiteral("Tom amp Jerry Best.avi")},
        FileNameCase{"BareAmpersandLeavesTwoSpaces", QStringLiteral("Tom & Jerry"),
                     QStringLiteral("Tom  Jerry.avi")},
        FileNameCase{"SpacesStayBreaksGo", QStringLiteral("\n  a\tb  \r\n"),
                     QStringLiteral("  ab  .avi")},
        FileNameCase{"TrailingFullStop", QStringLiteral("The end."),
                     QStringLiteral("The end..avi")},
        FileNameCase{"PathCharactersDropped", QStringLiteral("../../etc/passwd"),
                     QStringLiteral("....etcpasswd.avi")},
        FileNameCase{"AccentsAndFullWidthDropped", QStringLiteral("Café Ａ1"),
                     QStringLiteral("Caf 1.avi")},
        // The name and the converter's temporary name beside it must fit the
        // file system's 255 bytes.
        FileNameCase{"LongestThatFits", QString(251, QLatin1Char('a')),
                     QString(251, QLatin1Char('a')) + QStringLiteral(".avi")},
        FileNameCase{"LongerIsCut", QString(252, QLatin1Char('b')) + QStringLiteral("Кошка") + QString(60, QLatin1Char('c')),
                     QString(251, QLatin1Char('b')) + QStringLiteral(".avi")},
        FileNameCase{"CutAfterDroppingCharacters", QString(300, QChar(0x0416)) + QStringLiteral("short"),
                     QStringLiteral("short.avi")}),
    [](const auto& info) { return std::string(info.param.name); });

// Titles of pages, links and files keep the letters and digits of every
// script; a cut never splits a character.
TEST(AnyScriptFileNameTest, KeepsLettersOfEveryScript)
{
    const QString cyrillic251 = QString(125, QChar(0x0416)) + QLatin1Char('x');  // 250 + 1 bytes
    // The last case traces the cut for three-byte characters: 83 × 3 = 249 bytes fits the 251-byte
    // budget left beside ".avi", while 84 × 3 = 252 does not.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Прогулка у моря"), QStringLiteral("Прогулка у моря.avi")},
        {QStringLiteral("ビーチの一日 (2024)"), QStringLiteral("ビーチの一日 (2024).avi")},
        {QStringLiteral("Café “night”: take 1"), QStringLiteral("Café night take 1.avi")},
        // Decomposed accents stay with their letters; Arabic-Indic digits are digits.
        {QStringLiteral("Café ١٢"), QStringLiteral("Café ١٢.avi")},
        {QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"), QStringLiteral("abcdefghij.avi")},
        {QStringLiteral("😀 ★"), QStringLiteral(" .avi")},
        {QStringLiteral("𝐀 bold"), QStringLiteral("𝐀 bold.avi")},
        {QStringLiteral("😀"), QStringLiteral("downloaded.avi")},
        {cyrillic251, cyrillic251 + QStringLiteral(".avi")},
        // One byte over: the two-byte letter before it goes whole.
        {QStringLiteral("y") + cyrillic251, QStringLiteral("y") + QString(125, QChar(0x0416)) + QStringLiteral(".avi")},
        {QString(100, QChar(0x732B)), QString(83, QChar(0x732B)) + QStringLiteral(".avi")},
    };
    for (const auto& [title, expected] : cases) {
        // Labels any failure inside the loop with the title being tested.
        SCOPED_TRACE(title.toStdString());
        const QString name = AviFileName(title, NameRule::AnyScript);
        EXPECT_EQ(name, expected);
        // Every result, not just the long ones, must stay within the byte limit when encoded as
        // UTF-8.
        EXPECT_LE(name.toUtf8().size(), kMaxFileNameBytes);
    }
}

TEST(NumberedFileNameTest, NumberGoesBeforeTheExtensionAndFits)
{
    EXPECT_EQ(NumberedFileName(QStringLiteral("Clip.avi"), 2), QStringLiteral("Clip (2).avi"));
    // The number goes before the final ".avi", not at the first dot in "v1.0".
    EXPECT_EQ(NumberedFileName(QStringLiteral("v1.0 final.avi"), 13), QStringLiteral("v1.0 final (13).avi"));
    // The cut name is already at least 254 bytes long, so adding " (3)" only fits if
    // NumberedFileName shortens the stem.
    const QString longest = AviFileName(QString(300, QChar(0x0416)) + QStringLiteral("x"), NameRule::AnyScript);
    const QString numbered = NumberedFileName(longest, 3);
    EXPECT_TRUE(numbered.endsWith(QStringLiteral(" (3).avi")));
    EXPECT_LE(numbered.toUtf8().size(), kMaxFileNameBytes);
}

// One text, searched for the "title" markers, and the text expected between them.
struct TagCase {
    const char* name;
    QString text;
    QString expected;
};

// Failure messages name the case, not its bytes.
void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExtractTagTextTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(ExtractTagTextTest, CutsBetweenTheMarkers)
{
    EXPECT_EQ(ExtractTagText(GetParam().text, QStringLiteral("title")), GetParam().expected);
}

// The cases show that an empty QString comes back whenever a marker is missing, out of order or in
// another case. The text in between is returned raw, with no trimming and no entity decoding.
INSTANTIATE_TEST_SUITE_P(
    Windows, ExtractTagTextTest,
    ::testing::Values(
        TagCase{"Simple", QStringLiteral("<title>Hello</title> rest"), QStringLiteral("Hello")},
        TagCase{"WhitespaceKept", QStringLiteral("<title>\n  a  b\n</title>"),
                QStringLiteral("\n  a  b\n")},
        TagCase{"EntitiesNotDecoded", QStringLiteral("<title>a &amp; b</title>"),
                QStringLiteral("a &amp; b")},
        TagCase{"NoClosingMarker", QStringLiteral("<title>cut off"), QString()},
        TagCase{"NoOpeningMarker", QStringLiteral("text</title>"), QString()},
        TagCase{"ClosingBeforeOpening", QStringLiteral("</title><title>x"), QString()},
        TagCase{"CaseSensitive", QStringLiteral("<TITLE>x</TITLE>"), QString()},
        TagCase{"EmptyTitle", QStringLiteral("<title></title>"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

class FetchPageTest : public ::testing::Test {
protected:
    FetchPageTest() { session.SetRetryPolicy(QuickRetries()); }

    // Serves body at the same URL on each call, so one test can fetch several bodies in turn. Only
    // the page text is returned.
    QString Fetch(const std::string& body)
    {
        server.Serve("http://pages.example/p", body);
        return pages.Fetch(QStringLiteral("http://pages.example/p")).text;
    }

    SiteServer server;
    ProxyEnvironment proxy{server.ProxyUrl()};
    HttpSession session{QStringLiteral("TestAgent/1.0")};
    // Receives the byte counts from the fetcher. Its values are checked against raw body bytes,
    // not text length.
    std::atomic<quint64> downloaded{0};
    SessionPageFetcher pages{session, &downloaded};
};

TEST_F(FetchPageTest, DecodesTheBodyAsUtf8Text)
{
    EXPECT_EQ(Fetch("<title>Caf\xC3\xA9</title>"), QStringLiteral("<title>Café</title>"));
    // 7 + 5 + 8 = 20 bytes, because "é" arrives as two bytes, while the text holds 19 characters.
    EXPECT_EQ(downloaded.load(), 20u);
}

TEST_F(FetchPageTest, ZeroByteEndsThePageText)
{
    // All 12 bytes are counted, but the text stops at the zero. A zero in first place gives empty
    // text.
    EXPECT_EQ(Fetch(std::string("before\0after", 12)), QStringLiteral("before"));
    EXPECT_EQ(downloaded.load(), 12u);
    EXPECT_EQ(Fetch(std::string("\0x", 2)), QString());
}

// The cap is 2^20 − 1 = 1048575 characters.
TEST_F(FetchPageTest, HoldsAtMostOneByteLessThanAMebibyte)
{
    const std::string exact(1048575, 'a');
    EXPECT_EQ(Fetch(exact).size(), 1048575);

    std::string longer(1048576, 'a');
    // The single byte past the cap is marked, so the test proves that exactly that byte is left
    // out.
    longer.back() = 'b';
    const QString page = Fetch(longer);
    EXPECT_EQ(page.size(), 1048575);
    EXPECT_FALSE(page.contains(QLatin1Char('b')));
    EXPECT_EQ(downloaded.load(), 1048575u);

    EXPECT_EQ(Fetch(std::string(3 << 20, 'c')).size(), 1048575);
}

TEST_F(FetchPageTest, EndlessPageIsLeftAtTheCap)
{
    // Sends until the reader goes away, up to 256 MiB: a reader that does not
    // stop at the cap takes it all, or hangs on a truly endless page.
    constexpr std::size_t kChunk = 65536;
    // Bounds the server's sending so the test ends even if the reader never stops.
    constexpr std::size_t kMostSent = std::size_t{256} << 20;
    // Shared: the server's thread may still be writing when the test ends.
    const auto sent = std::make_shared<std::atomic<std::size_t>>(0);
    server.ServeHandler("http://pages.example/endless", [sent](const auto&, httplib::Response& response) {
        response.set_chunked_content_provider("text/html", [sent](size_t, httplib::DataSink& sink) {
            const std::string chunk(kChunk, 'a');
            // Writing stops when sink.write fails, which happens once the reader has closed, or
            // when the bound is reached.
            while (*sent < kMostSent && sink.write(chunk.data(), chunk.size()))
                *sent += chunk.size();
            sink.done();
            return true;
        });
    });
    const QString page = pages.Fetch(QStringLiteral("http://pages.example/endless")).text;

    EXPECT_EQ(page.size(), 1048575);
    // What socket buffers take on top of the mebibyte; far below the rest.
    EXPECT_LT(sent->load(), std::size_t{64} << 20);
}

TEST_F(FetchPageTest, ErrorPagesAreTakenLikeAnyPage)
{
    // The URL is not served, yet the fetch returns the server's answer text instead of throwing.
    const QString page = pages.Fetch(QStringLiteral("http://pages.example/missing")).text;
    EXPECT_EQ(page, QStringLiteral("no such page here"));
}

TEST_F(FetchPageTest, ServerTroubleIsTriedAgainFromTheStart)
{
    // Answers with 503 the first `failures` times, then with the page.
    const auto serve = [this](int failures) {
        // Held by shared pointer because the handler keeps its own copy after this lambda returns.
        // Each call to serve starts a new count.
        auto count = std::make_shared<std::atomic<int>>(0);
        server.ServeHandler("http://pages.example/busy", [count, failures](const auto&, httplib::Response& response) {
            // Pre-increment makes requests 1..failures answer 503; later requests get the page.
            if (++*count <= failures) {
                response.status = 503;
                response.set_content("busy", "text/plain");
            } else {
                response.set_content("<title>the page</title>", "text/html");
            }
        });
    };
    const QString busy = QStringLiteral("http://pages.example/busy");

    serve(1);
    EXPECT_EQ(pages.Fetch(busy).text, QStringLiteral("<title>the page</title>"));
    // One 503 and one success make two requests.
    EXPECT_EQ(server.Requests().size(), 2u);

    serve(100);
    try {
        pages.Fetch(busy);
        ADD_FAILURE() << "no error";
    } catch (const InternetError& e) {
        EXPECT_STREQ(e.what(), "the server answered 503 Service Unavailable for the page (gave up after 5 attempts)");
    }
    // The request log keeps the earlier two, plus five failed attempts before giving up.
    EXPECT_EQ(server.Requests().size(), 2u + 5u);
}

TEST_F(FetchPageTest, UnreachableHostRaisesTheInternetError)
{
    // A proxy on port 1, where nothing normally listens, makes the host unreachable for as long as
    // dead is in scope.
    ProxyEnvironment dead(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_THROW(pages.Fetch(QStringLiteral("http://pages.example/p")), InternetError);
}

}  // namespace
