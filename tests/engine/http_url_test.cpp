#include "engine/httpurl.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(HttpUrl, TakesApartWhatTheRequestNeeds) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* target;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8765", "127.0.0.1", 8765, "/", "127.0.0.1:8765"},
        {"HTTP://Ads.Example.test/a/b?c=d#frag", "ads.example.test", 80, "/a/b?c=d", "ads.example.test"},
        {"http://host?q=1", "host", 80, "/?q=1", "host"},
        {"http://host:80/x", "host", 80, "/x", "host"},
        {"http://host:/x", "host", 80, "/x", "host"},
        {"https://host/x", "host", 443, "/x", "host"},
        {"http://[::1]:8080/v6", "::1", 8080, "/v6", "[::1]:8080"},
        {"http://[::1]/", "::1", 80, "/", "[::1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto url = HttpUrl::Parse(c.text, &error);
        ASSERT_TRUE(url) << error;
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->target, c.target);
        EXPECT_EQ(url->HostHeader(), c.hostHeader);
    }
}

TEST(HttpUrl, RefusesWhatCouldReshapeTheRequest) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"http://host/a\r\nX-Injected: 1", "malformed URL: it contains a space or a control character"},
        {"http://host/a b", "malformed URL: it contains a space or a control character"},
        {"http://user:secret@host/", "credentials in URLs are not supported"},
        {"http:///path", "malformed URL: no host"},
        {"http://ho%73t/", "malformed URL: bad host name 'ho%73t'"},
        {"http://host:99999/", "malformed URL: port 99999 out of range"},
        {"http://host:0/", "malformed URL: port 0 out of range"},
        {"http://host:8o/", "malformed URL: bad port '8o'"},
        {"http://host:1:2/", "malformed URL: bad port '1:2'"},
        {"http://[::1/", "malformed URL: unclosed '[' in the host"},
        {"http://[::1]x/", "malformed URL: text after the host's ']'"},
        {"http://[zz]/", "malformed URL: bad IPv6 address"},
        {"ftp://host/", "unsupported URL scheme 'ftp'"},
        {"file:///etc/passwd", "unsupported URL scheme 'file'"},
        {"http://host/" + std::string(9000, 'a'), "URL longer than 8192 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string error;
        EXPECT_FALSE(HttpUrl::Parse(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(HttpUrl, ResolvesLocationsAgainstTheRequest) {
    const auto base = HttpUrl::Parse("http://127.0.0.1:8765/ads/menu/list.xml?v=2");
    ASSERT_TRUE(base);
    struct Case {
        const char* reference;
        const char* resolved;
    };
    const Case cases[] = {
        {"https://other.test/x", "https://other.test/x"},
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"//cdn.test/p.png", "http://cdn.test/p.png"},
        {"/root", "http://127.0.0.1:8765/root"},
        {"?v=3", "http://127.0.0.1:8765/ads/menu/list.xml?v=3"},
        {"other.xml", "http://127.0.0.1:8765/ads/menu/other.xml"},
        {"", "http://127.0.0.1:8765/ads/menu/list.xml?v=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(base->Resolve(c.reference), c.resolved);
    }
}
