/*
 * Splits an absolute http(s) URL into the parts a request needs and joins them again. Parse
 * refuses unusable text first, then cuts out scheme, authority and target in that order; the
 * scheme must be set before the authority is read, because the default port depends on it. Resolve
 * expects a URL that Parse has filled in and returns plain text, so its result has to go through
 * Parse before its parts can be used.
 */
#include "engine/httpurl.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

namespace {

constexpr std::size_t kMaxUrlBytes = 8192;

// Returns false so that a check can store its reason and give up in one statement. With a null
// error the reason is dropped.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::uint16_t DefaultPort(const std::string& scheme) { return scheme == "https" ? 443 : 80; }

bool IsHostNameChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }
bool IsIpv6Char(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

// "host", "host:port", "[v6]" or "[v6]:port" into the URL's host and port.
bool ParseAuthority(const std::string& authority, HttpUrl& url, std::string* error) {
    if (authority.find('@') != std::string::npos) return Fail(error, "credentials in URLs are not supported");
    std::string portText;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return Fail(error, "malformed URL: unclosed '[' in the host");
        // For "[::1]:8080" the bracket closes at index 4, so the host is "::1", the rest ":8080"
        // and the port text "8080".
        url.host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return Fail(error, "malformed URL: text after the host's ']'");
        if (!rest.empty()) portText = rest.substr(1);
        if (url.host.empty() || !std::all_of(url.host.begin(), url.host.end(), [](unsigned char c) { return IsIpv6Char(c); }))
            return Fail(error, "malformed URL: bad IPv6 address");
    } else {
        // The first colon splits, so "a:1:2" leaves "1:2" as the port, which the digit test below
        // refuses.
        const auto colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
        if (url.host.empty()) return Fail(error, "malformed URL: no host");
        if (!std::all_of(url.host.begin(), url.host.end(), [](unsigned char c) { return IsHostNameChar(c); }))
            return Fail(error, "malformed URL: bad host name '" + url.host + "'");
        url.host = LowerAscii(url.host);
    }
    url.port = DefaultPort(url.scheme);
    // "host:" with nothing after the colon counts as no port and keeps the scheme's default.
    if (portText.empty()) return true;
    // At most five digits get through, so std::stoul sees no more than 99999 and cannot throw.
    if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); }))
        return Fail(error, "malformed URL: bad port '" + portText + "'");
    const unsigned long port = std::stoul(portText);
    if (port == 0 || port > 65535) return Fail(error, "malformed URL: port " + portText + " out of range");
    url.port = static_cast<std::uint16_t>(port);
    return true;
}

// A scheme followed by ':' at the start, as an absolute reference has it.
bool HasScheme(const std::string& reference) {
    // A '/' or '?' before the first colon ends the search, so "a/b:c" counts as a relative path.
    if (reference.empty() || !std::isalpha(static_cast<unsigned char>(reference.front()))) return false;
    for (unsigned char c : reference) {
        if (c == ':') return true;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

}  // namespace

std::optional<HttpUrl> HttpUrl::Parse(const std::string& text, std::string* error) {
    if (text.size() > kMaxUrlBytes) {
        Fail(error, "URL longer than " + std::to_string(kMaxUrlBytes) + " bytes");
        return std::nullopt;
    }
    // A space or a line break would let the URL add lines to the request.
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
        Fail(error, "malformed URL: it contains a space or a control character");
        return std::nullopt;
    }
    const auto separator = text.find("://");
    HttpUrl url;
    // Without "://" the text up to the first colon, or all of it, is kept just for the error
    // message: "mailto:x" reports 'mailto'.
    url.scheme = LowerAscii(text.substr(0, separator == std::string::npos ? text.find(':') : separator));
    if (separator == std::string::npos || (url.scheme != "http" && url.scheme != "https")) {
        Fail(error, "unsupported URL scheme '" + url.scheme + "'");
        return std::nullopt;
    }
    const std::size_t authorityStart = separator + 3;
    const std::size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    if (!ParseAuthority(text.substr(authorityStart, authorityEnd - authorityStart), url, error)) return std::nullopt;
    const std::size_t fragment = std::min(text.find('#', authorityEnd), text.size());
    url.target = text.substr(authorityEnd, fragment - authorityEnd);
    if (url.target.empty() || url.target.front() == '?') url.target.insert(0, "/");
    return url;
}

std::string HttpUrl::HostHeader() const {
    // A colon can only come from an IPv6 literal, since ParseAuthority refuses it in host names.
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return port == DefaultPort(scheme) ? name : name + ":" + std::to_string(port);
}

std::string HttpUrl::ToString() const { return scheme + "://" + HostHeader() + target; }

std::string HttpUrl::Resolve(const std::string& reference) const {
    if (HasScheme(reference)) return reference;
    // This test must come before the one for a single '/', which would take "//host" for a path on
    // this host.
    if (reference.rfind("//", 0) == 0) return scheme + ":" + reference;
    const std::string origin = scheme + "://" + HostHeader();
    if (reference.empty()) return ToString();
    if (reference.front() == '/') return origin + reference;
    // The query is cut off first so that a '/' inside it is not taken for the last directory. From
    // "/a/b?x=/y" the reference "c" gives "/a/c".
    const std::string path = target.substr(0, target.find('?'));
    if (reference.front() == '?') return origin + path + reference;
    return origin + path.substr(0, path.rfind('/') + 1) + reference;
}

}  // namespace engine
