/*
 * Drives a session from the first scene to the menu, then paces advertisements around the pages of
 * the game. Start sets both rotation indices before it requests anything; afterwards pages enter
 * through RunActions, whose requests and shows read the current slot and pass its network to
 * AdController. Interstitials share one clock, LastAdShownTime plus AdDelay, while rewarded videos
 * have an index of their own and no cool-down. A video's result comes back through
 * VideoWatchedSuccessfully, which hands it to a waiting callback or else to CallbacksController.
 * IsMenuLoaded is shared by every way of opening the menu, so a late timer cannot load it twice.
 */
#include "ads/AdManager.h"

#include "ads/AdController.h"
#include "ads/CallbacksController.h"
#include "ads/DeploymentSettings.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/trace.h"
#include "engine/uisystem.h"
#include "engine/world.h"
#include "engine/prefs.h"
#include "menu/PrefKeys.h"

#include <algorithm>

namespace Halvorn::Ads {

using engine::Log;
namespace PrefKeys = Track::PrefKeys;

AdManager* AdManager::instance = nullptr;

namespace {

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// Calls a hook when its page has plugged in, else says which one is missing.
template <class F, class... Args>
void CallHook(const F& hook, const char* what, Args&&... args) {
    // Calling an empty std::function throws std::bad_function_call, so a page that has not plugged
    // in is logged here instead.
    if (hook)
        hook(std::forward<Args>(args)...);
    else
        Log::Info("---- {}: no page serves it yet, skipped", what);
}

}  // namespace

std::string AdManager::MenuAdPath(GameCategory category) {
    switch (category) {
        case GameCategory::Driving: return "/marrowfen/categoryxmls/Driving.xml";
        case GameCategory::Simulation: return "/marrowfen/categoryxmls/Simulation.xml";
        case GameCategory::Action: return "/marrowfen/categoryxmls/Action.xml";
        case GameCategory::Racing: return "/marrowfen/categoryxmls/Racing.xml";
        case GameCategory::Casual: return "/marrowfen/categoryxmls/Casual.xml";
        case GameCategory::Tapping: return "/ads2018/Tapping.xml";
        case GameCategory::Match3: return "/marrowfen/categoryxmls/Match3.xml";
        case GameCategory::Other: return "/marrowfen/categoryxmls/Innovative.xml";
    }
    // Reached only by a value outside the enumerators; Awake then leaves an unset MenuAdUrl empty.
    return {};
}

double AdManager::Now() { return engine::Time::realtimeSinceStartup(); }

void AdManager::Awake() {
    instance = this;
    // Puts the first due time at zero: with AdDelay 90 this is -90, and -90 + 90 = 0, so the first
    // interstitial has no cool-down to wait for.
    LastAdShownTime = -AdDelay;
    DeploymentSettings::Fill(AdsHost, "adsHost");
    DeploymentSettings::Fill(ShareUrl, "shareUrl");
    // Must follow the Fill of AdsHost, from which both addresses are built. An address already set
    // in the scene is kept, and with no host both stay as they are.
    if (AllCommonUrl.empty() && !AdsHost.empty()) AllCommonUrl = AdsHost + "/ads2018/allcomman.xml";
    const std::string path = MenuAdPath(Game_Category);
    if (MenuAdUrl.empty() && !path.empty() && !AdsHost.empty()) MenuAdUrl = AdsHost + path;
    // The listener holds a Ref and not a bare `this`, and checks it on each call, so a scene
    // loaded after this component is gone or disabled is ignored.
    engine::Ref<AdManager> self(this);
    world().scenes().AddSceneLoadedListener([self](engine::Scene& scene) {
        if (AdManager* m = self.get(); m && m->isActiveAndEnabled()) m->OnSceneLoaded(scene.name);
    });
}

void AdManager::OnDestroy() {
    // Clears the pointer only if it is still ours; otherwise destroying an older manager would
    // unhook a newer one that has taken over.
    if (instance == this) instance = nullptr;
}

void AdManager::Start() {
    SetLoadingVisible(true);
    if (openMenuOnStart) {
        LoadFirstScene();
    } else {
        // The run began elsewhere: the menu counts as opened, so neither the
        // timer nor the menu advertisement takes the player away.
        SetLoadingVisible(false);
        IsMenuLoaded = true;
    }
    // SessionCount holds the number of earlier runs, while the stored value already includes this
    // one: the first run reads 0 and stores 1.
    SessionCount = engine::Preferences::GetInt(PrefKeys::SessionCount, 0);
    engine::Preferences::SetInt(PrefKeys::SessionCount, SessionCount + 1);
    gameObject()->name = "AdManager";
    // Has to come before RequestAd, because at index -1 the current slot counts as empty and no
    // interstitial would be requested.
    SetInitialAdIndex();
    RequestAd();
    RequestRewardVideo();
}

void AdManager::SetLoadingVisible(bool visible) {
    if (Loading) Loading->SetActive(visible);
}

void AdManager::LoadFirstScene() {
    SetLoadingVisible(false);
    // The key is written before the page opens, so the gift is offered once even if the run ends
    // while the page is up. When the page takes over, this call returns without opening the menu;
    // a later call finds the key and goes on to it.
    if (!engine::Preferences::HasKey(PrefKeys::IsGotWelcomeGift)) {
        Log::Info("------Give welcome gift");
        engine::Preferences::SetString(PrefKeys::IsGotWelcomeGift, PrefKeys::True);
        if (hooks.openWelcomeGift) {
            hooks.openWelcomeGift();
            return;
        }
        // Without the page nothing would ever close it: go on to the menu.
        Log::Info("---- welcome-gift page: no page serves it yet, going on to the menu");
    }
    if (IsMenuLoaded) return;
    Log::Info("------OpenMenuScene");
    SetLoadingVisible(true);
    // With the menu image already present the menu opens with no wait. Otherwise it waits up to 8
    // seconds, and an OpenMenuScene call with a shorter wait can get there first.
    OpenMenuScene(menuAdImg ? 0.0f : 8.0f, false);
}

void AdManager::OpenMenuScene(float waitTime, bool IsFromXml) { StartSequence(OpenMenuSceneAfter(waitTime, IsFromXml)); }

engine::Sequence AdManager::OpenMenuSceneAfter(float waitTime, bool IsFromXml) {
    co_await engine::Wait{waitTime};
    // Tested after the wait, not before it, since several of these sequences can be pending
    // together. The first to wake loads the menu and sets the flag; the others end here.
    if (IsMenuLoaded) co_return;
    Log::Info("-------- CallToOpenMenuScene IsFromXml={}", TrueFalse(IsFromXml));
    engine::Trace::Note(world(), "menu opened", IsFromXml ? "menu advertisement arrived" : "timer");
    // Index 1 is the menu's place in the build list, the same entry OnSceneLoaded compares names
    // with; the two must change together.
    world().scenes().LoadScene(1);
    IsMenuLoaded = true;
}

void AdManager::OnSceneLoaded(const std::string& sceneName) {
    const auto& list = world().scenes().buildList();
    Log::Info("---- scene loaded: {} (single)", sceneName);
    if (list.size() < 2 || sceneName != list[1]) return;
    // However the menu came to open (the first scene's own start, a result
    // page), the timed opening must not load it again later, over a level.
    IsMenuLoaded = true;
    SetLoadingVisible(false);
    // IsMenuAdOpened limits this to the first menu load that finds the image ready. Later returns
    // to the menu skip it, but a load without the image leaves the chance open.
    if (AdInPages[0] == 1 && menuAdImg && !IsMenuAdOpened) {
        CallHook(hooks.openMenuAd, "menu advertisement page");
        IsMenuAdOpened = true;
    }
}

bool AdManager::isWifi_OR_Data_Availble() const {
    auto r = world().Get<engine::HttpService>().client.reachability();
    return r == engine::Reachability::CarrierData || r == engine::Reachability::LocalNetwork;
}

// Interstitial rotation.

void AdManager::SetInitialAdIndex() {
    Log::Info("---- SetInitialAdIndex");
    // Starting at -1 makes the first advance land on slot 0, since (-1 + 1) % 3 = 0. Call this
    // again after replacing a rotation list, or the old index may lie outside the new one.
    AdIndexAtRAdsList = -1;
    AdIndexAtVideoRAdsList = -1;
    RotationAdCheckCount = 0;
    setNextInterstitialAdIndex();
    RotationVideoAdCheckCount = 0;
    setNextVideoAdIndex();
}

namespace {
// One advance: at most three steps, stopping early on a non-empty slot.
void Advance(const std::vector<int>& list, int& index, int& steps) {
    // An empty list leaves the index at -1, which the range checks in the request and show methods
    // turn away; it also avoids a modulo by zero.
    if (list.empty()) return;
    const int n = static_cast<int>(list.size());
    // From index 0 in a list whose slot 1 is empty, step one lands on 1, step two on 2, and the
    // loop stops there. The limit of three ends the search when every slot is empty, leaving the
    // index on an empty one. Callers reset `steps` to 0 first; with a stale count of 3 the loop
    // would take one step and accept an empty slot.
    do {
        ++steps;
        index = (index + 1) % n;
    } while (list[index] == kEmptySlot && steps < 3);
}
}  // namespace

void AdManager::setNextInterstitialAdIndex() { Advance(RotationAdsList, AdIndexAtRAdsList, RotationAdCheckCount); }
void AdManager::setNextVideoAdIndex() { Advance(RotationVideoAdsList, AdIndexAtVideoRAdsList, RotationVideoAdCheckCount); }

void AdManager::RequestAd() {
    Log::Info("-------Gameconcontroller RequestAd");
    if (!isWifi_OR_Data_Availble()) return;
    // Keeps at most one delayed request pending, however many pages ask. The offline return above
    // comes first, so a request already waiting survives it.
    CancelInvoke(&AdManager::RequestAdWithDelay);
    const double due = LastAdShownTime + AdDelay;
    const double now = Now();
    // During the cool-down the request waits for half of what remains, so that loading has the
    // other half before a show is allowed. Last shown at 100 with AdDelay 90 gives 190; asked at
    // 130, the request goes out after 30 seconds, at 160.
    if (now < due)
        Invoke(&AdManager::RequestAdWithDelay, static_cast<float>((due - now) * 0.5));
    else
        RequestAdWithDelay();
}

void AdManager::RequestAdWithDelay() {
    AdController* ads = AdController::instance;
    if (!ads) {
        Log::Info("---- no ad adapter: interstitial request skipped");
        return;
    }
    const auto& list = RotationAdsList;
    const bool inList = AdIndexAtRAdsList >= 0 && AdIndexAtRAdsList < static_cast<int>(list.size());
    // An index outside the list is treated as an empty slot, so neither A nor B is requested.
    const int code = inList ? list[AdIndexAtRAdsList] : kEmptySlot;
    if (list.size() >= 2 && list[1] != kEmptySlot && code == kNetworkB) ads->RequestInterstitialB();
    if (!list.empty() && list[0] != kEmptySlot && code == kNetworkA) ads->LoadInterstitialA();
    // Network C gets no request here, only its enabling flag, and its position in the rotation
    // does not matter.
    if (Contains(list, kNetworkC)) ads->IsInterstitialEnabledC = true;
}

void AdManager::ShowAd() {
    const double now = Now();
    const double due = LastAdShownTime + AdDelay;
    const bool inList = AdIndexAtRAdsList >= 0 && AdIndexAtRAdsList < static_cast<int>(RotationAdsList.size());
    const int code = inList ? RotationAdsList[AdIndexAtRAdsList] : -1;
    Log::Info("------------ Show Ad ----------- AdIndexAtRAdsList={}", AdIndexAtRAdsList);
    Log::Info("---- now={:.2f} due={:.2f} slot={} network={} listLength={}", now, due, AdIndexAtRAdsList, code,
              RotationAdsList.size());
    // A refused show changes neither the clock nor the rotation, so the same slot is tried next
    // time.
    if (!inList || now < due) {
        Log::Error("------- Wait for addelay or Ads Not Activated");
        return;
    }
    AdController* ads = AdController::instance;
    if (code == kNetworkA && ads)
        ads->ShowInterstitialA();
    else if (code == kNetworkB && ads)
        ads->ShowInterstitialB();
    else if (code == kNetworkC && ads)
        ads->ShowInterstitialC();
    else
        Log::Error("----------- Ads Not Activated");
    engine::Trace::Note(world(), "interstitial", fmt::format("network {}", code));
    // The adapter's show methods return nothing, so the cool-down restarts and the rotation moves
    // on whatever came of the attempt. A show at 200 with AdDelay 90 blocks the next until 290.
    LastAdShownTime = now;
    RotationAdCheckCount = 0;
    setNextInterstitialAdIndex();
}

// Page actions.

void AdManager::RunActions(PageType CurrentPage, int LvlNo, int score) {
    Log::Info("----- RunActions pageType={}", PageTypeName(CurrentPage));
    // A page's advertisement is on when its AdInPages entry equals its position plus one. The
    // defaults {1, 0, 0, 4, 0, 6} therefore turn on the menu, LC and LF, and leave the rest off.
    // The delayed ShowAd still checks the cool-down when it fires.
    switch (CurrentPage) {
        case PageType::Menu: CallHook(hooks.signIn, "game-services sign-in"); break;
        case PageType::LvlSelection:
            RequestRewardVideo();
            if (AdInPages[1] == 2) Invoke(&AdManager::ShowAd, LsAdDelay);
            break;
        case PageType::Upgrade:
            RequestRewardVideo();
            if (AdInPages[2] == 3) Invoke(&AdManager::ShowAd, LsAdDelay);
            break;
        case PageType::InGame:
            RequestRewardVideo();
            // An interstitial is fetched during play only if at least one of LC, PreLF and LF is
            // set to show it.
            if (AdInPages[3] == 4 || AdInPages[4] == 5 || AdInPages[5] == 6) RequestAd();
            break;
        case PageType::RequestNewAd: RequestAd(); break;
        case PageType::ShowNewAd: ShowAd(); break;
        case PageType::LC:
            // The result is not used, so a pop-up and an advertisement can follow the same level:
            // by default the pop-up after 1 second and the advertisement after 1.5.
            CheckAndDisplayPopUp(LvlNo);
            if (AdInPages[3] == 4) Invoke(&AdManager::ShowAd, LcAdDelay);
            UnlockAchievements(LvlNo);
            if (score >= 1) SubmitScore(score);
            break;
        case PageType::LF:
            if (AdInPages[5] == 6) Invoke(&AdManager::ShowAd, LfAdDelay);
            break;
        case PageType::PreLF:
            if (AdInPages[4] == 5) Invoke(&AdManager::ShowAd, PreLfAdDelay);
            break;
    }
}

// Rewarded videos.

void AdManager::RequestRewardVideo() {
    AdController* ads = AdController::instance;
    if (!ads) return;
    // Goes by the whole list, not the current slot, so B is requested even when another network is
    // next.
    for (int code : RotationVideoAdsList)
        if (code == kNetworkB) ads->RequestRewardedB();
    if (Contains(RotationVideoAdsList, kNetworkC)) ads->IsRewardedEnabledC = true;
}

void AdManager::ShowRewardVideo(int coins, RewardType type) {
    Log::Info("------------ ShowRewardVideo Ad ----------- AdIndexAtVideoRAdsList={}", AdIndexAtVideoRAdsList);
    // Stored before the show begins, so both values are in place whenever the result arrives.
    VideoRewardCoins = coins;
    VideoRewardType = type;
    ShowRewardVideoAtSlot();
}

void AdManager::ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback) {
    Log::Info("------------ ShowRewardVideo Ad ----------- AdIndexAtVideoRAdsList={}", AdIndexAtVideoRAdsList);
    RewardSuccessEvent = std::move(SuccessCallback);
    ShowRewardVideoAtSlot();
}

