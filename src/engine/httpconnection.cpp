/*
 * Carries one GET from name lookup to the last response byte without blocking the frame. The
 * constructor starts it and may already finish it; after that each Advance call acts on what
 * poll() reported for the current state. A step that succeeds runs straight into the next, so
 * connect, send and a first read can share one call, while a step that would block returns and
 * keeps its state. Every ending goes through Finish, with an empty error for a complete response.
 * Only the Lookup struct is shared with another thread.
 */
#include "engine/httpconnection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace engine {

// A name lookup on a thread of its own: getaddrinfo blocks, the frame must
// not. The thread and the connection share this; a connection that gives up
// simply drops its share and the thread ends on its own.
struct HttpConnection::Lookup {
    // Guards the fields below, which the lookup thread writes and TakeLookup reads.
    std::mutex mutex;
    bool done = false;
    int code = 0;
    // errno belongs to the thread that set it, so the lookup thread has to pass its value along.
    int systemError = 0;
    std::vector<sockaddr_storage> addresses;
};

namespace {

constexpr std::size_t kReadBytes = 16 * 1024;
// With 16 KiB per read this allows at most 1 MiB per Advance.
constexpr int kReadsPerAdvance = 64;  // a fast server cannot hold one frame for long

// "Connection: close" asks the server to hang up after the response, since a connection carries
// just one request.
std::string RequestText(const HttpUrl& url) {
    return "GET " + url.target + " HTTP/1.1\r\nHost: " + url.HostHeader() +
           "\r\nUser-Agent: Tramline\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

// The address when the host is written as one, so no lookup is needed.
bool NumericAddress(const HttpUrl& url, sockaddr_storage& address) {
    // Zeroing first leaves fields not set below, such as the IPv6 scope, at 0.
    address = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_pton(AF_INET, url.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(url.port);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, url.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(url.port);
        return true;
    }
    return false;
}

// connect() expects the size of the concrete address type, not of the larger sockaddr_storage.
socklen_t LengthOf(const sockaddr_storage& address) {
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

long Milliseconds(HttpConnection::Clock::duration duration) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

}  // namespace

// Connecting must end by the earlier of two limits: with a 10 s connect timeout but 4 s left for
// the whole transfer, it gets 4 s. The request text is built from url_ because the parameter has
// been moved from by then.
HttpConnection::HttpConnection(HttpUrl url, std::string& body, const Limits& limits)
    : url_(std::move(url)),
      limits_(limits),
      connectDeadline_(std::min(Clock::now() + limits.connectTimeout, limits.deadline)),
      parser_(body, limits.maxBodyBytes),
      request_(RequestText(url_)) {
    connectBudget_ = connectDeadline_ - Clock::now();
    sockaddr_storage address;
    if (NumericAddress(url_, address)) {
        addresses_.push_back(address);
        ConnectNext();
    } else {
        StartLookup();
    }
}

HttpConnection::~HttpConnection() { CloseSocket(); }

// Resolving and Finished have no socket, hence nothing to watch.
short HttpConnection::events() const {
    switch (state_) {
        case State::Connecting:
        case State::Sending:
            return POLLOUT;
        case State::Receiving:
            return POLLIN;
        default:
            return 0;
    }
}

// Call this even with revents 0: a lookup reports through no socket, and time-outs are noticed
// only here. The clock is checked after the step, so a response completed in this call still
// counts.
void HttpConnection::Advance(short revents, Clock::time_point now) {
    // poll() reports POLLERR and POLLHUP without being asked. Dropping them would hide a refused
    // connect from CheckConnected until the time-out.
    const short ready = revents & (events() | POLLERR | POLLHUP);
    switch (state_) {
        case State::Resolving:
            TakeLookup();
            break;
        case State::Connecting:
            if (ready) CheckConnected();
            break;
        case State::Sending:
            if (ready) Send();
            break;
        case State::Receiving:
            if (ready) Receive();
            break;
        case State::Finished:
            return;
    }
    if (!finished()) CheckTime(now);
}

// The thread gets copies of host and port plus its own share of the Lookup, so it never touches
// the connection.
void HttpConnection::StartLookup() {
    lookup_ = std::make_shared<Lookup>();
    try {
        std::thread([lookup = lookup_, host = url_.host, port = std::to_string(url_.port)] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* list = nullptr;
            const int code = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
            // Saved before anything else can overwrite errno.
            const int systemError = errno;
            // Locked only after getaddrinfo returns, so TakeLookup never waits for a slow lookup.
            std::lock_guard lock(lookup->mutex);
            lookup->code = code;
            lookup->systemError = systemError;
            for (addrinfo* entry = list; entry && code == 0; entry = entry->ai_next) {
                sockaddr_storage address{};
                std::memcpy(&address, entry->ai_addr, std::min<std::size_t>(entry->ai_addrlen, sizeof(address)));
                lookup->addresses.push_back(address);
            }
            if (list) freeaddrinfo(list);
            lookup->done = true;
        }).detach();
    } catch (const std::system_error& e) {
        // std::thread throws when no thread can be started; that becomes an ordinary failed
        // transfer.
        Finish("cannot look up host '" + url_.host + "': " + e.what());
    }
}

void HttpConnection::TakeLookup() {
    std::lock_guard lock(lookup_->mutex);
    // Still running: the state stays Resolving and the next Advance asks again.
    if (!lookup_->done) return;
    if (lookup_->code != 0) {
        // EAI_SYSTEM only says that the cause is in errno; other codes have a text of their own.
        const std::string reason = lookup_->code == EAI_SYSTEM ? std::strerror(lookup_->systemError)
                                                               : gai_strerror(lookup_->code);
        Finish("cannot resolve host '" + url_.host + "': " + reason);
        return;
    }
    addresses_ = std::move(lookup_->addresses);
    if (addresses_.empty()) {
        Finish("cannot resolve host '" + url_.host + "': no address");
        return;
    }
    ConnectNext();
}

// Tries the addresses in turn until one connects or starts to.
void HttpConnection::ConnectNext() {
    while (nextAddress_ < addresses_.size()) {
        // The index moves on before the attempt, so when CheckConnected calls back after a
        // failure, the next address is tried. All addresses share one connect deadline.
        const sockaddr_storage& address = addresses_[nextAddress_++];
        fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            lastConnectError_ = std::strerror(errno);
            continue;
        }
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), LengthOf(address)) == 0) {
            state_ = State::Sending;
            Send();
            return;
        }
        if (errno == EINPROGRESS) {
            state_ = State::Connecting;
            return;
        }
        // The text is taken before CloseSocket, as close() may change errno.
        lastConnectError_ = std::strerror(errno);
        CloseSocket();
    }
    Finish("cannot connect to " + Peer() + ": " + lastConnectError_);
}

