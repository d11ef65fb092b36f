/*
 * Puts three ad networks behind one set of request and show calls. Awake fills in the ids and
 * connects the networks; requests then load ads, and a show call tries its own network first and
 * falls back to the others. Results return through the networks' callbacks, and the end of a
 * rewarded video goes on to AdManager through ReportVideoEnd. IsRewardVideoRequested is shared by
 * all three networks to refuse a second rewarded video while one is under way, and IsVideoRewarded
 * carries the reward from networks A and B until their video closes.
 */
#include "ads/AdController.h"

#include "ads/AdManager.h"
#include "ads/DeploymentSettings.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/world.h"

namespace Halvorn::Ads {

using engine::AdShowResult;
using engine::Log;

// Null until an Awake has run and again after the current instance is destroyed, so users have to
// test it.
AdController* AdController::instance = nullptr;

namespace {
constexpr const char* kVideoNotReady = "Video not ready to display";
}

void AdController::Awake() {
    instance = this;
    // Connected before any Start: the scheduler's first requests come from its own Start.
    DeploymentSettings::Fill(InterstitialUnitIdB, "interstitialUnitIdB");
    DeploymentSettings::Fill(RewardedUnitIdB, "rewardedUnitIdB");
    DeploymentSettings::Fill(GameIdC, "gameIdC");
    DeploymentSettings::Fill(AppKeyA, "appKeyA");
    DeploymentSettings::Fill(RewardedPlacementC, "rewardedPlacementC");
    // Comes after the fills because it passes InterstitialUnitIdB, GameIdC and AppKeyA to the
    // networks at once. The rewarded unit and placement are read later, at each load or show.
    ConnectNetworks();
}

void AdController::OnDestroy() {
    // If a newer controller has already taken over instance, the end of the older one must not
    // clear it.
    if (instance == this) instance = nullptr;
}

// Looked up on each call instead of being kept, and null when the service holds no such network.
// Callers test the result or come after a readiness check that did.
engine::NetworkA* AdController::networkA() const { return world().Get<engine::AdNetworks>().a.get(); }
engine::NetworkB* AdController::networkB() const { return world().Get<engine::AdNetworks>().b.get(); }
engine::NetworkC* AdController::networkC() const { return world().Get<engine::AdNetworks>().c.get(); }

void AdController::ConnectNetworks() {
    IsRewardedRequestedB = false;
    IsRewardVideoRequested = false;
    engine::Ref<AdController> self(this);
    // Handlers reach the adapter through a reference, so a network that
    // outlives it (it is a world service) calls nothing that is gone.
    auto bind = [self](auto method) {
        // The wrapper takes any arguments, so one bind serves handlers with none, one or two: a
        // reward of (type, amount) is passed on as it came.
        return [self, method](auto&&... args) {
            if (AdController* c = self.get()) (c->*method)(std::forward<decltype(args)>(args)...);
        };
    };
    if (auto* b = networkB()) {
        b->Initialize(InterstitialUnitIdB);
        // Points to an object that belongs to the network. Without network B it is not set here,
        // and RequestRewardedB tests it for that reason.
        RewardedB = &b->Rewarded();
        auto& e = RewardedB->events;
        e.loaded = bind(&AdController::HandleRewardBasedVideoLoaded);
        e.failedToLoad = bind(&AdController::HandleRewardBasedVideoFailedToLoad);
        e.failedToShow = bind(&AdController::HandleRewardBasedVideoFailedToShow);
        e.opening = bind(&AdController::HandleRewardBasedVideoOpened);
        e.started = bind(&AdController::HandleRewardBasedVideoStarted);
        e.rewarded = bind(&AdController::HandleRewardBasedVideoRewarded);
        e.closed = bind(&AdController::HandleRewardBasedVideoClosed);
        e.leavingApplication = bind(&AdController::HandleRewardBasedVideoLeftApplication);
    }
    if (auto* a = networkA()) {
        // Network A takes its handlers as one set. They are handed over before the Init calls
        // below, so an event raised during Init already finds them.
        engine::NetworkAEvents e;
        e.interstitialReady = bind(&AdController::InterstitialAdReadyEvent);
        e.interstitialLoadFailed = bind(&AdController::InterstitialAdLoadFailedEvent);
        e.interstitialShowSucceeded = bind(&AdController::InterstitialAdShowSucceededEvent);
        e.interstitialShowFailed = bind(&AdController::InterstitialAdShowFailedEvent);
        e.interstitialClicked = bind(&AdController::InterstitialAdClickedEvent);
        e.interstitialOpened = bind(&AdController::InterstitialAdOpenedEvent);
        e.interstitialClosed = bind(&AdController::InterstitialAdClosedEvent);
        e.rewardedOpened = bind(&AdController::RewardedVideoAdOpenedEvent);
        e.rewardedClosed = bind(&AdController::RewardedVideoAdClosedEvent);
        e.rewardedAvailabilityChanged = bind(&AdController::RewardedVideoAvailabilityChangedEvent);
        e.rewardedStarted = bind(&AdController::RewardedVideoAdStartedEvent);
        e.rewardedEnded = bind(&AdController::RewardedVideoAdEndedEvent);
        e.rewardedRewarded = bind(&AdController::RewardedVideoAdRewardedEvent);
        e.rewardedShowFailed = bind(&AdController::RewardedVideoAdShowFailedEvent);
        a->SetEvents(std::move(e));
    }
    // No handlers for network C: it answers through the callback given to each Show.
    if (auto* c = networkC(); c && c->IsSupported()) c->Initialize(GameIdC);
    if (auto* a = networkA()) {
        a->Init(AppKeyA, engine::NetworkA::AdUnit::RewardedVideo);
        a->Init(AppKeyA, engine::NetworkA::AdUnit::Interstitial);
        a->ShouldTrackNetworkState(true);
    }
}

void AdController::OnApplicationPause(bool isPaused) {
    Log::Info("----------- OnApplicationPause isPaused={}", isPaused ? "True" : "False");
    if (auto* a = networkA()) a->OnApplicationPause(isPaused);
}

// Requests.

void AdController::RequestInterstitialB() {
    // One interstitial object at a time. While it exists, be it loading, loaded or on screen,
    // further requests do nothing; DropInterstitialB clears the way once it has failed to load or
    // been closed.
    if (InterstitialB) return;
    auto* b = networkB();
    if (!b) return;
    InterstitialB = b->CreateInterstitial(InterstitialUnitIdB);
    engine::Ref<AdController> self(this);
    auto& e = InterstitialB->events;
    e.loaded = [self] { if (self) self->HandleOnAdLoaded(); };
    e.failedToLoad = [self](const std::string& m) { if (self) self->HandleOnAdFailedToLoad(m); };
    e.opening = [self] { if (self) self->HandleOnAdOpened(); };
    e.closed = [self] { if (self) self->HandleOnAdClosed(); };
    e.leavingApplication = [self] { if (self) self->HandleOnAdLeftApplication(); };
    // Last, so that the handlers are in place before the load can report anything.
    InterstitialB->LoadAd(CreateAdRequest());
}

void AdController::LoadInterstitialA() {
    auto* a = networkA();
    // No note is kept of a load in progress, so a call made before the ad is ready goes through to
    // the network again.
    if (a && !a->IsInterstitialReady()) a->LoadInterstitial();
}

void AdController::RequestRewardedB() {
    // IsRewardedRequestedB blocks a second load from the request until a failure, a reward or the
    // closing of the video resets it. A handler that wants a new load has to reset it first, or
    // this returns early.
    if (IsRewardedRequestedB || !RewardedB) return;
    IsRewardedRequestedB = true;
    RewardedB->LoadAd(CreateAdRequest(), RewardedUnitIdB);
}

bool AdController::IsInterstitialReadyA() {
    auto* a = networkA();
    return a && a->IsInterstitialReady();
}

bool AdController::IsRewardedReadyA() {
    auto* a = networkA();
    return a && a->IsRewardedVideoAvailable();
}

// Interstitial shows.

void AdController::ShowInterstitialA() {
    // Order of preference: A, B, C. For C only the enabled flag is tested here; ShowInterstitialC
    // checks for itself whether the network is ready and may show nothing.
    if (IsInterstitialReadyA()) {
        networkA()->ShowInterstitial();
    } else if (IsInterstitialLoadedB()) {
        InterstitialB->Show();
    } else if (IsInterstitialEnabledC) {
        ShowInterstitialC();
    } else {
        Log::Info("------- Interstital ads not ready to display");
    }
}

void AdController::ShowInterstitialB() {
    if (IsInterstitialLoadedB()) {
        InterstitialB->Show();
    } else if (IsInterstitialReadyA()) {
        // Cannot bounce back here: A is ready, so ShowInterstitialA takes its first branch.
        ShowInterstitialA();
    } else if (IsInterstitialEnabledC) {
        ShowInterstitialC();
    }
}

void AdController::ShowInterstitialC() {
    auto* c = networkC();
    if (!c || IsInterstitialShowingC || !c->IsReady()) return;
    // Set before Show, so that a callback made from inside Show is not overwritten and the flag
    // left stuck.
    IsInterstitialShowingC = true;
    engine::Ref<AdController> self(this);
    c->Show({}, [self](AdShowResult r) { if (self) self->AdCallbackhandler(r); });
}

void AdController::AdCallbackhandler(AdShowResult result) {
    // Cleared for every result, otherwise ShowInterstitialC would refuse from then on.
    IsInterstitialShowingC = false;
    switch (result) {
        case AdShowResult::Finished: Log::Info("------- network C interstitial finished"); return;
        case AdShowResult::Skipped: Log::Info("------- network C interstitial skipped"); return;
        case AdShowResult::Failed:
            // After a failure only B and A are tried. Leaving C out keeps a failing network from
            // being asked again and again.
            if (IsInterstitialLoadedB())
                InterstitialB->Show();
            else if (IsInterstitialReadyA())
                ShowInterstitialA();
            else
                Log::Info("------- network C interstitial failed, nothing else ready");
            return;
    }
}

// Rewarded shows.

void AdController::VideoNotReady() {
    // Reports no end of video: the scheduler gets a toast to show but no result, and the flags
    // stay as they were.
    Log::Info("------- Rewarded video not ready to display");
    if (AdManager::instance) AdManager::instance->ShowToast(kVideoNotReady);
}

void AdController::ShowRewardedThroughA() {
    // The callers have checked IsRewardedReadyA, so networkA() is not null here. The flag goes up
    // before the show, so that a failure reported during the call can still take it down.
    IsRewardVideoRequested = true;
    networkA()->ShowRewardedVideo();
}

void AdController::ShowRewardedThroughB() {
    IsRewardVideoRequested = true;
    RewardedB->Show();
}

void AdController::ShowRewardedA() {
    // The flag is only tested here and is set in the branch that shows something. Setting it at
    // this point would make ShowRewardedC, which tests the same flag, refuse its turn.
    if (IsRewardVideoRequested) {
        Log::Info("------- a rewarded video is on screen: ShowRewardedA ignored");
        return;
    }
    if (IsRewardedReadyA())
        ShowRewardedThroughA();
    else if (IsRewardedLoadedB())
        ShowRewardedThroughB();
    else if (IsRewardedEnabledC)
        ShowRewardedC();
    else
        VideoNotReady();
}

void AdController::ShowRewardedB() {
    if (IsRewardVideoRequested) {
        Log::Info("------- a rewarded video is on screen: ShowRewardedB ignored");
        return;
    }
    // The same choice as in ShowRewardedA with B before A; C again comes last.
    if (IsRewardedLoadedB())
        ShowRewardedThroughB();
    else if (IsRewardedReadyA())
        ShowRewardedThroughA();
    else if (IsRewardedEnabledC)
        ShowRewardedC();
    else
        VideoNotReady();
}

void AdController::ShowRewardedC() {
    if (IsRewardVideoRequested) {
        Log::Info("------- a rewarded video is on screen: ShowRewardedC ignored");
        return;
    }
    auto* c = networkC();
    if (!c || IsVideoShowingC) return;
    // Two flags: this one is about network C alone, the next one holds back rewarded videos on all
    // networks. Unlike the interstitial, readiness is not asked first; a failure comes back
    // through the callback as Failed.
    IsVideoShowingC = true;
    IsRewardVideoRequested = true;
    engine::Ref<AdController> self(this);
    c->Show(RewardedPlacementC, [self](AdShowResult r) { if (self) self->VideoAdCallbackhandler(r); });
}

void AdController::VideoAdCallbackhandler(AdShowResult result) {
    IsVideoShowingC = false;
    // Both flags are down before the result is reported, so a scheduler that asks for another
    // video from inside ReportVideoEnd is not refused.
    IsRewardVideoRequested = false;
    switch (result) {
        // Network C gives the outcome in a single result, so IsVideoRewarded is not needed:
        // finished counts as rewarded, skipped does not.
        case AdShowResult::Finished: ReportVideoEnd(true); return;
        case AdShowResult::Skipped: ReportVideoEnd(false); return;
        case AdShowResult::Failed:
            // The other networks take over without setting the flag again.
            if (IsRewardedReadyA())
                networkA()->ShowRewardedVideo();
            else if (IsRewardedLoadedB())
                RewardedB->Show();
            else
                VideoNotReady();
            return;
    }
}

void AdController::ReportVideoEnd(bool rewarded) {
    // The rewarded ends of all three networks meet here. Without a scheduler the result is lost
    // and only the warning remains.
    if (AdManager::instance)
        AdManager::instance->VideoWatchedSuccessfully(rewarded);
    else
        Log::Warning("no ad scheduler: the end of a rewarded video (rewarded={}) goes nowhere", rewarded);
}

// Network B interstitial.

void AdController::DropInterstitialB() {
    // Destroy has to come before reset, which gives up the pointer. With none held, both steps do
    // nothing, and a null InterstitialB is what lets RequestInterstitialB create the next one.
    if (InterstitialB) InterstitialB->Destroy();
    InterstitialB.reset();
}

void AdController::HandleOnAdLoaded() { Log::Info("------- HandleOnAdLoaded"); }
void AdController::HandleOnAdFailedToLoad(const std::string& message) {
    Log::Info("------- HandleOnAdFailedToLoad message: {}", message);
    // No retry from here; the next interstitial waits for another call to RequestInterstitialB.
    DropInterstitialB();
}
void AdController::HandleOnAdOpened() { Log::Info("------- HandleOnAdOpened"); }
void AdController::HandleOnAdClosed() {
    Log::Info("------- HandleOnAdClosed");
    // A shown interstitial is not used twice: it is dropped, and a new object is made on request.
    DropInterstitialB();
}
void AdController::HandleOnAdLeftApplication() { Log::Info("------- HandleOnAdLeftApplication"); }

// Network B rewarded.

void AdController::HandleRewardBasedVideoLoaded() { Log::Info("------- HandleRewardBasedVideoLoaded"); }

void AdController::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    Log::Info("------- HandleRewardBasedVideoFailedToLoad message: {}", message);
    // Reset before the retry, which would otherwise be turned away. RequestCount allows one retry:
    // the first failure finds 0, requests again and sets 1; a second failure in a row stops there,
    // until a reward or a close puts the count back to 0.
    IsRewardedRequestedB = false;
    if (RequestCount == 0) {
        RequestRewardedB();
        RequestCount = 1;
    }
}