void AdManager::ShowRewardVideoAtSlot() {
    // Covers an index still at -1 as well as a list replaced by a shorter one. Nothing is shown
    // and the rotation stays put.
    if (AdIndexAtVideoRAdsList < 0 || RotationVideoAdsList.empty() ||
        AdIndexAtVideoRAdsList >= static_cast<int>(RotationVideoAdsList.size()))
        return;
    AdController* ads = AdController::instance;
    const int code = RotationVideoAdsList[AdIndexAtVideoRAdsList];
    if (!ads)
        Log::Info("---- no ad adapter: rewarded video skipped");
    else if (code == kNetworkA)
        ads->ShowRewardedA();
    else if (code == kNetworkB)
        ads->ShowRewardedB();
    else if (code == kNetworkC)
        ads->ShowRewardedC();
    RotationVideoAdCheckCount = 0;
    setNextVideoAdIndex();
}

void AdManager::VideoWatchedSuccessfully(bool isRewarded) {
    engine::Trace::Note(world(), "rewarded video", isRewarded ? "rewarded" : "not rewarded");
    // A waiting callback takes the result alone; the dispatcher hears of it only when none is set.
    if (RewardSuccessEvent) {
        // Cleared before the call: the callback may ask for the next video.
        auto callback = std::move(RewardSuccessEvent);
        // A moved-from std::function is valid but its content is unspecified, so the explicit
        // reset is what guarantees that the next result does not find the old callback.
        RewardSuccessEvent = nullptr;
        callback(isRewarded);
        return;
    }
    if (CallbacksController::instance)
        CallbacksController::instance->VideoRewardCallback(isRewarded);
    else
        Log::Warning("---- no reward dispatcher: video result {} dropped", isRewarded);
}

