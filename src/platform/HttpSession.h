#pragma once

#include "platform/ContentRange.h"
#include "platform/CurlEasyPtr.h"
#include "platform/RetryPolicy.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

// What the server answered to a request (the last answer when redirected).
struct HttpAnswer {
    // 0 when no answer arrived.
    long status = 0;
    // The reason phrase of the status line; empty when the server sent none.
    QString reason;
    // What a request for the rest of the body needs: the validators (empty
    // when not sent) and the range this answer carries.
    QByteArray etag;
    QByteArray lastModified;
    std::optional<ContentRange> range;
    // -1 when not sent.
    qint64 contentLength = -1;
    // The Content-Type and Content-Disposition values as sent; empty when
    // absent.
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

    // A transfer that moved fewer than minBytesPerSecond * windowSeconds
    // bytes in the last windowSeconds (a sliding window) has stalled and
    // fails.
    struct StallRule {
        long windowSeconds = 60;
        long minBytesPerSecond = 1024;
    };

    struct Request {
        QString url;
        // Extra request headers, each "Name: value".
        QList<QByteArray> headers;
        // Called once with the final answer's status and headers, before its
        // first body byte (not at all for an empty body); false refuses the
        // body: the transfer stops there without error.
        std::function<bool(const HttpAnswer&)> onAnswer;
    };

    explicit HttpSession(const QString& userAgent);
    // A session whose transfers stop when stop is set: a job's own flag,
    // which outlives the session.
    HttpSession(const QString& userAgent, const std::atomic<bool>& stop);
    virtual ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Throws InternetError on any transfer failure (a stall, an address that
    // cannot go out, ...), and rethrows whatever the sink throws. Call from
    // one thread at a time.
    HttpAnswer Get(const QString& url, const Sink& sink);
    HttpAnswer Get(const Request& request, const Sink& sink);

    void SetStallRule(StallRule stall) { m_stall = stall; }
    StallRule Stall() const { return m_stall; }

    // How the callers that retry (pages, streams) try again; Get itself makes
    // one attempt.
    void SetRetryPolicy(RetryPolicy policy) { m_retry = std::move(policy); }
    const RetryPolicy& Retries() const { return m_retry; }

    // Makes the running transfer (and any later one) fail at once, until
    // ResetAbort. Safe from any thread and from a signal handler. A session
    // made with a stop flag of its owner's is stopped by that flag as well.
    void Abort() noexcept { m_aborted.store(true); }
    void ResetAbort() noexcept { m_aborted.store(false); }
    bool Aborted() const noexcept { return m_aborted.load() || m_stop->load(); }
    const std::atomic<bool>& AbortFlag() const noexcept { return *m_stop; }

    const QByteArray& UserAgent() const { return m_userAgent; }

    static constexpr long kConnectTimeoutSeconds = 30;
    static constexpr long kMaxRedirects = 10;
    // As large as curl's own tool uses: fewer, larger socket reads.
    static constexpr long kReceiveBufferBytes = 102400;
    // The longest a transfer waits for the network before it looks at the
    // clock (the stall rule) and the abort flag again.
    static constexpr int kTickMilliseconds = 50;

private:
    QByteArray m_userAgent;
    StallRule m_stall;
    RetryPolicy m_retry;
    std::atomic<bool> m_aborted{false};
    const std::atomic<bool>* m_stop = &m_aborted;
    // Kept across transfers: they hold the open connection and TLS sessions.
    CurlEasyPtr m_curl;
    CurlMultiPtr m_multi;
};
