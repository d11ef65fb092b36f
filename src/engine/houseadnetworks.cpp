/*
 * Serves ads from local pictures behind three different network interfaces, with one shared
 * HouseAdPlayer drawing the full-screen ones. A load is just a timer: a network starts it, polls
 * it in Update and marks the ad ready. Showing hands the player a set of callbacks, which put the
 * network's events on its queue, and the end of Update delivers them. Each network's Update also
 * advances the player. Banners have canvases of their own and share only the rotation of pictures
 * with the player.
 */
#include "engine/houseadnetworks.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/uifactory.h"
#include "engine/uisystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using ui::Button;
using ui::Canvas;
using ui::MakeButton;
using ui::MakeCanvas;
using ui::MakePanel;
using ui::MakeText;
using ui::Placement;
using ui::TextAnchor;

namespace {

constexpr int kPlayerSortingOrder = 100;
constexpr int kBannerSortingOrder = 90;

TexturePtr GeneratedCreative() {
    // A plain two-colour board, so the service works without any asset.
    engine::Image image{64, 32, {}};
    image.rgba.resize(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Integer division makes diagonal bands 8 pixels wide: at (5, 4) the sum 9 falls in
            // band 1, which is odd, so the pixel takes the second colour.
            const bool stripe = ((x + y) / 8) % 2 == 0;
            std::uint8_t* p = &image.rgba[(y * 64 + x) * 4];
            p[0] = stripe ? 40 : 230;
            p[1] = stripe ? 90 : 180;
            p[2] = stripe ? 160 : 40;
            p[3] = 255;
        }
    return std::make_shared<Texture>(std::move(image));
}

// Load delays, the close delay and the video countdown are measured on this one clock, so their
// times can be compared and subtracted.
double NowOf(World& world) { return world.clock().unscaledTime; }

}  // namespace

// The result has at least one entry. An unreadable index falls back to the generated board without
// a warning here, a malformed one warns, and a bad entry is skipped without losing the others.
std::vector<HouseCreative> LoadHouseCreatives(const std::string& assetRoot) {
    std::vector<HouseCreative> out;
    std::string error;
    const std::string index = assetRoot + "/ads/creatives.json";
    if (auto text = ReadTextFile(index, &error)) {
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_object() && json.contains("creatives") && json["creatives"].is_array()) {
            for (const auto& entry : json["creatives"]) {
                if (!entry.is_object() || !entry.contains("picture") || !entry["picture"].is_string()) continue;
                std::string pictureError;
                // Decoded when first drawn: a headless run never needs the pixels.
                auto picture =
                    Texture::LoadOnFirstUse(assetRoot + "/" + entry["picture"].get<std::string>(), &pictureError);
                if (!picture) {
                    Log::Warning("house ads: {}", pictureError);
                    continue;
                }
                out.push_back({entry.value("title", std::string()), picture});
            }
        } else {
            Log::Warning("house ads: {} has no list of creatives", index);
        }
    }
    if (out.empty()) out.push_back({"Tramline", GeneratedCreative()});
    return out;
}

// The player.

HouseAdPlayer::HouseAdPlayer(World& world, std::vector<HouseCreative> creatives, HouseAdOptions options)
    : world_(world), creatives_(std::move(creatives)), options_(options) {
    // NextCreative takes a remainder by the list's size, so the list must not be empty.
    if (creatives_.empty()) creatives_.push_back({"Tramline", GeneratedCreative()});
}

HouseAdPlayer::~HouseAdPlayer() = default;

double HouseAdPlayer::Now() const { return NowOf(world_); }

// Hands out creatives in turn: with three of them the calls give 0, 1, 2, 0. Full-screen ads and
// banners advance the same counter. The reference points into creatives_.
const HouseCreative& HouseAdPlayer::NextCreative() {
    const HouseCreative& c = creatives_[nextCreative_ % creatives_.size()];
    ++nextCreative_;
    return c;
}

