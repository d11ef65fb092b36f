/*
 * Shows one social button at a time in a strip and rotates through the services whose used key is
 * still False. Awake builds the strip if needed, wires the buttons, installs the manager's show
 * and hide hooks, and leaves the strip closed. Opening the strip or clicking a button goes through
 * GetBtnDisplay, which picks the next unused service and stores the position after it in the
 * preferences, so the rotation continues across sessions. Service numbers 0 to 3 index the keys,
 * the buttons and the texts alike, so their orders must agree.
 */
#include "services/SocialBtnsController.h"

#include "ads/AdManager.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/uifactory.h"
#include "menu/PrefKeys.h"

#include <array>

namespace Halvorn::Services {

using namespace engine::ui;
namespace Keys = Track::PrefKeys;

SocialBtnsController* SocialBtnsController::instance = nullptr;

namespace {
// Indexed by service number in Used, so the order must match ButtonOf.
constexpr std::array<const char*, SocialBtnsController::kServiceCount> kUsedKeys{
    Keys::FacebookUsed, Keys::YoutubeUsed, Keys::TwitterUsed, Keys::InstagramUsed};
}

void SocialBtnsController::Awake() {
    instance = this;
    // Building comes before wiring because it assigns the button references that WireButtons
    // attaches to. A strip given by the scene is kept, and missing buttons are skipped.
    if (!Strip) BuildStrip();
    WireButtons();
    if (auto* manager = Ads::AdManager::instance) {
        engine::Ref<SocialBtnsController> self(this);
        manager->hooks.showSocialBtns = [self] { if (self) self->Open(); };
        manager->hooks.hideSocialBtns = [self] { if (self) self->Close(); };
    }
    // The strip stays hidden until the manager's show hook calls Open.
    if (Strip) Strip->SetActive(false);
}

void SocialBtnsController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SocialBtnsController::BuildStrip() {
    EnsurePopUpCanvas(*this, 30);
    // The panel is fully transparent and ignores raycasts, so only the buttons on it catch input.
    Image* strip = MakePanel(*this, "SocialBtns", Placement::At({1, 0}, {200, 90}, {-20, 20}), {0, 0, 0, 0});
    strip->raycastTarget = false;
    Strip = strip->gameObject();
    struct Spec { const char* name; const char* label; engine::Color color; };
    const std::array<Spec, kServiceCount> specs{{{"FacebookBtn", "Like", {0.23f, 0.35f, 0.6f, 1}},
                                                 {"YoutubeBtn", "Subscribe", {0.8f, 0.1f, 0.1f, 1}},
                                                 {"TwitterBtn", "Follow", {0.1f, 0.6f, 0.9f, 1}},
                                                 {"InstagramBtn", "Follow", {0.75f, 0.25f, 0.55f, 1}}}};
    std::array<Button*, kServiceCount> buttons{};
    std::array<Text*, kServiceCount> texts{};
    for (int i = 0; i < kServiceCount; ++i) {
        // All four buttons fill the same rectangle and lie on top of each other, which is why no
        // more than one may be active at a time.
        buttons[i] = MakeButton(*strip, specs[i].name, Placement::Fill(), specs[i].label, specs[i].color);
        texts[i] = MakeText(*buttons[i], std::string(specs[i].name) + "Coins", Placement::At({0.5f, 0}, {200, 30}, {0, 4}),
                            "", 20, {1, 0.85f, 0.2f, 1});
    }
    // Array positions are service numbers, so this order has to follow specs above and ButtonOf
    // below.
    FacebookBtn = buttons[0], YoutubeBtn = buttons[1], TwitterBtn = buttons[2], InstagramBtn = buttons[3];
    FBCoinsTxt = texts[0], YoutubeCoinsTxt = texts[1], TwitterCoinsTxt = texts[2], InstagramCoinsTxt = texts[3];
}

void SocialBtnsController::WireButtons() {
    if (FacebookBtn) FacebookBtn->onClick.AddListener(this, &SocialBtnsController::FacebookBtnClick);
    if (YoutubeBtn) YoutubeBtn->onClick.AddListener(this, &SocialBtnsController::YoutubeBtnClick);
    if (TwitterBtn) TwitterBtn->onClick.AddListener(this, &SocialBtnsController::TwitterBtnClick);
    if (InstagramBtn) InstagramBtn->onClick.AddListener(this, &SocialBtnsController::InstagramBtnClick);
}

Button* SocialBtnsController::ButtonOf(int service) const {
    switch (service) {
        case 0: return FacebookBtn.get();
        case 1: return YoutubeBtn.get();
        case 2: return TwitterBtn.get();
        case 3: return InstagramBtn.get();
        default: return nullptr;
    }
}

// A key that was never written reads as False and counts as unused; any other stored value counts
// as used. The index is not checked here, so callers must pass 0 to 3.
bool SocialBtnsController::Used(int service) {
    return engine::Preferences::GetString(kUsedKeys[static_cast<std::size_t>(service)], Keys::False) != Keys::False;
}

// An inactive parent also makes the strip count as closed, even if its own flag is on.
bool SocialBtnsController::isOpen() const { return Strip && Strip->activeInHierarchy(); }

// Looks at each button's own active flag, so the last chosen service is still reported after Close
// has hidden the strip.
int SocialBtnsController::shownService() const {
    for (int i = 0; i < kServiceCount; ++i)
        if (Button* b = ButtonOf(i); b && b->gameObject()->activeSelf()) return i;
    return -1;
}

// Coin amounts are written on each opening, so changes to the reward fields show up the next time.
// Opening also moves the rotation on: with nothing used and 0 stored, the first Open shows
// Facebook and stores 1, and the next shows YouTube.
void SocialBtnsController::Open() {
    if (Strip) Strip->SetActive(true);
    auto put = [](const engine::Ref<Text>& text, int coins) {
        if (text) text->text = std::to_string(coins);
    };
    put(FBCoinsTxt, FBRewardCoins);
    put(YoutubeCoinsTxt, YoutubeRewardCoins);
    put(TwitterCoinsTxt, TwitterRewardCoins);
    put(InstagramCoinsTxt, InstagramRewardCoins);
    BtnType = engine::Preferences::GetInt(Keys::ScocialBtnType, 0);
    hideAllBtns();
    GetBtnDisplay();
}

void SocialBtnsController::Close() {
    if (Strip) Strip->SetActive(false);
}

void SocialBtnsController::hideAllBtns() {
    for (int i = 0; i < kServiceCount; ++i)
        if (Button* b = ButtonOf(i)) b->gameObject()->SetActive(false);
}

// Searches from the stored position for an unused service, storing each move as it goes. With 1
// stored and services 1 and 2 used, it stores 2, then 3, then shows Instagram and stores 4. The
// next call finds 4 out of range, wraps to 0 and goes on from Facebook.
void SocialBtnsController::GetBtnDisplay() {
    // At most one pass over the four services past the stored one; a stored
    // value outside 0 … 4 wraps like 4 does.
    for (int step = 0; step <= kServiceCount + 1; ++step) {
        hideAllBtns();
        IsFoundPossibility = false;
        bool allUsed = true;
        for (int i = 0; i < kServiceCount; ++i) allUsed = allUsed && Used(i);
        // With every service used there is nothing to offer: all buttons stay hidden and
        // IsFoundPossibility stays false, but the strip itself is not closed.
        if (allUsed) return;
        BtnType = engine::Preferences::GetInt(Keys::ScocialBtnType, 0);
        // The range test has to come before Used, which indexes its key array with this value
        // without checking it.
        if (BtnType >= 0 && BtnType < kServiceCount && !Used(BtnType)) {
            if (Button* b = ButtonOf(BtnType)) b->gameObject()->SetActive(true);
            IsFoundPossibility = true;
            // Stores the following position at the moment of showing, not on a click, so an
            // ignored button also gives way to the next one.
            engine::Preferences::SetInt(Keys::ScocialBtnType, BtnType + 1);
            return;
        }
        BtnType = BtnType + 1;
        if (BtnType >= kServiceCount || BtnType < 0) BtnType = 0;
        engine::Preferences::SetInt(Keys::ScocialBtnType, BtnType);
    }
}

void SocialBtnsController::FacebookBtnClick() {
    if (auto* m = Ads::AdManager::instance) m->FBLike(FBRewardCoins);
    // The stored position already points past this service, so the display moves on to the next
    // unused one, whether or not a manager took the request. The other click handlers follow the
    // same order.
    GetBtnDisplay();
}

void SocialBtnsController::YoutubeBtnClick() {
    if (auto* m = Ads::AdManager::instance) m->YoutubeSubscribe(YoutubeRewardCoins);
    GetBtnDisplay();
}

void SocialBtnsController::TwitterBtnClick() {
    if (auto* m = Ads::AdManager::instance) m->TwitterFollow(TwitterRewardCoins);
    GetBtnDisplay();
}

void SocialBtnsController::InstagramBtnClick() {
    if (auto* m = Ads::AdManager::instance) m->InstagramFollow(InstagramRewardCoins);
    GetBtnDisplay();
}

namespace {
const auto registration = engine::RegisterComponent<SocialBtnsController>("SocialBtnsController")
                              .Field("Strip", &SocialBtnsController::Strip)
                              .Field("FacebookBtn", &SocialBtnsController::FacebookBtn)
                              .Field("YoutubeBtn", &SocialBtnsController::YoutubeBtn)
                              .Field("TwitterBtn", &SocialBtnsController::TwitterBtn)
                              .Field("InstagramBtn", &SocialBtnsController::InstagramBtn)
                              .Field("FBCoinsTxt", &SocialBtnsController::FBCoinsTxt)
                              .Field("YoutubeCoinsTxt", &SocialBtnsController::YoutubeCoinsTxt)
                              .Field("TwitterCoinsTxt", &SocialBtnsController::TwitterCoinsTxt)
                              .Field("InstagramCoinsTxt", &SocialBtnsController::InstagramCoinsTxt)
                              .Field("FBRewardCoins", &SocialBtnsController::FBRewardCoins)
                              .Field("YoutubeRewardCoins", &SocialBtnsController::YoutubeRewardCoins)
                              .Field("TwitterRewardCoins", &SocialBtnsController::TwitterRewardCoins)
                              .Field("InstagramRewardCoins", &SocialBtnsController::InstagramRewardCoins);
}

}  // namespace Halvorn::Services
