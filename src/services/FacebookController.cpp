/*
 * Runs login and link sharing through the world's social client and logs what comes back. Awake
 * publishes the component as the shared instance and gets the client initialised; the app is
 * activated at once if the client is ready, otherwise from InitCallback. Requests that report back
 * to the controller capture an engine::Ref to it and test it first, so a reply that arrives after
 * the controller has gone is dropped. Login state is not kept here but asked of the client each
 * time.
 */
#include "services/FacebookController.h"

#include "ads/AdManager.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/social.h"
#include "engine/world.h"

namespace Halvorn::Services {

using engine::Log;

FacebookController* FacebookController::instance = nullptr;

void FacebookController::Awake() {
    instance = this;
    auto& client = engine::Social::Of(world()).client();
    if (!client.IsInitialized()) {
        Log::Info("------- FB not initialized call Init");
        engine::Ref<FacebookController> self(this);
        client.Init(world().Get<engine::Device>().Setting("socialAppId"), "en_US",
                    [self] { if (self) self->InitCallback(); },
                    [](bool hidden) { Log::Info("------- FB hides the game: {}", hidden); });
    } else {
        Log::Info("------- FB already initialized call activate app");
        client.ActivateApp();
    }
}

void FacebookController::OnDestroy() {
    // If a second controller's Awake has already taken the pointer over, destroying the first must
    // leave the newer one in place.
    if (instance == this) instance = nullptr;
}

void FacebookController::InitCallback() {
    Log::Info("------ InitCallback");
    auto& client = engine::Social::Of(world()).client();
    // The callback brings no result with it, so the client is asked again before the app is
    // activated.
    if (client.IsInitialized()) {
        Log::Info("------- FB initialized successfully");
        client.ActivateApp();
    } else {
        Log::Warning("------- FB failed to initialize");
    }
}

void FacebookController::FBLogIn() {
    auto& client = engine::Social::Of(world()).client();
    // The method works as a toggle: a player who is already logged in is logged out, and no new
    // login starts.
    if (client.IsLoggedIn()) {
        FBLogOut();
        return;
    }
    engine::Ref<FacebookController> self(this);
    client.LogInWithReadPermissions(perms, [self](const engine::SocialLoginResult& r) {
        if (self) self->AuthCallback(r);
    });
}

void FacebookController::FBLogOut() { engine::Social::Of(world()).client().LogOut(); }

void FacebookController::AuthCallback(const engine::SocialLoginResult& result) {
    if (engine::Social::Of(world()).client().IsLoggedIn() && result.error.empty() && !result.cancelled) {
        Log::Info("------ FB login successfull");
        Log::Info("{}", result.userId);
        for (const auto& permission : result.permissions) Log::Info("{}", permission);
    } else {
        Log::Info("User cancelled login");
    }
}

void FacebookController::FBShare() {
    // Without an ad manager the link is an empty string, and the share call is still made.
    const std::string link = Ads::AdManager::instance ? Ads::AdManager::instance->ShareUrl : std::string();
    engine::Ref<FacebookController> self(this);
    engine::Social::Of(world()).client().ShareLink(link, "", "", "", [self](const engine::SocialShareResult& r) {
        if (self) self->ShareCallback(r);
    });
}

void FacebookController::ShareCallback(const engine::SocialShareResult& result) {
    if (result.cancelled || !result.error.empty())
        Log::Info("ShareLink Error: {}", result.cancelled ? std::string("cancelled") : result.error);
    else if (result.postId.empty())
        Log::Info("-------- ShareLink success!");
    else
        Log::Info("ShareLink Error 222: {}", result.details.empty() ? result.postId : result.details);
}

namespace {
const auto registration = engine::RegisterComponent<FacebookController>("FacebookController");
}

}  // namespace Halvorn::Services
