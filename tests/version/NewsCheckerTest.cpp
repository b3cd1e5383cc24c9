/*
 * Tests NewsChecker against a local SiteServer reached through a proxy environment. Each test
 * serves the check request in a chosen way (chunked, dropped, held back, or refused), starts the
 * checker and pumps the event loop until it finishes. It then checks the request count and user
 * agent, the parsed fields, and how many newsReady signals NewsRecorder counted. A table of answer
 * cases drives one parameterised test covering the marker search, quoting, UTF-8, a zero byte and
 * the kReplyBytes cut. Destruction runs on a helper thread with a time bound, so a hang fails the
 * test instead of blocking it.
 */
#include "version/NewsChecker.h"

#include "NewsRecorder.h"
#include "support/SiteServer.h"
#include "support/StatusRecorder.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Fields = std::map<QString, QString>;

// The check request as the proxy sees it.
constexpr char kCheck[] = "http://www.tamble.example/check?v=100";
// Every request the server sees must carry exactly this user agent.
constexpr char kAgent[] = "Tamble Downloader 1.0";

// A well-formed answer with a marker and two keys, reused wherever a test only needs the checker
// to succeed.
const std::string kTextAndLink =
    R"(var jsInfo = {"l00": "THello\n", "l01": "Lhttp://www.tamble.example/news\n"};)";

// Every field read the way the window reads it.
Fields CleanFields(const CFieldExtractor& fields)
{
    // An ordered map makes the comparison with the expected fields independent of the extractor's
    // iteration order.
    Fields clean;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        clean[it.key()] = fields.GetValue(it.key());
    return clean;
}

// Promises a body, then closes the connection without sending it.
void DropConnection(httplib::Response& response)
{
    // The headers promise 100 bytes, but the provider returns false before writing any, so the
    // client sees the connection close mid-body.
    response.set_content_provider(100, "text/javascript",
                                  [](size_t, size_t, httplib::DataSink&) { return false; });
}

