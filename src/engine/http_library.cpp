// libcurl's entry points, opened at the first transfer: libcurl brings TLS,
// Kerberos, LDAP and SSH libraries with it, which most runs never use.

#define CURL_DISABLE_TYPECHECK
#include "engine/sharedlibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {
engine::SharedLibrary curl("libcurl.so.4");
}

TRAMLINE_FORWARD(curl, curl_global_init, (long flags), (flags))
TRAMLINE_FORWARD(curl, curl_easy_init, (void), ())
TRAMLINE_FORWARD(curl, curl_easy_cleanup, (CURL* handle), (handle))
TRAMLINE_FORWARD(curl, curl_easy_strerror, (CURLcode code), (code))
TRAMLINE_FORWARD(curl, curl_multi_init, (void), ())
TRAMLINE_FORWARD(curl, curl_multi_cleanup, (CURLM* multi), (multi))
TRAMLINE_FORWARD(curl, curl_multi_add_handle, (CURLM* multi, CURL* handle), (multi, handle))
TRAMLINE_FORWARD(curl, curl_multi_remove_handle, (CURLM* multi, CURL* handle), (multi, handle))
TRAMLINE_FORWARD(curl, curl_multi_perform, (CURLM* multi, int* running), (multi, running))
TRAMLINE_FORWARD(curl, curl_multi_info_read, (CURLM* multi, int* queued), (multi, queued))
TRAMLINE_FORWARD(curl, curl_multi_strerror, (CURLMcode code), (code))

// The two variadic entry points take exactly one more argument. For setopt
// its type follows from the option's number range (CURLOPTTYPE_*); getinfo
// always takes a pointer to where the answer goes.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    static const auto target = curl.Function<CURLcode (*)(CURL*, CURLoption, ...)>("curl_easy_setopt");
    va_list list;
    va_start(list, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = target(handle, option, va_arg(list, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = target(handle, option, va_arg(list, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using Callback = void (*)();
        result = target(handle, option, va_arg(list, Callback));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = target(handle, option, va_arg(list, curl_off_t));
    } else {
        result = target(handle, option, va_arg(list, void*));
    }
    va_end(list);
    return result;
}

extern "C" CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    static const auto target = curl.Function<CURLcode (*)(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
    va_list list;
    va_start(list, info);
    void* answer = va_arg(list, void*);
    va_end(list);
    return target(handle, info, answer);
}
