#pragma once
// The ad-network adapter: one set of request and show operations over the
// three networks, falling back from the asked network to the others in a fixed
// order per operation, and reporting the end of every rewarded video to the
// scheduler exactly once.

#include "engine/adnetworks.h"
#include "engine/object.h"

#include <memory>
#include <string>

namespace Halvorn::Ads {

class AdController : public engine::Behaviour {
public:
    static AdController* instance;

    // Deployment settings; empty values are filled from the settings file.
    std::string InterstitialUnitIdB;
    std::string RewardedUnitIdB;
    std::string GameIdC;
    std::string AppKeyA;
    std::string RewardedPlacementC;

    // Set by the scheduler when a rotation names network C; never cleared.
    bool IsInterstitialEnabledC = false;
    bool IsRewardedEnabledC = false;

    std::shared_ptr<engine::InterstitialB> InterstitialB;
    engine::RewardedB* RewardedB = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // Requests.
    void RequestInterstitialB();
    void LoadInterstitialA();
    void RequestRewardedB();
    // Shows.
    void ShowInterstitialA();
    void ShowInterstitialB();
    void ShowInterstitialC();
    void ShowRewardedA();
    void ShowRewardedB();
    void ShowRewardedC();
    // Readiness, asked of network A each time.
    bool IsInterstitialReadyA();
    bool IsRewardedReadyA();
    engine::AdRequestB CreateAdRequest() const { return {}; }
    void OnApplicationPause(bool isPaused);

    // Network B interstitial.
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const std::string& message);
    void HandleOnAdOpened();
    void HandleOnAdClosed();
    void HandleOnAdLeftApplication();
    // Network B rewarded.
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoFailedToShow(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoRewarded(const std::string& type, double amount);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication();
    // Network A.
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(const std::string& error);
    void InterstitialAdShowSucceededEvent();
    void InterstitialAdShowFailedEvent(const std::string& error);
    void InterstitialAdClickedEvent();
    void InterstitialAdOpenedEvent();
    void InterstitialAdClosedEvent();
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent(const std::string& rewardName, int amount);
    void RewardedVideoAdShowFailedEvent(const std::string& error);
    // Network C results.
    void AdCallbackhandler(engine::AdShowResult result);
    void VideoAdCallbackhandler(engine::AdShowResult result);

    // For tests and the log.
    bool isRewardVideoRequested() const { return IsRewardVideoRequested; }
    bool isRewardedRequestedB() const { return IsRewardedRequestedB; }
    int requestCount() const { return RequestCount; }

private:
    void ConnectNetworks();
    engine::NetworkA* networkA() const;
    engine::NetworkB* networkB() const;
    engine::NetworkC* networkC() const;
    bool IsInterstitialLoadedB() const { return InterstitialB && InterstitialB->IsLoaded(); }
    bool IsRewardedLoadedB() const { return RewardedB && RewardedB->IsLoaded(); }
    void DropInterstitialB();
    void ShowRewardedThroughA();
    void ShowRewardedThroughB();
    void VideoNotReady();
    void ReportVideoEnd(bool rewarded);

    bool IsVideoShowingC = false;
    bool IsInterstitialShowingC = false;
    bool IsRewardedRequestedB = false;
    bool IsRewardVideoRequested = false;
    bool IsVideoRewarded = false;
    int RequestCount = 0;
};

}  // namespace Halvorn::Ads