// Keeps a request waiting inside the server until the test lets it go.
class Hold {
public:
    // Both flags share one mutex and one condition variable notified on each change; they are
    // never reset, so a wait that starts after the event returns at once.
    void Arrive()
    {
        std::lock_guard lock(m_mutex);
        m_arrived = true;
        m_changed.notify_all();
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool WaitForArrival(std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        // False means the bound passed without the request arriving.
        return m_changed.wait_for(lock, bound, [this] { return m_arrived; });
    }
    void WaitForRelease(std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        // The result is ignored on purpose, because the handler carries on after the bound either
        // way and a test that never releases cannot hold the server forever.
        m_changed.wait_for(lock, bound, [this] { return m_released; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_arrived = false;
    bool m_released = false;
};

// Destroys the checker on a helper thread; false when that is not over within
// the bound (the helper is then left behind so the test fails instead of hanging).
bool DestroyWithin(std::unique_ptr<NewsChecker> version, std::chrono::seconds bound)
{
    std::promise<void> destroyed;
    std::future<void> done = destroyed.get_future();
    // The helper becomes the checker's only owner; on timeout it is detached still holding it.
    std::thread destroyer([version = std::move(version), destroyed = std::move(destroyed)]() mutable {
        version.reset();
        destroyed.set_value();
    });
    if (done.wait_for(bound) != std::future_status::ready) {
        destroyer.detach();
        return false;
    }
    // Joining only after the future is ready means the join cannot block.
    destroyer.join();
    return true;
}

class NewsCheckerTest : public ::testing::Test {
protected:
    NewsCheckerTest() { EnsureCoreApplication(); }
    // A request held in the server must end before the server can stop.
    ~NewsCheckerTest() override { hold->Release(); }

    // Answers the check request with status and body, sent in pieces so the
    // answer arrives in several reads.
    void ServeCheck(int status, std::string body)
    {
        // Pieces are at most 1000 bytes, so a 2500-byte body goes out as 1000, 1000 and 500 before
        // done() ends the chunked stream.
        server.ServeHandler(kCheck, [status, body = std::move(body)](const auto&, httplib::Response& response) {
            response.status = status;
            response.set_chunked_content_provider("text/javascript", [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                const size_t piece = std::min<size_t>(1000, body.size() - offset);
                return sink.write(body.data() + offset, piece);
            });
        });
    }

    // Answers the check request only after the test releases it.
    void ServeHeldCheck()
    {
        // Copying the shared pointer keeps Hold alive for as long as the handler runs on the
        // server's thread.
        server.ServeHandler(kCheck, [hold = hold](const auto&, httplib::Response& response) {
            hold->Arrive();
            hold->WaitForRelease(std::chrono::seconds(60));
            response.set_content(kTextAndLink, "text/javascript");
        });
    }

    void ExpectCheckRequests(std::size_t count)
    {
        const std::vector<SiteServer::Seen> seen = server.Requests();
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(seen.size(), count);
        for (const SiteServer::Seen& request : seen) {
            EXPECT_EQ(request.target, kCheck);
            EXPECT_EQ(request.userAgent, kAgent);
        }
    }

    SiteServer server;
    // Built after the server, so the proxy setting names it before any checker exists.
    ProxyEnvironment proxy{server.ProxyUrl()};
    NewsRecorder recorder;
    std::shared_ptr<Hold> hold = std::make_shared<Hold>();
};

TEST_F(NewsCheckerTest, NothingDoneBeforeAnAnswer)
{
    NewsChecker version;
    EXPECT_FALSE(version.Answered());
}

// One answer of the service and what the checker makes of it. No fields
// means the checker gives up: nothing parsed, nothing posted.
struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    std::optional<Fields> fields;
};

// Makes gtest print the case name instead of the body, which for some cases runs to many
// kilobytes.
void PrintTo(const AnswerCase& answer, std::ostream* out)
{
    *out << answer.name;
}

constexpr std::size_t kCut = NewsChecker::kReplyBytes;

// An object of one member whose closing brace is the answer's last byte. The
// marker stands one byte in, so a cut counted from the marker instead of from
// the answer's start keeps the brace.
std::string ObjectEndingAt(std::size_t length)
{
    const std::string head = R"( jsInfo{"l00":"T)";
    return head + std::string(length - head.size() - 2, 'a') + "\"}";
}

// With kCut as the kept size: ending at kCut keeps the brace, and kCut plus one loses it, so the
// object is answered but empty. kCut spaces push the marker wholly past the cut, and kCut minus 4
// leaves only its first four letters.
const AnswerCase kAnswers[] = {
    {"TextAndLink", 200, kTextAndLink,
     Fields{{"l00", "THello\n"}, {"l01", "Lhttp://www.tamble.example/news\n"}}},
    {"KeysOutsideTheNewsRangeAreKept", 200, R"(jsInfo{'l40': 'Tlate\n', 'l05': 'Tfive\n'})",
     Fields{{"l05", "Tfive\n"}, {"l40", "Tlate\n"}}},
    {"OtherKindsAndEmptyValuesStayValues", 200,
     R"(jsInfo = { "l00" : "Xother", "l01" : "", "l02" : "T", "l03" : "Tafter\n" })",
     Fields{{"l00", "Xother"}, {"l01", ""}, {"l02", "T"}, {"l03", "Tafter\n"}}},
    {"ObjectsInFrontOfTheMarkerAreIgnored", 200, R"({"l00":"Tstale"} jsInfo = {"l00":"Tfresh"})",
     Fields{{"l00", "Tfresh"}}},
    {"ErrorStatusBodyIsRead", 500, R"(jsInfo{"l00":"Tserver trouble"})",
     Fields{{"l00", "Tserver trouble"}}},
    {"ErrorPageWithoutMarker", 404, "<html>not here</html>", std::nullopt},
    {"AnswerWithoutMarker", 200, R"(info{"l00":"Tnever"})", std::nullopt},
    {"EmptyAnswer", 200, "", std::nullopt},
    {"Utf8Text", 200, "jsInfo{\"l00\":\"TGr\xc3\xbc\xc3\x9f\x65 \xe2\x86\x92 news\"}",
     Fields{{"l00", QStringLiteral("TGr\u00fc\u00dfe \u2192 news")}}},
    // The answer is a zero-terminated text.
    {"ZeroByteEndsTheText", 200, std::string("junk\0", 5) + R"(jsInfo{"l00":"Thidden"})", std::nullopt},
    {"ObjectEndingOnTheLastKeptByte", 200, ObjectEndingAt(kCut),
     Fields{{"l00", "T" + QString(int(kCut) - 18, u'a')}}},
    // Answered all the same: posted, with nothing to show.
    {"ObjectEndingBeyondTheCut", 200, ObjectEndingAt(kCut + 1), Fields{}},
    {"LongTailBehindTheObject", 200, R"(jsInfo{"l00":"Tok"})" + std::string(100000, 'z'),
     Fields{{"l00", "Tok"}}},
    {"MarkerBeyondTheCut", 200, std::string(kCut, ' ') + R"(jsInfo{"l00":"Tlost"})", std::nullopt},
    {"MarkerAcrossTheCut", 200, std::string(kCut - 4, ' ') + R"(jsInfo{"l00":"Tlost"})", std::nullopt},
};

// Joins the fixture's server and recorder with one AnswerCase per instance.
class VersionAnswerTest : public NewsCheckerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(VersionAnswerTest, AsksOnceAndParsesTheAnswer)
{
    const AnswerCase& answer = GetParam();
    ServeCheck(answer.status, answer.body);

    NewsChecker version;
    recorder.Follow(version);
    version.Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return version.Finished(); }));

    // Even answers without fields finish after one request: an answer that arrives is never asked
    // for again.
    ExpectCheckRequests(1);
    if (!answer.fields) {
        EXPECT_FALSE(version.Answered());
        EXPECT_TRUE(version.Fields().isEmpty());
        EXPECT_EQ(recorder.Count(), 0);
        return;
    }
    EXPECT_TRUE(version.Answered());
    EXPECT_EQ(CleanFields(version.Fields()), *answer.fields);
    EXPECT_EQ(recorder.Count(), 1);
}

