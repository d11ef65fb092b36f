#include "engine/http.h"

#include "engine/httpconnection.h"
#include "engine/httpurl.h"
#include "engine/log.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace engine {

namespace {

static_assert(CURL_ERROR_SIZE <= 256, "HttpRequest::curlError_ must hold CURL_ERROR_SIZE bytes");

void GlobalInitOnce() {
    // curl_global_init is not thread-safe and must run before any other curl
    // call; a function-local static gives exactly one call.
    static const bool initialised = [] {
        const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK) Log::Error("http: curl_global_init failed: {}", curl_easy_strerror(code));
        return code == CURLE_OK;
    }();
    (void)initialised;
}

// True for http:// and https:// (any letter case). Checked before curl sees
// the URL so that other schemes never reach a protocol handler.
bool IsWebUrl(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    const std::string scheme = LowerAscii(std::string_view(url).substr(0, colon));
    return scheme == "http" || scheme == "https";
}

std::string SchemeOf(const std::string& url) {
    const auto colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

bool IsHttpsUrl(const std::string& url) { return LowerAscii(SchemeOf(url)) == "https"; }

// A finished transfer's error for its final status: none for 2xx, "HTTP 404" style otherwise.
std::string StatusError(long status) {
    return status >= 200 && status <= 299 ? std::string() : "HTTP " + std::to_string(status);
}

}  // namespace

// ---------------------------------------------------------------------------
// Reachability

std::vector<NetworkInterface> ListNetworkInterfaces() {
    std::vector<NetworkInterface> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return result;
    // getifaddrs gives one entry per address (plus a link-level one), so merge by name.
    std::map<std::string, NetworkInterface> byName;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name) continue;
        NetworkInterface& item = byName[entry->ifa_name];
        item.name = entry->ifa_name;
        item.up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (entry->ifa_addr &&
            (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6))
            item.hasAddress = true;
    }
    freeifaddrs(list);
    for (auto& [name, item] : byName) result.push_back(std::move(item));
    return result;
}

Reachability ReachabilityOf(const std::vector<NetworkInterface>& interfaces) {
    for (const NetworkInterface& item : interfaces)
        if (item.up && !item.loopback && item.hasAddress) return Reachability::LocalNetwork;
    return Reachability::NotReachable;
}

// ---------------------------------------------------------------------------
// HttpRequest

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}

HttpRequest::~HttpRequest() = default;

std::optional<Image> HttpRequest::Picture(std::string* error) const {
    if (!done_) {
        if (error) *error = "request is still running";
        return std::nullopt;
    }
    if (!ok()) {
        if (error) *error = error_;
        return std::nullopt;
    }
    return DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()), error);
}

void HttpRequest::Cancel() {
    notify_ = false;
    onComplete = nullptr;
    if (client_) client_->Cancel(*this);
}