void HouseAdPlayer::Build() {
    Canvas* canvas = MakeCanvas(world_, "HouseAd", kPlayerSortingOrder);
    ui::ScaleAsPopUp(*canvas);
    // Later ads reuse these widgets, so the canvas has to outlast the scene in which the first ad
    // was shown.
    world_.KeepAcrossLoads(canvas->gameObject());
    root_ = canvas->gameObject();
    MakePanel(*canvas, "HouseAdBackdrop", Placement::Fill(), {0.05f, 0.05f, 0.08f, 0.94f});
    picture_ = MakePanel(*canvas, "HouseAdPicture", {{0.1f, 0.25f}, {0.9f, 0.85f}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
                         Color::White());
    picture_->preserveAspect = true;
    title_ = MakeText(*canvas, "HouseAdTitle", Placement::At({0.5f, 1}, {540, 60}, {0, -20}), "", 34);
    MakeText(*canvas, "HouseAdLabel", Placement::At({0, 1}, {120, 30}, {16, -16}), "Ad", 20, {1, 0.85f, 0.2f, 1},
             TextAnchor::MiddleLeft);
    countdown_ = MakeText(*canvas, "HouseAdCountdown", Placement::At({0.5f, 0}, {480, 40}, {0, 110}), "", 26);
    progress_ = MakePanel(*canvas, "HouseAdProgress", {{0.1f, 0}, {0.9f, 0}, {0.5f, 0}, {0, 10}, {0, 96}},
                          {1, 0.85f, 0.2f, 1});
    progress_->type = ui::Image::Type::Filled;
    progress_->fillMethod = ui::Image::FillMethod::Horizontal;
    progress_->raycastTarget = false;
    Button* skip = MakeButton(*canvas, "HouseAdSkip", Placement::At({1, 0}, {160, 56}, {-20, 20}), "Skip",
                              {0.35f, 0.35f, 0.4f, 1});
    // The button listeners hold a plain this pointer, so the player has to live as long as its
    // buttons can be pressed.
    skip->onClick.AddListener([this] { Skip(); });
    skip_ = skip->gameObject();
    Button* close = MakeButton(*canvas, "HouseAdClose", Placement::At({1, 1}, {64, 64}, {-16, -16}), "X",
                               {0.75f, 0.2f, 0.2f, 1});
    close->onClick.AddListener([this] { Close(); });
    close_ = close->gameObject();
}

// Starts one ad, or returns false without running any callback while another is on screen. The
// widgets are reset for the requested kind, since the previous ad may have been of the other one.
bool HouseAdPlayer::Play(Kind kind, Callbacks callbacks) {
    if (playing_) return false;
    if (!root_) Build();
    const HouseCreative& creative = NextCreative();
    picture_->texture = creative.picture;
    title_->text = creative.title;
    kind_ = kind;
    callbacks_ = std::move(callbacks);
    playing_ = true;
    finished_ = false;
    startedAt_ = Now();
    root_->SetActive(true);
    // A rewarded video leaves the picture enlarged, up to about 1.08 times, so the scale starts
    // over.
    picture_->transform()->SetLocalScale({1, 1, 1});
    close_->SetActive(false);
    skip_->SetActive(kind == Kind::Rewarded);
    countdown_->gameObject()->SetActive(kind == Kind::Rewarded);
    progress_->gameObject()->SetActive(kind == Kind::Rewarded);
    Log::Info("house ads: {} \"{}\" on screen", kind == Kind::Rewarded ? "rewarded video" : "interstitial",
              creative.title);
    // This runs before Play returns, so a caller sees its opened callback before it learns that
    // the ad was accepted.
    if (callbacks_.opened) callbacks_.opened();
    // Sets the countdown and bar at once; otherwise the first frame would still show the text left
    // by the last video.
    Update();
    return true;
}

// Works from the time elapsed since the start rather than adding up steps, so several networks may
// call it in one frame without speeding the ad up.
void HouseAdPlayer::Update() {
    if (!playing_ || !root_) return;
    const double elapsed = Now() - startedAt_;
    if (kind_ == Kind::Interstitial) {
        if (elapsed >= options_.closeDelaySeconds && !close_->activeSelf()) close_->SetActive(true);
        return;
    }
    // The flag is set before the callback, so the reward is reported once per video. The ad then
    // stays up until the player presses the close button.
    if (!finished_ && elapsed >= options_.videoSeconds) {
        finished_ = true;
        skip_->SetActive(false);
        close_->SetActive(true);
        countdown_->text = "Reward earned";
        progress_->fillAmount = 1;
        if (callbacks_.finished) callbacks_.finished();
        return;
    }
    if (!finished_) {
        // The creative drifts closer while the video plays.
        const float zoom = 1.0f + 0.08f * static_cast<float>(elapsed / options_.videoSeconds);
        picture_->transform()->SetLocalScale({zoom, zoom, 1});
        // Rounded up, so with a 15 second video the text reads 3 s at 12.3 seconds and still 1 s
        // just before the end.
        const int left = static_cast<int>(std::ceil(options_.videoSeconds - elapsed));
        countdown_->text = "Reward in " + std::to_string(std::max(left, 1)) + " s";
        progress_->fillAmount = static_cast<float>(std::clamp(elapsed / options_.videoSeconds, 0.0, 1.0));
    }
}

// Applies only to a rewarded video that is still running. After the end, Close takes over and
// reports it as finished.
void HouseAdPlayer::Skip() {
    if (playing_ && kind_ == Kind::Rewarded && !finished_) End(false);
}

// The button's visibility is the gate, so a call made before the close delay or the end of the
// video does nothing. An interstitial never sets finished_ and so closes with false.
void HouseAdPlayer::Close() {
    if (playing_ && close_ && close_->activeSelf()) End(finished_);
}

void HouseAdPlayer::End(bool finished) {
    playing_ = false;
    if (root_) root_->SetActive(false);
    Log::Info("house ads: closed ({})", finished ? "finished" : kind_ == Kind::Rewarded ? "skipped" : "closed");
    // The callback is taken out and the rest cleared before it runs, and playing_ is already
    // false. It can therefore start another ad at once without having that ad's callbacks wiped
    // afterwards.
    auto closed = std::move(callbacks_.closed);
    callbacks_ = {};
    if (closed) closed(finished);
}

namespace {

// A load that becomes ready a while after it was asked for.
struct PendingLoad {
    // A value of -1 means that no timer runs. The states are idle (-1, not ready), loading (a
    // time, not ready) and ready (-1, ready).
    double readyAt = -1;
    bool ready = false;
    // Ignored while loading or ready, so repeated requests don't push the time back: Start(10, 2)
    // followed by Start(11, 2) is still due at 12.
    void Start(double now, double seconds) {
        if (!ready && readyAt < 0) readyAt = now + seconds;
    }
    // True once, when the load completes.
    bool Poll(double now) {
        if (ready || readyAt < 0 || now < readyAt) return false;
        ready = true;
        readyAt = -1;
        return true;
    }
    // Back to idle after a show; another Start is needed before the next ad can become ready.
    void Consume() {
        ready = false;
        readyAt = -1;
    }
};

class HouseNetworkA final : public NetworkA {
public:
    explicit HouseNetworkA(std::shared_ptr<HouseAdPlayer> player) : player_(std::move(player)) {}
    // Only the rewarded unit starts loading here; interstitials wait for LoadInterstitial.
    void Init(const std::string&, AdUnit unit) override {
        if (unit == AdUnit::RewardedVideo) rewarded_.Start(NowOf(player_->world()), player_->options().loadSeconds);
    }
    void SetEvents(NetworkAEvents events) override { events_ = std::move(events); }
    void ShouldTrackNetworkState(bool) override {}
    void OnApplicationPause(bool) override {}
    bool IsInterstitialReady() override { return interstitial_.ready; }
    void LoadInterstitial() override { interstitial_.Start(NowOf(player_->world()), player_->options().loadSeconds); }
    void ShowInterstitial() override {
        if (!interstitial_.ready) return queue_.Post(Fire(events_.interstitialShowFailed, "no interstitial loaded"));
        HouseAdPlayer::Callbacks cb;
        // The player calls these during its own work, so they only queue events; the game's
        // handlers run later, from Update.
        cb.opened = [this] {
            queue_.Post(Fire(events_.interstitialOpened));
            queue_.Post(Fire(events_.interstitialShowSucceeded));
        };
        cb.closed = [this](bool) { queue_.Post(Fire(events_.interstitialClosed)); };
        if (!player_->Play(HouseAdPlayer::Kind::Interstitial, std::move(cb)))
            return queue_.Post(Fire(events_.interstitialShowFailed, "another ad is on screen"));
        // Consumed only once the player has accepted the ad, so a refused show leaves it loaded
        // for another try.
        interstitial_.Consume();
    }
    bool IsRewardedVideoAvailable() override { return rewarded_.ready; }
    void ShowRewardedVideo() override {
        if (!rewarded_.ready) return queue_.Post(Fire(events_.rewardedShowFailed, "no video available"));
        HouseAdPlayer::Callbacks cb;
        cb.opened = [this] {
            queue_.Post(Fire(events_.rewardedOpened));
            queue_.Post(Fire(events_.rewardedStarted));
        };
        // The reward is queued after the end event. A skipped video never gets here, so for the
        // game it closes without a reward.
        cb.finished = [this] {
            queue_.Post(Fire(events_.rewardedEnded));
            queue_.Post([this] {
                if (events_.rewardedRewarded) events_.rewardedRewarded("coins", 1);
            });
        };
        // Start would be ignored while the old load still counts as ready. Play never calls closed
        // itself, so Consume has already run by the time this does.
        cb.closed = [this](bool) {
            queue_.Post(Fire(events_.rewardedClosed));
            // The next video starts loading as this one closes.
            rewarded_.Start(NowOf(player_->world()), player_->options().loadSeconds);
        };
        if (!player_->Play(HouseAdPlayer::Kind::Rewarded, std::move(cb)))
            return queue_.Post(Fire(events_.rewardedShowFailed, "another ad is on screen"));
        rewarded_.Consume();
        // Play has already queued the opened and started events, so this one is posted after them.
        queue_.Post([this] {
            if (events_.rewardedAvailabilityChanged) events_.rewardedAvailabilityChanged(false);
        });
    }
    void Update(World& world) override {
        // The player goes first and delivery last, so that what the player and the timers queue in
        // this call also goes out in it.
        player_->Update();
        const double now = NowOf(world);
        if (interstitial_.Poll(now)) queue_.Post(Fire(events_.interstitialReady));
        if (rewarded_.Poll(now))
            queue_.Post([this] {
                if (events_.rewardedAvailabilityChanged) events_.rewardedAvailabilityChanged(true);
            });
        queue_.Deliver();
    }

private:
    // Copies the handler when the event is posted, so a later SetEvents does not change events
    // already queued. An unset handler gives a call that does nothing.
    static std::function<void()> Fire(const std::function<void()>& f) {
        return [f] {
            if (f) f();
        };
    }
    static std::function<void()> Fire(const std::function<void(const std::string&)>& f, std::string message) {
        return [f, message] {
            if (f) f(message);
        };
    }
    std::shared_ptr<HouseAdPlayer> player_;
    NetworkAEvents events_;
    AdEventQueue queue_;
    PendingLoad interstitial_, rewarded_;
};

// Network B's objects post to the network's queue, which delivers on BeginFrame.
class HouseNetworkB;

// Callbacks and queued events hold a shared pointer to the ad, so it lives through its own showing
// even if the game lets go of it. The queue is the network's and is held by reference, so the
// network must outlive the ad's use of it.
class HouseInterstitialB final : public InterstitialB, public std::enable_shared_from_this<HouseInterstitialB> {
public:
    HouseInterstitialB(std::shared_ptr<HouseAdPlayer> player, AdEventQueue& queue)
        : player_(std::move(player)), queue_(queue) {}
    void LoadAd(const AdRequestB&) override { load_.Start(NowOf(player_->world()), player_->options().loadSeconds); }
    bool IsLoaded() const override { return load_.ready && !destroyed_; }
    // Without a loaded ad, or with another ad on screen, this does nothing and reports nothing. In
    // the second case the load is kept.
    void Show() override {
        if (!IsLoaded()) return;
        auto self = shared_from_this();
        HouseAdPlayer::Callbacks cb;
        cb.opened = [self] { self->Post(&NetworkBEvents::opening); };
        cb.closed = [self](bool) { self->Post(&NetworkBEvents::closed); };
        if (player_->Play(HouseAdPlayer::Kind::Interstitial, std::move(cb))) load_.Consume();
    }
    // Stops polling and silences events, but does not take down an ad that is already on screen.
    void Destroy() override { destroyed_ = true; }
    void Poll(double now) {
        if (!destroyed_ && load_.Poll(now)) Post(&NetworkBEvents::loaded);
    }
    bool destroyed() const { return destroyed_; }

private:
    void Post(std::function<void()> NetworkBEvents::*which) {
        auto self = shared_from_this();
        queue_.Post([self, which] {
            // Checked on delivery rather than on posting, so events still waiting when Destroy is
            // called are dropped. The handler is also looked up here, so one assigned in the
            // meantime is used.
            if (!self->destroyed_ && self->events.*which) (self->events.*which)();
        });
    }
    std::shared_ptr<HouseAdPlayer> player_;
    AdEventQueue& queue_;
    PendingLoad load_;
    bool destroyed_ = false;
};

// The network owns the single instance, so a plain this is enough in its callbacks. Closing a
// video does not start the next load; the game has to call LoadAd again.
class HouseRewardedB final : public RewardedB {
public:
    HouseRewardedB(std::shared_ptr<HouseAdPlayer> player, AdEventQueue& queue)
        : player_(std::move(player)), queue_(queue) {}
    void LoadAd(const AdRequestB&, const std::string&) override {
        load_.Start(NowOf(player_->world()), player_->options().loadSeconds);
    }
    bool IsLoaded() const override { return load_.ready; }
    void Show() override {
        if (!load_.ready) return;
        HouseAdPlayer::Callbacks cb;
        cb.opened = [this] {
            Post(&NetworkBEvents::opening);
            Post(&NetworkBEvents::started);
        };
        cb.finished = [this] {
            queue_.Post([this] {
                if (events.rewarded) events.rewarded("coins", 1);
            });
        };
        cb.closed = [this](bool) { Post(&NetworkBEvents::closed); };
        // Unlike the interstitial, a refusal by the player is reported. The load is not consumed,
        // so the same video can be shown later.
        if (!player_->Play(HouseAdPlayer::Kind::Rewarded, std::move(cb))) {
            queue_.Post([this] {
                if (events.failedToShow) events.failedToShow("another ad is on screen");
            });
            return;
        }
        load_.Consume();
    }
    void Poll(double now) {
        if (load_.Poll(now)) Post(&NetworkBEvents::loaded);
    }

private:
    void Post(std::function<void()> NetworkBEvents::*which) {
        queue_.Post([this, which] {
            if (events.*which) (events.*which)();
        });
    }
    std::shared_ptr<HouseAdPlayer> player_;
    AdEventQueue& queue_;
    PendingLoad load_;
};

class HouseBannerB final : public BannerViewB {
public:
    HouseBannerB(std::shared_ptr<HouseAdPlayer> player, BannerSize size) : player_(std::move(player)), size_(size) {}
    ~HouseBannerB() override {
        if (root_) player_->world().Destroy(root_.get());
    }
    // Builds the banner at once, with no load delay and no event. Repeated calls keep the existing
    // banner and its picture; after Destroy a call builds a new one with the next creative.
    void LoadAd(const AdRequestB&) override { Build(); }
    void Show() override {
        if (root_) root_->SetActive(true);
    }
    void Hide() override {
        if (root_) root_->SetActive(false);
    }
    void Destroy() override {
        if (root_) player_->world().Destroy(root_.get());
        // Cleared so that the destructor or a second Destroy does not destroy the object again,
        // and so that Build can run anew.
        root_ = nullptr;
    }
    bool visible() const override { return root_ && root_->activeSelf(); }

private:
    void Build() {
        if (root_) return;
        const bool medium = size_ == BannerSize::MediumRectangle;
        const std::string name = medium ? "HouseMediumBanner" : "HouseBanner";
        Canvas* canvas = MakeCanvas(player_->world(), name, kBannerSortingOrder);
        ui::ScaleAsPopUp(*canvas);
        player_->world().KeepAcrossLoads(canvas->gameObject());
        // The size alone decides the place: 300 by 250 in the top left corner, or 320 by 50 at the
        // top centre.
        const Placement where = medium ? Placement::At({0, 1}, {300, 250}) : Placement::At({0.5f, 1}, {320, 50});
        ui::Image* frame = MakePanel(*canvas, name + "Frame", where, {0.1f, 0.1f, 0.12f, 1});
        // A banner does not take the pointer: the game's controls under it stay usable.
        frame->raycastTarget = false;
        const HouseCreative& creative = player_->NextCreative();
        ui::Image* picture = MakePanel(*frame, name + "Picture",
                                   medium ? Placement{{0, 0.2f}, {1, 1}, {0.5f, 0.5f}, {-8, -8}, {0, 0}}
                                          : Placement{{0, 0}, {0.22f, 1}, {0.5f, 0.5f}, {-4, -4}, {0, 0}},
                                   Color::White());
        picture->texture = creative.picture;
        picture->raycastTarget = false;
        MakeText(*frame, name + "Title",
                 medium ? Placement{{0, 0}, {1, 0.2f}, {0.5f, 0.5f}, {0, 0}, {0, 0}}
                        : Placement{{0.23f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
                 creative.title, 20);
        root_ = canvas->gameObject();
    }
    std::shared_ptr<HouseAdPlayer> player_;
    BannerSize size_;
    Ref<GameObject> root_;
};

class HouseNetworkB final : public NetworkB {
public:
    explicit HouseNetworkB(std::shared_ptr<HouseAdPlayer> player)
        : player_(player), rewarded_(std::make_unique<HouseRewardedB>(player, queue_)) {}
    void Initialize(const std::string&) override {}
    // The network keeps only a weak pointer, so the caller owns the ad. One that is dropped before
    // its load completes is no longer polled.
    std::shared_ptr<InterstitialB> CreateInterstitial(const std::string&) override {
        auto ad = std::make_shared<HouseInterstitialB>(player_, queue_);
        interstitials_.push_back(ad);
        return ad;
    }
    RewardedB& Rewarded() override { return *rewarded_; }
    std::shared_ptr<BannerViewB> CreateBanner(const std::string&, BannerSize size, BannerPosition) override {
        return std::make_shared<HouseBannerB>(player_, size);
    }
    void Update(World& world) override {
        player_->Update();
        const double now = NowOf(world);
        // Dropped and destroyed ads are removed before polling. Handlers run only in Deliver,
        // after the loop, so one that creates an interstitial cannot change the list while it is
        // being walked.
        std::erase_if(interstitials_, [](const std::weak_ptr<HouseInterstitialB>& w) {
            auto ad = w.lock();
            return !ad || ad->destroyed();
        });
        for (auto& w : interstitials_)
            if (auto ad = w.lock()) ad->Poll(now);
        rewarded_->Poll(now);
        queue_.Deliver();
    }

private:
    std::shared_ptr<HouseAdPlayer> player_;
    // Declared before rewarded_, which holds a reference to it: members are built in this order
    // and destroyed in reverse.
    AdEventQueue queue_;
    std::unique_ptr<HouseRewardedB> rewarded_;
    std::vector<std::weak_ptr<HouseInterstitialB>> interstitials_;
};

// One load serves every placement. The id matters only in Show, where it picks the kind of ad.
class HouseNetworkC final : public NetworkC {
public:
    explicit HouseNetworkC(std::shared_ptr<HouseAdPlayer> player) : player_(std::move(player)) {}
    bool IsSupported() const override { return player_->options().networkCSupported; }
    void Initialize(const std::string&) override {
        if (IsSupported()) load_.Start(NowOf(player_->world()), player_->options().loadSeconds);
    }
    bool IsReady(const std::string&) override { return load_.ready && !showing_; }
    bool IsShowing() const override { return showing_; }
    void Show(const std::string& placementId, std::function<void(AdShowResult)> resultCallback) override {
        // Failures and results alike go through the queue, so the callback runs from Update and
        // not inside Show.
        auto report = [this, resultCallback](AdShowResult r) {
            queue_.Post([resultCallback, r] {
                if (resultCallback) resultCallback(r);
            });
        };
        if (!IsSupported() || !load_.ready || showing_) return report(AdShowResult::Failed);
        // An empty placement id asks for an interstitial; any other id plays a rewarded video.
        const bool rewarded = !placementId.empty();
        HouseAdPlayer::Callbacks cb;
        cb.closed = [this, report, rewarded](bool finished) {
            showing_ = false;
            load_.Start(NowOf(player_->world()), player_->options().loadSeconds);
            // An interstitial closes with finished false, yet counts as Finished because there was
            // nothing to skip. Only a rewarded video closed early gives Skipped.
            report(finished || !rewarded ? AdShowResult::Finished : AdShowResult::Skipped);
        };
        if (!player_->Play(rewarded ? HouseAdPlayer::Kind::Rewarded : HouseAdPlayer::Kind::Interstitial, std::move(cb)))
            return report(AdShowResult::Failed);
        // Can be set after Play because closed, which resets it, comes from a later Skip or Close.
        showing_ = true;
        load_.Consume();
    }
    void Update(World& world) override {
        player_->Update();
        // The result is not needed: this network has no loaded event, and the game asks IsReady
        // instead.
        load_.Poll(NowOf(world));
        queue_.Deliver();
    }

private:
    std::shared_ptr<HouseAdPlayer> player_;
    AdEventQueue queue_;
    PendingLoad load_;
    bool showing_ = false;
};

}  // namespace

// The networks share one player, so two of them cannot put full-screen ads up together. The player
// keeps a reference to the world, which must therefore outlive the networks. Networks installed
// earlier are replaced.
void InstallHouseNetworks(World& world, const std::string& assetRoot, HouseAdOptions options) {
    auto player = std::make_shared<HouseAdPlayer>(world, LoadHouseCreatives(assetRoot), options);
    auto& networks = world.Get<AdNetworks>();
    networks.a = std::make_unique<HouseNetworkA>(player);
    networks.b = std::make_unique<HouseNetworkB>(player);
    networks.c = std::make_unique<HouseNetworkC>(player);
}

}  // namespace engine
