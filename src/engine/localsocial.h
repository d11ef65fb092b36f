#pragma once
// The social client on a desktop: logging in signs in a local player, and
// sharing a link puts it on the clipboard and opens the service's share page
// in the browser. Links go only through the device's OpenURL.

#include "engine/social.h"

#include <string>

namespace engine {

class LocalSocialClient final : public SocialClient {
public:
    static constexpr const char* kLocalUserId = "local-player";

    explicit LocalSocialClient(World& world);

    // The share page, to which the shared link is appended percent-encoded;
    // the setting "socialSharePage" when it is set.
    std::string sharePage;

    void Init(const std::string& appId, const std::string& locale, std::function<void()> initDone,
              std::function<void(bool hidden)> visibilityChanged) override;
    bool IsInitialized() const override { return initialized_; }
    void ActivateApp() override { activated_ = true; }
    bool activated() const { return activated_; }
    bool IsLoggedIn() const override { return loggedIn_; }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const SocialLoginResult&)> done) override;
    void LogOut() override { loggedIn_ = false; }
    void ShareLink(const std::string& url, const std::string& title, const std::string& description,
                   const std::string& picture, std::function<void(const SocialShareResult&)> done) override;

    // Puts `link` on the clipboard and opens the share page for it; false when the page was refused.
    bool Share(const std::string& link);
    static std::string PercentEncode(const std::string& text);

private:
    World& world_;
    bool initialized_ = false;
    bool activated_ = false;
    bool loggedIn_ = false;
};

}  // namespace engine