void AdController::HandleRewardBasedVideoFailedToShow(const std::string& message) {
    // Nothing reached the screen: no result to report, but the way must be
    // clear for the next rewarded video, and a fresh one is loaded.
    Log::Info("------- HandleRewardBasedVideoFailedToShow message: {}", message);
    IsRewardVideoRequested = false;
    IsRewardedRequestedB = false;
    // Does not look at RequestCount, which limits only retries after failed loads.
    RequestRewardedB();
}

void AdController::HandleRewardBasedVideoOpened() {
    Log::Info("------- HandleRewardBasedVideoOpened");
    // Forgets the reward of an earlier video, so that closing this one early is not reported as
    // watched.
    IsVideoRewarded = false;
}

void AdController::HandleRewardBasedVideoStarted() {
    Log::Info("------- HandleRewardBasedVideoStarted");
    IsVideoRewarded = false;
}

void AdController::HandleRewardBasedVideoRewarded(const std::string& type, double amount) {
    Log::Info("------- HandleRewardBasedVideoRewarded type={} amount={}", type, amount);
    // Only noted here; the scheduler hears of it when the video closes.
    IsVideoRewarded = true;
    RequestCount = 0;
    RequestRewardedB();
    IsRewardedRequestedB = false;
    IsRewardVideoRequested = false;
}

