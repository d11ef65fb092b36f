/*
 * Runs the HTTP client against servers on loopback and checks what a frame loop sees of each
 * request. The fixture's server answers on its own threads, while the test thread drives the
 * client through Poll, which moves transfers on and delivers callbacks; a callback can therefore
 * be set after Get has returned. Gates hold replies back until a test allows them, and a counter
 * of requests shows what reached the server. A raw socket server supplies broken replies, and a
 * port with a full queue supplies connects that hang. The Reachability tests need no server.
 */
#include "engine/http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace engine;
using namespace std::chrono_literals;

namespace {

// Holds a server handler until the test opens it, so "still in flight" is a
// fact of the test rather than a guess about timing. Handlers never wait
// longer than a bound, so a failing test cannot hang the server.
class Gate {
public:
    void Open() {
        {
            // The flag changes under the mutex, so a waiter that has just found it false cannot
            // miss the wake-up that follows.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // Returns at once when the gate is already open. After five seconds it returns anyway and does
    // not say so, and the handler then sends its reply as if the gate had been opened.
    void Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, 5s, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    // Guarded by mutex_. It goes from false to true and is not set back, so each test needs a gate
    // of its own.
    bool open_ = false;
};

// Polls like the frame loop would, until the condition holds; false after a
// bound (the transfer never finished).
bool PollUntil(HttpClient& client, const std::function<bool()>& condition, int* polls = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        client.Poll();
        // Counted before the condition is looked at, so the poll that fulfils the condition is
        // included.
        if (polls) ++*polls;
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// True means only that the request has ended, well or badly; the callers still have to check ok().
bool PollUntilDone(HttpClient& client, const std::shared_ptr<HttpRequest>& request, int* polls = nullptr) {
    return PollUntil(client, [&] { return request->isDone(); }, polls);
}

// Six pixels that differ in every channel, so swapped channels, rows or columns would show in a
// comparison. The last one (i = 5) is 200, 12, 245, 210; all values fit a byte and no alpha is
// zero.
Image TestPicture() {
    Image image{3, 2, {}};
    for (int i = 0; i < 6; ++i)
        image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(40 * i), static_cast<std::uint8_t>(7 + i),
                                             static_cast<std::uint8_t>(250 - i), static_cast<std::uint8_t>(60 + 30 * i)});
    return image;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Serves the same bytes to every connection, however wrong they are: reads
// the request head, writes the reply, holds the connection while the gate is
// shut (when given one), then closes. Every wait in it is bounded.
class RawServer {
public:
    // The address leaves its port at 0, which lets the kernel choose a free one. If a call fails,
    // the public port stays 0 and no thread starts, so tests must check the port before they use
    // the server.
    explicit RawServer(std::string reply, Gate* hold = nullptr) : reply_(std::move(reply)), hold_(hold) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The chosen port is known only after bind, hence getsockname comes last and overwrites
        // the address.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        // The socket is already listening here, so a client that connects before the thread
        // reaches accept simply waits in the queue.
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters: stop_ ends the loop, opening the gate frees a thread that holds a
    // connection, and the listener is closed only after the join because the thread polls it until
    // then.
    ~RawServer() {
        stop_ = true;
        if (hold_) hold_->Open();
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    // The path is arbitrary, since the request is read but not looked at.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/raw"; }
    int port = 0;
    std::atomic<int> served{0};

private:
    // Handles one connection after the other; while one is held at the gate, further clients stay
    // in the listen queue.
    void Serve() {
        while (!stop_) {
            pollfd item{listener_, POLLIN, 0};
            // The short wait brings the loop back to stop_ every 20 ms; a plain accept would block
            // the destructor's join until somebody connected.
            if (::poll(&item, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            ReadHead(connection);
            ::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ++served;
            // Until the gate opens the client has the reply but sees no close, which is how a
            // stalled body is made.
            if (hold_) hold_->Wait();
            ::close(connection);
        }
    }
    // The request is drained before the reply because closing a socket with unread input can reset
    // the connection, and the client might then lose the reply. The search covers all of the head
    // so far, so a blank line split between two reads is still found.
    static void ReadHead(int connection) {
        std::string head;
        char buffer[1024];
        // A hundred rounds of at most 50 ms each bound the wait for a silent client to about five
        // seconds.
        for (int i = 0; i < 100 && head.find("\r\n\r\n") == std::string::npos; ++i) {
            pollfd item{connection, POLLIN, 0};
            if (::poll(&item, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::string reply_;
    // Not owned and may be null. The gate must outlive the server, whose destructor opens it.
    Gate* hold_;
    int listener_ = -1;
    // Written by the destructor's thread and read by the serving one.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// With RTLD_NOLOAD the call only finds a library that is already in the process, so asking does
// not load it and spoil the answer.
bool CurlIsLoaded() { return ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr; }

// /stream sends the first part at once and the second after streamGate_ opens, so a test can look
// at a half-received body for as long as it likes.
constexpr const char* kFirstPart = "first part;";
constexpr const char* kSecondPart = "second part";

// A local server on 127.0.0.1 with one route per behaviour under test.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A client that gives up mid-response leaves the handler writing to a closed socket.
        std::signal(SIGPIPE, SIG_IGN);
        // A proxy from the environment must not see loopback test traffic.
        ::setenv("no_proxy", "*", 1);

        std::string error;
        // The process id keeps test processes that run side by side from writing to the same file.
        const auto pngPath = std::filesystem::temp_directory_path() /
                             ("tramline-http-" + std::to_string(::getpid()) + ".png");
        // The picture goes through a file because WritePng takes a path; the bytes are then read
        // back for /picture. A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(WritePng(TestPicture(), pngPath.string(), &error)) << error;
        {
            std::ifstream in(pngPath, std::ios::binary);
            png_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::filesystem::remove(pngPath);

        // Runs before any route, so every request counts, each step of a redirect chain and
        // unknown paths included. Unhandled passes the request on to its route.
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++hits_;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello tram", "text/plain");
        });
        server_.Get("/picture", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png_, "image/png");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such stop", "text/plain");
        });
        // No byte of the response, not even the status line, leaves before the gate opens or its
        // bound runs out.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            slowGate_.Wait();
            res.set_content("late", "text/plain");
        });
        server_.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
            // The provider is called again until done(), with offset as the count of bytes written
            // so far. Offset 0 is thus the first call, and only the second one waits at the gate.
            res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write(kFirstPart, std::strlen(kFirstPart));
                    return true;
                }
                streamGate_.Wait();
                sink.write(kSecondPart, std::strlen(kSecondPart));
                sink.done();
                return true;
            });
        });
        // Announced length.
        server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        // No announced length: only the running count can stop it.
        server_.Get(R"(/chunked-bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider("application/octet-stream",
                                             [total](std::size_t offset, httplib::DataSink& sink) {
                                                 // The last piece is cut to what is left. For 1024
                                                 // bytes there are four pieces of 256, and the one at
                                                 // offset 768 reaches the total and ends the body.
                                                 const std::size_t n = std::min<std::size_t>(256, total - offset);
                                                 const std::string piece(n, 'y');
                                                 sink.write(piece.data(), piece.size());
                                                 if (offset + n >= total) sink.done();
                                                 return true;
                                             });
        });
        // Counts down to 0, so /hop/2 leads over /hop/1 to /hop/0: n redirects and n + 1 requests.
        server_.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hop/" + std::to_string(left - 1));
        });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // A relative target replaces the last part of the path, so from /rel/a the client has to
        // ask for /rel/b?stop=2.
        server_.Get("/rel/a", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("b?stop=2"); });
        server_.Get("/rel/b", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("relative " + req.get_param_value("stop"), "text/plain");
        });
        // Leads to this same port, which speaks no TLS; port_ is read when the request comes,
        // after it has been set.
        server_.Get("/to-https", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("https://127.0.0.1:" + std::to_string(port_) + "/text");
        });
        server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Host") + "|" + req.get_header_value("User-Agent") + "|" +
                                req.get_header_value("Connection"),
                            "text/plain");
        });

        // Limits how long an idle connection can occupy a worker, and with it how long stopping
        // the server can take.
        server_.set_keep_alive_timeout(1);
        // Binding happens on the test thread, so the port is known before the server thread starts
        // and any test builds a URL.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(server_.is_running());
    }

    void TearDown() override {
        // Closing the client's kept-alive connections lets the server's workers end now.
        owned_.reset();
        // A handler still waiting at a gate would delay the join below by up to five seconds, so
        // both gates open first.
        slowGate_.Open();
        streamGate_.Open();
        // When SetUp failed before it started the thread, there is nothing to stop or join.
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string png_;
    // Atomic because the server's workers count while the test thread reads.
    std::atomic<int> hits_{0};
    Gate slowGate_, streamGate_;
    // Held by pointer so that TearDown can destroy the client before it stops the server. client_
    // below refers to the same object, must be declared after it, and may not be used once owned_
    // is reset.
    std::unique_ptr<HttpClient> owned_ = std::make_unique<HttpClient>();
    HttpClient& client_ = *owned_;
};

}  // namespace

