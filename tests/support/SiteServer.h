#pragma once

#include <httplib.h>

#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on 127.0.0.1 that stands in for every site: the program
// reaches it as its proxy, so requests arrive with absolute targets such as
// "http://www.youtube.com/watch?v=x" and are answered by exact target.
class SiteServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    struct Seen {
        std::string target;
        std::string userAgent;
        // The client's port: requests on one connection share it.
        int remotePort = 0;
    };

    SiteServer();
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    int Port() const { return m_port; }
    QString ProxyUrl() const;

    void Serve(const std::string& url, std::string body,
               std::string contentType = "text/html");
    // The file's bytes with the given type and further headers (such as a
    // Content-Disposition).
    void ServeFile(const std::string& url, const QString& path,
                   std::string contentType = "video/x-flv", httplib::Headers headers = {});
    void ServeHandler(const std::string& url, Handler handler);
    // A stream that trickles 12 bytes every 50 ms for a minute, unless the
    // client goes away: a download that is still running when a test stops it.
    void ServeTrickle(const std::string& url);

    std::vector<Seen> Requests() const;
    std::vector<std::string> Targets() const;

private:
    void Answer(const httplib::Request& request, httplib::Response& response);

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_routes;
    std::vector<Seen> m_seen;
};

// Points http_proxy and https_proxy at a server for the lifetime of the
// object and clears no_proxy; restores everything afterwards.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const QString& proxyUrl);
    ~ProxyEnvironment();

private:
    std::map<std::string, std::string> m_saved;
    std::vector<std::string> m_unset;
};
