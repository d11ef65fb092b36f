#pragma once
// An http:// or https:// URL taken apart for a request of our own: the host to
// connect to, the port and the request target. URLs come from the network (ad
// configuration, redirects), so anything that could reshape the request
// (control characters, spaces, credentials) is refused rather than passed on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// ASCII lower case: schemes, host names and header names compare without case.
std::string LowerAscii(std::string_view text);

struct HttpUrl {
    std::string scheme;   // "http" or "https", lower case
    std::string host;     // without the brackets of an IPv6 literal
    std::uint16_t port = 0;
    std::string target;   // path and query, at least "/"; the fragment is dropped

    // Nullopt with a reason for anything that is not a well-formed absolute
    // http(s) URL.
    static std::optional<HttpUrl> Parse(const std::string& text, std::string* error = nullptr);

    // The Host header's value: the port only when it is not the scheme's own.
    std::string HostHeader() const;
    std::string ToString() const;

    // Where a Location header points, seen from this URL: absolute URLs as
    // they are, "//host/..." with this scheme, "/path", "?query" and relative
    // paths against this one. Dot segments are left for the server.
    std::string Resolve(const std::string& reference) const;
};

}  // namespace engine