TEST_F(HttpTest, GetsTextAndReportsOnceFromPoll) {
    int calls = 0;
    const HttpRequest* seen = nullptr;
    auto request = client_.Get(Url("/text"));
    request->onComplete = [&](const HttpRequest& r) {
        ++calls;
        seen = &r;
    };
    // Nothing happens until the frame loop polls.
    EXPECT_FALSE(request->isDone());
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(request->status(), 0);

    ASSERT_TRUE(PollUntilDone(client_, request));
    EXPECT_TRUE(request->ok());
    EXPECT_EQ(request->status(), 200);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->body(), "hello tram");
    EXPECT_EQ(request->bytesReceived(), 10u);
    EXPECT_EQ(request->bytesExpected(), 10);
    EXPECT_EQ(calls, 1);
    // The callback is given the very object that Get returned, not a copy.
    EXPECT_EQ(seen, request.get());
    for (int i = 0; i < 5; ++i) client_.Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client_.pendingCount(), 0u);
}

TEST_F(HttpTest, SchemeIsCaseInsensitive) {
    auto request = client_.Get("HTTP://127.0.0.1:" + std::to_string(port_) + "/text");
    ASSERT_TRUE(PollUntilDone(client_, request));
    EXPECT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->body(), "hello tram");
}

TEST_F(HttpTest, DownloadsAPicture) {
    auto request = client_.Get(Url("/picture"));
    ASSERT_TRUE(PollUntilDone(client_, request));
    ASSERT_TRUE(request->ok()) << request->error();
    std::string error;
    const auto picture = request->Picture(&error);
    ASSERT_TRUE(picture) << error;
    // PNG keeps pixels exactly, so the decoded picture must equal the source in every byte.
    EXPECT_EQ(*picture, TestPicture());
}

