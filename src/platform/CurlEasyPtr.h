#pragma once

#include <memory>

// libcurl's handle types, declared as curl.h declares them, so users of the
// session need not see curl.h.
typedef void CURL;
typedef void CURLM;
struct curl_slist;

// Owns a libcurl easy handle, released with curl_easy_cleanup.
struct CurlEasyDeleter {
    void operator()(CURL* handle) const;
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

// Owns a libcurl multi handle (and the connections it keeps), released with
// curl_multi_cleanup.
struct CurlMultiDeleter {
    void operator()(CURLM* handle) const;
};
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;

// Owns a list of request headers, released with curl_slist_free_all.
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const;
};
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;
