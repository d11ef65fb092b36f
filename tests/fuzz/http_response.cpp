// The plain HTTP client's response reader, fed what a server might send: the
// first byte picks the size of the pieces the bytes arrive in (the network
// cuts responses anywhere), the rest is the response. A redirect's Location is
// resolved and parsed the way the client follows it.

#include "FuzzSupport.h"
#include "engine/httpresponseparser.h"
#include "engine/httpurl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::size_t kMaxBody = 4096;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string bytes = fuzz::Text(data + 1, size - 1);

    std::string body;
    engine::HttpResponseParser parser(body, kMaxBody);
    for (std::size_t at = 0; at < bytes.size() && !parser.done() && !parser.failed(); at += piece)
        parser.Feed(std::string_view(bytes).substr(at, piece));
    parser.Close();

    if (parser.done() == parser.failed()) std::abort();  // exactly one way to end
    if (body.size() > kMaxBody) std::abort();
    if (parser.failed() && parser.error().empty()) std::abort();
    if (parser.isRedirect()) {
        static const auto base = engine::HttpUrl::Parse("http://127.0.0.1:8765/ads/list.xml?v=1");
        const std::string next = base->Resolve(parser.location());
        if (const auto url = engine::HttpUrl::Parse(next)) {
            if (url->target.empty() || url->target.front() != '/') std::abort();
            if (url->host.empty()) std::abort();
        }
    }
    return 0;
}