// Pop-ups and payments.

bool AdManager::CheckAndDisplayPopUp(int LvlNo) {
    const bool online = isWifi_OR_Data_Availble();
    // Rating goes before sharing and at most one pop-up is scheduled. A level in both lists offers
    // rating until IsRated is no longer False, and sharing after that. A key never written reads
    // as False, so a new player is asked.
    if (online && Contains(RatingPopInLevels, LvlNo) &&
        engine::Preferences::GetString(PrefKeys::IsRated, PrefKeys::False) == PrefKeys::False) {
        Invoke(&AdManager::ShowRatePopUp, PopUpDelayTime);
        return true;
    }
    if (online && Contains(SharingPopInLevels, LvlNo) &&
        engine::Preferences::GetString(PrefKeys::IsFBShared, PrefKeys::False) == PrefKeys::False) {
        Invoke(&AdManager::ShowSharePopUp, PopUpDelayTime);
        return true;
    }
    return false;
}

void AdManager::ShowToast(const std::string& msg) { engine::ui::UISystem::Of(world()).ShowToast(msg); }

void AdManager::AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc) {
    StartSequence(PayAfter(waitTime, coins, TypeofDesc));
}

engine::Sequence AdManager::PayAfter(float waitTime, int coins, RewardDescType TypeofDesc) {
    co_await engine::Wait{waitTime};
    // The dispatcher is looked up after the wait, because the one present when the payment was
    // scheduled may have been replaced or destroyed by then.
    if (CallbacksController::instance)
        CallbacksController::instance->AddCoins(coins, TypeofDesc, RewardType::Coins);
    else
        Log::Warning("---- no reward dispatcher: {} coins not paid", coins);
}

