/*
 * Tests HttpSession against a local SiteServer that acts as the proxy for every request, so each
 * test registers answers by absolute URL and then inspects what arrived. The fixture builds the
 * server, then a ProxyEnvironment from its proxy URL, then a session with a fixed user agent.
 * Fetch gathers a body through the sink callback, whose false return ends the transfer. Handlers
 * that must stay busy poll the `released` flag, which the fixture's destructor raises so server
 * threads can finish. A parameterized suite feeds slow senders to a short stall rule and times how
 * soon each fails.
 */
#include "platform/Errors.h"
#include "platform/HttpSession.h"
#include "support/SiteServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps a handler busy for up to a bound, or until the test is over, so the
// server's threads end with the test.
void Hold(const std::atomic<bool>& released, std::chrono::milliseconds bound)
{
    // Polls every 10 ms, so a release is noticed within about that long, and returns at the bound
    // even if never released.
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!released && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class HttpSessionTest : public ::testing::Test {
protected:
    // The destructor body runs before any member is destroyed, so handlers waiting in Hold return
    // before the server shuts down. `released`, declared first, is destroyed last.
    ~HttpSessionTest() override { released = true; }

    std::string Fetch(const QString& url, std::size_t stopAfter = std::string::npos,
                      HttpAnswer* answer = nullptr)
    {
        std::string body;
        const HttpAnswer got = session.Get(url, [&](const char* data, std::size_t size) {
            body.append(data, size);
            // True keeps reading. With the default npos it is always true; otherwise the transfer
            // stops once the body reaches stopAfter bytes.
            return body.size() < stopAfter;
        });
        if (answer)
            *answer = got;
        return body;
    }

    std::atomic<bool> released{false};
    SiteServer server;
    ProxyEnvironment proxy{server.ProxyUrl()};
    HttpSession session{QStringLiteral("TestAgent/1.0")};
};

TEST_F(HttpSessionTest, SendsTheAbsoluteAddressAndUserAgentThroughTheProxy)
{
    server.Serve("http://www.example.com/page?a=1&b=2", "hello");

    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/page?a=1&b=2")), "hello");

    const auto seen = server.Requests();
    // Exactly one request: the proxy sees the full absolute URL as its target, query included.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "http://www.example.com/page?a=1&b=2");
    EXPECT_EQ(seen[0].userAgent, "TestAgent/1.0");
}

TEST_F(HttpSessionTest, ReturnsTheBodyWhateverTheStatusAndNamesTheAnswer)
{
    server.Serve("http://www.example.com/here", "page body");
    server.ServeHandler("http://www.example.com/gone", [](const auto&, httplib::Response& response) {
        response.status = 404;
        response.set_content("error page body", "text/html");
    });
    server.ServeHandler("http://www.example.com/moved", [](const auto&, httplib::Response& response) {
        response.set_redirect("http://www.example.com/broken");
    });
    server.ServeHandler("http://www.example.com/broken", [](const auto&, httplib::Response& response) {
        response.status = 503;
        response.set_content("try later", "text/plain");
    });

    // Bodies come back for any status rather than raising an error, and IsError is expected true
    // from 400 on.
    const struct {
        const char* url;
        std::string body;
        long status;
        const char* text;
    } cases[] = {
        {"http://www.example.com/here", "page body", 200, "200 OK"},
        {"http://www.example.com/gone", "error page body", 404, "404 Not Found"},
        // After a redirect the last answer counts.
        {"http://www.example.com/moved", "try later", 503, "503 Service Unavailable"},
    };
    for (const auto& c : cases) {
        HttpAnswer answer;
        EXPECT_EQ(Fetch(QString::fromLatin1(c.url), std::string::npos, &answer), c.body) << c.url;
        EXPECT_EQ(answer.status, c.status) << c.url;
        EXPECT_EQ(answer.Text(), QString::fromLatin1(c.text)) << c.url;
        EXPECT_EQ(answer.IsError(), c.status >= 400) << c.url;
    }
}

TEST_F(HttpSessionTest, ReusesOneConnectionAcrossTransfers)
{
    server.Serve("http://www.example.com/page", "page");
    server.ServeHandler("http://www.example.com/gone", [](const auto&, httplib::Response& response) {
        response.status = 404;
        response.set_content("missing", "text/plain");
    });
    server.Serve("http://www.example.com/stream", std::string(300000, 's'), "video/x-flv");

    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/page")), "page");
    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/gone")), "missing");
    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/stream")).size(), 300000u);

    // A single client port across a 200, a 404 and a 300000-byte body means one connection was
    // kept open throughout.
    std::set<int> ports;
    for (const auto& seen : server.Requests())
        ports.insert(seen.remotePort);
    EXPECT_EQ(ports.size(), 1u);
}

TEST_F(HttpSessionTest, SendsSpacesAndNonAsciiPercentEncoded)
{
    server.Serve("http://www.example.com/my%20clip/caf%C3%A9.flv?t=a%20b", "found");

    // The space becomes %20 and é its UTF-8 bytes %C3%A9, while the %20 already in the query is
    // sent as is, not encoded twice.
    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/my clip/caf\u00E9.flv?t=a%20b")), "found");
    EXPECT_EQ(server.Targets(),
              std::vector<std::string>{"http://www.example.com/my%20clip/caf%C3%A9.flv?t=a%20b"});
}

TEST_F(HttpSessionTest, InternationalHostGoesOutInItsAsciiForm)
{
    // The server knows the host only in its ASCII form and the path only in percent-encoded UTF-8,
    // so the fetch succeeds only if both are converted.
    server.Serve("http://xn--bcher-kva.example/b%C3%BCcher", "found");
    EXPECT_EQ(Fetch(QStringLiteral("http://b\u00FCcher.example/b\u00FCcher")), "found");
}

TEST_F(HttpSessionTest, AddressWithANulIsRefusedWithoutARequest)
{
    server.Serve("http://www.example.com/a", "cut short");
    QString address = QStringLiteral("http://www.example.com/a");
    address += QChar(0);
    address += QStringLiteral("b");
    // The NUL makes Get throw before sending anything. The error text must name NUL, and the
    // server must have seen no request.
    try {
        Fetch(address);
        ADD_FAILURE() << "no error";
    } catch (const InternetError& e) {
        EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpSessionTest, FollowsRedirects)
{
    server.ServeHandler("http://www.example.com/old", [](const auto&, httplib::Response& response) {
        response.set_redirect("http://www.example.com/new");
    });
    server.Serve("http://www.example.com/new", "moved here");

    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/old")), "moved here");
}

// A server never makes the program read a file of this computer.
TEST_F(HttpSessionTest, RedirectToAFileIsRefused)
{
    // Lowercase, uppercase and localhost forms of a file URL. The handler is replaced for each
    // one, and every redirect must throw with no body delivered.
    for (const char* target : {"file:///etc/hostname", "FILE:///etc/hostname", "file://localhost/etc/hostname"}) {
        server.ServeHandler("http://www.example.com/to-file", [target](const auto&, httplib::Response& response) {
            response.set_redirect(target);
        });
        std::string body;
        EXPECT_THROW(session.Get(QStringLiteral("http://www.example.com/to-file"),
                                 [&](const char* data, std::size_t size) {
                                     body.append(data, size);
                                     return true;
                                 }),
                     InternetError)
            << target;
        EXPECT_TRUE(body.empty()) << target;
    }
}

// The answer's check sees the last answer's type and file name, not a
// redirect's, and may stop the transfer before any of the body is read.
TEST_F(HttpSessionTest, AnswerCheckSeesTheFinalAnswersTypeAndName)
{
    server.ServeHandler("http://www.example.com/old", [](const auto&, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=redirect.html");
        response.set_redirect("http://www.example.com/new");
    });
    server.ServeHandler("http://www.example.com/new", [](const auto&, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=\"clip.mp4\"");
        response.set_content(std::string(100000, 'v'), "video/mp4");
    });

    // onAnswer is called once, with the final answer only. Returning false stops the transfer
    // before the sink sees a byte, while true lets all 100000 bytes through.
    for (const bool read : {true, false}) {
        std::vector<HttpAnswer> heads;
        std::size_t bytes = 0;
        const auto onAnswer = [&](const HttpAnswer& head) {
            heads.push_back(head);
            return read;
        };
        const HttpAnswer answer = session.Get(HttpSession::Request{QStringLiteral("http://www.example.com/old"), {}, onAnswer},
                                              [&](const char*, std::size_t size) {
                                                  bytes += size;
                                                  return true;
                                              });
        ASSERT_EQ(heads.size(), 1u);
        // The head passed to onAnswer and the answer Get returns must agree on status, type and
        // disposition.
        for (const HttpAnswer& seen : {heads.front(), answer}) {
            EXPECT_EQ(seen.status, 200);
            EXPECT_EQ(seen.contentType, "video/mp4");
            EXPECT_EQ(seen.contentDisposition, "attachment; filename=\"clip.mp4\"");
        }
        EXPECT_EQ(bytes, read ? 100000u : 0u);
    }
}

TEST_F(HttpSessionTest, EndlessRedirectsAreAnInternetError)
{
    server.ServeHandler("http://www.example.com/loop", [](const auto&, httplib::Response& response) {
        response.set_redirect("http://www.example.com/loop");
    });
    // A redirect to itself must end in an error rather than loop forever.
    EXPECT_THROW(Fetch(QStringLiteral("http://www.example.com/loop")), InternetError);
}

TEST_F(HttpSessionTest, UnreachableServerIsAnInternetError)
{
    // A second ProxyEnvironment aimed at port 1 on loopback, where no server is expected to
    // listen.
    ProxyEnvironment noProxy(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_THROW(Fetch(QStringLiteral("http://www.example.com/")), InternetError);
}

TEST_F(HttpSessionTest, MalformedAddressIsAnInternetError)
{
    EXPECT_THROW(Fetch(QStringLiteral("not an address at all")), InternetError);
}

TEST_F(HttpSessionTest, SinkMayStopEarlyWithoutError)
{
    server.Serve("http://www.example.com/big", std::string(1 << 20, 'x'));
    const std::string body = Fetch(QStringLiteral("http://www.example.com/big"), 10);
    // The sink appends a whole chunk before it checks, so the body may pass 10 bytes, but far less
    // than 1 MiB arrives.
    EXPECT_GE(body.size(), 10u);
    EXPECT_LT(body.size(), std::size_t(1 << 20));
}

TEST_F(HttpSessionTest, SinkErrorsReachTheCaller)
{
    server.Serve("http://www.example.com/x", "data");
    // The sink's FileError reaches the caller as itself, not turned into an InternetError.
    EXPECT_THROW(session.Get(QStringLiteral("http://www.example.com/x"),
                             [](const char*, std::size_t) -> bool { throw FileError("disk full"); }),
                 FileError);
}

TEST_F(HttpSessionTest, AbortStopsAStalledTransferAtOnce)
{
    server.ServeHandler("http://www.example.com/slow", [](const auto&, httplib::Response& response) {
        // 600 bytes sent 50 ms apart would take 30 s; is_writable ends the loop once the client
        // has gone.
        response.set_chunked_content_provider("video/x-flv", [](size_t, httplib::DataSink& sink) {
            // A trickle that would last far longer than the test.
            for (int i = 0; i < 600 && sink.is_writable(); ++i) {
                sink.write("x", 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            sink.done();
            return true;
        });
    });

    // Abort comes from another thread after 300 ms, while Fetch is blocked in the trickle, and the
    // throw must follow well within 5 s.
    std::thread aborter([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session.Abort();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(Fetch(QStringLiteral("http://www.example.com/slow")), InternetError);
    aborter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // Sticky until reset: a later transfer fails too, then works again.
    server.Serve("http://www.example.com/x", "data");
    EXPECT_THROW(Fetch(QStringLiteral("http://www.example.com/x")), InternetError);
    session.ResetAbort();
    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/x")), "data");
}

// --- stalls: a short window so each case ends in seconds --------------------

struct StallAnswerCase {
    // Label used by PrintTo and as the test name's suffix.
    const char* name;
    // Serves the stalling answer until released (bounded).
    std::function<void(httplib::Response&, const std::atomic<bool>& released)> answer;
};

void PrintTo(const StallAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shares the fixture's server, session and Fetch, with a StallAnswerCase as its parameter.
class HttpStallTest : public HttpSessionTest, public ::testing::WithParamInterface<StallAnswerCase> {};

// Sends a burst, then `bytes` bytes every `every`, until released (bounded).
void Trickle(httplib::Response& response, const std::atomic<bool>& released, std::size_t burst,
             std::size_t bytes, std::chrono::milliseconds every)
{
    // The burst goes out once. The loop then writes `bytes` every `every` until released, until 30
    // s pass, or until the client stops reading, and a failed write ends it at once. Hold makes
    // each wait end early on release.
    response.set_chunked_content_provider(
        "video/x-flv", [=, &released](size_t, httplib::DataSink& sink) {
            if (burst > 0)
                sink.write(std::string(burst, 'b').data(), burst);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!released && std::chrono::steady_clock::now() < until && sink.is_writable()) {
                if (bytes > 0 && !sink.write(std::string(bytes, 't').data(), bytes))
                    break;
                Hold(released, every);
            }
            sink.done();
            return true;
        });
}

TEST_P(HttpStallTest, FailsWithinTheWindowPlusSlack)
{
    using namespace std::chrono_literals;
    // Floor 1,024 bytes/s over a window of 1 s.
    session.SetStallRule({1, 1024});
    // The case's answer gets the fixture's `released` flag, so a held handler ends when the test
    // does.
    server.ServeHandler("http://www.example.com/stall", [this](const auto&, httplib::Response& response) {
        GetParam().answer(response, released);
    });

    std::atomic<bool> finished{false};
    // A watchdog: if the session has not failed after 20 s, aborting it lets the test end. The
    // error is then no stall, so the checks below fail.
    std::thread bound([&] {
        // A session that never gives up would hold the test: abort it late.
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!finished && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        if (!finished)
            session.Abort();
    });
    std::string error;
    // Starting from Other means a fetch that never throws fails the fault check.
    TransferFault fault = TransferFault::Other;
    const auto started = std::chrono::steady_clock::now();
    try {
        Fetch(QStringLiteral("http://www.example.com/stall"));
    } catch (const InternetError& e) {
        error = e.what();
        fault = e.Fault();
    }
    const auto took = std::chrono::steady_clock::now() - started;
    // Set before join so the watchdog leaves its loop at once.
    finished = true;
    bound.join();
    EXPECT_NE(error.find("stalled"), std::string::npos) << "error: " << error;
    EXPECT_EQ(fault, TransferFault::Stalled);
    // Every sender here is under the floor (or silent) from its start, a
    // burst's few milliseconds aside: one window, and a second of slack.
    EXPECT_LT(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// SilenceBeforeTheHeaders holds the answer for up to 30 s. SilenceAfterABurst sends 200000 bytes,
// then nothing. OneBytePerSecond gives 1 byte/s. JustUnderTheFloor sends 100 bytes every 100 ms,
// about 1000 bytes/s, just under the 1024 floor.
INSTANTIATE_TEST_SUITE_P(
    Senders, HttpStallTest,
    ::testing::Values(
        StallAnswerCase{"SilenceBeforeTheHeaders",
                        [](httplib::Response& response, const std::atomic<bool>& released) {
                            // The handler stays busy before any header is sent, so the session
                            // sees silence from the start.
                            Hold(released, std::chrono::seconds(30));
                            response.set_content("late", "text/plain");
                        }},
        StallAnswerCase{"SilenceAfterABurst",
                        [](httplib::Response& response, const std::atomic<bool>& released) {
                            Trickle(response, released, 200000, 0, std::chrono::milliseconds(100));
                        }},
        // One byte a second held a job for hours under the old rule.
        StallAnswerCase{"OneBytePerSecond",
                        [](httplib::Response& response, const std::atomic<bool>& released) {
                            Trickle(response, released, 0, 1, std::chrono::milliseconds(1000));
                        }},
        StallAnswerCase{"JustUnderTheFloor",
                        [](httplib::Response& response, const std::atomic<bool>& released) {
                            Trickle(response, released, 0, 100, std::chrono::milliseconds(100));
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpSessionTest, ASteadySenderAboveTheFloorIsNoStall)
{
    // A window of 2 s leaves room for a busy machine's late wake-ups.
    session.SetStallRule({2, 1024});
    server.ServeHandler("http://www.example.com/steady", [](const auto&, httplib::Response& response) {
        response.set_chunked_content_provider("video/x-flv", [](size_t, httplib::DataSink& sink) {
            // 4 KiB every 100 ms for 4 s: two windows, each well above the floor.
            for (int i = 0; i < 40 && sink.is_writable(); ++i) {
                // About 40960 bytes/s, far above the floor of 1024 bytes/s.
                sink.write(std::string(4096, 's').data(), 4096);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            sink.done();
            return true;
        });
    });
    // 40 × 4096 = 163840 bytes must arrive in full.
    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/steady")).size(), 40u * 4096u);
}

}  // namespace
