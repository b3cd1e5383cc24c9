#pragma once

#include <memory>

// libcurl's easy handle type, declared as curl.h declares it, so users of
// the session need not see curl.h.
typedef void CURL;

// Owns a libcurl easy handle, released with curl_easy_cleanup.
struct CurlEasyDeleter {
    void operator()(CURL* handle) const;
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
