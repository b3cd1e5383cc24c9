#include "platform/HttpSession.h"

#include "platform/Errors.h"

#include <curl/curl.h>

#include <dlfcn.h>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace {

// libcurl and its two dozen libraries are loaded by the first transfer, on
// the thread that makes it, not when a program starts: the window shows
// without waiting for them.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    std::string error;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

CurlApi LoadCurl()
{
    CurlApi api;
    // Never unloaded: libcurl keeps global state for the life of the process.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        api.error = dlerror();
        return api;
    }
    if (!Resolve(library, "curl_global_init", api.global_init) ||
        !Resolve(library, "curl_easy_init", api.easy_init) ||
        !Resolve(library, "curl_easy_setopt", api.easy_setopt) ||
        !Resolve(library, "curl_easy_perform", api.easy_perform) ||
        !Resolve(library, "curl_easy_cleanup", api.easy_cleanup) ||
        !Resolve(library, "curl_easy_strerror", api.easy_strerror)) {
        api.error = "libcurl.so.4 lacks a function";
        api.easy_init = nullptr;
        return api;
    }
    api.global_init(CURL_GLOBAL_DEFAULT);
    return api;
}

// The loaded library; easy_init is null when it could not be loaded.
const CurlApi& Curl()
{
    static std::once_flag once;
    static CurlApi api;
    std::call_once(once, [] { api = LoadCurl(); });
    return api;
}

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { Curl().easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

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

HttpSession::HttpSession(const QString& userAgent) : m_userAgent(userAgent.toUtf8()) {}

void HttpSession::Get(const QString& url, const Sink& sink) const
{
    if (m_aborted.load())
        throw InternetError("transfer aborted");

    const CurlApi& api = Curl();
    if (!api.easy_init)
        throw InternetError("cannot load libcurl: " + api.error);
    CurlEasyPtr curl(api.easy_init());
    if (!curl)
        throw InternetError("cannot start an HTTP transfer");

    Transfer transfer;
    transfer.sink = &sink;
    transfer.aborted = &m_aborted;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();

    CURL* h = curl.get();
    api.easy_setopt(h, CURLOPT_URL, address.constData());
    api.easy_setopt(h, CURLOPT_USERAGENT, m_userAgent.constData());
    api.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Worker threads must not get signals from the resolver.
    api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // A transfer under 1 byte/s for a whole minute has stalled.
    api.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    api.easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    api.easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    api.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    api.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = api.easy_perform(h);
    if (transfer.sinkError)
        std::rethrow_exception(transfer.sinkError);
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.stoppedBySink))
        return;
    if (result == CURLE_ABORTED_BY_CALLBACK)
        throw InternetError("transfer aborted");

    std::string what = errorText[0] ? errorText : api.easy_strerror(result);
    throw InternetError(what);
}