TEST_F(HttpTest, PictureFailsForTextAndForFailedRequests) {
    auto text = client_.Get(Url("/text"));
    auto missing = client_.Get(Url("/missing"));
    // Two requests are in flight in one client here and may end in either order.
    ASSERT_TRUE(PollUntil(client_, [&] { return text->isDone() && missing->isDone(); }));
    std::string error;
    EXPECT_FALSE(text->Picture(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(text->ok());  // the request itself was fine
    EXPECT_FALSE(missing->Picture(&error));
    // For a failed request Picture passes on the request's own error, replacing the decoding
    // message left from the call before.
    EXPECT_EQ(error, "HTTP 404");
}

// An error status makes ok() false although the transfer itself was complete, and the server's
// explanation stays readable in the body.
TEST_F(HttpTest, NotFoundIsAnErrorButKeepsTheBody) {
    auto request = client_.Get(Url("/missing"));
    ASSERT_TRUE(PollUntilDone(client_, request));
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(request->status(), 404);
    EXPECT_EQ(request->error(), "HTTP 404");
    EXPECT_EQ(request->body(), "no such stop");
}

TEST_F(HttpTest, SlowResponseTimesOut) {
    // Far below the five seconds the handler may wait, so the client gives up first. Since the
    // handler has sent nothing by then, the status stays 0.
    client_.SetTotalTimeout(200ms);
    auto request = client_.Get(Url("/slow"));
    ASSERT_TRUE(PollUntilDone(client_, request));
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(request->status(), 0);
    // It did connect: this is the total limit, not the connect one.
    EXPECT_EQ(request->error().rfind("timed out: ", 0), 0u) << request->error();
    EXPECT_EQ(request->body(), "");
}

// A loopback listener that never accepts and whose accept queue is already
// full: the kernel drops further connection attempts, so they hang in connect.
class UnansweredPort {
public:
    UnansweredPort() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The public port is set only at the very end, so a port above 0 also tells the test that
        // the queue has been filled.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // With a backlog of 0 one finished handshake fills the queue.
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The kernel completes this handshake without an accept, and as nobody accepts, the
        // connection keeps its place in the queue.
        if (::connect(filler_, reinterpret_cast<sockaddr*>(&address), length) != 0) return;
        port = ntohs(address.sin_port);
    }
    ~UnansweredPort() {
        if (filler_ >= 0) ::close(filler_);
        if (listener_ >= 0) ::close(listener_);
    }
    int port = 0;

private:
    int listener_ = -1, filler_ = -1;
};

TEST_F(HttpTest, ConnectTimeOutIsSeparateFromTheTotal) {
    UnansweredPort unanswered;
    ASSERT_GT(unanswered.port, 0);
    client_.SetConnectTimeout(200ms);
    // Longer than the five seconds PollUntil allows, so only the connect limit of 200 ms can end
    // the request in time.
    client_.SetTotalTimeout(20s);
    auto request = client_.Get("http://127.0.0.1:" + std::to_string(unanswered.port) + "/text");
    ASSERT_TRUE(PollUntilDone(client_, request));
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(request->status(), 0);
    EXPECT_EQ(request->error().rfind("connect timed out: ", 0), 0u) << request->error();
}

TEST_F(HttpTest, FramesKeepRunningDuringATransfer) {
    auto request = client_.Get(Url("/stream"));
    int polls = 0;
    // Waits for the first part to arrive, so that the loop below starts from a known state.
    ASSERT_TRUE(PollUntil(client_, [&] { return request->bytesReceived() > 0; }, &polls));
    // The server now holds the rest back until the gate opens: every Poll must
    // come back with the transfer still in flight and the first part visible.
    for (int frame = 0; frame < 30; ++frame) {
        client_.Poll();
        ++polls;
        ASSERT_FALSE(request->isDone()) << request->error();
        EXPECT_EQ(request->body(), kFirstPart);
        EXPECT_EQ(request->bytesExpected(), -1);  // chunked: length unknown
    }
    streamGate_.Open();
    ASSERT_TRUE(PollUntilDone(client_, request, &polls));
    EXPECT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->body(), std::string(kFirstPart) + kSecondPart);
    // Thirty polls came from the loop alone, and finishing the transfer took at least one more.
    EXPECT_GT(polls, 30);
}

