#include "platform/HttpSession.h"

#include "platform/Errors.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared with the C callbacks of one transfer.
struct Transfer {
    const HttpSession::Sink* sink = nullptr;
    const std::atomic<bool>* aborted = nullptr;
    bool stoppedBySink = false;
    std::exception_ptr sinkError;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    try {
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

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<Transfer*>(user);
    return transfer->aborted->load() ? 1 : 0;
}

}  // namespace

HttpSession::HttpSession(const QString& userAgent) : m_userAgent(userAgent.toUtf8())
{
    GlobalInit();
}

void HttpSession::Get(const QString& url, const Sink& sink) const
{
    if (m_aborted.load())
        throw InternetError("transfer aborted");

    CurlEasyPtr curl(curl_easy_init());
    if (!curl)
        throw InternetError("cannot start an HTTP transfer");

    Transfer transfer;
    transfer.sink = &sink;
    transfer.aborted = &m_aborted;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, m_userAgent.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Worker threads must not get signals from the resolver.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // A transfer under 1 byte/s for a whole minute has stalled.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(h);
    if (transfer.sinkError)
        std::rethrow_exception(transfer.sinkError);
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.stoppedBySink))
        return;
    if (result == CURLE_ABORTED_BY_CALLBACK)
        throw InternetError("transfer aborted");

    std::string what = errorText[0] ? errorText : curl_easy_strerror(result);
    throw InternetError(what);
}
