#pragma once
// The house ad service: three local advertisement networks for the window and
// headless play. Creatives (a picture and a title) come from the assets
// folder (ads/creatives.json); loads take a realistic moment; a full-screen
// player shows interstitials with a close button that appears after a short
// delay, and rewarded videos as a playing creative with a countdown, a skip
// button (no reward) and a close button once it has finished; banners are UI
// elements at the top of the screen. Every element has an object name, so
// input scripts and the autopilot reach them.

#include "engine/adnetworks.h"
#include "engine/texture.h"
#include "engine/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HouseCreative {
    std::string title;
    TexturePtr picture;
};

struct HouseAdOptions {
    double loadSeconds = 1.5;         // from a load request to ready
    double closeDelaySeconds = 2.0;   // an interstitial's close button appears after this
    double videoSeconds = 5.0;        // a rewarded video's length
    bool networkCSupported = true;    // the device can show network C
};

// The creatives in <assetRoot>/ads/creatives.json; a generated one stands in
// when the file is missing or unreadable.
std::vector<HouseCreative> LoadHouseCreatives(const std::string& assetRoot);

// The one full-screen ad on screen at a time, for all three networks.
class HouseAdPlayer {
public:
    enum class Kind { Interstitial, Rewarded };
    struct Callbacks {
        std::function<void()> opened;
        std::function<void()> finished;  // rewarded: watched to the end
        std::function<void(bool finished)> closed;
    };
    HouseAdPlayer(World& world, std::vector<HouseCreative> creatives, HouseAdOptions options);
    ~HouseAdPlayer();

    bool busy() const { return playing_; }
    // False when an ad is already on screen.
    bool Play(Kind kind, Callbacks callbacks);
    void Update();
    // Next creative in turn (banners use them too).
    const HouseCreative& NextCreative();
    World& world() { return world_; }
    const HouseAdOptions& options() const { return options_; }

    // Player actions, also reached by tapping "HouseAdSkip" and "HouseAdClose".
    void Skip();
    void Close();

private:
    void Build();
    void End(bool finished);
    double Now() const;

    World& world_;
    std::vector<HouseCreative> creatives_;
    HouseAdOptions options_;
    std::size_t nextCreative_ = 0;
    bool playing_ = false;
    bool finished_ = false;
    Kind kind_ = Kind::Interstitial;
    double startedAt_ = 0;
    Callbacks callbacks_;
    Ref<GameObject> root_;
    Ref<ui::Image> picture_;
    Ref<ui::Text> title_, countdown_;
    Ref<ui::Image> progress_;
    Ref<GameObject> skip_, close_;
};

// Puts the house networks into the world's AdNetworks.
void InstallHouseNetworks(World& world, const std::string& assetRoot, HouseAdOptions options = {});

}  // namespace engine