// Forwards.

void AdManager::ShowLeaderBoards() { CallHook(hooks.showLeaderBoards, "leaderboards"); }
void AdManager::ShowAchievements() { CallHook(hooks.showAchievements, "achievements"); }
void AdManager::SubmitScore(int score) { CallHook(hooks.submitScore, "score submission", score); }
void AdManager::UnlockAchievements(int LvlNo) { CallHook(hooks.unlockAchievements, "achievements check", LvlNo); }
void AdManager::ShowMoreGames() { CallHook(hooks.showMoreGames, "more games"); }
// Also the target of the delayed call in CheckAndDisplayPopUp, so the hook is looked up when the
// delay ends, not when the level does.
void AdManager::ShowRatePopUp() { CallHook(hooks.showRatePopUp, "rate pop-up"); }
void AdManager::ShowSharePopUp() { CallHook(hooks.showSharePopUp, "share pop-up"); }
void AdManager::FacebookShare(int coins) { CallHook(hooks.facebookShare, "share", coins); }
void AdManager::ShareIT() { CallHook(hooks.shareIt, "share sheet"); }
void AdManager::ShowSocialBtns() { CallHook(hooks.showSocialBtns, "social buttons"); }
void AdManager::HideSocialBtns() { CallHook(hooks.hideSocialBtns, "social buttons"); }
void AdManager::ShowLCMoreGames() { CallHook(hooks.showLCMoreGames, "more-games strip"); }
void AdManager::HideLCMoreGames() { CallHook(hooks.hideLCMoreGames, "more-games strip"); }

