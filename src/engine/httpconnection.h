#pragma once
// One plain-text GET over a socket of its own, moved forward by the client's
// Poll and never waiting: a numeric address connects at once, a host name is
// looked up on a short-lived thread first; the connect is non-blocking, the
// request is small and the response goes through HttpResponseParser.

#include "engine/httpresponseparser.h"
#include "engine/httpurl.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>

namespace engine {

class HttpConnection {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::milliseconds connectTimeout;  // name lookup and connect together
        std::chrono::milliseconds totalTimeout;    // for the message; the deadline is what counts
        Clock::time_point deadline;                // the whole transfer, redirects included
        std::size_t maxBodyBytes;
    };

    // Starts at once (a socket or a lookup); the body goes into `body`.
    HttpConnection(HttpUrl url, std::string& body, const Limits& limits);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // The socket to watch and for what (POLLIN / POLLOUT); -1 while there is none.
    int fd() const { return fd_; }
    short events() const;

    // Moves forward with what poll() said about fd() (0 for nothing) and
    // checks the time limits.
    void Advance(short revents, Clock::time_point now);

    bool finished() const { return state_ == State::Finished; }
    // Empty when a whole response arrived (whatever its status).
    const std::string& error() const { return error_; }
    const HttpResponseParser& response() const { return parser_; }
    const HttpUrl& url() const { return url_; }

private:
    enum class State { Resolving, Connecting, Sending, Receiving, Finished };
    struct Lookup;

    void StartLookup();
    void TakeLookup();
    void ConnectNext();
    void CheckConnected();
    void Send();
    void Receive();
    void CheckTime(Clock::time_point now);
    void Finish(std::string error);
    void CloseSocket();
    std::string Peer() const;

    HttpUrl url_;
    Limits limits_;
    Clock::time_point connectDeadline_;
    Clock::duration connectBudget_{};
    HttpResponseParser parser_;
    State state_ = State::Resolving;
    int fd_ = -1;
    std::shared_ptr<Lookup> lookup_;
    std::vector<sockaddr_storage> addresses_;
    std::size_t nextAddress_ = 0;
    std::string lastConnectError_;
    std::string request_;
    std::size_t sent_ = 0;
    std::string error_;
};

}  // namespace engine