TEST_F(HttpTest, BodySizeLimit) {
    client_.SetMaxBodyBytes(1024);
    struct Case {
        const char* path;
        bool ok;
    };
    const Case cases[] = {
        {"/bytes/1024", true},          // exactly the limit
        {"/bytes/1025", false},         // announced length over the limit
        {"/chunked-bytes/1024", true},
        {"/chunked-bytes/4096", false}, // caught while the bytes arrive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = client_.Get(Url(c.path));
        ASSERT_TRUE(PollUntilDone(client_, request));
        EXPECT_EQ(request->ok(), c.ok) << request->error();
        // Holds for refused bodies too: the count of received bytes never passes the limit.
        EXPECT_LE(request->bytesReceived(), 1024u);
        if (c.ok) {
            EXPECT_EQ(request->bytesReceived(), 1024u);
        } else {
            // The message is the same whether the announced length or the running count went over.
            EXPECT_EQ(request->error(), "response body larger than the limit of 1024 bytes");
        }
    }
}

TEST_F(HttpTest, RefusesUrlsThatAreNotHttp) {
    const std::string cases[] = {
        "file:///etc/passwd",
        "ftp://127.0.0.1:" + std::to_string(port_) + "/text",
        "gopher://127.0.0.1:" + std::to_string(port_) + "/",
        "127.0.0.1:" + std::to_string(port_) + "/text",
        "",
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        int calls = 0;
        // Get settles a bad URL itself but leaves the callback to the next Poll, so the onComplete
        // set on the next line is not too late.
        auto request = client_.Get(url);
        request->onComplete = [&](const HttpRequest&) { ++calls; };
        // Refused before any transfer exists.
        EXPECT_TRUE(request->isDone());
        EXPECT_FALSE(request->ok());
        EXPECT_TRUE(Contains(request->error(), "unsupported URL scheme")) << request->error();
        EXPECT_EQ(request->body(), "");
        EXPECT_EQ(calls, 0);  // the callback comes from Poll, not from Get
        for (int i = 0; i < 5; ++i) client_.Poll();
        EXPECT_EQ(calls, 1);
    }
    // No request came through, although several of the URLs name the server's own port.
    EXPECT_EQ(hits_, 0);
}

