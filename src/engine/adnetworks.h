#pragma once
// Client interfaces of the three advertisement networks the game's ad adapter
// talks to, and the world service that holds the implementations in use.
//
// Network A mediates: it loads interstitials on request and answers whether an
// interstitial or a rewarded video is ready. Network B makes one interstitial
// object per load and keeps one rewarded client per application; it also
// serves banners. Network C shows placements and reports a result.
//
// Every event is delivered on the main thread, from the service's BeginFrame,
// never from inside the call that caused it: a show never blocks and never
// calls back before it returns.

#include "engine/world.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

// What network C reports when a placement closes.
enum class AdShowResult { Finished, Skipped, Failed };

struct NetworkAEvents {
    std::function<void()> interstitialReady;
    std::function<void(const std::string& error)> interstitialLoadFailed;
    std::function<void()> interstitialShowSucceeded;
    std::function<void(const std::string& error)> interstitialShowFailed;
    std::function<void()> interstitialClicked;
    std::function<void()> interstitialOpened;
    std::function<void()> interstitialClosed;
    std::function<void()> rewardedOpened;
    std::function<void()> rewardedClosed;
    std::function<void(bool available)> rewardedAvailabilityChanged;
    std::function<void()> rewardedStarted;
    std::function<void()> rewardedEnded;
    std::function<void(const std::string& rewardName, int amount)> rewardedRewarded;
    std::function<void(const std::string& error)> rewardedShowFailed;
};

class NetworkA {
public:
    enum class AdUnit { RewardedVideo, Interstitial };
    virtual ~NetworkA() = default;
    virtual void Init(const std::string& appKey, AdUnit unit) = 0;
    virtual void SetEvents(NetworkAEvents events) = 0;
    virtual void ShouldTrackNetworkState(bool track) = 0;
    virtual void OnApplicationPause(bool paused) = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void LoadInterstitial() = 0;
    virtual void ShowInterstitial() = 0;
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo() = 0;
    virtual void Update(World&) {}
};

// Network B's requests carry nothing the game sets.
struct AdRequestB {};

struct NetworkBEvents {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failedToLoad;
    std::function<void()> opening;
    std::function<void()> started;  // rewarded only
    std::function<void(const std::string& type, double amount)> rewarded;  // rewarded only
    std::function<void(const std::string& message)> failedToShow;  // rewarded only
    std::function<void()> closed;
    std::function<void()> leavingApplication;
};

class InterstitialB {
public:
    virtual ~InterstitialB() = default;
    NetworkBEvents events;
    virtual void LoadAd(const AdRequestB& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

class RewardedB {
public:
    virtual ~RewardedB() = default;
    NetworkBEvents events;
    virtual void LoadAd(const AdRequestB& request, const std::string& unitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

enum class BannerSize { Standard /* 320 x 50 */, MediumRectangle /* 300 x 250 */ };
enum class BannerPosition { Top, TopLeft };

class BannerViewB {
public:
    virtual ~BannerViewB() = default;
    virtual void LoadAd(const AdRequestB& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual bool visible() const = 0;
};

class NetworkB {
public:
    virtual ~NetworkB() = default;
    virtual void Initialize(const std::string& appId) = 0;
    virtual std::shared_ptr<InterstitialB> CreateInterstitial(const std::string& unitId) = 0;
    virtual RewardedB& Rewarded() = 0;
    virtual std::shared_ptr<BannerViewB> CreateBanner(const std::string& unitId, BannerSize size,
                                                      BannerPosition position) = 0;
    virtual void Update(World&) {}
};

class NetworkC {
public:
    virtual ~NetworkC() = default;
    // Whether this device can show network C's placements at all.
    virtual bool IsSupported() const = 0;
    virtual void Initialize(const std::string& gameId) = 0;
    // An empty placement id means the default placement.
    virtual bool IsReady(const std::string& placementId = {}) = 0;
    virtual bool IsShowing() const = 0;
    virtual void Show(const std::string& placementId, std::function<void(AdShowResult)> resultCallback) = 0;
    virtual void Update(World&) {}
};

// The networks of this run. Any of them may be absent (ads switched off):
// the adapter then treats that network as never ready.
class AdNetworks final : public Service {
public:
    int order() const override { return -40; }  // after HTTP, before the game's Start
    void BeginFrame(World& world) override;

    std::unique_ptr<NetworkA> a;
    std::unique_ptr<NetworkB> b;
    std::unique_ptr<NetworkC> c;
};

// Runs posted callbacks on a later BeginFrame, in the order they were posted.
// The implementations deliver their events through one of these.
class AdEventQueue {
public:
    void Post(std::function<void()> event);
    // Delivers what was posted before this call; events posted meanwhile wait.
    void Deliver();
    bool empty() const { return events_.empty(); }

private:
    std::vector<std::function<void()>> events_;
};

}  // namespace engine
