/*
 * Passes the pages' calls to the ad manager, banner and web-view instances, testing the instance
 * pointer at each call, so no start-up order is needed here. Without an instance the banner calls
 * do nothing silently and the queries answer false or an empty string. The other actions log what
 * was skipped, except the toast, which falls back to the UI's own.
 */
#include "menu/AdHooks.h"

#include "ads/AdManager.h"
#include "ads/WebViewController.h"
#include "ads/bannerAd.h"
#include "engine/log.h"
#include "engine/uisystem.h"
#include "engine/world.h"

#include <optional>

namespace Halvorn::Track::AdHooks {

using Ads::AdManager;
using Ads::bannerAd;

namespace {
void Skipped(const std::string& what) { engine::Log::Info("no ad layer: {} skipped", what); }

// Tries the enum values from 0 up to PreLF and compares their names exactly, case included. This
// relies on PreLF being the highest value: a page type added after it would not be found.
std::optional<Ads::PageType> PageOf(const std::string& name) {
    for (int v = 0; v <= static_cast<int>(Ads::PageType::PreLF); ++v) {
        const auto page = static_cast<Ads::PageType>(v);
        if (Ads::PageTypeName(page) == name) return page;
    }
    return std::nullopt;
}
}  // namespace

void RunActions(const std::string& pageType, int level, int score) {
    auto page = PageOf(pageType);
    // The name is checked before the instance, so an unknown page name is logged as an error even
    // when there is no ad manager.
    if (!page) {
        engine::Log::Error("ad page actions: no page type named '{}'", pageType);
        return;
    }
    if (AdManager::instance)
        AdManager::instance->RunActions(*page, level, score);
    else
        Skipped(fmt::format("RunActions {} {} {}", pageType, level, score));
}

bool SchedulerPresent() { return AdManager::instance != nullptr; }

void ShowBanner() {
    if (bannerAd::instance) bannerAd::instance->showBanner();
}
void HideBanner() {
    if (bannerAd::instance) bannerAd::instance->HideBanner();
}
void ShowMediumBanner() {
    if (bannerAd::instance) bannerAd::instance->showMediumBanner();
}
bool IsMediumBanner() { return bannerAd::instance && bannerAd::instance->IsMediumBanner; }

void ShowRewardVideo(int coins) {
    if (AdManager::instance)
        AdManager::instance->ShowRewardVideo(coins, Ads::RewardType::Coins);
    else
        Skipped(fmt::format("rewarded video for {} coins", coins));
}

void ShowRewardVideoWithCallback(std::function<void(bool)> done) {
    if (AdManager::instance)
        AdManager::instance->ShowRewardVideoWithCallback(std::move(done));
    else
        Skipped("rewarded video");
}

void FacebookShare(int rewardCoins) {
    if (AdManager::instance)
        AdManager::instance->FacebookShare(rewardCoins);
    else
        Skipped(fmt::format("share for {} coins", rewardCoins));
}
void FBShare() { FacebookShare(0); }
void ShowMoreGames() {
    if (AdManager::instance) AdManager::instance->ShowMoreGames(); else Skipped("more games");
}
void ShowLeaderBoards() {
    if (AdManager::instance) AdManager::instance->ShowLeaderBoards(); else Skipped("leaderboards");
}
void ShowAchievements() {
    if (AdManager::instance) AdManager::instance->ShowAchievements(); else Skipped("achievements");
}

void ShowToast(const std::string& text) {
    if (AdManager::instance)
        AdManager::instance->ShowToast(text);
    else if (engine::World* world = engine::World::Current())
        engine::ui::UISystem::Of(*world).ShowToast(text);
}

// False means either no connection or no manager; the caller cannot tell which.
bool NetworkReachable() { return AdManager::instance && AdManager::instance->isWifi_OR_Data_Availble(); }
bool WebViewShowing() {
    const auto* view = Ads::WebViewController::instance;
    return view && (view->showWebView || view->showExitView);
}
// An empty string covers both a missing manager and an empty link, and the exit pop-up then opens
// its own page.
std::string ExitLink() { return AdManager::instance ? AdManager::instance->ExitLink : std::string(); }
void BackPressedAction() {
    if (Ads::WebViewController::instance)
        Ads::WebViewController::instance->BackPressedAction();
    else
        Skipped("web-view back action");
}

}  // namespace Halvorn::Track::AdHooks
