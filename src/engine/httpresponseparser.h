#pragma once
// Reads an HTTP/1.x response to a GET as its bytes arrive, in pieces of any
// size: the status line, the headers it needs, and the body by
// Content-Length, by chunked transfer coding or up to the close. Everything
// here comes from the network, so every line, the header block, the header
// count, chunk sizes and the body are bounded, and anything malformed ends
// the response with an error instead of a guess.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class HttpResponseParser {
public:
    static constexpr std::size_t kMaxLineBytes = 8192;
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
    static constexpr std::size_t kMaxHeaderCount = 100;
    static constexpr int kMaxInterimResponses = 5;

    // The body goes into `body` as it arrives; more than maxBodyBytes of it
    // is an error.
    HttpResponseParser(std::string& body, std::size_t maxBodyBytes) : body_(body), maxBody_(maxBodyBytes) {}

    // Takes the next bytes; what follows the end of the response is ignored.
    void Feed(std::string_view data);
    // The server closed the connection: the end of a body that runs to the
    // close, an error anywhere else before the end.
    void Close();

    bool done() const { return state_ == State::Done; }
    bool failed() const { return state_ == State::Failed; }
    const std::string& error() const { return error_; }

    // Valid once the headers are complete.
    bool headersComplete() const { return headersComplete_; }
    int status() const { return status_; }
    // The announced body length; -1 when chunked or running to the close.
    std::int64_t contentLength() const { return contentLength_; }
    // A 301, 302, 303, 307 or 308 with a Location: done at the end of the
    // headers, its body is not read.
    bool isRedirect() const { return done() && !location_.empty(); }
    const std::string& location() const { return location_; }

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Failed };
    enum class Framing { None, Length, Chunked, ToClose };

    std::size_t FeedLine(std::string_view data);
    std::size_t FeedBody(std::string_view data);
    void OnLine(std::string_view line);
    void OnStatusLine(std::string_view line);
    void OnHeaderLine(std::string_view line);
    void OnHeadersEnd();
    void OnChunkSize(std::string_view line);
    bool ChooseFraming();
    bool AppendBody(std::string_view bytes);
    void Fail(std::string error);

    std::string& body_;
    std::size_t maxBody_;
    State state_ = State::StatusLine;
    Framing framing_ = Framing::None;
    std::string line_;
    std::size_t received_ = 0;  // bytes fed so far
    std::size_t headerBytes_ = 0;
    std::size_t headerCount_ = 0;
    int interim_ = 0;
    bool headersComplete_ = false;
    int status_ = 0;
    std::int64_t contentLength_ = -1;
    std::uint64_t remaining_ = 0;  // of the announced body or the current chunk
    std::string location_;
    std::string transferEncoding_;
    std::string error_;
};

}  // namespace engine
