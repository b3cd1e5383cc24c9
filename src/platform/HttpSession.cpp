/*
 * Runs one blocking HTTP GET per call through libcurl's multi interface, waiting in short ticks so
 * the abort flag and the stall watch are checked between waits. Get resets the kept easy handle,
 * builds the header list, and points both callbacks at a Transfer on its own frame. OnHeader
 * rebuilds the HttpAnswer from each status line and header. OnBody reads the status at the first
 * body chunk, consults onAnswer once and then feeds the sink. After the loop the handle is
 * detached and frame-local options cleared before any outcome is reported: a callback's exception
 * first, then a stall, an abort, success, or an InternetError classed by FaultOf.
 */
#include "platform/HttpSession.h"

#include "platform/CurlLibrary.h"
#include "platform/Errors.h"
#include "platform/RequestAddress.h"
#include "platform/StallWatch.h"

#include <QList>

#include <chrono>
#include <exception>
#include <string>

// The deleters call through Curl() because libcurl is loaded at run time; every handle they free
// came from that same loaded library.
void CurlEasyDeleter::operator()(CURL* handle) const
{
    Curl().easy_cleanup(handle);
}

void CurlMultiDeleter::operator()(CURLM* handle) const
{
    Curl().multi_cleanup(handle);
}

void CurlSlistDeleter::operator()(curl_slist* list) const
{
    Curl().slist_free_all(list);
}

namespace {

using Clock = std::chrono::steady_clock;

// State shared with the C callbacks of one transfer.
struct Transfer {
    // The watch gets the rule's window and rate, and measures from the moment the transfer began.
    Transfer(const HttpSession::StallRule& rule, Clock::time_point start)
        : stall(rule.windowSeconds, rule.minBytesPerSecond, start)
    {
    }

    const CurlLibrary* curl = nullptr;
    CURL* handle = nullptr;
    // Borrowed from Get's frame: sink and onAnswer point at Get's arguments and are valid only
    // during that call.
    const HttpSession::Sink* sink = nullptr;
    const std::function<bool(const HttpAnswer&)>* onAnswer = nullptr;
    // Set by the first body chunk, so the status is read and onAnswer called once, not for every
    // chunk.
    bool answered = false;
    // Tells a stop asked for by the sink or onAnswer, which libcurl reports as CURLE_WRITE_ERROR,
    // apart from a real write failure.
    bool stoppedBySink = false;
    // Holds an exception thrown inside a callback until Get rethrows it after libcurl has
    // returned.
    std::exception_ptr sinkError;

    // The last answer's status line reason and headers: every answer (a
    // redirect, a proxy's) starts anew with its status line.
    HttpAnswer answer;

