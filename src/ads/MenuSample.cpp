/*
 * Offers one button for each framework call a menu can make and keeps the coin label in step with
 * the saved count. Awake builds the screen if the scene gives no coin text, and Start then fills
 * in the label and runs the manager's actions for the menu page. Most buttons forward straight to
 * a shared controller, while Play changes scene and Watch video pays its coins from a callback.
 * Each controller is looked up at the moment of use, so a button whose controller is absent does
 * nothing.
 */
#include "ads/MenuSample.h"

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/CoinsAddedPopUp.h"
#include "ads/SampleScreen.h"
#include "ads/WebViewController.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/PrefKeys.h"
#include "services/FacebookController.h"

namespace Halvorn::Ads {

using engine::Log;
namespace Keys = Track::PrefKeys;

void MenuSample::Awake() {
    if (!CoinsTxt) Build();
}

void MenuSample::Build() {
    SampleScreen screen(*this, "MenuSample", "Menu sample");
    CoinsTxt = screen.AddText("SampleCoins", "", -90);
    // Looking the manager up inside the lambda gives each click the current pointer, not the one
    // that was valid while the screen was being built.
    auto manager = [] { return AdManager::instance; };
    // Buttons that call this object capture a Ref and test it, so a click after the menu is gone
    // has no effect.
    engine::Ref<MenuSample> self(this);
    screen.AddButton("SamplePlay", "Play", [self] { if (self) self->PlayClick(); });
    screen.AddButton("SampleWatchVideo", "Watch video", [self] { if (self) self->WatchVideoClick(); });
    screen.AddButton("SampleLeaderboards", "Leaderboards", [manager] { if (auto* m = manager()) m->ShowLeaderBoards(); });
    screen.AddButton("SampleAchievements", "Achievements", [manager] { if (auto* m = manager()) m->ShowAchievements(); });
    screen.AddButton("SampleMoreGames", "More games", [manager] { if (auto* m = manager()) m->ShowMoreGames(); });
    screen.AddButton("SampleSocialLogin", "Social login", [] {
        if (auto* fb = Services::FacebookController::instance) fb->FBLogIn();
    });
    screen.AddButton("SampleSocialShare", "Social share", [] {
        if (auto* fb = Services::FacebookController::instance) fb->FBShare();
    });
    screen.AddButton("SampleSubmitScore", "Submit score 1000", [manager] { if (auto* m = manager()) m->SubmitScore(1000); });
    screen.AddButton("SampleShowAd", "Show interstitial", [manager] { if (auto* m = manager()) m->ShowAd(); });
    screen.AddButton("SampleRewardVideo", "Rewarded video 1000", [manager] {
        if (auto* m = manager()) m->ShowRewardVideo(1000, RewardType::Coins);
    });
    screen.AddButton("SampleInterstitialA", "Network A interstitial", [] {
        if (auto* a = AdController::instance) {
            // The load is requested before the show, within the same click.
            a->LoadInterstitialA();
            a->ShowInterstitialA();
        }
    });
    screen.AddButton("SampleRewardedA", "Network A rewarded", [] {
        if (auto* a = AdController::instance) a->ShowRewardedA();
    });
    // Beyond a game menu's calls: the pages the scheduler opens on its own,
    // so that input scripts reach each of them from here.
    screen.AddButton("SampleRatePopUp", "Rate pop-up", [manager] { if (auto* m = manager()) m->ShowRatePopUp(); });
    screen.AddButton("SampleSharePopUp", "Share pop-up", [manager] { if (auto* m = manager()) m->ShowSharePopUp(); });
    screen.AddButton("SampleSocialBtns", "Follow buttons", [manager] { if (auto* m = manager()) m->ShowSocialBtns(); });
    screen.AddButton("SampleMoreGamesStrip", "More-games strip", [manager] {
        if (auto* m = manager()) m->ShowLCMoreGames();
    });
}

void MenuSample::Update() {
    // The back key does what the game's exit handling does: close a web view or offer the exit view.
    if (world().Get<engine::Input>().GetKeyDown(engine::KeyCode::Escape))
        if (auto* webView = WebViewController::instance) webView->BackPressedAction();
}

void MenuSample::Start() {
    RefreshCoins();
    if (auto* m = AdManager::instance) m->RunActions(PageType::Menu, 1, 0);
}

void MenuSample::RefreshCoins() {
    // The default stands in until a count has been saved, so the label has a number on the first
    // run too.
    if (CoinsTxt) CoinsTxt->text = "Coins:" + std::to_string(engine::Preferences::GetInt(Keys::MyCoins, Keys::MyCoinsDefault));
}

void MenuSample::PlayClick() {
    Log::Info("PlayClick");
    world().scenes().LoadScene("LevelSelectionSample");
}

void MenuSample::WatchVideoClick() {
    Log::Info("---- MenuWatchVideo Click");
    auto* manager = AdManager::instance;
    if (!manager) return;
    engine::Ref<MenuSample> self(this);
    manager->ShowRewardVideoWithCallback([self](bool rewarded) {
        // An unrewarded video leaves the count, the label and the pop-up untouched.
        if (!rewarded) return;
        // The coins are saved before the menu is tested, so the reward is kept even if the menu
        // has gone by the time the video ends. A saved 500 becomes 1500, and the label then reads
        // "Coins:1500".
        engine::Preferences::SetInt(Keys::MyCoins, engine::Preferences::GetInt(Keys::MyCoins, Keys::MyCoinsDefault) + 1000);
        if (self) self->RefreshCoins();
        Log::Info("------ Menu Watched video successfully");
        if (auto* popUp = CoinsAddedPopUp::instance) popUp->Open(1000, RewardDescType::WatchVideo);
    });
}

namespace {
const auto registration = engine::RegisterComponent<MenuSample>("MenuSample").Field("CoinsTxt", &MenuSample::CoinsTxt);
}

}  // namespace Halvorn::Ads
