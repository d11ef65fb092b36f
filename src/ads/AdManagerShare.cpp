// The scheduler's follow operations: open the maker's page, mark it followed,
// pay the first time.

#include "ads/AdManager.h"

#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/trace.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Ads {

using engine::Log;

void AdManager::FollowPage(const char* pageSetting, const char* usedKey, int rewardCoins) {
    // The coins come with the first follow only: a second press of a follow
    // button, in this run or a later one, opens the page and pays nothing.
    const bool firstFollow = engine::Preferences::GetString(usedKey, Track::PrefKeys::False) != Track::PrefKeys::True;
    const std::string page = world().Get<engine::Device>().Setting(pageSetting);
    if (page.empty())
        Log::Warning("---- no \"{}\" setting: nothing to open", pageSetting);
    else
        world().Get<engine::Device>().OpenURL(page);
    engine::Preferences::SetString(usedKey, Track::PrefKeys::True);
    engine::Trace::Note(world(), "follow", usedKey);
    if (rewardCoins > 0 && firstFollow) AddCoinsWithDelay(2, rewardCoins, RewardDescType::Sharing);
}

void AdManager::FBLike(int rewardCoins) { FollowPage("facebookPage", Track::PrefKeys::FacebookUsed, rewardCoins); }
void AdManager::YoutubeSubscribe(int rewardCoins) {
    FollowPage("youtubePage", Track::PrefKeys::YoutubeUsed, rewardCoins);
}
void AdManager::TwitterFollow(int rewardCoins) { FollowPage("twitterPage", Track::PrefKeys::TwitterUsed, rewardCoins); }
void AdManager::InstagramFollow(int rewardCoins) {
    FollowPage("instagramPage", Track::PrefKeys::InstagramUsed, rewardCoins);
}

}  // namespace Halvorn::Ads