void AdController::HandleRewardBasedVideoClosed() {
    Log::Info("------- HandleRewardBasedVideoClosed");
    // True if the reward event came since the video opened or started, false if it was closed
    // before that.
    ReportVideoEnd(IsVideoRewarded);
    IsVideoRewarded = false;
    RequestCount = 0;
    IsRewardedRequestedB = false;
    IsRewardVideoRequested = false;
    // Loads the next video straight away. The request flag was reset above so that this goes
    // through, and the zero count gives the new load its one retry.
    RequestRewardedB();
}

void AdController::HandleRewardBasedVideoLeftApplication() { Log::Info("------- HandleRewardBasedVideoLeftApplication"); }

// Network A.

void AdController::InterstitialAdReadyEvent() { Log::Info("------- InterstitialAdReadyEvent"); }
// The interstitial events of network A are only logged. No state follows them, since
// IsInterstitialReadyA asks the network each time.
void AdController::InterstitialAdLoadFailedEvent(const std::string& error) {
    Log::Info("------- InterstitialAdLoadFailedEvent error: {}", error);
}
void AdController::InterstitialAdShowSucceededEvent() { Log::Info("------- InterstitialAdShowSucceededEvent"); }
void AdController::InterstitialAdShowFailedEvent(const std::string& error) {
    Log::Info("------- InterstitialAdShowFailedEvent error: {}", error);
}
void AdController::InterstitialAdClickedEvent() { Log::Info("------- InterstitialAdClickedEvent"); }
void AdController::InterstitialAdOpenedEvent() { Log::Info("------- InterstitialAdOpenedEvent"); }
void AdController::InterstitialAdClosedEvent() { Log::Info("------- InterstitialAdClosedEvent"); }

