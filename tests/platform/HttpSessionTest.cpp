#include "platform/Errors.h"
#include "platform/HttpSession.h"
#include "support/SiteServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

class HttpSessionTest : public ::testing::Test {
protected:
    std::string Fetch(const QString& url, std::size_t stopAfter = std::string::npos)
    {
        std::string body;
        session.Get(url, [&](const char* data, std::size_t size) {
            body.append(data, size);
            return body.size() < stopAfter;
        });
        return body;
    }

    SiteServer server;
    ProxyEnvironment proxy{server.ProxyUrl()};
    HttpSession session{QStringLiteral("TestAgent/1.0")};
};

TEST_F(HttpSessionTest, SendsTheAbsoluteAddressAndUserAgentThroughTheProxy)
{
    server.Serve("http://www.example.com/page?a=1&b=2", "hello");

    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/page?a=1&b=2")), "hello");

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "http://www.example.com/page?a=1&b=2");
    EXPECT_EQ(seen[0].userAgent, "TestAgent/1.0");
}

TEST_F(HttpSessionTest, ReturnsTheBodyWhateverTheStatus)
{
    server.ServeHandler("http://www.example.com/gone", [](const auto&, httplib::Response& response) {
        response.status = 404;
        response.set_content("error page body", "text/html");
    });
    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/gone")), "error page body");
}

TEST_F(HttpSessionTest, FollowsRedirects)
{
    server.ServeHandler("http://www.example.com/old", [](const auto&, httplib::Response& response) {
        response.set_redirect("http://www.example.com/new");
    });
    server.Serve("http://www.example.com/new", "moved here");

    EXPECT_EQ(Fetch(QStringLiteral("http://www.example.com/old")), "moved here");
}

TEST_F(HttpSessionTest, EndlessRedirectsAreAnInternetError)
{
    server.ServeHandler("http://www.example.com/loop", [](const auto&, httplib::Response& response) {
        response.set_redirect("http://www.example.com/loop");
    });
    EXPECT_THROW(Fetch(QStringLiteral("http://www.example.com/loop")), InternetError);
}

TEST_F(HttpSessionTest, UnreachableServerIsAnInternetError)
{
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
    EXPECT_GE(body.size(), 10u);
    EXPECT_LT(body.size(), std::size_t(1 << 20));
}

TEST_F(HttpSessionTest, SinkErrorsReachTheCaller)
{
    server.Serve("http://www.example.com/x", "data");
    EXPECT_THROW(session.Get(QStringLiteral("http://www.example.com/x"),
                             [](const char*, std::size_t) -> bool { throw FileError("disk full"); }),
                 FileError);
}

TEST_F(HttpSessionTest, AbortStopsAStalledTransferAtOnce)
{
    server.ServeHandler("http://www.example.com/slow", [](const auto&, httplib::Response& response) {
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

}  // namespace
