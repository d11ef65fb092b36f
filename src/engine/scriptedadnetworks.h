#pragma once
// Advertisement networks whose every answer is set by the caller: tests and
// `--ads scripted` runs decide whether a network is ready, whether its loads
// fail and how each show ends, and read back what was asked of it.

#include "engine/adnetworks.h"

#include <string>
#include <vector>

namespace engine {

// How a network's loads go.
enum class ScriptedLoad { Ready, NotReady, LoadFails };
// How a show goes once it starts.
enum class ScriptedShow { Finished, Skipped, ClosedBeforeReward, ShowFails };

// What every scripted network shares: the event queue, the call log and the
// option to hold a show on screen until EndShow.
class ScriptedNetworkBase {
public:
    std::string failMessage = "no fill";
    // When set, a show delivers its opening events and waits for EndShow()
    // before it closes; otherwise the whole show plays on the next frame.
    bool holdShows = false;
    std::vector<std::string> calls;

    // Lets a held show close with its outcome.
    void EndShow();
    bool showOnScreen() const { return onScreen_; }
    void Pump() { queue_.Deliver(); }

protected:
    void Play(std::vector<std::function<void()>> opening, std::vector<std::function<void()>> ending);
    AdEventQueue queue_;
    std::vector<std::function<void()>> held_;
    bool onScreen_ = false;
};

class ScriptedNetworkA final : public NetworkA, public ScriptedNetworkBase {
public:
    ScriptedLoad interstitial = ScriptedLoad::NotReady;
    ScriptedLoad rewarded = ScriptedLoad::NotReady;
    ScriptedShow interstitialShow = ScriptedShow::Finished;
    ScriptedShow rewardedShow = ScriptedShow::Finished;
    int interstitialShows = 0, rewardedShows = 0;
    bool paused = false;

    void Init(const std::string& appKey, AdUnit unit) override;
    void SetEvents(NetworkAEvents events) override { events_ = std::move(events); }
    void ShouldTrackNetworkState(bool track) override;
    void OnApplicationPause(bool isPaused) override { paused = isPaused; }
    bool IsInterstitialReady() override { return interstitial == ScriptedLoad::Ready; }
    void LoadInterstitial() override;
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() override { return rewarded == ScriptedLoad::Ready; }
    void ShowRewardedVideo() override;
    void Update(World&) override { Pump(); }

private:
    NetworkAEvents events_;
};

class ScriptedNetworkB final : public NetworkB, public ScriptedNetworkBase {
public:
    ScriptedLoad interstitial = ScriptedLoad::NotReady;
    ScriptedLoad rewarded = ScriptedLoad::NotReady;
    ScriptedShow interstitialShow = ScriptedShow::Finished;
    ScriptedShow rewardedShow = ScriptedShow::Finished;
    int interstitialsCreated = 0, interstitialShows = 0, rewardedLoads = 0, rewardedShows = 0;

    ScriptedNetworkB();
    void Initialize(const std::string& appId) override;
    std::shared_ptr<InterstitialB> CreateInterstitial(const std::string& unitId) override;
    RewardedB& Rewarded() override;
    std::shared_ptr<BannerViewB> CreateBanner(const std::string& unitId, BannerSize size,
                                              BannerPosition position) override;
    void Update(World&) override { Pump(); }

    // The banners made so far, for tests to look at.
    std::vector<std::shared_ptr<BannerViewB>> banners;
    // The current rewarded video has loaded and not been shown yet.
    bool rewardedLoaded() const;
    // A rewarded load asked for while not ready is still waiting for a fill;
    // this answers it now with loaded.
    void FillPendingRewarded();

private:
    class Interstitial;
    class RewardedClient;
    class Banner;
    std::shared_ptr<RewardedClient> rewardedClient_;
};

class ScriptedNetworkC final : public NetworkC, public ScriptedNetworkBase {
public:
    bool supported = true;
    ScriptedLoad state = ScriptedLoad::NotReady;
    ScriptedShow show = ScriptedShow::Finished;
    int shows = 0;
    std::vector<std::string> shownPlacements;

    bool IsSupported() const override { return supported; }
    void Initialize(const std::string& gameId) override;
    bool IsReady(const std::string& placementId = {}) override;
    bool IsShowing() const override { return onScreen_; }
    void Show(const std::string& placementId, std::function<void(AdShowResult)> resultCallback) override;
    void Update(World&) override { Pump(); }
};

// Puts fresh scripted networks into the world's AdNetworks and returns them.
struct ScriptedNetworks {
    ScriptedNetworkA* a;
    ScriptedNetworkB* b;
    ScriptedNetworkC* c;
};
ScriptedNetworks InstallScriptedNetworks(World& world);

}  // namespace engine