// Each instance is named after its case, so a failure names the answer that caused it.
INSTANTIATE_TEST_SUITE_P(Answers, VersionAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewsCheckerTest, RetriesAfterDroppedConnectionsUntilAnswered)
{
    std::atomic<int> calls{0};
    server.ServeHandler(kCheck, [&calls](const auto&, httplib::Response& response) {
        // The first two attempts are dropped and the third is answered, so three requests and one
        // signal are expected.
        if (calls++ < 2)
            DropConnection(response);
        else
            response.set_content(kTextAndLink, "text/javascript");
    });

    // The argument is the wait before a retry; 100 milliseconds keeps the two retries short.
    NewsChecker version(std::chrono::milliseconds(100));
    recorder.Follow(version);
    version.Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return version.Finished(); }));

    ExpectCheckRequests(3);
    EXPECT_TRUE(version.Answered());
    EXPECT_EQ(version.Fields().GetValue(QStringLiteral("l00")), QStringLiteral("THello\n"));
    EXPECT_EQ(recorder.Count(), 1);
}

TEST_F(NewsCheckerTest, NewsReachTheTargetSetAfterStart)
{
    ServeHeldCheck();
    NewsChecker version;
    version.Start();
    ASSERT_TRUE(hold->WaitForArrival(std::chrono::seconds(20)));
    // The recorder connects only after the request reached the server, yet still gets the signal,
    // since the answer is sent only after the release.
    recorder.Follow(version);
    hold->Release();

    ASSERT_TRUE(ProcessEventsUntil([&] { return recorder.Count() > 0; }));
    EXPECT_EQ(recorder.Count(), 1);
    EXPECT_TRUE(version.Answered());
    EXPECT_EQ(version.Fields().GetValue(QStringLiteral("l01")),
              QStringLiteral("Lhttp://www.tamble.example/news\n"));
}