void AdController::RewardedVideoAdOpenedEvent() {
    Log::Info("------- RewardedVideoAdOpenedEvent");
    IsVideoRewarded = false;
}

void AdController::RewardedVideoAdClosedEvent() {
    Log::Info("------- RewardedVideoAdClosedEvent");
    IsRewardVideoRequested = false;
    // Copied before the reset, so that the report can come last, when both flags are already down
    // and a new video may be requested from inside it.
    const bool rewarded = IsVideoRewarded;
    IsVideoRewarded = false;
    ReportVideoEnd(rewarded);
}

void AdController::RewardedVideoAvailabilityChangedEvent(bool available) {
    // Not stored: IsRewardedReadyA asks the network at the moment of showing.
    Log::Info("------- RewardedVideoAvailabilityChangedEvent available={}", available);
}
void AdController::RewardedVideoAdStartedEvent() { Log::Info("------- RewardedVideoAdStartedEvent"); }
void AdController::RewardedVideoAdEndedEvent() { Log::Info("------- RewardedVideoAdEndedEvent"); }

void AdController::RewardedVideoAdRewardedEvent(const std::string& rewardName, int amount) {
    Log::Info("------- RewardedVideoAdRewardedEvent {} {}", rewardName, amount);
    IsRewardVideoRequested = false;
    // Kept for RewardedVideoAdClosedEvent, which passes it on to the scheduler.
    IsVideoRewarded = true;
}

void AdController::RewardedVideoAdShowFailedEvent(const std::string& error) {
    // The video never played, so no network will close it: clear the flag
    // here, or every later rewarded video would be refused for the run.
    Log::Info("------- RewardedVideoAdShowFailedEvent error: {}", error);
    IsRewardVideoRequested = false;
}

namespace {
// Runs during static initialisation, before main. The strings are the names the fields are
// registered under, so a renamed member should keep its string. Only the ids are listed; the flags
// and counters are run-time state.
const auto registration = engine::RegisterComponent<AdController>("AdController")
                              .Field("InterstitialUnitIdB", &AdController::InterstitialUnitIdB)
                              .Field("RewardedUnitIdB", &AdController::RewardedUnitIdB)
                              .Field("GameIdC", &AdController::GameIdC)
                              .Field("AppKeyA", &AdController::AppKeyA)
                              .Field("RewardedPlacementC", &AdController::RewardedPlacementC);
}

}  // namespace Halvorn::Ads
