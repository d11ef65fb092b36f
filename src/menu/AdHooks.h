#pragma once
// The menu and result pages' calls into the advertising, reward and
// game-services layer. Each call is made only when the single instance it
// needs exists; while that layer is absent every call is skipped (with a log
// line), so the pages play the same with or without it.

#include <functional>
#include <string>

namespace Halvorn::Track::AdHooks {

// The ad scheduler's page actions: `pageType` is the page's name ("LC", "LF",
// "ShowNewAd", "RequestNewAd", "Upgrade", "LvlSelection", "InGame").
void RunActions(const std::string& pageType, int level, int score);
bool SchedulerPresent();

void ShowBanner();
void HideBanner();
void ShowMediumBanner();
// True only when a banner component exists and its medium banner is showing.
bool IsMediumBanner();

// A rewarded video worth `coins` of reward type Coins.
void ShowRewardVideo(int coins);
// A rewarded video whose result goes to `done` (true when watched to the end);
// without a scheduler `done` is not called.
void ShowRewardVideoWithCallback(std::function<void(bool success)> done);
void FacebookShare(int rewardCoins);
void FBShare();
void ShowMoreGames();
void ShowLeaderBoards();
void ShowAchievements();

// The scheduler's toast; without a scheduler the UI's own toast.
void ShowToast(const std::string& text);

// The exit pop-up's questions to the scheduler and the web-view controller.
bool NetworkReachable();
bool WebViewShowing();
std::string ExitLink();
void BackPressedAction();

}  // namespace Halvorn::Track::AdHooks
