#pragma once

#include "platform/CurlEasyPtr.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>

// What the server answered to a request (the last answer when redirected).
struct HttpAnswer {
    // 0 when no answer arrived.
    long status = 0;
    // The reason phrase of the status line; empty when the server sent none.
    QString reason;
    // The Content-Type and Content-Disposition header values as sent;
    // empty when absent.
    QByteArray contentType;
    QByteArray contentDisposition;

    bool IsError() const { return status >= 400; }
    // "404 Not Found", or "404" without a reason phrase.
    QString Text() const;
};

// Blocking HTTP GET over libcurl with a fixed user agent. The proxy comes from
// the standard http_proxy/https_proxy/no_proxy variables, redirects are
// followed, and the body is delivered whatever the HTTP status. One
// connection is kept open between transfers (keep-alive, TLS sessions
// reused), as a browser's session does.
class HttpSession {
public:
    // Receives the body in chunks; returns false to stop reading early (that
    // is not an error).
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    // Sees the final answer's status and headers once, before its first body
    // byte (never when the body is empty); returns false to stop before any
    // of the body is read (that is not an error).
    using HeadCheck = std::function<bool(const HttpAnswer& head)>;

    // A transfer that moves fewer than minBytesPerSecond on average over any
    // windowSeconds has stalled and fails.
    struct StallRule {
        long windowSeconds = 60;
        long minBytesPerSecond = 1024;
    };

    explicit HttpSession(const QString& userAgent);
    virtual ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Throws InternetError on any transfer failure (a stall, an address that
    // cannot go out, ...), and rethrows whatever the sink throws. Call from
    // one thread at a time.
    HttpAnswer Get(const QString& url, const Sink& sink, const HeadCheck& checkHead = {});

    void SetStallRule(StallRule stall) { m_stall = stall; }
    StallRule Stall() const { return m_stall; }

    // Makes the running transfer (and any later one) fail at once, until
    // ResetAbort. Safe from any thread and from a signal handler.
    void Abort() noexcept { m_aborted.store(true); }
    void ResetAbort() noexcept { m_aborted.store(false); }
    bool Aborted() const noexcept { return m_aborted.load(); }
    const std::atomic<bool>& AbortFlag() const noexcept { return m_aborted; }

    const QByteArray& UserAgent() const { return m_userAgent; }

    static constexpr long kConnectTimeoutSeconds = 30;
    static constexpr long kMaxRedirects = 10;
    // As large as curl's own tool uses: fewer, larger socket reads.
    static constexpr long kReceiveBufferBytes = 102400;

private:
    QByteArray m_userAgent;
    StallRule m_stall;
    std::atomic<bool> m_aborted{false};
    // Kept across transfers: it holds the open connection and TLS sessions.
    CurlEasyPtr m_curl;
};
