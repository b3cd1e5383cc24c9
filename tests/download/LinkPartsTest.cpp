// The parts that read a link, a server's headers and a typed path, on the
// edge cases a whole job cannot reach cheaply.

#include "inputs/DirectLink.h"
#include "inputs/LocalInput.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each row checks two things on one address: whether its path, not its query or fragment, ends in
// a video extension, and LinkName's result, the last path segment percent-decoded with its final
// extension dropped. A trailing slash or a bare host gives an empty name, and a name that is only
// ".mp4" keeps it.
TEST(LinkTest, VideoExtensionOfThePathOnly)
{
    const struct {
        const char* url;
        bool video;
        const char* name;
    } cases[] = {
        {"http://h.example/v/clip.mp4", true, "clip"},
        {"https://h.example/v/Holiday%20clip.mp4?token=abc", true, "Holiday clip"},
        {"HTTP://h.example/CLIP.WebM#t=10", true, "CLIP"},
        {"http://h.example/a.b.c.mkv", true, "a.b.c"},
        {"http://h.example/x.flv", true, "x"},
        {"http://h.example/x.m4v", true, "x"},
        {"http://h.example/x.mov", true, "x"},
        {"http://h.example/x.avi", true, "x"},
        {"http://h.example/x.3gp", true, "x"},
        {"http://h.example/x.wmv", true, "x"},
        {"http://h.example/x.mpg", true, "x"},
        {"http://h.example/x.mpeg", true, "x"},
        {"http://h.example/x.ts", true, "x"},
        {"http://h.example/x.ogv", true, "x"},
        // An escaped dot is still the extension's.
        {"http://h.example/x%2Emp4", true, "x"},
        {"http://h.example/stream?id=5", false, "stream"},
        {"http://h.example/stream?file=clip.mp4", false, "stream"},
        {"http://h.example/clip.mp4/", false, ""},
        {"http://h.example/clip.mp3", false, "clip"},
        {"http://h.example/page.html", false, "page"},
        {"http://clip.mp4", false, ""},
        {"http://h.example/.mp4", false, ".mp4"},
        {"http://h.example/100%.mp4", true, "100%"},
        {"http://h.example/50%25%2.mp4", true, "50%%2"},
        {"http://h.example/a%2Fb.mp4", true, "a/b"},
        {"http://h.example/caf%C3%A9.mp4", true, "café"},
    };
    for (const auto& c : cases) {
        const QString url = QString::fromLatin1(c.url);
        EXPECT_EQ(HasVideoExtension(url), c.video) << c.url;
        // In the rows, %2E counts as the extension's dot, %2F gives a slash inside the name rather
        // than a folder, and a % that starts no valid escape is kept, so 50%25%2 becomes 50%%2.
        EXPECT_EQ(LinkName(url), QString::fromUtf8(c.name)) << c.url;
    }
}

// Only the scheme decides, matched in any letter case and from the first character, so a leading
// space, ftp, file, httpx or no scheme at all fails.
TEST(LinkTest, WebAddressesAreHttpAndHttpsOnly)
{
    for (const char* yes : {"http://a", "HTTPS://a", "Http://a/b.mp4"})
        EXPECT_TRUE(IsWebAddress(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"ftp://a/b.mp4", "file:///a/b.mp4", "/a/b.mp4", "www.a.example/b.mp4",
                           "httpx://a", " http://a"})
        EXPECT_FALSE(IsWebAddress(QString::fromLatin1(no))) << no;
}

// DispositionName gives the filename parameter without its extension or folders. filename* wins
// over filename in either order unless it cannot be read. A missing or empty name gives an empty
// string.
TEST(LinkTest, NameFromContentDisposition)
{
    const struct {
        const char* header;
        const char* name;
    } cases[] = {
        {"attachment; filename=\"Night drive.mkv\"", "Night drive"},
        {"attachment; filename=clip.mp4", "clip"},
        {"inline;filename=clip.final.mp4;size=100", "clip.final"},
        {"attachment; FILENAME=\"Up.mp4\"", "Up"},
        {"attachment; filename*=UTF-8''Nacht%20%C3%BCber%20Berlin.mp4", "Nacht über Berlin"},
        {"attachment; filename*=utf-8'de'%C3%BCber.webm", "über"},
        {"attachment; filename*=iso-8859-1''%FCber.webm", "über"},
        // The extended form wins, wherever it stands.
        {"attachment; filename*=UTF-8''B.mp4; filename=\"A.mp4\"", "B"},
        {"attachment; filename=\"A.mp4\"; filename*=UTF-8''B.mp4", "B"},
        {"attachment; filename=\"say \\\"hi\\\".mp4\"", "say \"hi\""},
        {"attachment; filename=\"a;b.mp4\"", "a;b"},
        // Folders the server names are not ours.
        {"attachment; filename=\"../../etc/clip.mp4\"", "clip"},
        {"attachment; filename=\"C:\\\\Videos\\\\clip.mp4\"", "clip"},
        {"attachment; notfilename=x.mp4", ""},
        {"attachment", ""},
        {"", ""},
        {"attachment; filename=\"\"", ""},
        {"attachment; filename*=UTF-8''", ""},
        {"attachment; filename*=broken.mp4; filename=fallback.mp4", "fallback"},
    };
    // The header goes in as raw bytes while the expected names are UTF-8, so the iso-8859-1 row
    // checks that %FC is read in that charset and still yields ü.
    for (const auto& c : cases)
        EXPECT_EQ(DispositionName(QByteArray(c.header)), QString::fromUtf8(c.name)) << c.header;
}

// There are three outcomes. Text that is not local input (relative, tilde, web or empty) gives
// nullopt. A file: address with no usable local path (another host, or file:clip.mp4) gives an
// empty QString. Anything else gives the decoded absolute path.
TEST(LocalInputTest, PathsAndFileAddresses)
{
    const struct {
        const char* typed;
        std::optional<QString> path;
    } cases[] = {
        {"/home/me/clip.mp4", QStringLiteral("/home/me/clip.mp4")},
        {"/home/me/My clip #1.mp4", QStringLiteral("/home/me/My clip #1.mp4")},
        {"file:///home/me/My%20clip%20%231.mp4", QStringLiteral("/home/me/My clip #1.mp4")},
        {"FILE:///home/me/clip.mp4", QStringLiteral("/home/me/clip.mp4")},
        {"file://localhost/home/me/clip.mp4", QStringLiteral("/home/me/clip.mp4")},
        {"file:/home/me/clip.mp4", QStringLiteral("/home/me/clip.mp4")},
        {"file:///home/me/caf%C3%A9.mp4", QStringLiteral("/home/me/café.mp4")},
        {"file:///home/me/100%.mp4", QStringLiteral("/home/me/100%.mp4")},
        {"file://nas.example/share/clip.mp4", QString()},
        {"file:clip.mp4", QString()},
        {"clip.mp4", std::nullopt},
        {"./clip.mp4", std::nullopt},
        {"~/clip.mp4", std::nullopt},
        {"http://h.example/clip.mp4", std::nullopt},
        {"", std::nullopt},
    };
    // A typed path is taken literally, so # stays in the name, whereas a file: address decodes %23
    // to # and keeps a % that lacks two hex digits.
    for (const auto& c : cases)
        EXPECT_EQ(LocalInputPath(QString::fromUtf8(c.typed)), c.path) << c.typed;
}

}  // namespace
