#pragma once
// The social network's client: initialising it, logging the player in with
// read permissions, and sharing a link. Results are delivered on the main
// thread from the service's BeginFrame, on a frame after the call.

#include "engine/world.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct SocialLoginResult {
    bool cancelled = false;
    std::string error;
    std::string userId;                 // of the access token, when logged in
    std::vector<std::string> permissions;  // granted
};

struct SocialShareResult {
    bool cancelled = false;
    std::string error;   // empty on success
    std::string postId;  // empty when the service gives none
    std::string details;
};

class SocialClient {
public:
    virtual ~SocialClient() = default;
    // `visibilityChanged` hears the client hiding the game (true) and showing it again.
    virtual void Init(const std::string& appId, const std::string& locale, std::function<void()> initDone,
                      std::function<void(bool hidden)> visibilityChanged) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const SocialLoginResult&)> done) = 0;
    virtual void LogOut() = 0;
    virtual void ShareLink(const std::string& url, const std::string& title, const std::string& description,
                           const std::string& picture, std::function<void(const SocialShareResult&)> done) = 0;
};

class Social final : public Service {
public:
    static Social& Of(World& world);

    // The client in use; the local one until another is installed.
    SocialClient& client();
    void Install(std::unique_ptr<SocialClient> client);

    // Runs `completion` at the start of a later frame.
    void Post(std::function<void()> completion);
    void BeginFrame(World& world) override;

private:
    std::unique_ptr<SocialClient> client_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace engine
