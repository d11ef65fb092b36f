/*
 * Shows the panel that thanks the player for a reward and offers one more video. Awake takes the
 * scene's panel or builds one, wires its buttons and hides it; Open fills in the texts and starts
 * the animations. WatchVideoClick asks the ad manager for a video, and the callback pays through
 * CallbacksController as WatchVideoAgain, a kind that doesn't open this panel again.
 */
#include "ads/CoinsAddedPopUp.h"

#include "ads/AdManager.h"
#include "ads/CallbacksController.h"
#include "ads/PopUpTweens.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/uifactory.h"

namespace Halvorn::Ads {

using namespace engine::ui;

CoinsAddedPopUp* CoinsAddedPopUp::instance = nullptr;

// An empty string and nullopt mean different things to Open: the first blanks the line, the second
// leaves whatever Desc holds from the scene or from an earlier opening.
std::optional<std::string> CoinsAddedPopUp::ThanksText(RewardDescType type) {
    switch (type) {
        case RewardDescType::WatchVideo: return "Thank you for Watching!";
        case RewardDescType::Sharing: return "Thank you for Sharing!";
        case RewardDescType::Rating: return "Thank you for Rating!";
        case RewardDescType::Notification:
        case RewardDescType::Other: return "";
        case RewardDescType::WelcomeGift: return std::nullopt;
    }
    // Values outside the enum end here and leave the text alone too.
    return std::nullopt;
}

void CoinsAddedPopUp::Awake() {
    instance = this;
    if (!PopUp) BuildPanel();
    // Has to follow BuildPanel, which fills CloseBtn and WatchVideoBtn when the scene gives no
    // panel.
    WireButtons();
    if (PopUp) PopUp->SetActive(false);
}

void CoinsAddedPopUp::OnDestroy() {
    // If a newer pop-up has already taken over the pointer, destroying the older one must not
    // clear it.
    if (instance == this) instance = nullptr;
}

void CoinsAddedPopUp::BuildPanel() {
    EnsurePopUpCanvas(*this, 60);
    Image* panel = MakePanel(*this, "CoinsAddedPopUp", Placement::At({0.5f, 0.5f}, {520, 320}),
                             {0.12f, 0.16f, 0.24f, 0.96f});
    PopUp = panel->gameObject();
    MakeText(*panel, "CoinsAddedTitle", Placement::At({0.5f, 1}, {480, 50}, {0, -10}), "Coins added", 30,
             {1, 0.85f, 0.2f, 1});
    Desc = MakeText(*panel, "CoinsAddedDesc", Placement::At({0.5f, 0.5f}, {480, 40}, {0, 50}), "Thank you!", 24);
    RewardDesc = MakeText(*panel, "CoinsAddedReward", Placement::At({0.5f, 0.5f}, {480, 40}, {0, 5}), "", 26,
                          {1, 0.85f, 0.2f, 1});
    // The fields hold the button's object, not the Button itself, so WireButtons can treat built
    // and scene-given buttons alike.
    WatchVideoBtn = MakeButton(*panel, "CoinsAddedWatchVideo", Placement::At({0.5f, 0}, {300, 56}, {0, 30}),
                               "Watch a video for more", {0.2f, 0.55f, 0.25f, 1})
                        ->gameObject();
    CloseBtn = MakeButton(*panel, "CoinsAddedClose", Placement::At({1, 1}, {56, 56}, {-8, -8}), "X",
                          {0.7f, 0.2f, 0.2f, 1})
                   ->gameObject();
}

void CoinsAddedPopUp::WireButtons() {
    if (CloseBtn)
        if (auto* b = CloseBtn->GetComponent<Button>()) b->onClick.AddListener(this, &CoinsAddedPopUp::Close);
    if (WatchVideoBtn)
        if (auto* b = WatchVideoBtn->GetComponent<Button>())
            b->onClick.AddListener(this, &CoinsAddedPopUp::WatchVideoClick);
}

bool CoinsAddedPopUp::isOpen() const { return PopUp && PopUp->activeInHierarchy(); }

void CoinsAddedPopUp::Open(int Coins, RewardDescType rewardType) {
    // Nothing is lost when there is no panel: AddCoins has stored the coins before it calls this.
    if (!PopUp) return;
    PopUp->SetActive(true);
    if (Desc)
        if (auto thanks = ThanksText(rewardType)) Desc->text = *thanks;
    if (RewardDesc) RewardDesc->text = "Your reward " + std::to_string(Coins) + " Coins";
    PopUpTweens::SlideIn(PopUp.get());
    PopUpTweens::GrowCloseButton(CloseBtn.get(), 0.5f, 2.5f);
}

void CoinsAddedPopUp::Close() {
    if (PopUp) PopUp->SetActive(false);
}

void CoinsAddedPopUp::WatchVideoClick() {
    if (!AdManager::instance) return;
    // The video ends later, perhaps after this panel is gone, so the callback holds a Ref and
    // tests it before closing. The payment doesn't need the panel and goes ahead without it.
    engine::Ref<CoinsAddedPopUp> self(this);
    AdManager::instance->ShowRewardVideoWithCallback([self](bool rewarded) {
        // Looked up again when the video ends, as the manager that started it may have been
        // replaced or removed by then.
        AdManager* manager = AdManager::instance;
        if (!rewarded || !manager) return;
        const int coins = manager->RewardToWatchAnotherVideo;
        if (CallbacksController::instance)
            CallbacksController::instance->AddCoins(coins, RewardDescType::WatchVideo, RewardType::WatchVideoAgain);
        manager->ShowToast(std::to_string(coins) + " coins added successfully");
        if (self) self->Close();
        manager->ShowToast(std::to_string(coins) + " Coins added successfully");
    });
}

namespace {
const auto registration = engine::RegisterComponent<CoinsAddedPopUp>("CoinsAddedPopUp")
                              .Field("PopUp", &CoinsAddedPopUp::PopUp)
                              .Field("CloseBtn", &CoinsAddedPopUp::CloseBtn)
                              .Field("Desc", &CoinsAddedPopUp::Desc)
                              .Field("RewardDesc", &CoinsAddedPopUp::RewardDesc)
                              .Field("WatchVideoBtn", &CoinsAddedPopUp::WatchVideoBtn);
}

}  // namespace Halvorn::Ads