// A non-blocking connect signals only that it has ended; SO_ERROR tells whether it succeeded.
void HttpConnection::CheckConnected() {
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        lastConnectError_ = std::strerror(error);
        CloseSocket();
        ConnectNext();
        return;
    }
    state_ = State::Sending;
    Send();
}

// sent_ survives between calls: if 120 of 200 bytes go out before the socket is full, the next
// call resumes at byte 120.
void HttpConnection::Send() {
    while (sent_ < request_.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd_, request_.data() + sent_, request_.size() - sent_, MSG_NOSIGNAL);
        if (n > 0) {
            sent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        Finish("cannot send the request to " + Peer() + ": " + std::strerror(errno));
        return;
    }
    state_ = State::Receiving;
    Receive();
}

void HttpConnection::Receive() {
    std::array<char, kReadBytes> buffer;
    // Data left when the count runs out stays in the socket, and poll() reports it again next
    // time.
    for (int reads = 0; reads < kReadsPerAdvance; ++reads) {
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            parser_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        } else if (n == 0) {
            // Close always leaves the parser done or failed, so the check below ends the transfer.
            parser_.Close();
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        } else {
            Finish("connection to " + Peer() + " lost: " + std::strerror(errno));
            return;
        }
        if (parser_.done() || parser_.failed()) {
            Finish(parser_.error());
            return;
        }
    }
}

void HttpConnection::CheckTime(Clock::time_point now) {
    const bool connected = state_ == State::Sending || state_ == State::Receiving;
    // connectDeadline_ is never later than the overall deadline, so the second branch applies only
    // once connected.
    if (!connected && now >= connectDeadline_) {
        const std::string budget = std::to_string(Milliseconds(connectBudget_)) + " ms";
        Finish(state_ == State::Resolving ? "connect timed out: looking up '" + url_.host + "' took over " + budget
                                          : "connect timed out: no connection to " + Peer() + " within " + budget);
    } else if (now >= limits_.deadline) {
        Finish("timed out: no complete response from " + Peer() + " within " +
               std::to_string(limits_.totalTimeout.count()) + " ms");
    }
}

// From here fd() is -1 and Advance does nothing more.
void HttpConnection::Finish(std::string error) {
    CloseSocket();
    lookup_.reset();
    state_ = State::Finished;
    error_ = std::move(error);
}

void HttpConnection::CloseSocket() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string HttpConnection::Peer() const { return url_.host + " port " + std::to_string(url_.port); }

}  // namespace engine