TEST_F(HttpTest, RedirectToAnotherSchemeIsNotFollowed) {
    auto request = client_.Get(Url("/to-file"));
    ASSERT_TRUE(PollUntilDone(client_, request));
    EXPECT_FALSE(request->ok());
    EXPECT_FALSE(request->error().empty());
    // This text would be in the body if the client had opened the local file that the redirect
    // names.
    EXPECT_FALSE(Contains(request->body(), "root:"));
}

TEST_F(HttpTest, FollowsAtMostFiveRedirects) {
    struct Case {
        int hops;
        bool ok;
    };
    for (const Case c : {Case{0, true}, Case{HttpClient::kMaxRedirects, true}, Case{HttpClient::kMaxRedirects + 1, false}}) {
        SCOPED_TRACE(c.hops);
        // The counter runs on through the whole test, so each case starts it again.
        hits_ = 0;
        auto request = client_.Get(Url("/hop/" + std::to_string(c.hops)));
        ASSERT_TRUE(PollUntilDone(client_, request));
        EXPECT_EQ(request->ok(), c.ok) << request->error();
        if (c.ok) {
            EXPECT_EQ(request->body(), "arrived");
            EXPECT_EQ(request->status(), 200);
            // The first request plus one for each redirect: five hops make six hits.
            EXPECT_EQ(hits_, c.hops + 1);
        } else {
            EXPECT_TRUE(Contains(request->error(), "redirect")) << request->error();
        }
    }
}

TEST_F(HttpTest, ForcedOfflineRefusesEverything) {
    client_.ForceReachability(Reachability::NotReachable);
    EXPECT_EQ(client_.reachability(), Reachability::NotReachable);
    int calls = 0;
    auto request = client_.Get(Url("/text"));
    request->onComplete = [&](const HttpRequest& r) {
        ++calls;
        // Runs inside Poll; the checks after it show that the same error was already there when
        // Get returned.
        EXPECT_EQ(r.error(), "offline");
    };
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "offline");
    for (int i = 0; i < 5; ++i) client_.Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hits_, 0);

    // Other forced values do not block, and lifting the force restores detection.
    client_.ForceReachability(Reachability::CarrierData);
    EXPECT_EQ(client_.reachability(), Reachability::CarrierData);
    auto carrier = client_.Get(Url("/text"));
    ASSERT_TRUE(PollUntilDone(client_, carrier));
    EXPECT_TRUE(carrier->ok()) << carrier->error();

    client_.ForceReachability(std::nullopt);
    // Compared with what this machine reports rather than with a fixed value, so the test passes
    // with or without a network.
    EXPECT_EQ(client_.reachability(), ReachabilityOf(ListNetworkInterfaces()));
    // Must succeed whatever was detected, even where loopback is the only interface: only the
    // forced value refuses requests.
    auto online = client_.Get(Url("/text"));
    ASSERT_TRUE(PollUntilDone(client_, online));
    EXPECT_TRUE(online->ok()) << online->error();
}

