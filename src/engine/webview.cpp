/*
 * Holds the messages sent to the game until BeginFrame, which passes each one to the receiver in
 * the order sent, or drops it when none is set.
 */
#include "engine/webview.h"

#include "engine/localwebview.h"

namespace engine {

WebViews& WebViews::Of(World& world) { return world.Get<WebViews>(); }

WebViewBridge& WebViews::bridge() {
    if (!bridge_) bridge_ = std::make_unique<LocalWebViewBridge>(*World::Current());
    return *bridge_;
}

void WebViews::Install(std::unique_ptr<WebViewBridge> bridge) { bridge_ = std::move(bridge); }

void WebViews::Send(const std::string& method, const std::string& arg) { queue_.emplace_back(method, arg); }

void WebViews::BeginFrame(World&) {
    // Moved out first, so a Send from the receiver waits for the next frame.
    auto due = std::move(queue_);
    queue_.clear();
    for (auto& [method, arg] : due)
        if (receiver_) receiver_(method, arg);
}

}  // namespace engine
