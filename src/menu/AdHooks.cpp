#include "menu/AdHooks.h"

#include "engine/log.h"
#include "engine/uisystem.h"
#include "engine/world.h"

namespace Halvorn::Track::AdHooks {

namespace {
void Skipped(const std::string& what) { engine::Log::Info("no ad layer: {} skipped", what); }
}  // namespace

void RunActions(const std::string& pageType, int level, int score) {
    Skipped(fmt::format("RunActions {} {} {}", pageType, level, score));
}

bool SchedulerPresent() { return false; }

void ShowBanner() {}
void HideBanner() {}
void ShowMediumBanner() {}
bool IsMediumBanner() { return false; }

void ShowRewardVideo(int coins) { Skipped(fmt::format("rewarded video for {} coins", coins)); }
void ShowRewardVideoWithCallback(std::function<void(bool)>) { Skipped("rewarded video"); }
void FacebookShare(int rewardCoins) { Skipped(fmt::format("share for {} coins", rewardCoins)); }
void FBShare() { Skipped("share"); }
void ShowMoreGames() { Skipped("more games"); }
void ShowLeaderBoards() { Skipped("leaderboards"); }
void ShowAchievements() { Skipped("achievements"); }

void ShowToast(const std::string& text) {
    if (engine::World* world = engine::World::Current()) engine::ui::UISystem::Of(*world).ShowToast(text);
}

bool NetworkReachable() { return false; }
bool WebViewShowing() { return false; }
std::string ExitLink() { return {}; }
void BackPressedAction() {}

}  // namespace Halvorn::Track::AdHooks