TEST_F(HttpTest, CancelStopsTheTransferAndTheCallback) {
    int calls = 0;
    auto request = client_.Get(Url("/slow"));
    request->onComplete = [&](const HttpRequest&) { ++calls; };
    // The server has the request now, so the cancellation meets a transfer in flight and not one
    // that has yet to start.
    ASSERT_TRUE(PollUntil(client_, [&] { return hits_ > 0; }));
    // Takes effect at once: the checks that follow need no Poll in between.
    request->Cancel();
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(request->error(), "cancelled");
    EXPECT_EQ(client_.pendingCount(), 0u);
    // Lets the late response go out, so the polls below would find it if the client still
    // listened.
    slowGate_.Open();
    for (int i = 0; i < 20; ++i) client_.Poll();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(request->body(), "");

    // A refused request cancelled before its callback was due: no callback either.
    auto refused = client_.Get("file:///etc/passwd");
    refused->onComplete = [&](const HttpRequest&) { ++calls; };
    // The refusal is still waiting for a Poll to report it; cancelling removes that report as
    // well.
    refused->Cancel();
    EXPECT_EQ(client_.pendingCount(), 0u);
    client_.Poll();
    EXPECT_EQ(calls, 0);
    refused->Cancel();  // twice is harmless
}

TEST_F(HttpTest, ForgottenRequestStillCompletesAndReleasesItsCallback) {
    std::string body;
    std::weak_ptr<HttpRequest> watch;
    {
        // After this block only the client and the callback's own capture hold the request. The
        // capture forms a cycle, from request to callback and back, which ends only if the
        // callback is released once it has run.
        auto request = client_.Get(Url("/text"));
        watch = request;
        // Capturing the request's own pointer must not keep it alive forever.
        request->onComplete = [&body, request](const HttpRequest& r) { body = r.body() + "/" + request->url(); };
    }
    // The test has no pointer left to ask, so it watches the client's count of pending requests.
    ASSERT_TRUE(PollUntil(client_, [&] { return client_.pendingCount() == 0; }));
    EXPECT_EQ(body, "hello tram/" + Url("/text"));
    // Expired means that no owner is left, so the cycle was broken.
    EXPECT_TRUE(watch.expired());
}

TEST_F(HttpTest, CallbackMayStartTheNextRequest) {
    std::shared_ptr<HttpRequest> second;
    auto first = client_.Get(Url("/text"));
    first->onComplete = [&](const HttpRequest& r) {
        ASSERT_TRUE(r.ok());
        // Called from within Poll, so the client has to accept a new request while it is still
        // reporting a finished one.
        second = client_.Get(Url("/picture"));
    };
    // second is null until the first callback has run, so the pointer is tested before it is used.
    ASSERT_TRUE(PollUntil(client_, [&] { return second && second->isDone(); }));
    std::string error;
    EXPECT_TRUE(second->Picture(&error)) << error;
}

TEST_F(HttpTest, DestroyingTheClientEndsItsRequests) {
    int calls = 0;
    // A client of its own, so that it can be destroyed in the middle of the test while the request
    // lives on.
    auto client = std::make_unique<HttpClient>();
    auto request = client->Get(Url("/slow"));
    request->onComplete = [&](const HttpRequest&) { ++calls; };
    ASSERT_TRUE(PollUntil(*client, [&] { return hits_ > 0; }));
    // Destruction ends the request as Cancel does: with an error, and without a callback.
    client.reset();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "cancelled");
    request->Cancel();  // the client is gone; must not touch it
    EXPECT_EQ(calls, 0);
}

TEST(Reachability, DecidedByNonLoopbackInterfacesThatAreUp) {
    // The flags after the name are up, loopback and has an address. An interface counts only with
    // the first and last set and the middle one clear, and each of the samples below breaks at
    // most one of these conditions.
    const NetworkInterface lo{"lo", true, true, true};
    const NetworkInterface eth{"eth0", true, false, true};
    const NetworkInterface ethDown{"eth0", false, false, true};
    const NetworkInterface ethNoAddress{"eth1", true, false, false};
    struct Case {
        std::vector<NetworkInterface> interfaces;
        Reachability expected;
    };
    // One interface that qualifies is enough wherever it stands in the list, as the row with the
    // down interface before the working one shows.
    const Case cases[] = {
        {{}, Reachability::NotReachable},
        {{lo}, Reachability::NotReachable},
        {{lo, ethDown}, Reachability::NotReachable},
        {{lo, ethNoAddress}, Reachability::NotReachable},
        {{lo, ethDown, eth}, Reachability::LocalNetwork},
        {{eth}, Reachability::LocalNetwork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interfaces.size());
        EXPECT_EQ(ReachabilityOf(c.interfaces), c.expected);
    }
}