    // Bytes moved, headers and body.
    StallWatch stall;
};

// "Name: value" -> value, when the line is that header (any case).
bool HeaderValue(const QByteArray& line, const char* name, QByteArray& value)
{
    // Example: "content-length: 42" with name "Content-Length" gives "42"; a line without a colon
    // or with another name returns false and leaves value untouched.
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) != 0)
        return false;
    value = line.mid(colon + 1).trimmed();
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Body bytes count toward the stall watch before the sink runs, even when the sink then stops
    // the transfer.
    transfer->stall.Moved(bytes, Clock::now());
    try {
        if (!transfer->answered) {
            transfer->answered = true;
            // By the first body byte the last answer's headers have all arrived, so this status is
            // the one onAnswer sees.
            transfer->curl->easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &transfer->answer.status);
            // An empty onAnswer is skipped; a false from it refuses the body and marks the stop as
            // the caller's.
            if (*transfer->onAnswer && !(*transfer->onAnswer)(transfer->answer)) {
                transfer->stoppedBySink = true;
                // This return makes libcurl end the transfer with CURLE_WRITE_ERROR, which Get
                // accepts as success when stoppedBySink is set.
                return CURL_WRITEFUNC_ERROR;
            }
        }
        if (!(*transfer->sink)(data, bytes)) {
            transfer->stoppedBySink = true;
            return CURL_WRITEFUNC_ERROR;
        }
    } catch (...) {
        // Exceptions must not cross libcurl's C frames; rethrown after perform.
        transfer->sinkError = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Header bytes count as well, so a server that trickles its headers is held to the same rule.
    transfer->stall.Moved(bytes, Clock::now());
    HttpAnswer& answer = transfer->answer;
    // libcurl passes one header line per call, line ending included; trimming drops it.
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    QByteArray value;
    // "HTTP/1.1 404 Not Found"
    if (line.startsWith("HTTP/")) {
        answer = HttpAnswer{};
        const QList<QByteArray> parts = line.split(' ');
        // Example: "HTTP/1.1 404 Not Found" gives parts of 8 and 3 bytes, so the reason starts at
        // 8 + 3 + 2 = 13, "Not Found"; "HTTP/2 200" has two parts and leaves the reason empty.
        if (parts.size() > 2)
            answer.reason = QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2)).trimmed();
    } else if (HeaderValue(line, "ETag", value)) {
        answer.etag = value;
    } else if (HeaderValue(line, "Last-Modified", value)) {
        answer.lastModified = value;
    } else if (HeaderValue(line, "Content-Range", value)) {
        answer.range = ParseContentRange(value);
    } else if (HeaderValue(line, "Content-Type", value)) {
        answer.contentType = value;
    } else if (HeaderValue(line, "Content-Disposition", value)) {
        answer.contentDisposition = value;
    } else if (HeaderValue(line, "Content-Length", value)) {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // A value that is not a number, or is negative, such as "abc" or "-5", stays -1 like an
        // absent header.
        answer.contentLength = ok && length >= 0 ? length : -1;
    }
    // Always the full count: no header line ever fails the transfer.
    return bytes;
}

// Only codes the network might clear map to retryable faults; a body cut short counts as Network,
// while a bad address, a refused protocol, too many redirects or a write error fall to Other.
TransferFault FaultOf(CURLcode result)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_SSL_CONNECT_ERROR:
        return TransferFault::Network;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferFault::TimedOut;
    default:
        return TransferFault::Other;
    }
}

}  // namespace

QString HttpAnswer::Text() const
{
    return reason.isEmpty() ? QString::number(status)
                            : QString::number(status) + QLatin1Char(' ') + reason;
}

// Without a stop flag, m_stop keeps pointing at the session's own m_aborted, so Aborted reads that
// one flag twice.
HttpSession::HttpSession(const QString& userAgent)
    : m_userAgent(userAgent.toUtf8())
{
}

HttpSession::HttpSession(const QString& userAgent, const std::atomic<bool>& stop)
    : m_userAgent(userAgent.toUtf8()), m_stop(&stop)
{
}

HttpSession::~HttpSession() = default;

HttpAnswer HttpSession::Get(const QString& url, const Sink& sink)
{
    return Get(Request{url, {}, {}}, sink);
}