std::size_t HttpRequest::OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<HttpRequest*>(self);
    const std::size_t bytes = size * count;
    curl_off_t length = -1;
    if (curl_easy_getinfo(request.easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        request.expected_ = length;
    if (request.body_.size() + bytes > request.maxBody_) {
        // Returning fewer bytes than given makes curl abort the transfer.
        request.overLimit_ = true;
        return 0;
    }
    request.body_.append(data, bytes);
    return bytes;
}

// ---------------------------------------------------------------------------
// HttpClient

HttpClient::HttpClient() = default;

// libcurl and what it pulls in (TLS among others) start with the first
// transfer: an offline run, or one that never fetches, does not pay for them.
bool HttpClient::EnsureStarted() {
    if (startTried_) return multi_ != nullptr;
    startTried_ = true;
    GlobalInitOnce();
    multi_ = curl_multi_init();
    if (!multi_) Log::Error("http: curl_multi_init failed; every request will fail");
    return multi_ != nullptr;
}

HttpClient::~HttpClient() {
    for (auto& request : active_) {
        Detach(*request);
        request->done_ = true;
        request->error_ = "cancelled";
        request->notify_ = false;
        request->onComplete = nullptr;
    }
    for (auto& request : finished_) {
        request->client_ = nullptr;
        request->notify_ = false;
        request->onComplete = nullptr;
    }
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

Reachability HttpClient::reachability() const {
    if (forced_) return *forced_;
    return ReachabilityOf(ListNetworkInterfaces());
}

std::shared_ptr<HttpRequest> HttpClient::Refuse(std::shared_ptr<HttpRequest> request, std::string error) {
    Log::Info("http: GET {} refused: {}", request->url_, error);
    request->done_ = true;
    request->error_ = std::move(error);
    request->client_ = this;
    finished_.push_back(request);
    return request;
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url) {
    std::shared_ptr<HttpRequest> request(new HttpRequest(url));
    if (!IsWebUrl(url))
        return Refuse(std::move(request),
                      "unsupported URL scheme '" + SchemeOf(url) + "': only http and https can be fetched");
    if (forced_ == Reachability::NotReachable) return Refuse(std::move(request), "offline");

    request->maxBody_ = maxBodyBytes_;
    request->connectTimeout_ = connectTimeout_;
    request->totalTimeout_ = totalTimeout_;
    request->deadline_ = std::chrono::steady_clock::now() + totalTimeout_;
    request->redirectsLeft_ = kMaxRedirects;
    std::string error;
    if (!Start(*request, url, &error)) return Refuse(std::move(request), std::move(error));
    active_.push_back(request);
    return request;
}

// Plain http:// stays with our own client; https:// (also when a redirect
// leads there) needs TLS, which is libcurl's.
bool HttpClient::Start(HttpRequest& request, const std::string& url, std::string* error) {
    request.client_ = this;
    if (IsHttpsUrl(url)) {
        request.plain_.reset();
        return StartCurl(request, url, error);
    }
    const auto parsed = HttpUrl::Parse(url, error);
    if (!parsed) return false;
    const HttpConnection::Limits limits{request.connectTimeout_, request.totalTimeout_, request.deadline_,
                                        request.maxBody_};
    request.plain_ = std::make_unique<HttpConnection>(*parsed, request.body_, limits);
    return true;
}

bool HttpClient::StartCurl(HttpRequest& request, const std::string& url, std::string* error) {
    if (!EnsureStarted()) {
        *error = "HTTP client failed to start";
        return false;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        *error = "cannot create a transfer";
        return false;
    }
    request.easy_ = easy;
    // What is left of the total after the plain hops that led here.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline_ -
                                                                            std::chrono::steady_clock::now());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // The URL was checked above; this also holds for every redirect target.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(request.redirectsLeft_));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout_.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(left.count())));
    // No signals: time-outs must not rely on SIGALRM in a game process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Stops early when the announced length is already too big; the write
    // callback catches bodies of unannounced length.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBody_));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.curlError_.data());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tramline");

    const CURLMcode added = curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    if (added != CURLM_OK) {
        curl_easy_cleanup(easy);
        request.easy_ = nullptr;
        *error = std::string("cannot start transfer: ") + curl_multi_strerror(added);
        return false;
    }
    return true;
}

void HttpClient::Poll() {
    PollPlain();
    PollCurl();

    // Callbacks run after the transfers moved: they may start or cancel requests.
    std::vector<std::shared_ptr<HttpRequest>> finished;
    finished.swap(finished_);
    for (auto& request : finished) {
        request->client_ = nullptr;
        if (!request->notify_) continue;
        request->notify_ = false;
        // Moved out so the callback (and whatever it captured) is released after the call.
        auto callback = std::move(request->onComplete);
        request->onComplete = nullptr;
        if (callback) callback(*request);
    }
}

// One poll() without waiting over every plain socket, then each transfer
// takes its step (lookups and time limits are checked even without events).
void HttpClient::PollPlain() {
    std::vector<std::shared_ptr<HttpRequest>> plain;
    std::vector<pollfd> sockets;
    for (const auto& request : active_)
        if (request->plain_) {
            plain.push_back(request);
            sockets.push_back({request->plain_->fd(), request->plain_->events(), 0});
        }
    if (plain.empty()) return;
    if (::poll(sockets.data(), sockets.size(), 0) < 0)
        for (pollfd& item : sockets) item.revents = 0;
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < plain.size(); ++i) {
        HttpRequest& request = *plain[i];
        request.plain_->Advance(sockets[i].revents, now);
        const HttpResponseParser& response = request.plain_->response();
        if (response.headersComplete() && !response.isRedirect()) request.expected_ = response.contentLength();
        if (request.plain_->finished()) FinishPlain(request);
    }
}

