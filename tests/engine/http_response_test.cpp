// The response reader on its own: every case is fed whole and again one byte
// at a time, since the network may cut a response anywhere.

#include "engine/httpresponseparser.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// A copy of the parser's answers taken once the feeding is over, so that the checks no longer need
// the parser. A length of -1 stands for a response that announced none.
struct Outcome {
    bool done = false;
    std::string error;
    int status = 0;
    std::int64_t length = -1;
    std::string body;
    std::string location;
};

// Feeds the bytes in steps of piece, which must be above zero or the loop would not advance. The
// loop does not stop when the parser finishes or fails, so the cases also check that later bytes
// leave the result alone: with pieces of one, the letters of EXTRA arrive after hello is complete.
Outcome Read(const std::string& bytes, std::size_t piece, bool close, std::size_t maxBody) {
    Outcome out;
    // The parser fills out.body directly while it reads; nothing below copies the body. That is
    // why out is declared first and outlives the parser.
    HttpResponseParser parser(out.body, maxBody);
    for (std::size_t at = 0; at < bytes.size(); at += piece) parser.Feed(std::string_view(bytes).substr(at, piece));
    if (close) parser.Close();
    out.done = parser.done();
    out.error = parser.error();
    // A good status line is not enough: the status counts only when the whole header block was
    // accepted. Conflicting lengths after a 200 line therefore give 0.
    out.status = parser.headersComplete() ? parser.status() : 0;
    out.length = parser.contentLength();
    out.location = parser.location();
    // Exactly one of the two must hold. If neither did, the parser would still be waiting for
    // bytes, so each case has to reach an end through its bytes and the optional close.
    EXPECT_NE(parser.done(), parser.failed());
    return out;
}

// Builds lines that are each valid, so that only a total can be refused. Headers(101, 1) passes
// the limit of 100 lines with few bytes, while Headers(90, 1000) stays below 100 lines but brings
// over 90000 bytes against the limit of 65536.
std::string Headers(int count, std::size_t valueBytes) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "X-H" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
    return text;
}

// One row of the table. The length is compared only for whole responses, and an empty body in a
// failing row means that the body is not compared.
struct Case {
    const char* name;
    std::string bytes;
    bool close;               // the server closes after the bytes
    std::string error;        // expected error's beginning; empty: a whole response
    int status;
    std::string body;
    std::int64_t length;
};

// Holds the status line alone; each case adds its own headers and the blank line that ends them.
const std::string kOk = "HTTP/1.1 200 OK\r\n";

}  // namespace

