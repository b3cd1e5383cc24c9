/*
 * Runs an httplib server on a loopback port in its own thread and answers each GET by looking its
 * exact target up in a route table filled by Serve, ServeFile, ServeHandler and ServeTrickle.
 * Answer runs on the server's threads and records every request, so the route table and the
 * request list share one mutex with the test thread. ProxyEnvironment points the process's proxy
 * variables at such a server and puts them back on destruction.
 */
#include "support/SiteServer.h"

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

SiteServer::SiteServer()
{
    // One catch-all pattern sends every GET target to Answer, which does the exact lookup itself.
    m_server.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
    // Bound and listening from here on: early connections wait in the backlog.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave it blocked forever.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SiteServer::~SiteServer()
{
    // stop() ends listen_after_bind, so join returns; the constructor's wait for is_running makes
    // sure this stop is not lost.
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString SiteServer::ProxyUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void SiteServer::Serve(const std::string& url, std::string body, std::string contentType)
{
    ServeHandler(url, [body = std::move(body), contentType = std::move(contentType)](
                          const httplib::Request&, httplib::Response& response) {
        response.set_content(body, contentType.c_str());
    });
}

void SiteServer::ServeFile(const std::string& url, const QString& path, std::string contentType,
                           httplib::Headers headers)
{
    ServeHandler(url, [path, contentType = std::move(contentType), headers = std::move(headers)](
                          const httplib::Request&, httplib::Response& response) {
        // The file is opened anew for each request, so changes between requests are served; the
        // shared_ptr keeps it open while the provider runs after the handler has returned.
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) {
            response.status = 404;
            return;
        }
        for (const auto& [name, value] : headers)
            response.set_header(name, value);
        const auto size = static_cast<size_t>(file->size());
        response.set_content_provider(
            size, contentType,
            [file](size_t offset, size_t length, httplib::DataSink& sink) {
                // Seeks to each offset httplib asks for, which lets range requests start mid-file;
                // reads up to 64 KiB per call, and an empty read ends the answer.
                file->seek(static_cast<qint64>(offset));
                const QByteArray chunk = file->read(static_cast<qint64>(std::min<size_t>(length, 65536)));
                return !chunk.isEmpty() && sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
            });
    });
}

void SiteServer::ServeHandler(const std::string& url, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // A second call for the same target replaces its handler; the lock is needed because Answer
    // reads the table on the server's threads.
    m_routes[url] = std::move(handler);
}

void SiteServer::ServeTrickle(const std::string& url)
{
    ServeHandler(url, [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("video/x-flv", [](size_t, httplib::DataSink& sink) {
            // At most 1200 writes 50 ms apart, 60 seconds and 14400 bytes, ending early once the
            // client has gone.
            for (int i = 0; i < 1200 && sink.is_writable(); ++i) {
                sink.write("FLVFLVFLVFLV", 12);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            sink.done();
            return true;
        });
    });
}

std::vector<SiteServer::Seen> SiteServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

std::vector<std::string> SiteServer::Targets() const
{
    std::vector<std::string> targets;
    for (const Seen& seen : Requests())
        targets.push_back(seen.target);
    return targets;
}

void SiteServer::Answer(const httplib::Request& request, httplib::Response& response)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(
            {request.target, request.get_header_value("User-Agent"), request.remote_port});
        // Lookup is by the whole target string, query included, so "…?v=x" and "…?v=y" are
        // separate routes.
        const auto route = m_routes.find(request.target);
        if (route != m_routes.end())
            handler = route->second;
    }
    // The handler was copied under the lock and runs outside it, so a handler may call
    // ServeHandler or Requests without deadlocking on the mutex.
    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.set_content("no such page here", "text/plain");
    }
}

ProxyEnvironment::ProxyEnvironment(const QString& proxyUrl)
{
    // Each variable is saved when set, noted when unset, then cleared, so no_proxy and the others
    // cannot exempt any host from the proxy.
    for (const char* name : {"http_proxy", "https_proxy", "no_proxy", "NO_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
        if (const char* value = std::getenv(name))
            m_saved[name] = value;
        else
            m_unset.push_back(name);
        ::unsetenv(name);
    }
    const std::string proxy = proxyUrl.toStdString();
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::setenv("https_proxy", proxy.c_str(), 1);
}

ProxyEnvironment::~ProxyEnvironment()
{
    ::unsetenv("http_proxy");
    ::unsetenv("https_proxy");
    for (const auto& [name, value] : m_saved)
        ::setenv(name.c_str(), value.c_str(), 1);
}