HttpAnswer HttpSession::Get(const Request& request, const Sink& sink)
{
    // Checked before libcurl is touched, so an aborted session fails without loading anything.
    if (Aborted())
        throw InternetError("transfer aborted", TransferFault::Aborted);
    const QByteArray address = RequestAddress(request.url);

    // The first Get may load libcurl here; a load failure is reported by every later call with the
    // same text.
    const CurlLibrary& curl = Curl();
    if (!curl.Loaded())
        throw InternetError("cannot use libcurl: " + curl.error);
    // Handles are made on first use and kept; a failed init leaves the pointer empty, so the next
    // Get tries again.
    if (!m_curl)
        m_curl.reset(curl.easy_init());
    if (!m_multi)
        m_multi.reset(curl.multi_init());
    if (!m_curl || !m_multi)
        throw InternetError("cannot start an HTTP transfer");
    CURL* h = m_curl.get();
    // Forgets the last transfer's options but keeps its connection and TLS
    // sessions for this one.
    curl.easy_reset(h);

    // Owns the list only once its first node exists; CurlSlistDeleter frees it whether Get returns
    // or throws.
    CurlSlistPtr headers;
    for (const QByteArray& header : request.headers) {
        // The head stays the same once there is one; on failure the list is
        // left as it was.
        curl_slist* head = curl.slist_append(headers.get(), header.constData());
        if (!head)
            throw InternetError("cannot start an HTTP transfer");
        if (!headers)
            headers.reset(head);
    }

    // Lives on this frame; libcurl gets only its address, so the handle must be detached before
    // Get leaves.
    Transfer transfer(m_stall, Clock::now());
    transfer.curl = &curl;
    transfer.handle = h;
    transfer.sink = &sink;
    transfer.onAnswer = &request.onAnswer;
    // Zeroed so that a first byte of zero after the transfer means libcurl wrote no message.
    char errorText[CURL_ERROR_SIZE] = {};

    curl.easy_setopt(h, CURLOPT_URL, address.constData());
    curl.easy_setopt(h, CURLOPT_USERAGENT, m_userAgent.constData());
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Worker threads must not get signals from the resolver.
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // With 10 allowed, an eleventh redirect fails with a fault of kind Other, not retried.
    curl.easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl.easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl.easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl.easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

    // Driven here rather than by curl_easy_perform, so that the stall rule
    // and the abort flag are looked at every tick, not once a second.
    CURLM* multi = m_multi.get();
    // When adding fails the handle is not in the multi, so there is nothing to remove.
    if (curl.multi_add_handle(multi, h) != CURLM_OK)
        throw InternetError("cannot start an HTTP transfer");
    CURLcode result = CURLE_OK;
    bool stalled = false;
    bool aborted = false;
    // running starts at 1 so the loop is entered; multi_perform then sets it to the number of
    // unfinished transfers, 0 or 1 here.
    for (int running = 1; running > 0;) {
        if (curl.multi_perform(multi, &running) != CURLM_OK) {
            // A multi-level failure has no CURLcode of its own, so it is reported as out of
            // memory, which FaultOf classes as Other.
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        int queued = 0;
        // Drains every queued message, keeping only this handle's DONE result.
        while (CURLMsg* message = curl.multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == h)
                result = message->data.result;
        }
        // Placed after the messages are read, so a finished transfer's result is kept rather than
        // lost to the abort or stall checks.
        if (running == 0)
            break;
        if (Aborted()) {
            aborted = true;
            break;
        }
        // Example: under the default rule, fewer than 1024 × 60 = 61440 bytes in the last 60 s end
        // the transfer here.
        if (transfer.stall.Stalled(Clock::now())) {
            stalled = true;
            break;
        }
        // Sleeps at most 50 ms, returning earlier when a socket has activity.
        curl.multi_poll(multi, nullptr, 0, kTickMilliseconds, nullptr);
    }
    // An unfinished transfer's connection is closed, not kept.
    curl.multi_remove_handle(multi, h);
    // Both live on this frame only.
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    // A callback's exception wins over every other outcome, stall and abort included.
    if (transfer.sinkError)
        std::rethrow_exception(transfer.sinkError);

    HttpAnswer answer = transfer.answer;
    // Read again because the body callback may never have run, as with an empty body; stays 0 when
    // nothing answered.
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    // A stalled or aborted transfer throws even when part of an answer was read.
    if (stalled) {
        throw InternetError("the transfer stalled: less than " + std::to_string(m_stall.minBytesPerSecond) +
                                " bytes/s for " + std::to_string(m_stall.windowSeconds) + " s",
                            TransferFault::Stalled);
    }
    if (aborted)
        throw InternetError("transfer aborted", TransferFault::Aborted);
    // A refused or stopped body ends in CURLE_WRITE_ERROR; with stoppedBySink set it is an early
    // but normal return.
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.stoppedBySink))
        return answer;

    // libcurl's detailed message is preferred; the generic text for the code is used when the
    // buffer stayed empty.
    std::string what = errorText[0] ? errorText : curl.easy_strerror(result);
    throw InternetError(what, FaultOf(result));
}