TEST(Reachability, ListsTheLoopbackInterface) {
    // Every Linux network namespace has a loopback interface; the tests' own
    // server is reached through it.
    const auto interfaces = ListNetworkInterfaces();
    const auto loopback = std::find_if(interfaces.begin(), interfaces.end(),
                                       [](const NetworkInterface& item) { return item.loopback; });
    ASSERT_NE(loopback, interfaces.end());
    EXPECT_TRUE(loopback->up);
    EXPECT_TRUE(loopback->hasAddress);
}

TEST(Reachability, DefaultsAndForcing) {
    HttpClient client;
    EXPECT_EQ(client.connectTimeout(), 10s);
    EXPECT_EQ(client.totalTimeout(), 30s);
    // 8 shifted by 20 bits is 8388608 bytes, or 8 MiB.
    EXPECT_EQ(client.maxBodyBytes(), 8u << 20);
    EXPECT_EQ(client.reachability(), ReachabilityOf(ListNetworkInterfaces()));
    client.ForceReachability(Reachability::LocalNetwork);
    EXPECT_EQ(client.reachability(), Reachability::LocalNetwork);
}

TEST_F(HttpTest, RequestNamesTheHostTheGameAndAClose) {
    auto request = client_.Get(Url("/headers"));
    ASSERT_TRUE(PollUntilDone(client_, request));
    ASSERT_TRUE(request->ok()) << request->error();
    // The route joins the three headers with bars. The host must carry the port, because it is not
    // the default one for HTTP.
    EXPECT_EQ(request->body(), "127.0.0.1:" + std::to_string(port_) + "|Tramline|close");
}

TEST_F(HttpTest, HostNamesAreLookedUpAndEveryAddressTried) {
    // localhost may come back as ::1 before 127.0.0.1; the server listens on the latter only.
    auto request = client_.Get("http://localhost:" + std::to_string(port_) + "/text");
    // Get returns without a result even when a name has to be looked up; the outcome comes through
    // Poll.
    EXPECT_FALSE(request->isDone());
    ASSERT_TRUE(PollUntilDone(client_, request));
    EXPECT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->body(), "hello tram");
}

