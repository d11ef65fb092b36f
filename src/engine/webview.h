#pragma once
// The native side of the web views, toasts and share intents. The game calls
// its static methods by name with string arguments; it answers by method name
// with one string argument, delivered to the receiver from the service's
// BeginFrame, never from inside the call that caused it.

#include "engine/world.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class WebViewBridge {
public:
    virtual ~WebViewBridge() = default;
    virtual void CallStatic(const std::string& method, const std::vector<std::string>& args) = 0;
};

class WebViews final : public Service {
public:
    // The callbacks the local bridge sends.
    static constexpr const char* kOpenLink = "OpenLink";
    static constexpr const char* kExitApp = "ExitApp";
    static constexpr const char* kHidden = "OnWebViewHidden";

    using Receiver = std::function<void(const std::string& method, const std::string& arg)>;

    static WebViews& Of(World& world);

    // The bridge in use; the local one until another is installed.
    WebViewBridge& bridge();
    void Install(std::unique_ptr<WebViewBridge> bridge);

    void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
    // From the native side: queued for the receiver.
    void Send(const std::string& method, const std::string& arg);
    void BeginFrame(World& world) override;

private:
    std::unique_ptr<WebViewBridge> bridge_;
    Receiver receiver_;
    std::vector<std::pair<std::string, std::string>> queue_;
};

}  // namespace engine
