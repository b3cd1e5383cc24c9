// Answers to a request for the rest that a well-behaved server never gives:
// each ends with the whole file, started again from nothing, or a reason.
// And a link that only its answer explains: one request until the verdict,
// then the retries and resumption of any stream.

#include "fetch/StreamTransfer.h"
#include "platform/Errors.h"
#include "support/FaultProxy.h"
#include "support/QuickRetries.h"
#include "support/SiteServer.h"
#include "support/TempDirEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Every request for this address goes to the relay through the proxy variable.
constexpr char kFlvStream[] = "http://streams.example/clip.flv";
// kHalf, 50000, is where every cut in the misfit cases stops and where kRest asks the rest from.
constexpr std::size_t kSize = 100000;
constexpr std::size_t kHalf = kSize / 2;

// An FLV's signature, then bytes that show where they belong.
std::string Content()
{
    // The length is given because the literal holds zero bytes, which would otherwise end the
    // string at the first one.
    std::string content("FLV\x01\x05\x00\x00\x00\x09", 9);
    // Each later byte is a letter that depends on its offset, so bytes joined at the wrong offset
    // differ from Content() and the final comparison fails.
    for (std::size_t i = content.size(); i < kSize; ++i)
        content += static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return content;
}

std::string Head(const std::string& statusLine, const std::string& headers, std::size_t length)
{
    // Every answer closes its connection, and Content-Length gives what the head promises; a
    // shorter body is a cut.
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

// The whole file promised, half of it sent, then the connection closes.
std::string CutWhole(const std::string& headers)
{
    // Promises kSize bytes but sends 50000, so the transfer sees a cut at kHalf and asks for the
    // rest with the head's validator.
    return Head("200 OK", headers, kSize) + Content().substr(0, kHalf);
}

std::string Whole()
{
    // ETag v9, unlike the v1 of the cuts, so a whole answer never passes as more of the same file.
    return Head("200 OK", "ETag: \"v9\"\r\n", kSize) + Content();
}

// A 206 with the rest from `from`, whatever was asked.
std::string PartFrom(std::size_t from, const std::string& etag = "\"v1\"")
{
    // An empty etag leaves the ETag header out; PartFrom(kHalf, "") then sends only Content-Range,
    // as in the Last-Modified case.
    const std::string headers = (etag.empty() ? "" : "ETag: " + etag + "\r\n") + "Content-Range: bytes " +
                                std::to_string(from) + "-" + std::to_string(kSize - 1) + "/" +
                                std::to_string(kSize) + "\r\n";
    // Body and Content-Length are kSize - from, e.g. 50000 bytes for from = 50000, whatever range
    // the request asked for.
    return Head("206 Partial Content", headers, kSize - from) + Content().substr(from);
}

std::string NotSatisfiable()
{
    // 416 with the total in Content-Range and a 16-byte body, the length of "<html>416</html>".
    return Head("416 Range Not Satisfiable", "Content-Range: bytes */" + std::to_string(kSize) + "\r\n", 16) +
           "<html>416</html>";
}

// A request header's value as sent; empty when absent.
std::string HeaderOf(const std::string& request, const std::string& name)
{
    const QByteArray text = QByteArray::fromStdString(request);
    // Searched lowercased and after a CRLF, so the request line cannot match and "If-Range" never
    // matches a search for "Range": "If-" stands before it, not CRLF.
    const qsizetype at = text.toLower().indexOf("\r\n" + QByteArray::fromStdString(name).toLower() + ":");
    if (at < 0)
        return {};
    // Skips the CRLF (2 bytes), the name and the colon; trimmed() drops the space after the colon,
    // and the value ends at the next CRLF.
    const qsizetype start = at + 2 + static_cast<qsizetype>(name.size()) + 1;
    return text.mid(start, text.indexOf("\r\n", start) - start).trimmed().toStdString();
}

struct RangeAsked {
    // The Range and If-Range one request carried; empty when absent.
    std::string range;
    std::string ifRange;
};

struct MisfitCase {
    const char* name;
    std::vector<std::string> answers;
    std::vector<RangeAsked> asked;
    // Whether the file (and its figure) ever went back to nothing.
    bool startedAgain;
    // Empty: the whole file arrives. Else part of the reason.
    const char* reason = "";
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const MisfitCase& c, std::ostream* os)
{
    *os << c.name;
}

// A session and the relay that answers its every request.
class RelayedTransfer : public ::testing::Test {
protected:
    // Set in the constructor, so the policy is in place before any test body makes a transfer.
    RelayedTransfer() { session.SetRetryPolicy(QuickRetries()); }

    QTemporaryDir temp;
    TempDirEnvironment tmpdir{temp.path()};
    // Every request is answered by the relay itself.
    FaultProxy relay{1};
    // The session's requests go through the relay.
    ProxyEnvironment proxy{relay.Url()};
    HttpSession session{QStringLiteral("TestAgent/1.0")};
};

class StreamTransferTest : public RelayedTransfer, public ::testing::WithParamInterface<MisfitCase> {};

TEST_P(StreamTransferTest, NeverJoinsBytesThatDoNotFit)
{
    const MisfitCase& c = GetParam();
    // The relay gives these answers to requests for clip.flv in turn, one per request.
    relay.Answer("clip.flv", c.answers);

    TempFile file(QStringLiteral("tj"));
    std::vector<quint64> figures;
    // Records every figure of bytes on disk; a 0 among them shows the file went back to nothing.
    StreamTransfer transfer(session, 28672, [&](quint64 onDisk) { figures.push_back(onDisk); });
    std::string error;
    // Run reports failure by throwing InternetError; its message is kept to match the case's
    // reason.
    try {
        transfer.Run(file, QString::fromLatin1(kFlvStream), QStringLiteral("the video stream"));
    } catch (const InternetError& e) {
        error = e.what();
    }
    // Closed before it is read back by path.
    file.Close();

    // One entry per answer given, in order, each with the request it answered.
    const std::vector<FaultProxy::Seen> seen = relay.Planned();
    ASSERT_EQ(seen.size(), c.asked.size()) << error;
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
        EXPECT_EQ(HeaderOf(seen[i].request, "Range"), c.asked[i].range) << "request " << i;
        EXPECT_EQ(HeaderOf(seen[i].request, "If-Range"), c.asked[i].ifRange) << "request " << i;
    }
    EXPECT_EQ(std::find(figures.begin(), figures.end(), 0u) != figures.end(), c.startedAgain);
    if (*c.reason != '\0') {
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        return;
    }
    EXPECT_EQ(error, "");
    QFile written(file.Path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The whole file equals the source byte for byte.
    EXPECT_TRUE(written.readAll().toStdString() == Content());
    ASSERT_FALSE(figures.empty());
    // The last figure is the whole size.
    EXPECT_EQ(figures.back(), kSize);
}

// "bytes=50000-": the open-ended rest after a cut at kHalf.
const std::string kRest = "bytes=" + std::to_string(kHalf) + "-";
// A Last-Modified value used as the validator; If-Range must repeat it exactly.
constexpr char kDate[] = "Sat, 12 Dec 2026 10:00:00 GMT";
// A type that tells nothing of the content, so a judged transfer must go by the bytes themselves.
constexpr char kUntyped[] = "Content-Type: application/octet-stream\r\n";

// After a misfit (the rest from the wrong offset, another file's ETag, or a 416) the transfer asks
// again with no Range and the file goes back to 0. A second misfit ends with an error. A weak ETag
// means the rest is never asked for, and a Last-Modified date serves as If-Range.
INSTANTIATE_TEST_SUITE_P(
    Answers, StreamTransferTest,
    ::testing::Values(
        MisfitCase{"RestFromTheWrongPlace",
                   {CutWhole("ETag: \"v1\"\r\n"), PartFrom(1000), Whole()},
                   {{"", ""}, {kRest, "\"v1\""}, {"", ""}},
                   true},
        MisfitCase{"RestOfAnotherFile",
                   {CutWhole("ETag: \"v1\"\r\n"), PartFrom(kHalf, "\"v2\""), Whole()},
                   {{"", ""}, {kRest, "\"v1\""}, {"", ""}},
                   true},
        MisfitCase{"RangeNotSatisfiable",
                   {CutWhole("ETag: \"v1\"\r\n"), NotSatisfiable(), Whole()},
                   {{"", ""}, {kRest, "\"v1\""}, {"", ""}},
                   true},
        // Started again once; a second misfit is the end.
        MisfitCase{"MisfitTwice",
                   {CutWhole("ETag: \"v1\"\r\n"), NotSatisfiable(), PartFrom(0)},
                   {{"", ""}, {kRest, "\"v1\""}, {"", ""}},
                   true, "do not fit together"},
        // A weak ETag may not go into If-Range: nothing to ask the rest with.
        MisfitCase{"OnlyAWeakETag",
                   {CutWhole("ETag: W/\"v1\"\r\n"), Whole()},
                   {{"", ""}, {"", ""}},
                   true},
        MisfitCase{"LastModifiedServesAsWell",
                   {CutWhole(std::string("Last-Modified: ") + kDate + "\r\n"), PartFrom(kHalf, "")},
                   {{"", ""}, {kRest, kDate}},
                   false},
        // Each cut brings more: no count runs out however many there are.
        MisfitCase{"ManyCutsEachBringingMore",
                   [] {
                       // The first answer sends 10000 of the promised bytes. Each later one is a
                       // 206 from the next multiple of 10000 that sends only 10000 bytes, except
                       // the last, which is whole.
                       std::vector<std::string> answers{Head("200 OK", "ETag: \"v1\"\r\n", kSize) +
                                                        Content().substr(0, 10000)};
                       for (std::size_t from = 10000; from < kSize; from += 10000) {
                           std::string part = PartFrom(from);
                           // Drops kSize - from - 10000 bytes off the end, e.g. 70000 for from =
                           // 20000, leaving a 10000-byte body under a head that promises kSize -
                           // from.
                           if (from + 10000 < kSize)
                               part.resize(part.size() - (kSize - from - 10000));
                           answers.push_back(part);
                       }
                       return answers;
                   }(),
                   [] {
                       std::vector<RangeAsked> asked{{"", ""}};
                       // Each request asks the rest from where the previous answer stopped, with
                       // the same v1, nine after the first.
                       for (std::size_t from = 10000; from < kSize; from += 10000)
                           asked.push_back({"bytes=" + std::to_string(from) + "-", "\"v1\""});
                       return asked;
                   }(),
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a link judged by its answer ---------------------------------------------

std::string ServerTrouble()
{
    // A 503 with a 4-byte body.
    return Head("503 Service Unavailable", "Content-Type: text/html\r\n", 4) + "busy";
}

struct JudgedCase {
    const char* name;
    std::vector<std::string> answers;
    // Whether each request asked for the rest.
    std::vector<bool> askedTheRest;
    // The verdict the link must get.
    ProbeVerdict::Kind kind;
    // Part of the verdict's note; empty: none.
    const char* note = "";
};

void PrintTo(const JudgedCase& c, std::ostream* os)
{
    *os << c.name;
}

class JudgedTransferTest : public RelayedTransfer, public ::testing::WithParamInterface<JudgedCase> {};

TEST_P(JudgedTransferTest, HoldsTheAnswerUntilItsVerdict)
{
    const JudgedCase& c = GetParam();
    relay.Answer("clip", c.answers);

    std::vector<quint64> figures;
    StreamTransfer transfer(session, 28672, [&](quint64 onDisk) { figures.push_back(onDisk); });
    std::optional<TempFile> file;
    int videos = 0;
    // The callback supplies the file only after the head is judged a video; it counts its calls,
    // so a second call would show.
    const StreamTransfer::Judged judged =
        transfer.RunJudged(QStringLiteral("http://streams.example/get/clip?id=5"), QStringLiteral("the video stream"),
                           {}, [&](const HttpAnswer& head) -> TempFile& {
                               ++videos;
                               // Nothing was written before the verdict.
                               EXPECT_TRUE(figures.empty());
                               EXPECT_EQ(head.status, 200);
                               // emplace builds the TempFile inside the optional and returns a
                               // reference to it, which stays valid for the rest of the test.
                               return file.emplace(QStringLiteral("tj"));
                           });

    const std::vector<FaultProxy::Seen> seen = relay.Planned();
    ASSERT_EQ(seen.size(), c.askedTheRest.size()) << judged.verdict.note.toStdString();
    // Only whether each request carried a Range is checked: that marks the rest asked for after a
    // cut or a retry.
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(!HeaderOf(seen[i].request, "Range").empty(), c.askedTheRest[i]) << "request " << i;
    EXPECT_EQ(judged.verdict.kind, c.kind);
    if (*c.note == '\0')
        EXPECT_TRUE(judged.verdict.note.isEmpty()) << judged.verdict.note.toStdString();
    else
        EXPECT_TRUE(judged.verdict.note.contains(QString::fromLatin1(c.note))) << judged.verdict.note.toStdString();
    // A page or an unreachable link never asks for a file, and no figure is reported.
    if (c.kind != ProbeVerdict::Kind::Video) {
        EXPECT_EQ(videos, 0);
        EXPECT_TRUE(figures.empty());
        return;
    }
    EXPECT_EQ(videos, 1);
    // Any 2xx status, since the final answer may be a 206 after a resumption.
    EXPECT_EQ(judged.answer.status / 100, 2);
    ASSERT_TRUE(file);
    file->Close();
    QFile written(file->Path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().toStdString() == Content());
}

// Once the bytes are judged a video, by type or by content, the transfer resumes cuts and retries
// a 503 like any stream. Before the verdict exactly one request is made: a page, other bytes or a
// 503 are not videos, and a cut after 100 bytes is unreachable, so the second answer is never
// asked for.
INSTANTIATE_TEST_SUITE_P(
    Links, JudgedTransferTest,
    ::testing::Values(
        JudgedCase{"VideoTypeCutAndResumed",
                   {CutWhole("Content-Type: video/x-flv\r\nETag: \"v1\"\r\n"), PartFrom(kHalf)},
                   {false, true},
                   ProbeVerdict::Kind::Video},
        JudgedCase{"UntypedMediaCutAndResumed",
                   {CutWhole(std::string(kUntyped) + "ETag: \"v1\"\r\n"), PartFrom(kHalf)},
                   {false, true},
                   ProbeVerdict::Kind::Video},
        // After the verdict a 5xx is tried again, as for any stream.
        JudgedCase{"ServerTroubleAfterTheVerdict",
                   {CutWhole(std::string(kUntyped) + "ETag: \"v1\"\r\n"), ServerTrouble(), PartFrom(kHalf)},
                   {false, true, true},
                   ProbeVerdict::Kind::Video},
        JudgedCase{"UntypedMediaWhole",
                   {Head("200 OK", kUntyped, kSize) + Content()},
                   {false},
                   ProbeVerdict::Kind::Video},
        // Before it, nothing is tried again: one request, whatever came.
        JudgedCase{"PageCutMidBody",
                   {Head("200 OK", "Content-Type: text/html\r\n", kSize) + std::string(kHalf, 'p')},
                   {false},
                   ProbeVerdict::Kind::NotVideo},
        JudgedCase{"UntypedOtherBytesCutMidBody",
                   {Head("200 OK", kUntyped, kSize) + "PK\x03\x04" + std::string(kHalf, 'z')},
                   {false},
                   ProbeVerdict::Kind::NotVideo},
        JudgedCase{"ServerTroubleBeforeTheVerdict",
                   {ServerTrouble(), Head("200 OK", kUntyped, kSize) + Content()},
                   {false},
                   ProbeVerdict::Kind::NotVideo,
                   "the server answered 503 Service Unavailable for the page"},
        JudgedCase{"CutBeforeTheVerdict",
                   {Head("200 OK", kUntyped, kSize) + Content().substr(0, 100),
                    Head("200 OK", kUntyped, kSize) + Content()},
                   {false},
                   ProbeVerdict::Kind::Unreachable,
                   "could not ask for the address: "}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a format that asks for pieces -------------------------------------------

constexpr std::size_t kPiece = 30000;

// A 206 with bytes first..last; cutAt (when past first) ends the body there
// though the head promised all of them.
std::string Piece(std::size_t first, std::size_t last, const std::string& etag = "\"v1\"", std::size_t cutAt = 0)
{
    // Content-Range names first..last of kSize, and Content-Length promises the whole piece even
    // when the body is cut.
    const std::string headers = "ETag: " + etag + "\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                                std::to_string(last) + "/" + std::to_string(kSize) + "\r\n";
    // cutAt at or before first means no cut. Piece(30000, 59999, kV1, 45000) promises 30000 bytes
    // but sends 15000, offsets 30000 to 44999.
    const std::size_t end = cutAt > first ? cutAt : last + 1;
    return Head("206 Partial Content", headers, last - first + 1) + Content().substr(first, end - first);
}

std::string Bounded(std::size_t first, std::size_t last)
{
    // Both ends inclusive: Bounded(0, 29999) asks for 30000 bytes.
    return "bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

struct PiecesCase {
    const char* name;
    std::vector<std::string> answers;
    std::vector<RangeAsked> asked;
    bool startedAgain;
};

void PrintTo(const PiecesCase& c, std::ostream* os)
{
    *os << c.name;
}

class PieceTransferTest : public RelayedTransfer, public ::testing::WithParamInterface<PiecesCase> {};

// Every request asks a bounded range; whatever the answers, the file ends as
// the source's bytes.
TEST_P(PieceTransferTest, AsksBoundedRangesAndJoinsThem)
{
    const PiecesCase& c = GetParam();
    relay.Answer("clip.flv", c.answers);

    TempFile file(QStringLiteral("tj"));
    std::vector<quint64> figures;
    StreamTransfer transfer(session, 28672, [&](quint64 onDisk) { figures.push_back(onDisk); });
    // With pieces set, each request carries a bounded range of at most kPiece bytes; the last one,
    // 90000-99999, is shorter because the file ends there.
    transfer.SetPieceBytes(kPiece);
    std::string error;
    try {
        transfer.Run(file, QString::fromLatin1(kFlvStream), QStringLiteral("the video stream"));
    } catch (const InternetError& e) {
        error = e.what();
    }
    file.Close();

    // No case here ends in an error.
    EXPECT_EQ(error, "");
    const std::vector<FaultProxy::Seen> seen = relay.Planned();
    ASSERT_EQ(seen.size(), c.asked.size());
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
        EXPECT_EQ(HeaderOf(seen[i].request, "Range"), c.asked[i].range) << "request " << i;
        EXPECT_EQ(HeaderOf(seen[i].request, "If-Range"), c.asked[i].ifRange) << "request " << i;
    }
    EXPECT_EQ(std::find(figures.begin(), figures.end(), 0u) != figures.end(), c.startedAgain);
    QFile written(file.Path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().toStdString() == Content());
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(figures.back(), kSize);
}

// The ETag of every piece unless a case gives another; later requests repeat it in If-Range.
const std::string kV1 = "\"v1\"";

// The first request has no If-Range, as there is no validator yet. A cut piece goes on from where
// it ended, with a full piece from there (45000-74999). A 200 with the same ETag is read on from
// the bytes already on disk, while another ETag starts over. A 206 longer than asked is kept, and
// a piece from the wrong offset or of another file starts over with no If-Range.
INSTANTIATE_TEST_SUITE_P(
    Answers, PieceTransferTest,
    ::testing::Values(
        PiecesCase{"OneAfterAnother",
                   {Piece(0, 29999), Piece(30000, 59999), Piece(60000, 89999), Piece(90000, 99999)},
                   {{Bounded(0, 29999), ""},
                    {Bounded(30000, 59999), kV1},
                    {Bounded(60000, 89999), kV1},
                    {Bounded(90000, 99999), kV1}},
                   false},
        // A server without ranges: its whole file is the answer.
        PiecesCase{"WholeFileToTheFirstPiece", {Whole()}, {{Bounded(0, 29999), ""}}, false},
        PiecesCase{"CutPieceGoesOnFromWhereItEnds",
                   {Piece(0, 29999), Piece(30000, 59999, kV1, 45000), Piece(45000, 74999), Piece(75000, 99999)},
                   {{Bounded(0, 29999), ""},
                    {Bounded(30000, 59999), kV1},
                    {Bounded(45000, 74999), kV1},
                    {Bounded(75000, 99999), kV1}},
                   false},
        // The same file whole after pieces: read on from where the file ends.
        PiecesCase{"SameFileWholeAfterAPiece",
                   {Piece(0, 29999), Head("200 OK", "ETag: " + kV1 + "\r\n", kSize) + Content()},
                   {{Bounded(0, 29999), ""}, {Bounded(30000, 59999), kV1}},
                   false},
        PiecesCase{"OtherFileWholeAfterAPiece",
                   {Piece(0, 29999), Whole()},
                   {{Bounded(0, 29999), ""}, {Bounded(30000, 59999), kV1}},
                   true},
        PiecesCase{"MoreThanAskedIsKept",
                   {Piece(0, 29999), PartFrom(30000)},
                   {{Bounded(0, 29999), ""}, {Bounded(30000, 59999), kV1}},
                   false},
        PiecesCase{"PieceFromTheWrongPlaceStartsAgain",
                   {Piece(0, 29999), Piece(0, 29999), Piece(0, 29999), Piece(30000, 99999)},
                   {{Bounded(0, 29999), ""},
                    {Bounded(30000, 59999), kV1},
                    {Bounded(0, 29999), ""},
                    {Bounded(30000, 59999), kV1}},
                   true},
        PiecesCase{"PieceOfAnotherFileStartsAgain",
                   {Piece(0, 29999), Piece(30000, 59999, "\"v2\""), Piece(0, 29999, "\"v3\""),
                    Piece(30000, 99999, "\"v3\"")},
                   {{Bounded(0, 29999), ""},
                    {Bounded(30000, 59999), kV1},
                    {Bounded(0, 29999), ""},
                    {Bounded(30000, 59999), "\"v3\""}},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- an address that expires ------------------------------------------------

std::string Refused(const char* status = "403 Forbidden")
{
    // A refusal page, 403 unless another status is given, e.g. "410 Gone".
    return Head(status, "Content-Type: text/html\r\n", 6) + "no way";
}

struct RenewalCase {
    const char* name;
    // The stream's own address; its expire= may have passed.
    const char* url;
    // Pieces of kPiece bytes, or one request for the whole.
    bool pieces;
    std::vector<std::string> answers;
    // The size each fresh address tells (-1: none); none left: no address.
    std::vector<qint64> freshSizes;
    std::vector<RangeAsked> asked;
    // The first request at a fresh address; all after it are too.
    std::size_t firstFresh;
    bool startedAgain;
    // 0: the whole file arrives. Else the final answer's status, or (with a
    // reason) the error.
    long status = 0;
    const char* reason = "";
};

void PrintTo(const RenewalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenewalTransferTest : public RelayedTransfer, public ::testing::WithParamInterface<RenewalCase> {};

// A refused or expired address is exchanged for a fresh one; the bytes on
// disk stay when the size is the same, and never join another file's.
TEST_P(RenewalTransferTest, GoesOnAtAFreshAddress)
{
    const RenewalCase& c = GetParam();
    relay.Answer("clip.flv", c.answers);

    TempFile file(QStringLiteral("tj"));
    std::vector<quint64> figures;
    StreamTransfer transfer(session, 28672, [&](quint64 onDisk) { figures.push_back(onDisk); });
    if (c.pieces)
        transfer.SetPieceBytes(kPiece);
    std::size_t renewals = 0;
    // Hands out one fresh address per call, lease=1, lease=2 and so on, with an X-Lease header and
    // the next size from freshSizes. Once the list is used up it returns nothing, so the transfer
    // must go on or stop without one.
    transfer.SetRenewal([&]() -> std::optional<StreamTransfer::Renewed> {
        if (renewals >= c.freshSizes.size())
            return std::nullopt;
        const qint64 size = c.freshSizes.at(renewals++);
        return StreamTransfer::Renewed{
            QStringLiteral("http://streams.example/clip.flv?lease=%1").arg(renewals), {"X-Lease: fresh"}, size};
    });
    HttpAnswer answer;
    std::string error;
    try {
        // Kept so a refusal that stands can be checked by its status.
        answer = transfer.Run(file, QString::fromLatin1(c.url), QStringLiteral("the video stream"));
    } catch (const InternetError& e) {
        error = e.what();
    }
    file.Close();

    const std::vector<FaultProxy::Seen> seen = relay.Planned();
    ASSERT_EQ(seen.size(), c.asked.size()) << error;
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
        // A request is fresh when its target carries lease=; those from firstFresh on must be, and
        // only they carry X-Lease.
        const bool fresh = seen[i].request.find("lease=") != std::string::npos;
        EXPECT_EQ(fresh, i >= c.firstFresh) << "request " << i;
        EXPECT_EQ(HeaderOf(seen[i].request, "X-Lease"), fresh ? "fresh" : "") << "request " << i;
        EXPECT_EQ(HeaderOf(seen[i].request, "Range"), c.asked[i].range) << "request " << i;
        EXPECT_EQ(HeaderOf(seen[i].request, "If-Range"), c.asked[i].ifRange) << "request " << i;
    }
    EXPECT_EQ(std::find(figures.begin(), figures.end(), 0u) != figures.end(), c.startedAgain);
    if (*c.reason != '\0') {
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        return;
    }
    EXPECT_EQ(error, "");
    // A refusal that stands comes back as the answer, not as an error.
    if (c.status != 0) {
        EXPECT_EQ(answer.status, c.status);
        return;
    }
    QFile written(file.Path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().toStdString() == Content());
}

// As the case names show, kLive's expire= has not passed and kExpired's has.
// ExpiredAddressIsNeverAsked has firstFresh 0: even its first request goes to a fresh address.
constexpr char kLive[] = "http://streams.example/clip.flv?expire=1999999999";
constexpr char kExpired[] = "http://streams.example/clip.flv?expire=1000";
// A fresh address telling this size keeps the bytes on disk; kSame + 1 forces a start over.
const qint64 kSame = static_cast<qint64>(kSize);

// At a fresh address the rest is asked without If-Range, since the old validator belongs to the
// old address. A different fresh size, or a server total of 200000 instead of 100000, starts the
// file over. With no fresh address, the old one is asked or its refusal stands, and a refusal
// before any byte is never renewed. The last case gives up after three refused fresh addresses,
// though a fourth size was on offer, and never asks for the final whole answer.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RenewalTransferTest,
    ::testing::Values(
        // The fresh address knows nothing of the old validators: the rest
        // without If-Range.
        RenewalCase{"RefusedAfterBytesGoesOnFromTheBytesOnDisk", kLive, false,
                    {CutWhole("ETag: \"v1\"\r\n"), Refused(), PartFrom(kHalf, "\"v2\"")},
                    {kSame},
                    {{"", ""}, {kRest, kV1}, {kRest, ""}},
                    2, false},
        RenewalCase{"GoneAfterPiecesGoesOnInPieces", kLive, true,
                    {Piece(0, 29999), Refused("410 Gone"), Piece(30000, 59999, "\"v2\""),
                     Piece(60000, 89999, "\"v2\""), Piece(90000, 99999, "\"v2\"")},
                    {-1},
                    {{Bounded(0, 29999), ""},
                     {Bounded(30000, 59999), kV1},
                     {Bounded(30000, 59999), ""},
                     {Bounded(60000, 89999), "\"v2\""},
                     {Bounded(90000, 99999), "\"v2\""}},
                    2, false},
        RenewalCase{"FreshSizeDiffersStartsAgain", kLive, false,
                    {CutWhole("ETag: \"v1\"\r\n"), Refused(), Whole()},
                    {kSame + 1},
                    {{"", ""}, {kRest, kV1}, {"", ""}},
                    2, true},
        // Told by the server's total when the fresh answer has no size.
        RenewalCase{"ServerTotalDiffersStartsAgain", kLive, false,
                    {CutWhole("ETag: \"v1\"\r\n"), Refused(),
                     Head("206 Partial Content", "Content-Range: bytes 50000-99999/200000\r\n", kHalf) +
                         Content().substr(kHalf),
                     Whole()},
                    {-1},
                    {{"", ""}, {kRest, kV1}, {kRest, ""}, {"", ""}},
                    2, true},
        RenewalCase{"ExpiredAddressIsNeverAsked", kExpired, true,
                    {Piece(0, 29999), Piece(30000, 59999), Piece(60000, 89999), Piece(90000, 99999)},
                    {-1},
                    {{Bounded(0, 29999), ""},
                     {Bounded(30000, 59999), kV1},
                     {Bounded(60000, 89999), kV1},
                     {Bounded(90000, 99999), kV1}},
                    0, false},
        // Without a fresh address the old one is asked, expired or not.
        RenewalCase{"ExpiredWithoutAFreshAddressIsAskedAsItIs", kExpired, false, {Whole()}, {},
                    {{"", ""}}, 1, false},
        RenewalCase{"RefusedWithoutAFreshAddressStands", kLive, false,
                    {CutWhole("ETag: \"v1\"\r\n"), Refused()}, {},
                    {{"", ""}, {kRest, kV1}},
                    2, false, 403},
        // Before any byte the refusal is the address's own answer.
        RenewalCase{"RefusedAtFirstStands", kLive, false, {Refused()}, {kSame}, {{"", ""}}, 1, false, 403},
        RenewalCase{"RefusedAtEveryFreshAddressEnds", kLive, false,
                    {CutWhole("ETag: \"v1\"\r\n"), Refused(), Refused(), Refused(), Refused(), Whole()},
                    {kSame, kSame, kSame, kSame},
                    {{"", ""}, {kRest, kV1}, {kRest, ""}, {kRest, ""}, {kRest, ""}},
                    2, false, 0,
                    "the server answered 403 Forbidden for the video stream, after 3 fresh addresses"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