void HttpClient::PollCurl() {
    if (!multi_) return;
    const bool anyCurl = std::any_of(active_.begin(), active_.end(), [](const auto& r) { return r->easy_ != nullptr; });
    if (!anyCurl) return;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    const CURLMcode code = curl_multi_perform(multi, &running);
    if (code != CURLM_OK) Log::Warning("http: curl_multi_perform: {}", curl_multi_strerror(code));
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message dies with the handle's removal, so copy what is needed first.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        char* priv = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
        Finish(*reinterpret_cast<HttpRequest*>(priv), result);
    }
}

void HttpClient::FinishPlain(HttpRequest& request) {
    const HttpConnection& connection = *request.plain_;
    const HttpResponseParser& response = connection.response();
    if (connection.error().empty() && response.isRedirect()) {
        // Followed: the request goes on. Refused: the connection may be gone, the error is set.
        if (FollowRedirect(request)) return;
    } else {
        request.status_ = response.headersComplete() ? response.status() : 0;
        if (!connection.error().empty())
            request.error_ = connection.error();
        else
            request.error_ = StatusError(request.status_);
    }
    request.plain_.reset();
    Complete(request);
}

// True when the transfer goes on at the new place; false with the request's
// error set when the redirect may not be followed.
bool HttpClient::FollowRedirect(HttpRequest& request) {
    const HttpConnection& connection = *request.plain_;
    request.status_ = connection.response().status();
    if (request.redirectsLeft_ == 0) {
        request.error_ = "too many redirects: more than " + std::to_string(kMaxRedirects);
        return false;
    }
    const std::string next = connection.url().Resolve(connection.response().location());
    std::string error;
    if (!IsWebUrl(next)) {
        request.error_ = "redirect refused: unsupported URL scheme '" + SchemeOf(next) + "'";
        return false;
    }
    --request.redirectsLeft_;
    request.body_.clear();
    request.expected_ = -1;
    if (!Start(request, next, &error)) {
        request.plain_.reset();
        request.error_ = "redirect refused: " + error;
        return false;
    }
    request.status_ = 0;
    return true;
}

void HttpClient::Finish(HttpRequest& request, int curlCode) {
    auto* easy = static_cast<CURL*>(request.easy_);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (request.expected_ < 0) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            request.expected_ = length;
    }
    request.status_ = status;

    const auto code = static_cast<CURLcode>(curlCode);
    const std::string detail = request.curlError_[0] ? std::string(request.curlError_.data())
                                                     : std::string(curl_easy_strerror(code));
    if (code == CURLE_OK) {
        request.error_ = StatusError(status);
    } else if (request.overLimit_ || code == CURLE_FILESIZE_EXCEEDED) {
        request.error_ = "response body larger than the limit of " + std::to_string(request.maxBody_) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        // Tell "nobody answered" from "the server was too slow".
        curl_off_t connected = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
        request.error_ = (connected == 0 ? "connect timed out: " : "timed out: ") + detail;
    } else {
        request.error_ = detail;
    }
    Detach(request);
    Complete(request);
}

void HttpClient::Complete(HttpRequest& request) {
    if (!request.error_.empty()) Log::Info("http: GET {} failed: {}", request.url_, request.error_);
    request.client_ = this;  // until its onComplete has run
    request.done_ = true;
    const auto it = std::find_if(active_.begin(), active_.end(),
                                 [&](const auto& item) { return item.get() == &request; });
    if (it != active_.end()) {
        finished_.push_back(std::move(*it));
        active_.erase(it);
    }
}

void HttpClient::Cancel(HttpRequest& request) {
    const auto matches = [&](const auto& item) { return item.get() == &request; };
    if (const auto it = std::find_if(active_.begin(), active_.end(), matches); it != active_.end()) {
        Detach(request);
        request.done_ = true;
        request.error_ = "cancelled";
        active_.erase(it);  // may release the last reference: touch nothing after this
        return;
    }
    if (const auto it = std::find_if(finished_.begin(), finished_.end(), matches); it != finished_.end()) {
        request.client_ = nullptr;
        finished_.erase(it);
    }
}

void HttpClient::Detach(HttpRequest& request) {
    request.plain_.reset();
    if (request.easy_) {
        auto* easy = static_cast<CURL*>(request.easy_);
        if (multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
        curl_easy_cleanup(easy);
        request.easy_ = nullptr;
    }
    request.client_ = nullptr;
}

}  // namespace engine

namespace engine {

namespace {
bool offlineByDefault = false;
}

void HttpService::SetOfflineByDefault(bool offline) { offlineByDefault = offline; }

HttpService::HttpService() {
    if (offlineByDefault) client.ForceReachability(Reachability::NotReachable);
}

}  // namespace engine
