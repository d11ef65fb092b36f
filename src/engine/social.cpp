/*
 * Creates the local client on first use and holds posted completions until the next BeginFrame.
 */
#include "engine/social.h"

#include "engine/localsocial.h"

namespace engine {

Social& Social::Of(World& world) { return world.Get<Social>(); }

SocialClient& Social::client() {
    if (!client_) client_ = std::make_unique<LocalSocialClient>(*World::Current());
    return *client_;
}

void Social::Install(std::unique_ptr<SocialClient> client) { client_ = std::move(client); }

void Social::Post(std::function<void()> completion) { queue_.push_back(std::move(completion)); }

void Social::BeginFrame(World&) {
    // Detached before running, so a completion that calls Post queues for the next frame and
    // leaves this loop undisturbed.
    auto due = std::move(queue_);
    queue_.clear();
    for (auto& completion : due) completion();
}

}  // namespace engine