namespace {
// The constant exists for the side effect of its initialisation. The quoted names are separate
// from the members, so renaming a member does not change them. AdInPages, AdDelay and the rotation
// lists are not registered here and start from their header defaults.
const auto registration = engine::RegisterComponent<AdManager>("AdManager")
                              .Field("Loading", &AdManager::Loading)
                              .Field("Game_Category", &AdManager::Game_Category)
                              .Field("menuAdDelay", &AdManager::menuAdDelay)
                              .Field("AdsHost", &AdManager::AdsHost)
                              .Field("AllCommonUrl", &AdManager::AllCommonUrl)
                              .Field("MenuAdUrl", &AdManager::MenuAdUrl)
                              .Field("ShareUrl", &AdManager::ShareUrl)
                              .Field("WelcomeGiftReward", &AdManager::WelcomeGiftReward)
                              .Field("RewardToWatchAnotherVideo", &AdManager::RewardToWatchAnotherVideo)
                              .Field("RateDesc", &AdManager::RateDesc)
                              .Field("ShareDesc", &AdManager::ShareDesc)
                              .Field("LcAdDelay", &AdManager::LcAdDelay)
                              .Field("LfAdDelay", &AdManager::LfAdDelay)
                              .Field("PreLfAdDelay", &AdManager::PreLfAdDelay)
                              .Field("LsAdDelay", &AdManager::LsAdDelay)
                              .Field("RateCoins", &AdManager::RateCoins)
                              .Field("ShareCoins", &AdManager::ShareCoins);
}

}  // namespace Halvorn::Ads
