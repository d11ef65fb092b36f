/*
 * Plays three ad networks from a script: public settings choose how a load or show turns out, and
 * calls and counters record what was asked. Results don't reach the subscriber inside the call;
 * they are posted to queue_ in the order they should arrive. A show that works goes through Play,
 * which splits it into opening and ending events, and with holdShows the ending waits in held_
 * until EndShow. InstallScriptedNetworks hands the three to the world and returns pointers for
 * steering them.
 */
#include "engine/scriptedadnetworks.h"

namespace engine {

namespace {

// Calls `handler` with the arguments if the subscriber set one.
template <class F, class... Args>
std::function<void()> Fire(const F& handler, Args... args) {
    // Handler and arguments are copied now, so a handler set later, before the event runs, is not
    // the one called.
    return [handler, args...] {
        if (handler) handler(args...);
    };
}

}  // namespace

void ScriptedNetworkBase::Play(std::vector<std::function<void()>> opening, std::vector<std::function<void()>> ending) {
    // Set at once, before the opening events have run.
    onScreen_ = true;
    for (auto& e : opening) queue_.Post(std::move(e));
    // Goes first in the ending, so the reward and closed handlers already find the ad off the
    // screen.
    ending.insert(ending.begin(), [this] { onScreen_ = false; });
    if (holdShows) {
        // There is room for one ending, so EndShow has to come before the next held show.
        held_ = std::move(ending);
        return;
    }
    for (auto& e : ending) queue_.Post(std::move(e));
}

// Posts the ending of a held show; with nothing held it does nothing.
void ScriptedNetworkBase::EndShow() {
    for (auto& e : held_) queue_.Post(std::move(e));
    held_.clear();
}

// Network A.

void ScriptedNetworkA::Init(const std::string& appKey, AdUnit unit) {
    calls.push_back("Init " + appKey + (unit == AdUnit::Interstitial ? " interstitial" : " rewarded"));
}

void ScriptedNetworkA::ShouldTrackNetworkState(bool track) {
    calls.push_back(std::string("ShouldTrackNetworkState ") + (track ? "true" : "false"));
}

void ScriptedNetworkA::LoadInterstitial() {
    calls.push_back("LoadInterstitial");
    // NotReady matches neither test, so such a load gets no answer at all.
    if (interstitial == ScriptedLoad::Ready) queue_.Post(Fire(events_.interstitialReady));
    if (interstitial == ScriptedLoad::LoadFails) queue_.Post(Fire(events_.interstitialLoadFailed, failMessage));
}

void ScriptedNetworkA::ShowInterstitial() {
    calls.push_back("ShowInterstitial");
    // Counted before the outcome is known, so failed shows are included.
    ++interstitialShows;
    // An interstitial has no reward, so the other outcomes all play the same: opened, succeeded,
    // closed.
    if (interstitialShow == ScriptedShow::ShowFails) {
        queue_.Post(Fire(events_.interstitialShowFailed, std::string("show failed")));
        return;
    }
    Play({Fire(events_.interstitialOpened), Fire(events_.interstitialShowSucceeded)},
         {Fire(events_.interstitialClosed)});
}

void ScriptedNetworkA::ShowRewardedVideo() {
    calls.push_back("ShowRewardedVideo");
    ++rewardedShows;
    switch (rewardedShow) {
        case ScriptedShow::ShowFails:
            queue_.Post(Fire(events_.rewardedShowFailed, std::string("show failed")));
            return;
        case ScriptedShow::Finished:
            // The reward comes after the end of the video but before the close, so a closed
            // handler can already tell whether it was earned.
            Play({Fire(events_.rewardedOpened), Fire(events_.rewardedStarted)},
                 {Fire(events_.rewardedEnded), Fire(events_.rewardedRewarded, std::string("coins"), 1),
                  Fire(events_.rewardedClosed)});
            return;
        case ScriptedShow::Skipped:
            // Without the ended and rewarded events, the close alone tells that nothing was
            // earned. ClosedBeforeReward below leaves out the start as well.
            Play({Fire(events_.rewardedOpened), Fire(events_.rewardedStarted)}, {Fire(events_.rewardedClosed)});
            return;
        case ScriptedShow::ClosedBeforeReward:
            Play({Fire(events_.rewardedOpened)}, {Fire(events_.rewardedClosed)});
            return;
    }
}

// Network B.

class ScriptedNetworkB::Interstitial final : public InterstitialB,
                                             public std::enable_shared_from_this<Interstitial> {
public:
    explicit Interstitial(ScriptedNetworkB& network) : network_(network) {}
    void LoadAd(const AdRequestB&) override {
        network_.calls.push_back("InterstitialB.LoadAd");
        // The posted events hold the ad, so it lives until they run even if the caller drops it.
        auto self = shared_from_this();
        if (network_.interstitial == ScriptedLoad::Ready)
            network_.queue_.Post([self] {
                // Destroy may come between the load and this event; the ad then neither becomes
                // loaded nor reports.
                if (self->destroyed_) return;
                self->loaded_ = true;
                if (self->events.loaded) self->events.loaded();
            });
        if (network_.interstitial == ScriptedLoad::LoadFails)
            network_.queue_.Post([self, message = network_.failMessage] {
                if (!self->destroyed_ && self->events.failedToLoad) self->events.failedToLoad(message);
            });
    }
    bool IsLoaded() const override { return loaded_ && !destroyed_; }
    void Show() override {
        network_.calls.push_back("InterstitialB.Show");
        // A show without a loaded ad is recorded in calls, but it isn't counted and raises no
        // event.
        if (!IsLoaded()) return;
        ++network_.interstitialShows;
        // One load serves one show; the next needs another LoadAd.
        loaded_ = false;
        auto self = shared_from_this();
        // The handlers are looked up when the events run, so one set after Show is still called.
        // Destroy does not stop these two, unlike the load events.
        network_.Play({[self] { if (self->events.opening) self->events.opening(); }},
                      {[self] { if (self->events.closed) self->events.closed(); }});
    }
    void Destroy() override { destroyed_ = true; }

private:
    ScriptedNetworkB& network_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

class ScriptedNetworkB::RewardedClient final : public RewardedB {
public:
    explicit RewardedClient(ScriptedNetworkB& network) : network_(network) {}
    void LoadAd(const AdRequestB&, const std::string& unitId) override {
        network_.calls.push_back("RewardedB.LoadAd " + unitId);
        ++network_.rewardedLoads;
        // Remembers an unanswered load so that FillPendingRewarded can deliver it later. A new
        // LoadAd overwrites the mark: NotReady followed by Ready leaves nothing pending.
        pending_ = network_.rewarded == ScriptedLoad::NotReady;
        if (network_.rewarded == ScriptedLoad::Ready) Fill();
        if (network_.rewarded == ScriptedLoad::LoadFails) network_.queue_.Post(Fire(events.failedToLoad, network_.failMessage));
    }
    bool IsLoaded() const override { return loaded_; }
    void Fill() {
        // Cleared now and not in the event, so a second FillPendingRewarded before the queue runs
        // posts nothing.
        pending_ = false;
        // A bare this is enough while the network keeps the client in rewardedClient_.
        network_.queue_.Post([this] {
            loaded_ = true;
            if (events.loaded) events.loaded();
        });
    }
    bool pending() const { return pending_; }
    void Show() override {
        network_.calls.push_back("RewardedB.Show");
        if (!loaded_) return;
        ++network_.rewardedShows;
        // Cleared before the outcome is chosen, so a failed show uses up the ad too.
        loaded_ = false;
        auto opening = [this] { if (events.opening) events.opening(); };
        auto started = [this] { if (events.started) events.started(); };
        auto rewarded = [this] { if (events.rewarded) events.rewarded("coins", 1); };
        auto closed = [this] { if (events.closed) events.closed(); };
        switch (network_.rewardedShow) {
            case ScriptedShow::ShowFails:
                network_.queue_.Post([this] { if (events.failedToShow) events.failedToShow("show failed"); });
                return;
            // The same order as in network A: the reward, if there is one, before the close.
            case ScriptedShow::Finished: network_.Play({opening, started}, {rewarded, closed}); return;
            case ScriptedShow::Skipped: network_.Play({opening, started}, {closed}); return;
            case ScriptedShow::ClosedBeforeReward: network_.Play({opening}, {closed}); return;
        }
    }

private:
    ScriptedNetworkB& network_;
    bool loaded_ = false;
    bool pending_ = false;
};

class ScriptedNetworkB::Banner final : public BannerViewB {
public:
    Banner(ScriptedNetworkB& network, std::string what) : network_(network), what_(std::move(what)) {}
    void LoadAd(const AdRequestB&) override { network_.calls.push_back(what_ + ".LoadAd"); }
    void Show() override {
        // A destroyed banner stays hidden, whatever is called on it afterwards.
        if (!destroyed_) visible_ = true;
    }
    void Hide() override { visible_ = false; }
    void Destroy() override {
        destroyed_ = true;
        visible_ = false;
        network_.calls.push_back(what_ + ".Destroy");
    }
    bool visible() const override { return visible_; }

private:
    ScriptedNetworkB& network_;
    // The name used in calls, which tells the two sizes apart.
    std::string what_;
    bool visible_ = true;  // a new view shows until it is hidden
    bool destroyed_ = false;
};

// The network has one rewarded client from the start, which Rewarded hands out by reference, while
// interstitials and banners are made anew for each request.
ScriptedNetworkB::ScriptedNetworkB() : rewardedClient_(std::make_shared<RewardedClient>(*this)) {}

void ScriptedNetworkB::Initialize(const std::string& appId) { calls.push_back("Initialize " + appId); }

std::shared_ptr<InterstitialB> ScriptedNetworkB::CreateInterstitial(const std::string& unitId) {
    calls.push_back("CreateInterstitial " + unitId);
    ++interstitialsCreated;
    return std::make_shared<Interstitial>(*this);
}

std::shared_ptr<BannerViewB> ScriptedNetworkB::CreateBanner(const std::string& unitId, BannerSize size,
                                                            BannerPosition position) {
    const std::string what = size == BannerSize::Standard ? "Banner" : "MediumBanner";
    // A medium banner for unit x that isn't at the top is logged as "CreateBanner MediumBanner x
    // top-left".
    calls.push_back("CreateBanner " + what + " " + unitId + (position == BannerPosition::Top ? " top" : " top-left"));
    auto banner = std::make_shared<Banner>(*this, what);
    banners.push_back(banner);
    return banner;
}

RewardedB& ScriptedNetworkB::Rewarded() { return *rewardedClient_; }

bool ScriptedNetworkB::rewardedLoaded() const { return rewardedClient_->IsLoaded(); }

// Answers the last load if it was left at NotReady; otherwise it does nothing.
void ScriptedNetworkB::FillPendingRewarded() {
    if (rewardedClient_->pending()) rewardedClient_->Fill();
}

// Network C.

void ScriptedNetworkC::Initialize(const std::string& gameId) { calls.push_back("Initialize " + gameId); }

// One state answers for all placements, and the question is not recorded in calls.
bool ScriptedNetworkC::IsReady(const std::string&) { return state == ScriptedLoad::Ready; }

void ScriptedNetworkC::Show(const std::string& placementId, std::function<void(AdShowResult)> resultCallback) {
    calls.push_back("Show " + placementId);
    ++shows;
    shownPlacements.push_back(placementId);
    // Makes the event for a given result; it owns a copy of the callback, which therefore outlives
    // this call.
    auto report = [resultCallback](AdShowResult r) {
        return [resultCallback, r] {
            if (resultCallback) resultCallback(r);
        };
    };
    // Showing an ad that isn't ready also ends in Failed, after being counted and recorded.
    if (state != ScriptedLoad::Ready || show == ScriptedShow::ShowFails) {
        queue_.Post(report(AdShowResult::Failed));
        return;
    }
    // This network reports only a result, so there are no opening events. ClosedBeforeReward comes
    // out as Skipped, and with holdShows the result waits for EndShow.
    Play({}, {report(show == ScriptedShow::Finished ? AdShowResult::Finished : AdShowResult::Skipped)});
}

ScriptedNetworks InstallScriptedNetworks(World& world) {
    auto& networks = world.Get<AdNetworks>();
    auto a = std::make_unique<ScriptedNetworkA>();
    auto b = std::make_unique<ScriptedNetworkB>();
    auto c = std::make_unique<ScriptedNetworkC>();
    // Taken before the moves below empty the owners. The pointers are good as long as AdNetworks
    // keeps these three.
    ScriptedNetworks out{a.get(), b.get(), c.get()};
    networks.a = std::move(a);
    networks.b = std::move(b);
    networks.c = std::move(c);
    return out;
}

}  // namespace engine
