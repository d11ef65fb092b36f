/*
 * Parses an HTTP/1.x response fed in pieces of any size. Feed alternates between two readers:
 * FeedLine gathers whole lines for the status, headers, chunk sizes and trailers and passes them
 * to OnLine, while FeedBody copies counted or open-ended body bytes. The blank line after the
 * headers leads to ChooseFraming, which decides how the end of the body is recognised. The caller
 * reports the end of the stream through Close, which completes a body without a stated length and
 * fails other unfinished states. Done and Failed are final.
 */
#include "engine/httpresponseparser.h"
#include "engine/httpurl.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// Eighteen nines are still below the int64 maximum of about 9.2e18, so std::stoll cannot overflow.
constexpr std::size_t kMaxLengthDigits = 18;  // stays inside int64
// Fifteen hex digits are at most 60 bits, which leaves room to add the body size in 64 bits
// without wrapping.
constexpr std::size_t kMaxChunkSizeDigits = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// RFC 9110 token characters, what a header name is made of.
bool IsTokenChar(char c) {
    // The cast matters: isalnum is undefined for the negative values a plain char can hold.
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A short printable copy of what the server sent, for an error text.
std::string Quote(std::string_view text) {
    // A 100-byte line shows its first 60 bytes and then "...", with unprintable bytes as '?'.
    constexpr std::size_t kShown = 60;
    std::string shown;
    for (char c : text.substr(0, kShown)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

// Other 3xx statuses, such as 300 and 304, are treated as plain responses.
bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Each reader returns how many bytes it used, at least one, so the loop always advances. Bytes
// after the end of the response are ignored.
void HttpResponseParser::Feed(std::string_view data) {
    received_ += data.size();
    while (!data.empty() && state_ != State::Done && state_ != State::Failed) {
        const bool inBody = state_ == State::Body || state_ == State::ChunkData;
        data.remove_prefix(inBody ? FeedBody(data) : FeedLine(data));
    }
}

// Only a body framed by the close itself ends well here; a finished or failed response is left as
// it is.
void HttpResponseParser::Close() {
    switch (state_) {
        case State::Done:
        case State::Failed:
            return;
        case State::StatusLine:
        case State::Headers:
            Fail(received_ == 0 ? "empty reply from server" : "connection closed before the response headers ended");
            return;
        case State::Body:
            if (framing_ == Framing::ToClose) {
                state_ = State::Done;
                return;
            }
            // With a length of 100 and 40 bytes still due, this reads "closed after 60 of 100 body
            // bytes".
            Fail("connection closed after " + std::to_string(static_cast<std::uint64_t>(contentLength_) - remaining_) +
                 " of " + std::to_string(contentLength_) + " body bytes");
            return;
        default:
            // Covers the trailers too: after the zero-size chunk, the final blank line is still
            // required.
            Fail("connection closed inside the chunked body");
            return;
    }
}

// An unfinished line waits in line_ for the next piece: "HTTP/1.1 2" followed by "00 OK\r\n"
// becomes one status line.
std::size_t HttpResponseParser::FeedLine(std::string_view data) {
    const auto newline = data.find('\n');
    const std::size_t take = newline == std::string_view::npos ? data.size() : newline + 1;
    const bool inHeaders = state_ == State::StatusLine || state_ == State::Headers || state_ == State::Trailers;
    if (inHeaders) {
        // Line ends, interim responses and trailers count too, and the total is never reset, so
        // the limit covers them all together.
        headerBytes_ += take;
        if (headerBytes_ > kMaxHeaderBytes) {
            Fail("response headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes");
            return data.size();
        }
    }
    // Checked before appending, so a line that never ends cannot grow the buffer. The 2 leaves
    // room for CR and LF.
    if (line_.size() + take > kMaxLineBytes + 2) {
        Fail(std::string(inHeaders ? "response header" : "chunk size") + " line longer than " +
             std::to_string(kMaxLineBytes) + " bytes");
        return data.size();
    }
    line_.append(data.substr(0, take));
    if (newline == std::string_view::npos) return take;

    std::string_view line(line_);
    line.remove_suffix(1);
    // A line ended by a bare LF is accepted as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Catches the line one byte too long that ended in a bare LF and so fitted the allowance of 2
    // above.
    if (line.size() > kMaxLineBytes) {
        Fail(std::string(inHeaders ? "response header" : "chunk size") + " line longer than " +
             std::to_string(kMaxLineBytes) + " bytes");
        return data.size();
    }
    OnLine(line);
    // Cleared only after OnLine, because the line passed to it points into this buffer.
    line_.clear();
    return take;
}

std::size_t HttpResponseParser::FeedBody(std::string_view data) {
    // Without a length there is no last byte to recognise; Close ends this body.
    if (framing_ == Framing::ToClose) {
        AppendBody(data);
        return data.size();
    }
    // Takes no more than the current chunk or body still needs; with 5 bytes due and "hello\r\n"
    // at hand it uses 5 and leaves the line end to FeedLine.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), remaining_));
    if (!AppendBody(data.substr(0, n))) return data.size();
    remaining_ -= n;
    // A chunk is followed by a line end of its own before the next size; a body of known length is
    // complete.
    if (remaining_ == 0) state_ = state_ == State::ChunkData ? State::ChunkEnd : State::Done;
    return n;
}

void HttpResponseParser::OnLine(std::string_view line) {
    // A stray CR or NUL inside a line is how responses get smuggled past other readers.
    if (line.find('\r') != std::string_view::npos || line.find('\0') != std::string_view::npos) {
        Fail("malformed response: control character inside a line");
        return;
    }
    switch (state_) {
        case State::StatusLine:
            OnStatusLine(line);
            return;
        case State::Headers:
            if (line.empty())
                OnHeadersEnd();
            else
                OnHeaderLine(line);
            return;
        case State::Trailers:
            if (line.empty())
                state_ = State::Done;
            else
                OnHeaderLine(line);
            return;
        case State::ChunkSize:
            OnChunkSize(line);
            return;
        case State::ChunkEnd:
            if (line.empty())
                state_ = State::ChunkSize;
            else
                Fail("malformed chunked body: no line end after a chunk");
            return;
        default:
            return;
    }
}

void HttpResponseParser::OnStatusLine(std::string_view line) {
    // "HTTP/1.1 200" followed by nothing or by a space and the reason.
    const bool shaped = line.size() >= 12 && line.substr(0, 7) == "HTTP/1." && IsDigit(line[7]) && line[8] == ' ' &&
                        IsDigit(line[9]) && IsDigit(line[10]) && IsDigit(line[11]) &&
                        (line.size() == 12 || line[12] == ' ');
    // The digits '4', '0', '4' give 404. A misshapen line gives 0, which the range check below
    // rejects.
    const int status = shaped ? (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0') : 0;
    if (status < 100 || status > 599) {
        Fail("malformed status line " + Quote(line));
        return;
    }
    status_ = status;
    state_ = State::Headers;
}

void HttpResponseParser::OnHeaderLine(std::string_view line) {
    // Trailers add to the same count as the headers before them.
    if (++headerCount_ > kMaxHeaderCount) {
        Fail("more than " + std::to_string(kMaxHeaderCount) + " response headers");
        return;
    }
    const auto colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    // A space is not a token character, so "Name : value" and folded continuation lines are
    // rejected.
    if (colon == std::string_view::npos || name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar)) {
        Fail("malformed header line " + Quote(line));
        return;
    }
    if (state_ == State::Trailers) return;  // nothing in a trailer matters to a GET
    const std::string key = LowerAscii(name);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (key == "content-length") {
        // Insisting on digits refuses "-1", "+5" and "5, 5", and means std::stoll cannot throw.
        if (value.empty() || value.size() > kMaxLengthDigits || !std::all_of(value.begin(), value.end(), IsDigit)) {
            Fail("malformed Content-Length " + Quote(value));
            return;
        }
        const std::int64_t length = std::stoll(std::string(value));
        // Repeating the same length is accepted; -1 means none has been seen.
        if (contentLength_ >= 0 && contentLength_ != length) {
            Fail("conflicting Content-Length values");
            return;
        }
        contentLength_ = length;
    } else if (key == "transfer-encoding") {
        // Repeated headers form one list in order of arrival: "identity" and then "chunked" become
        // "identity,chunked".
        if (!transferEncoding_.empty()) transferEncoding_ += ',';
        transferEncoding_ += value;
    } else if (key == "location" && location_.empty()) {
        location_ = value;
    }
}

void HttpResponseParser::OnHeadersEnd() {
    if (status_ < 200) {
        // An interim response (100 Continue and the like): the real one follows.
        if (++interim_ > kMaxInterimResponses) {
            Fail("more than " + std::to_string(kMaxInterimResponses) + " interim responses");
            return;
        }
        contentLength_ = -1;
        location_.clear();
        transferEncoding_.clear();
        headerCount_ = 0;
        state_ = State::StatusLine;
        return;
    }
    // Set for the final response only, never for an interim one.
    headersComplete_ = true;
    // A redirect is complete at its headers; its body is not read.
    if (IsRedirectStatus(status_) && !location_.empty()) {
        state_ = State::Done;
        return;
    }
    // A Location on any other status is dropped, so a non-empty one marks a redirect.
    location_.clear();
    ChooseFraming();
}

// The order decides: a status without a body first, then chunked coding, then Content-Length, and
// otherwise everything up to the close. False means Fail was called.
bool HttpResponseParser::ChooseFraming() {
    // These statuses carry no body even if a Content-Length is present, so none is waited for.
    if (status_ == 204 || status_ == 304) {
        state_ = State::Done;
        return true;
    }
    bool chunked = false;
    std::string_view codings(transferEncoding_);
    while (!codings.empty()) {
        const auto comma = codings.find(',');
        const std::string coding = LowerAscii(Trim(codings.substr(0, comma)));
        codings.remove_prefix(comma == std::string_view::npos ? codings.size() : comma + 1);
        // Empty list items, as in ",chunked", are skipped.
        if (coding.empty() || coding == "identity") continue;
        // Nothing here decodes other codings, so a body in gzip, for example, is refused.
        if (coding != "chunked") {
            Fail("unsupported transfer coding " + Quote(coding));
            return false;
        }
        if (chunked) {
            Fail("malformed Transfer-Encoding: chunked twice");
            return false;
        }
        chunked = true;
    }
    if (chunked) {
        // The chunks frame the body; a Content-Length beside them means nothing.
        contentLength_ = -1;
        framing_ = Framing::Chunked;
        state_ = State::ChunkSize;
        return true;
    }
    if (contentLength_ < 0) {
        framing_ = Framing::ToClose;
        state_ = State::Body;
        return true;
    }
    // Refused before any body byte is stored; a length equal to the limit passes.
    if (static_cast<std::uint64_t>(contentLength_) > maxBody_) {
        Fail("response body larger than the limit of " + std::to_string(maxBody_) + " bytes");
        return false;
    }
    framing_ = Framing::Length;
    remaining_ = static_cast<std::uint64_t>(contentLength_);
    // Going straight to Done on 0 keeps remaining_ above zero whenever FeedBody counts bytes.
    state_ = remaining_ == 0 ? State::Done : State::Body;
    return true;
}

void HttpResponseParser::OnChunkSize(std::string_view line) {
    std::size_t digits = 0;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    const std::string_view rest = Trim(line.substr(digits));
    // Anything after ';' is a chunk extension and is ignored: "1a;x=y" means 26 bytes, while
    // "0x10" fails at the 'x'.
    if (digits == 0 || digits > kMaxChunkSizeDigits || (!rest.empty() && rest.front() != ';')) {
        Fail("malformed chunk size " + Quote(line));
        return;
    }
    const std::uint64_t size = std::stoull(std::string(line.substr(0, digits)), nullptr, 16);
    if (size == 0) {
        state_ = State::Trailers;
        return;
    }
    // Counts the chunks already stored, so many small ones cannot add up past the limit.
    if (body_.size() + size > maxBody_) {
        Fail("response body larger than the limit of " + std::to_string(maxBody_) + " bytes");
        return;
    }
    remaining_ = size;
    state_ = State::ChunkData;
}

bool HttpResponseParser::AppendBody(std::string_view bytes) {
    // This is the only size check for a body that runs to the close. A piece that would pass the
    // limit is dropped whole.
    if (body_.size() + bytes.size() > maxBody_) {
        Fail("response body larger than the limit of " + std::to_string(maxBody_) + " bytes");
        return false;
    }
    body_.append(bytes);
    return true;
}

void HttpResponseParser::Fail(std::string error) {
    // The first failure keeps its text, and a completed response cannot fail afterwards.
    if (state_ == State::Done || state_ == State::Failed) return;
    state_ = State::Failed;
    error_ = std::move(error);
}

}  // namespace engine
