#pragma once
// Non-blocking HTTP(S) GET for the main thread: HttpClient starts transfers
// and moves them forward once per frame in Poll(); each HttpRequest is the
// handle its caller watches (isDone() to wait, onComplete to be told).
// http:// goes through the engine's own small client (HttpConnection);
// https:// through libcurl, opened when the first one starts.

#include "engine/image.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class HttpClient;
class HttpConnection;

// What kind of network the game may use. CarrierData is only ever forced
// (a desktop cannot tell a tethered phone from a LAN); detection gives the other two.
enum class Reachability { NotReachable, CarrierData, LocalNetwork };

// One network interface as far as reachability cares.
struct NetworkInterface {
    std::string name;
    bool up = false;          // administratively up and running
    bool loopback = false;
    bool hasAddress = false;  // carries an IPv4 or IPv6 address
};

// The machine's interfaces (getifaddrs), one entry per interface name.
std::vector<NetworkInterface> ListNetworkInterfaces();
// LocalNetwork when some non-loopback interface is up with an address, else NotReachable.
Reachability ReachabilityOf(const std::vector<NetworkInterface>& interfaces);

// One GET transfer. Results are valid once isDone(); until then status() is 0,
// body() holds what has arrived so far and bytesReceived() counts it.
class HttpRequest {
public:
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest();

    const std::string& url() const { return url_; }

    bool isDone() const { return done_; }
    // Done, no transport error and a 2xx status.
    bool ok() const { return done_ && error_.empty(); }
    // The final HTTP status after redirects; 0 when no response came.
    long status() const { return status_; }
    // Empty on success; otherwise what went wrong: a transport failure, a
    // time-out, the size limit, "offline", "cancelled", or "HTTP 404" style
    // text for a non-2xx status.
    const std::string& error() const { return error_; }
    const std::string& body() const { return body_; }

    // Body bytes received so far, and the announced length (-1 when the
    // server did not say), for progress bars.
    std::size_t bytesReceived() const { return body_.size(); }
    std::int64_t bytesExpected() const { return expected_; }

    // Decodes the body as a picture. Nullopt when the request failed (error
    // is the request's error) or the body is not a picture (error says so).
    std::optional<Image> Picture(std::string* error = nullptr) const;

    // Stops the transfer if it is still running (it becomes done with the
    // error "cancelled"); either way onComplete is not called after this.
    void Cancel();

    // Called once, from HttpClient::Poll on the main thread, when the request
    // is done; also for requests refused at once (on the next Poll). The
    // callback is released after the call, so it may capture the request's
    // shared_ptr without keeping it alive forever.
    std::function<void(const HttpRequest&)> onComplete;

private:
    friend class HttpClient;
    explicit HttpRequest(std::string url);
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self);

    std::string url_;
    bool done_ = false;
    bool notify_ = true;  // onComplete still due
    long status_ = 0;
    std::string error_;
    std::string body_;
    std::int64_t expected_ = -1;
    std::size_t maxBody_ = 0;
    bool overLimit_ = false;
    std::chrono::milliseconds connectTimeout_{};
    std::chrono::milliseconds totalTimeout_{};
    std::chrono::steady_clock::time_point deadline_;  // of the whole transfer, redirects included
    int redirectsLeft_ = 0;
    std::unique_ptr<HttpConnection> plain_;  // an http:// transfer while in flight
    void* easy_ = nullptr;           // an https:// transfer's curl handle while in flight
    HttpClient* client_ = nullptr;   // set while in flight, so Cancel can reach the client
    std::array<char, 256> curlError_{};  // CURL_ERROR_SIZE
};

// The engine's HTTP client; one per engine, used on the main thread only.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();  // in-flight requests end with the error "cancelled"
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET. Only http:// and https:// URLs are fetched (redirects
    // likewise); anything else, or any URL while NotReachable is forced, gives
    // a request that is already done with an error.
    std::shared_ptr<HttpRequest> Get(const std::string& url);

    // Moves every transfer forward without waiting and completes the ones that
    // finished, calling their onComplete. Call once per frame.
    void Poll();

    // Requests in flight plus finished ones whose onComplete is still due.
    std::size_t pendingCount() const { return active_.size() + finished_.size(); }

    // Limits for requests started after the call.
    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    void SetTotalTimeout(std::chrono::milliseconds timeout) { totalTimeout_ = timeout; }
    void SetMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }
    std::chrono::milliseconds connectTimeout() const { return connectTimeout_; }
    std::chrono::milliseconds totalTimeout() const { return totalTimeout_; }
    std::size_t maxBodyBytes() const { return maxBodyBytes_; }

    // The forced value if any (--offline forces NotReachable), else what the
    // network interfaces say.
    Reachability reachability() const;
    void ForceReachability(std::optional<Reachability> forced) { forced_ = forced; }

    static constexpr int kMaxRedirects = 5;

private:
    friend class HttpRequest;
    std::shared_ptr<HttpRequest> Refuse(std::shared_ptr<HttpRequest> request, std::string error);
    bool Start(HttpRequest& request, const std::string& url, std::string* error);
    bool StartCurl(HttpRequest& request, const std::string& url, std::string* error);
    void PollPlain();
    void PollCurl();
    void FinishPlain(HttpRequest& request);
    bool FollowRedirect(HttpRequest& request);
    void Finish(HttpRequest& request, int curlCode);
    void Complete(HttpRequest& request);
    void Cancel(HttpRequest& request);
    void Detach(HttpRequest& request);
    bool EnsureStarted();

    void* multi_ = nullptr;
    bool startTried_ = false;
    std::vector<std::shared_ptr<HttpRequest>> active_;
    std::vector<std::shared_ptr<HttpRequest>> finished_;  // onComplete due on the next Poll
    std::chrono::milliseconds connectTimeout_{10'000};
    std::chrono::milliseconds totalTimeout_{30'000};
    std::size_t maxBodyBytes_ = 8u << 20;
    std::optional<Reachability> forced_;
};

}  // namespace engine

#include "engine/world.h"

namespace engine {

// The world's HTTP client, polled once per frame at the start of the frame so
// that completions reach the game on the main thread.
class HttpService : public Service {
public:
    int order() const override { return -50; }
    void BeginFrame(World&) override { client.Poll(); }
    HttpClient client;
    // The process-wide switch of --offline: new services start forced offline.
    static void SetOfflineByDefault(bool offline);
    HttpService();
};

}  // namespace engine
