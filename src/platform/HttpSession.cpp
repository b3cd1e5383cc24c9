#include "platform/HttpSession.h"

#include "platform/CurlLibrary.h"
#include "platform/Errors.h"
#include "platform/RequestAddress.h"

#include <QList>

#include <chrono>
#include <exception>
#include <mutex>
#include <string>

void CurlEasyDeleter::operator()(CURL* handle) const
{
    Curl().easy_cleanup(handle);
}

namespace {

using Clock = std::chrono::steady_clock;

// State shared with the C callbacks of one transfer.
struct Transfer {
    const HttpSession::Sink* sink = nullptr;
    const HttpSession::HeadCheck* checkHead = nullptr;
    const std::atomic<bool>* aborted = nullptr;
    bool stoppedBySink = false;
    bool headChecked = false;
    std::exception_ptr sinkError;

    // The last answer's status line and headers so far.
    HttpAnswer head;

    // Stall detection: bytes moved (headers and body) against time, one
    // window after the other.
    HttpSession::StallRule stall;
    std::size_t moved = 0;
    std::size_t movedAtWindowStart = 0;
    Clock::time_point windowStart = Clock::now();
    bool stalled = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->moved += bytes;
    try {
        // Only the final answer's body reaches here: its headers are complete.
        if (!transfer->headChecked && transfer->checkHead && *transfer->checkHead) {
            transfer->headChecked = true;
            if (!(*transfer->checkHead)(transfer->head)) {
                transfer->stoppedBySink = true;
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
    transfer->moved += bytes;
    // "HTTP/1.1 404 Not Found": every answer (a redirect, a proxy's) starts
    // with one; the last one counts.
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    HttpAnswer& head = transfer->head;
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        head = {};
        if (parts.size() > 1)
            head.status = parts[1].toLong();
        if (parts.size() > 2)
            head.reason = QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2)).trimmed();
        return bytes;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return bytes;
    const QByteArray name = line.left(colon).trimmed().toLower();
    if (name == "content-type")
        head.contentType = line.mid(colon + 1).trimmed();
    else if (name == "content-disposition")
        head.contentDisposition = line.mid(colon + 1).trimmed();
    return bytes;
}

bool Stalled(Transfer& transfer)
{
    const Clock::time_point now = Clock::now();
    const auto window = std::chrono::seconds(transfer.stall.windowSeconds);
    if (now - transfer.windowStart < window)
        return false;
    const std::size_t needed =
        static_cast<std::size_t>(transfer.stall.minBytesPerSecond) *
        static_cast<std::size_t>(transfer.stall.windowSeconds);
    if (transfer.moved - transfer.movedAtWindowStart < needed)
        return true;
    transfer.windowStart = now;
    transfer.movedAtWindowStart = transfer.moved;
    return false;
}

// Called by libcurl at least once a second, data or not.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->aborted->load())
        return 1;
    if (Stalled(*transfer)) {
        transfer->stalled = true;
        return 1;
    }
    return 0;
}

}  // namespace

QString HttpAnswer::Text() const
{
    return reason.isEmpty() ? QString::number(status)
                            : QString::number(status) + QLatin1Char(' ') + reason;
}

HttpSession::HttpSession(const QString& userAgent)
    : m_userAgent(userAgent.toUtf8())
{
}

HttpSession::~HttpSession() = default;

HttpAnswer HttpSession::Get(const QString& url, const Sink& sink, const HeadCheck& checkHead)
{
    if (m_aborted.load())
        throw InternetError("transfer aborted");
    const QByteArray address = RequestAddress(url);

    const CurlLibrary& curl = Curl();
    if (!curl.Loaded())
        throw InternetError("cannot use libcurl: " + curl.error);
    if (!m_curl)
        m_curl.reset(curl.easy_init());
    if (!m_curl)
        throw InternetError("cannot start an HTTP transfer");
    CURL* h = m_curl.get();
    // Forgets the last transfer's options but keeps its connection and TLS
    // sessions for this one.
    curl.easy_reset(h);

    Transfer transfer;
    transfer.sink = &sink;
    transfer.checkHead = &checkHead;
    transfer.aborted = &m_aborted;
    transfer.stall = m_stall;
    char errorText[CURL_ERROR_SIZE] = {};

    curl.easy_setopt(h, CURLOPT_URL, address.constData());
    curl.easy_setopt(h, CURLOPT_USERAGENT, m_userAgent.constData());
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Worker threads must not get signals from the resolver.
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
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
    curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl.easy_perform(h);
    // The buffer lives on this frame only.
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (transfer.sinkError)
        std::rethrow_exception(transfer.sinkError);

    HttpAnswer answer = transfer.head;
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.stoppedBySink))
        return answer;
    if (transfer.stalled) {
        throw InternetError("the transfer stalled: less than " +
                            std::to_string(m_stall.minBytesPerSecond) + " bytes/s for " +
                            std::to_string(m_stall.windowSeconds) + " s");
    }
    if (result == CURLE_ABORTED_BY_CALLBACK)
        throw InternetError("transfer aborted");

    std::string what = errorText[0] ? errorText : curl.easy_strerror(result);
    throw InternetError(what);
}
