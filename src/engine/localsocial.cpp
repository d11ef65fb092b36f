/*
 * Carries out social calls on this machine. The state flags change at once, while finished results
 * are handed to Social's Post rather than to the caller's function directly. ShareLink runs
 * through Share, whose false return becomes the error text in the posted result. Empty callbacks
 * are skipped.
 */
#include "engine/localsocial.h"

#include "engine/device.h"
#include "engine/log.h"

#include <cctype>

namespace engine {


LocalSocialClient::LocalSocialClient(World& world) : world_(world) {
    sharePage = world.Get<Device>().Setting("socialSharePage");
}

std::string LocalSocialClient::PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned because isalnum is undefined for most negative values, and a
    // negative c >> 4 would index before the table.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits give the first digit, the low four the second: a space, 0x20,
            // becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void LocalSocialClient::Init(const std::string&, const std::string&, std::function<void()> initDone,
                             std::function<void(bool)>) {
    initialized_ = true;
    if (initDone) Social::Of(world_).Post(std::move(initDone));
}

void LocalSocialClient::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                 std::function<void(const SocialLoginResult&)> done) {
    loggedIn_ = true;
    SocialLoginResult result;
    result.userId = kLocalUserId;
    result.permissions = permissions;
    if (done) Social::Of(world_).Post([done = std::move(done), result] { done(result); });
}

bool LocalSocialClient::Share(const std::string& link) {
    auto& device = world_.Get<Device>();
    // The clipboard is filled before the page is tried, so a false return still leaves this step
    // done.
    device.SetClipboardText(link);
    if (sharePage.empty()) {
        Log::Warning("social: no share page is set; the link is on the clipboard only");
        return false;
    }
    return device.OpenURL(sharePage + PercentEncode(link));
}

void LocalSocialClient::ShareLink(const std::string& url, const std::string&, const std::string&,
                                  const std::string&, std::function<void(const SocialShareResult&)> done) {
    SocialShareResult result;
    if (!Share(url)) result.error = "the share page could not be opened";
    if (done) Social::Of(world_).Post([done = std::move(done), result] { done(result); });
}

}  // namespace engine
