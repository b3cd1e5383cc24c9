// The verdict on the answer to a link nothing else explains: from its
// status, its type and its first bytes.

#include "inputs/ProbeVerdict.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using Kind = ProbeVerdict::Kind;

// Fills only the status, the reason (read as Latin-1) and the content type; every other field
// keeps its default.
HttpAnswer Head(long status, const char* reason, const char* contentType)
{
    HttpAnswer head;
    head.status = status;
    head.reason = QString::fromLatin1(reason);
    head.contentType = contentType;
    return head;
}

HttpAnswer Ok(const char* contentType)
{
    return Head(200, "OK", contentType);
}

// Puts the 9-byte FLV signature first and pads with 0x11 to size. The cases use 399 against 400
// bytes: an untyped body that is still arriving stays Undecided at 399 and is judged Video at 400.
QByteArray Flv(qsizetype size)
{
    QByteArray bytes("FLV\x01\x05\x00\x00\x00\x09", 9);
    bytes.resize(size, '\x11');
    return bytes;
}

// The expected kind and note for one answer; the note is empty unless the server answered with an
// error.
struct VerdictCase {
    std::string name;
    HttpAnswer head;
    QByteArray first;
    // The body ended with first.
    bool whole;
    Kind kind;
    QString note;
};

void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class ProbeVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ProbeVerdictTest, FromTheAnswer)
{
    // first is the body received so far, and whole says the body ended there.
    const ProbeVerdict verdict = JudgeAnswer(GetParam().head, GetParam().first, GetParam().whole);
    EXPECT_EQ(verdict.kind, GetParam().kind);
    EXPECT_EQ(verdict.note, GetParam().note);
}

// The note follows the form "the server answered <status> <reason> for the page". With an empty
// reason, the reason and its space are dropped, giving "410 for the page".
const QString kNotFound = QStringLiteral("the server answered 404 Not Found for the page");

// The head is weighed before any bytes. A video type gives Video even with no body, and any other
// named type gives NotVideo even over FLV bytes. An error status gives NotVideo with a note
// despite a video type. Only octet-stream answers wait for their first bytes.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProbeVerdictTest,
    ::testing::Values(
        // The head alone tells.
        VerdictCase{"video type before any byte", Ok("video/mp4"), {}, false, Kind::Video, {}},
        VerdictCase{"video type of an empty body", Ok("Video/X-FLV; charset=binary"), {}, true, Kind::Video, {}},
        VerdictCase{"page", Ok("text/html; charset=utf-8"), {}, false, Kind::NotVideo, {}},
        VerdictCase{"media bytes of another type", Ok("text/plain"), Flv(400), false, Kind::NotVideo, {}},
        VerdictCase{"media bytes of no type", Ok(""), Flv(400), false, Kind::NotVideo, {}},
        VerdictCase{"error answer of a video type", Head(404, "Not Found", "video/mp4"), {}, false, Kind::NotVideo,
                    kNotFound},
        VerdictCase{"server trouble", Head(503, "Service Unavailable", "application/octet-stream"), {}, false,
                    Kind::NotVideo, QStringLiteral("the server answered 503 Service Unavailable for the page")},
        VerdictCase{"error answer without a reason", Head(410, "", "text/html"), {}, true, Kind::NotVideo,
                    QStringLiteral("the server answered 410 for the page")},
        // Untyped data: its first bytes tell.
        VerdictCase{"untyped before any byte", Ok("application/octet-stream"), {}, false, Kind::Undecided, {}},
        VerdictCase{"untyped media bytes still coming", Ok("application/octet-stream"), Flv(399), false,
                    Kind::Undecided, {}},
        VerdictCase{"untyped media bytes", Ok("Application/Octet-Stream; x=1"), Flv(400), false, Kind::Video, {}},
        VerdictCase{"untyped media of a short body", Ok("application/octet-stream"), Flv(20), true, Kind::Video, {}},
        VerdictCase{"untyped other bytes", Ok("application/octet-stream"), QByteArray(400, 'z'), false,
                    Kind::NotVideo, {}},
        VerdictCase{"untyped empty body", Ok("application/octet-stream"), {}, true, Kind::NotVideo, {}}),
    PrintedCaseName());

TEST(ProbeVerdictTest, AnAddressThatCannotBeAskedSaysWhy)
{
    // The expected note prefixes the given error text with "could not ask for the address: ".
    const ProbeVerdict verdict = UnreachableVerdict(QStringLiteral("Could not resolve host: nowhere.example"));
    EXPECT_EQ(verdict.kind, Kind::Unreachable);
    EXPECT_EQ(verdict.note, QStringLiteral("could not ask for the address: Could not resolve host: nowhere.example"));
    EXPECT_FALSE(verdict.IsVideo());
}

TEST(ProbeVerdictTest, ContentTypes)
{
    // The expected matches ignore case, parameters and surrounding spaces. "video/" with no
    // subtype, "xvideo/mp4" and a vendor type containing "video/" are rejected.
    for (const char* video : {"video/mp4", "Video/MP4", "video/x-flv; charset=binary", " video/webm "})
        EXPECT_TRUE(IsVideoType(video)) << video;
    for (const char* other : {"", "video/", "text/html", "audio/mpeg", "application/octet-stream",
                              "application/vnd.video/mp4", "xvideo/mp4"})
        EXPECT_FALSE(IsVideoType(other)) << other;
    // Only application/octet-stream counts as untyped, in any case and with parameters. A longer
    // subtype or another top-level type does not.
    for (const char* untyped : {"application/octet-stream", "Application/Octet-Stream; x=1"})
        EXPECT_TRUE(IsUntypedData(untyped)) << untyped;
    for (const char* typed : {"", "application/octet-streamx", "binary/octet-stream", "text/plain"})
        EXPECT_FALSE(IsUntypedData(typed)) << typed;
}

}  // namespace
