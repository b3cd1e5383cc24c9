#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>

// Blocking HTTP GET over libcurl with a fixed user agent. The proxy comes from
// the standard http_proxy/https_proxy/no_proxy variables, redirects are
// followed, and the body is delivered whatever the HTTP status.
class HttpSession {
public:
    // Receives the body in chunks; returns false to stop reading early (that
    // is not an error).
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    explicit HttpSession(const QString& userAgent);
    virtual ~HttpSession() = default;
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Throws InternetError on any transfer failure, and rethrows whatever the
    // sink throws.
    void Get(const QString& url, const Sink& sink) const;

    // Makes the running transfer (and any later one) fail at once, until
    // ResetAbort. Safe from any thread and from a signal handler.
    void Abort() noexcept { m_aborted.store(true); }
    void ResetAbort() noexcept { m_aborted.store(false); }
    bool Aborted() const noexcept { return m_aborted.load(); }
    const std::atomic<bool>& AbortFlag() const noexcept { return m_aborted; }

    const QByteArray& UserAgent() const { return m_userAgent; }

    static constexpr long kConnectTimeoutSeconds = 30;
    static constexpr long kStallSeconds = 60;
    static constexpr long kMaxRedirects = 10;
    // As large as curl's own tool uses: fewer, larger socket reads.
    static constexpr long kReceiveBufferBytes = 102400;

private:
    QByteArray m_userAgent;
    std::atomic<bool> m_aborted{false};
};