TEST_F(NewsCheckerTest, DestroyingTheCheckerEndsItsWaitBeforeARetry)
{
    server.ServeHandler(kCheck, [](const auto&, httplib::Response& response) { DropConnection(response); });
    // An hour's wait before a retry: destruction within 20 seconds shows it cuts the wait short.
    auto version = std::make_unique<NewsChecker>(std::chrono::hours(1));
    recorder.Follow(*version);
    version->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !server.Requests().empty(); }));

    EXPECT_TRUE(DestroyWithin(std::move(version), std::chrono::seconds(20)));
    ExpectCheckRequests(1);
    // Delivers any signal already queued, so a stray emission would be counted before the check.
    ProcessEventsUntil([] { return true; });
    EXPECT_EQ(recorder.Count(), 0);
}

TEST_F(NewsCheckerTest, DestroyingTheCheckerAbortsASilentService)
{
    ServeHeldCheck();
    auto version = std::make_unique<NewsChecker>();
    recorder.Follow(*version);
    version->Start();  // returns while the service says nothing
    ASSERT_TRUE(hold->WaitForArrival(std::chrono::seconds(20)));
    // Start returned although the held request has no answer yet.
    EXPECT_FALSE(version->Finished());

    EXPECT_TRUE(DestroyWithin(std::move(version), std::chrono::seconds(20)));
    ProcessEventsUntil([] { return true; });
    EXPECT_EQ(recorder.Count(), 0);
}

TEST(VersionNewsKeyTest, NamesTheFortyLinesWithTwoDigits)
{
    EXPECT_EQ(NewsChecker::NewsKey(0), QStringLiteral("l00"));
    EXPECT_EQ(NewsChecker::NewsKey(5), QStringLiteral("l05"));
    // The last of kNewsLines keys still has two digits.
    EXPECT_EQ(NewsChecker::NewsKey(NewsChecker::kNewsLines - 1), QStringLiteral("l39"));
}

TEST_F(NewsCheckerTest, StopBeforeStartKeepsTheCheckerQuiet)
{
    ServeCheck(200, kTextAndLink);
    NewsChecker version;
    version.Stop();
    // A Start between two Stops must send no request at all, checked right after without waiting.
    version.Start();
    version.Stop();
    EXPECT_FALSE(version.Answered());
    EXPECT_TRUE(server.Requests().empty());
}

// A port with nothing listening on it, for now.
int ClosedPort()
{
    // Binding to port 0 lets the kernel choose a free port; closing the socket leaves it unused,
    // though another process may take it later.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    // Zero means socket, bind or getsockname failed; the caller asserts a positive port.
    return port;
}

TEST_F(NewsCheckerTest, RefusedConnectionsAreRetriedUntilTheServiceListens)
{
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    // The proxy setting now names the closed port, so each attempt is refused.
    ProxyEnvironment refusing(QStringLiteral("http://127.0.0.1:%1").arg(port));

    NewsChecker version(std::chrono::milliseconds(50));
    recorder.Follow(version);
    version.Start();
    // Several attempts are refused in this time; none of them ends the checker.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(version.Finished());

    httplib::Server late;
    late.Get(R"(.*)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kTextAndLink, "text/javascript");
    });
    // The late server takes the very port the checker keeps trying.
    ASSERT_TRUE(late.bind_to_port("127.0.0.1", port));
    std::thread listening([&late] { late.listen_after_bind(); });

    const bool answered = ProcessEventsUntil([&] { return version.Finished(); });
    // The server is stopped and its thread joined before any assertion, since an early return with
    // a joinable thread would terminate the program.
    late.stop();
    listening.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(version.Answered());
    EXPECT_EQ(version.Fields().GetValue(QStringLiteral("l00")), QStringLiteral("THello\n"));
    EXPECT_EQ(recorder.Count(), 1);
}

}  // namespace