TEST_F(HttpTest, RedirectChains) {
    struct Case {
        const char* path;
        bool ok;
        const char* bodyOrError;
        int hits;
    };
    // The loop is given up after the first request and five followed redirects, six hits in all.
    // The file target is refused after a single one, before any further request.
    const Case cases[] = {
        {"/rel/a", true, "relative 2", 2},
        {"/loop", false, "too many redirects: more than 5", HttpClient::kMaxRedirects + 1},
        {"/to-file", false, "redirect refused: unsupported URL scheme 'file'", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        hits_ = 0;
        auto request = client_.Get(Url(c.path));
        ASSERT_TRUE(PollUntilDone(client_, request));
        EXPECT_EQ(request->ok(), c.ok);
        EXPECT_EQ(c.ok ? request->body() : request->error(), c.bodyOrError);
        EXPECT_EQ(hits_, c.hits);
        // The request keeps the URL it was asked for, not the one the redirects led to.
        EXPECT_EQ(request->url(), Url(c.path));
    }
}

// Each ctest case is a process of its own, so libcurl is closed when it starts.
TEST_F(HttpTest, PlainHttpLeavesLibcurlClosedUntilARedirectToHttps) {
    // When several tests share a process, an earlier one may have loaded the library already; the
    // check that it is closed is then left out.
    const bool loadedBefore = CurlIsLoaded();
    auto plain = client_.Get(Url("/hop/2"));
    ASSERT_TRUE(PollUntilDone(client_, plain));
    EXPECT_TRUE(plain->ok()) << plain->error();
    if (!loadedBefore) {
        EXPECT_FALSE(CurlIsLoaded());
    }

    // The server speaks no TLS, so the handshake fails, but it is libcurl's.
    auto secure = client_.Get(Url("/to-https"));
    ASSERT_TRUE(PollUntilDone(client_, secure));
    EXPECT_FALSE(secure->ok());
    EXPECT_FALSE(secure->error().empty());
    // Holds in either case and shows that the step to https went through libcurl.
    EXPECT_TRUE(CurlIsLoaded());
}

TEST(HttpRawServer, ResponsesAsTheNetworkMayBringThem) {
    // These tests do not use the fixture, so they have to ignore the signal themselves.
    std::signal(SIGPIPE, SIG_IGN);
    struct Case {
        const char* name;
        std::string reply;
        bool ok;
        long status;
        std::string body;
        std::string error;  // its beginning
    };
    // A status of 0 marks replies whose headers were never accepted. Chunk sizes are hexadecimal:
    // A promises ten bytes of which three come, and 10000 is 65536, well over the limit of 1024
    // set below.
    const Case cases[] = {
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\ntram\r\n5\r\nline!\r\n0\r\n\r\n", true,
         200, "tramline!", ""},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nold server", true, 200, "old server", ""},
        {"truncated body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", false, 200, "short",
         "connection closed after 5 of 100 body bytes"},
        {"truncated chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\nabc", false, 200, "abc",
         "connection closed inside the chunked body"},
        {"empty reply", "", false, 0, "", "empty reply from server"},
        {"not http", "SSH-2.0-OpenSSH\r\n", false, 0, "", "malformed status line"},
        {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: 0x10\r\n\r\n", false, 0, "", "malformed Content-Length"},
        {"chunk over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n", false, 200, "",
         "response body larger than the limit of 1024 bytes"},
        {"server error", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy", false, 503, "busy", "HTTP 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a new server and a new client, so no connection or setting carries over.
        RawServer server(c.reply);
        ASSERT_GT(server.port, 0);
        HttpClient client;
        client.SetMaxBodyBytes(1024);
        auto request = client.Get(server.Url());
        ASSERT_TRUE(PollUntilDone(client, request));
        EXPECT_EQ(request->ok(), c.ok) << request->error();
        EXPECT_EQ(request->status(), c.status);
        EXPECT_EQ(request->body(), c.body);
        // An empty expected beginning matches any text, so for the good rows ok() above is the
        // check that counts.
        EXPECT_EQ(request->error().rfind(c.error, 0), 0u) << request->error();
    }
}

TEST(HttpRawServer, StalledBodyRunsIntoTheTotalTimeOut) {
    std::signal(SIGPIPE, SIG_IGN);
    // Declared before the server, so it is still alive when the server's destructor opens it.
    Gate hold;
    // Ten bytes are announced and three are sent, and the connection stays open. The client sees
    // neither the end of the body nor a close, so only the total limit can end the request.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", &hold);
    ASSERT_GT(server.port, 0);
    HttpClient client;
    client.SetTotalTimeout(200ms);
    auto request = client.Get(server.Url());
    ASSERT_TRUE(PollUntilDone(client, request));
    hold.Open();
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(request->error().rfind("timed out: ", 0), 0u) << request->error();
    // What had arrived before the timeout stays readable, as does the announced length.
    EXPECT_EQ(request->body(), "abc");
    EXPECT_EQ(request->bytesExpected(), 10);
}

TEST_F(HttpTest, CancelWhileConnectingClosesWithoutACallback) {
    UnansweredPort unanswered;
    ASSERT_GT(unanswered.port, 0);
    int calls = 0;
    auto request = client_.Get("http://127.0.0.1:" + std::to_string(unanswered.port) + "/text");
    request->onComplete = [&](const HttpRequest&) { ++calls; };
    // A few polls set the connect going; with the queue full it cannot finish, and the default
    // connect limit of ten seconds is far off.
    for (int i = 0; i < 3; ++i) client_.Poll();
    ASSERT_FALSE(request->isDone()) << request->error();
    request->Cancel();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "cancelled");
    EXPECT_EQ(client_.pendingCount(), 0u);
    // Polling after the cancellation must neither take the attempt up again nor report it.
    for (int i = 0; i < 3; ++i) client_.Poll();
    EXPECT_EQ(calls, 0);
}
