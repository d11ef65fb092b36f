/*
 * Shows the welcome gift panel, pays its coins and then hands control back to the scheduler. Awake
 * finds or builds the panel, wires its buttons, offers Open and isOpen to AdManager as hooks, and
 * leaves the panel hidden. A claim pays, disables the button and calls Close, which hides the
 * panel and has the scheduler load the first scene. The terms and privacy links come from device
 * settings and leave the panel open.
 */
#include "ads/WelcomeGiftPage.h"

#include "ads/AdManager.h"
#include "ads/CallbacksController.h"
#include "ads/PopUpTweens.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "engine/uifactory.h"

namespace Halvorn::Ads {

using namespace engine::ui;

WelcomeGiftPage* WelcomeGiftPage::instance = nullptr;

void WelcomeGiftPage::Awake() {
    instance = this;
    // Only PopUp, ClaimBtn and Desc are registered as scene fields. When the scene supplies the
    // panel, the terms, privacy and quit buttons stay null and the wiring below skips them.
    if (!PopUp) BuildPanel();
    if (ClaimBtn)
        if (auto* b = ClaimBtn->GetComponent<Button>()) b->onClick.AddListener(this, &WelcomeGiftPage::claimBtnClick);
    auto wire = [this](const engine::Ref<engine::GameObject>& g, void (WelcomeGiftPage::*method)()) {
        if (g)
            if (auto* b = g->GetComponent<Button>()) b->onClick.AddListener(this, method);
    };
    wire(termsBtn_, &WelcomeGiftPage::OpenTermsOfUse);
    wire(privacyBtn_, &WelcomeGiftPage::OpenPrivacyPolicy);
    wire(quitBtn_, &WelcomeGiftPage::QuitApp);
    if (auto* manager = AdManager::instance) {
        engine::Ref<WelcomeGiftPage> self(this);
        manager->hooks.openWelcomeGift = [self] { if (self) self->Open(); };
        // The menu-ad download asks this hook before it opens the menu, so that the menu does not
        // open over the gift.
        manager->hooks.isWelcomeGiftShowing = [self] { return self && self->isOpen(); };
    }
    // Hidden whether it was built here or came from the scene; Open is what shows it.
    if (PopUp) PopUp->SetActive(false);
}

void WelcomeGiftPage::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void WelcomeGiftPage::BuildPanel() {
    EnsurePopUpCanvas(*this, 55);
    Image* panel = MakePanel(*this, "WelcomeGiftPopUp", Placement::At({0.5f, 0.5f}, {640, 400}),
                             {0.12f, 0.16f, 0.24f, 0.97f});
    PopUp = panel->gameObject();
    MakeText(*panel, "WelcomeGiftTitle", Placement::At({0.5f, 1}, {580, 50}, {0, -12}), "Welcome!", 34,
             {1, 0.85f, 0.2f, 1});
    Desc = MakeText(*panel, "WelcomeGiftDesc", Placement::At({0.5f, 0.5f}, {580, 80}, {0, 50}),
                    "A gift of coins to start your first tram line.", 22);
    ClaimBtn = MakeButton(*panel, "WelcomeGiftClaim", Placement::At({0.5f, 0.5f}, {260, 64}, {0, -30}), "Claim",
                          {0.2f, 0.55f, 0.25f, 1})
                   ->gameObject();
    termsBtn_ = MakeButton(*panel, "WelcomeGiftTerms", Placement::At({0, 0}, {220, 44}, {20, 16}), "Terms of use",
                           {0.25f, 0.3f, 0.4f, 1})
                    ->gameObject();
    privacyBtn_ = MakeButton(*panel, "WelcomeGiftPrivacy", Placement::At({1, 0}, {220, 44}, {-20, 16}),
                             "Privacy policy", {0.25f, 0.3f, 0.4f, 1})
                      ->gameObject();
    quitBtn_ = MakeButton(*panel, "WelcomeGiftQuit", Placement::At({1, 1}, {56, 56}, {-8, -8}), "X",
                          {0.7f, 0.2f, 0.2f, 1})
                   ->gameObject();
}

bool WelcomeGiftPage::isOpen() const { return PopUp && PopUp->activeInHierarchy(); }

void WelcomeGiftPage::Open() {
    if (!PopUp) return;
    PopUp->SetActive(true);
    PopUpTweens::SlideIn(PopUp.get());
}

// Pays only when both the scheduler and the callbacks controller exist, but goes on to the first
// scene either way.
void WelcomeGiftPage::claimBtnClick() {
    engine::Trace::Note(world(), "welcome gift claimed");
    if (auto* manager = AdManager::instance; manager && CallbacksController::instance)
        CallbacksController::instance->AddCoins(manager->WelcomeGiftReward, RewardDescType::WelcomeGift,
                                                RewardType::WelcomeGift);
    // Nothing here enables the button again, so reopening the same panel does not allow a second
    // claim by click.
    if (ClaimBtn)
        if (auto* b = ClaimBtn->GetComponent<Button>()) b->interactable = false;
    Close();
}

// LoadFirstScene is called even when there is no panel to hide, so the start sequence is not left
// waiting. Each call asks for the scene again.
void WelcomeGiftPage::Close() {
    if (PopUp) PopUp->SetActive(false);
    if (auto* manager = AdManager::instance) manager->LoadFirstScene();
}

// Quits without going through Close, so the first scene is not loaded on the way out.
void WelcomeGiftPage::QuitApp() { world().Get<engine::Device>().Quit(); }

void WelcomeGiftPage::OpenSettingPage(const char* setting) {
    auto& device = world().Get<engine::Device>();
    const std::string url = device.Setting(setting);
    // An empty setting means no address was configured: the click leaves a warning in the log and
    // opens nothing.
    if (url.empty())
        engine::Log::Warning("---- no \"{}\" setting: nothing to open", setting);
    else
        device.OpenURL(url);
}

void WelcomeGiftPage::OpenTermsOfUse() { OpenSettingPage("termsOfUseUrl"); }
void WelcomeGiftPage::OpenPrivacyPolicy() { OpenSettingPage("privacyPolicyUrl"); }

namespace {
const auto registration = engine::RegisterComponent<WelcomeGiftPage>("WelcomeGiftPage")
                              .Field("PopUp", &WelcomeGiftPage::PopUp)
                              .Field("ClaimBtn", &WelcomeGiftPage::ClaimBtn)
                              .Field("Desc", &WelcomeGiftPage::Desc);
}

}  // namespace Halvorn::Ads
