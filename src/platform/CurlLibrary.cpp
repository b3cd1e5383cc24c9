/*
 * Loads libcurl at run time with dlopen and fills a CurlLibrary with pointers to every function
 * the program calls. Curl() loads it once, through call_once, and each later call returns the same
 * object, even from several threads. On any failure the object's error holds the reason.
 */
#include "platform/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

CurlLibrary Load()
{
    CurlLibrary curl;
    // RTLD_NOW resolves symbols at load, so a broken library fails here and not on a later call;
    // RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror may return null, in which case a fixed message is used.
        const char* reason = dlerror();
        curl.error = reason ? reason : "cannot load libcurl.so.4";
        return curl;
    }
    // Stops at the first missing symbol.
    if (!Resolve(library, "curl_global_init", curl.global_init) ||
        !Resolve(library, "curl_easy_init", curl.easy_init) ||
        !Resolve(library, "curl_easy_reset", curl.easy_reset) ||
        !Resolve(library, "curl_easy_setopt", curl.easy_setopt) ||
        !Resolve(library, "curl_easy_perform", curl.easy_perform) ||
        !Resolve(library, "curl_easy_getinfo", curl.easy_getinfo) ||
        !Resolve(library, "curl_easy_cleanup", curl.easy_cleanup) ||
        !Resolve(library, "curl_easy_strerror", curl.easy_strerror) ||
        !Resolve(library, "curl_multi_init", curl.multi_init) ||
        !Resolve(library, "curl_multi_add_handle", curl.multi_add_handle) ||
        !Resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) ||
        !Resolve(library, "curl_multi_perform", curl.multi_perform) ||
        !Resolve(library, "curl_multi_poll", curl.multi_poll) ||
        !Resolve(library, "curl_multi_info_read", curl.multi_info_read) ||
        !Resolve(library, "curl_multi_cleanup", curl.multi_cleanup) ||
        !Resolve(library, "curl_slist_append", curl.slist_append) ||
        !Resolve(library, "curl_slist_free_all", curl.slist_free_all)) {
        curl.error = "libcurl.so.4 lacks a function this program uses";
        return curl;
    }
    // The one global_init call happens here inside call_once, because libcurl's global init must
    // not run at the same time as other libcurl calls.
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        curl.error = "libcurl could not be initialised";
    return curl;
}

}  // namespace

const CurlLibrary& Curl()
{
    static std::once_flag once;
    static CurlLibrary curl;
    std::call_once(once, [] { curl = Load(); });
    return curl;
}