TEST(HttpResponse, ReadsWellFormedAndMalformedResponsesInAnyPieces) {
    // Longer than one line may be (8192) but far below the limit for the whole block (65536), so
    // the line limit is the one that answers.
    const std::string big(9000, 'a');
    // Chunk sizes are hexadecimal: 41 announces 65 bytes, one over the limit of 64, and is refused
    // before any data comes. The row with a NUL gives its length of 12 explicitly, because a
    // string built from the bare literal would end at the NUL.
    const Case cases[] = {
        {"length", kOk + "Content-Length: 5\r\n\r\nhelloEXTRA", false, "", 200, "hello", 5},
        {"length zero", kOk + "Content-Length: 0\r\n\r\n", false, "", 200, "", 0},
        {"to the close", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nall of it", true, "", 200, "all of it", -1},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", false, "", 200, "hi", 2},
        {"no reason phrase", "HTTP/1.1 404\r\nContent-Length: 1\r\n\r\nx", false, "", 404, "x", 1},
        {"chunked with extension and trailer",
         kOk + "Transfer-Encoding: chunked\r\n\r\n5;name=v\r\nhello\r\n6\r\n world\r\n0\r\nX-Sum: 1\r\n\r\n", false, "",
         200, "hello world", -1},
        {"chunked beats length", kOk + "Content-Length: 99\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         false, "", 200, "ok", -1},
        {"interim response first", "HTTP/1.1 100 Continue\r\n\r\n" + kOk + "Content-Length: 1\r\n\r\nz", false, "", 200,
         "z", 1},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, "", 204, "", -1},
        {"empty reply", "", true, "empty reply from server", 0, "", -1},
        {"closed in the headers", kOk + "Content-Le", true, "connection closed before the response headers ended", 0, "", -1},
        {"closed in the body", kOk + "Content-Length: 10\r\n\r\nabc", true, "connection closed after 3 of 10 body bytes",
         200, "abc", 10},
        {"closed in a chunk", kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel", true,
         "connection closed inside the chunked body", 200, "hel", -1},
        {"closed before the last chunk", kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n", true,
         "connection closed inside the chunked body", 200, "he", -1},
        {"not http", "HTP/1.1 200 OK\r\n\r\n", false, "malformed status line 'HTP/1.1 200 OK'", 0, "", -1},
        {"http/2 status line", "HTTP/2 200\r\n\r\n", false, "malformed status line", 0, "", -1},
        {"status out of range", "HTTP/1.1 999 Odd\r\n\r\n", false, "malformed status line", 0, "", -1},
        {"status too short", "HTTP/1.1 20\r\n\r\n", false, "malformed status line", 0, "", -1},
        {"status glued to reason", "HTTP/1.1 200OK\r\n\r\n", false, "malformed status line", 0, "", -1},
        {"letters in length", kOk + "Content-Length: 12abc\r\n\r\n", false, "malformed Content-Length '12abc'", 0, "", -1},
        {"negative length", kOk + "Content-Length: -1\r\n\r\n", false, "malformed Content-Length", 0, "", -1},
        {"length too long", kOk + "Content-Length: 1234567890123456789\r\n\r\n", false, "malformed Content-Length", 0, "", -1},
        {"conflicting lengths", kOk + "Content-Length: 3\r\nContent-Length: 4\r\n\r\n", false,
         "conflicting Content-Length values", 0, "", -1},
        {"letters in chunk size", kOk + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, "malformed chunk size 'zz'",
         200, "", -1},
        {"chunk size overflow", kOk + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", false,
         "malformed chunk size", 200, "", -1},
        {"chunk without line end", kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nhexx\r\n", false,
         "malformed chunked body: no line end after a chunk", 200, "he", -1},
        {"unknown coding", kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n", false, "unsupported transfer coding 'gzip'",
         200, "", -1},
        {"header without colon", kOk + "Content-Length 5\r\n\r\n", false, "malformed header line 'Content-Length 5'", 0, "", -1},
        {"space before colon", kOk + "Content-Length : 5\r\n\r\n", false, "malformed header line", 0, "", -1},
        {"folded header", kOk + "X-A: 1\r\n continued\r\n\r\n", false, "malformed header line", 0, "", -1},
        {"NUL in a header", kOk + std::string("X-A: a\0b\r\n\r\n", 12), false, "malformed response: control character", 0, "", -1},
        {"CR in a header", kOk + "X-A: a\rb\r\n\r\n", false, "malformed response: control character", 0, "", -1},
        {"line too long", kOk + "X-Big: " + big + "\r\n\r\n", false, "response header line longer than 8192 bytes", 0, "", -1},
        {"too many headers", kOk + Headers(101, 1) + "\r\n", false, "more than 100 response headers", 0, "", -1},
        {"header block too big", kOk + Headers(90, 1000) + "\r\n", false, "response headers larger than 65536 bytes", 0, "", -1},
        {"endless interim responses", std::string() + [] {
             std::string s;
             // Six interim responses, one more than the five allowed.
             for (int i = 0; i < 6; ++i) s += "HTTP/1.1 100 Continue\r\n\r\n";
             return s;
         }(),
         false, "more than 5 interim responses", 0, "", -1},
        {"announced body over the limit", kOk + "Content-Length: 65\r\n\r\n", false,
         "response body larger than the limit of 64 bytes", 200, "", 65},
        {"chunk over the limit", kOk + "Transfer-Encoding: chunked\r\n\r\n41\r\n", false,
         "response body larger than the limit of 64 bytes", 200, "", -1},
        {"body to the close over the limit", "HTTP/1.0 200 OK\r\n\r\n" + std::string(65, 'b'), true,
         "response body larger than the limit of 64 bytes", 200, "", -1},
        {"body exactly at the limit", kOk + "Content-Length: 64\r\n\r\n" + std::string(64, 'c'), false, "", 200,
         std::string(64, 'c'), 64},
    };
    for (const Case& c : cases) {
        // The first size feeds everything at once, and the added one keeps it above zero for the
        // empty reply. Size 1 cuts at every place, and size 7 makes pieces that can hold the end
        // of one line and the start of the next.
        for (std::size_t piece : {c.bytes.size() + 1, std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Outcome out = Read(c.bytes, piece, c.close, 64);
            if (c.error.empty()) {
                EXPECT_TRUE(out.done) << out.error;
            } else {
                EXPECT_FALSE(out.done);
                // Searching backwards from position 0 can match only at the start, so this asks
                // whether the error begins with the expected text.
                EXPECT_EQ(out.error.rfind(c.error, 0), 0u) << out.error;
            }
            EXPECT_EQ(out.status, c.status);
            // What arrived before a failure must be kept, such as hel from a chunk of five.
            if (c.error.empty() || !c.body.empty()) {
                EXPECT_EQ(out.body, c.body);
            }
            // Holds for failed responses too: whatever the cut, the parser never stores more than
            // the limit.
            EXPECT_LE(out.body.size(), 64u);
            if (out.done) {
                EXPECT_EQ(out.length, c.length);
            }
        }
    }
}

// The first case announces 100000 bytes under a limit of 64 and sends none. The parser must
// neither wait for that body nor refuse its size, since a redirect's body is of no use.
TEST(HttpResponse, RedirectEndsAtTheHeaders) {
    struct Redirect {
        std::string bytes;
        bool redirect;
    };
    const Redirect cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 100000\r\n\r\n", true},
        {"HTTP/1.1 301 Moved\r\nlocation:  http://a/b \r\n\r\n", true},
        {"HTTP/1.1 308 Permanent\r\nLocation: x\r\nTransfer-Encoding: chunked\r\n\r\n", true},
        // Without a Location it is an ordinary answer with a body.
        {"HTTP/1.1 302 Found\r\nContent-Length: 2\r\n\r\nno", false},
        // Not a redirect status: the Location means nothing.
        {"HTTP/1.1 200 OK\r\nLocation: /elsewhere\r\nContent-Length: 2\r\n\r\nok", false},
    };
    for (const Redirect& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Outcome out = Read(c.bytes, 1, false, 64);
        EXPECT_TRUE(out.done) << out.error;
        // The location stays empty unless the response really is a redirect, so a caller can take
        // a filled one as the sign to follow it.
        EXPECT_EQ(!out.location.empty(), c.redirect);
        if (c.redirect) {
            EXPECT_EQ(out.body, "");
        }
    }
    // The header name was in lower case and the value had spaces on both sides; neither may show
    // in the result.
    EXPECT_EQ(Read(cases[1].bytes, 3, false, 64).location, "http://a/b");
}
