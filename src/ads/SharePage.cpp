/*
 * Runs the share pop-up, from its opening by the ad manager to the reward for a tap on its share
 * button. Awake adopts the scene's panel or builds one, wires the buttons, registers Open as a
 * manager hook and hides the panel. ShareClick saves the shared flag, passes the share and any
 * coins to the manager, and closes the page.
 */
#include "ads/SharePage.h"

#include "ads/AdManager.h"
#include "ads/PopUpTweens.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/uifactory.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Ads {

using namespace engine::ui;
namespace Keys = Track::PrefKeys;

SharePage* SharePage::instance = nullptr;

void SharePage::Awake() {
    instance = this;
    if (!PopUp) BuildPanel();
    // Wiring follows building, so built buttons and scene-supplied ones get their listeners the
    // same way.
    WireButtons();
    if (auto* manager = AdManager::instance) {
        // The hook tests this Ref first, so a call after the page is destroyed does nothing.
        engine::Ref<SharePage> self(this);
        manager->hooks.showSharePopUp = [self] { if (self) self->Open(); };
    }
    if (PopUp) PopUp->SetActive(false);
}

void SharePage::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SharePage::BuildPanel() {
    EnsurePopUpCanvas(*this, 55);
    Image* panel = MakePanel(*this, "SharePopUp", Placement::At({0.5f, 0.5f}, {660, 320}), {0.12f, 0.16f, 0.24f, 0.97f});
    PopUp = panel->gameObject();
    MakeText(*panel, "ShareTitle", Placement::At({0.5f, 1}, {540, 50}, {0, -12}), "Share", 32, {1, 0.85f, 0.2f, 1});
    Desc = MakeText(*panel, "ShareDesc", Placement::At({0.5f, 0.5f}, {620, 80}, {0, 30}), "Share the game!", 22);
    ShareBtn = MakeButton(*panel, "ShareBtn", Placement::At({0.5f, 0}, {260, 60}, {0, 30}), "Share",
                          {0.2f, 0.55f, 0.25f, 1})
                   ->gameObject();
    CloseBtn = MakeButton(*panel, "ShareClose", Placement::At({1, 1}, {56, 56}, {-8, -8}), "X", {0.7f, 0.2f, 0.2f, 1})
                   ->gameObject();
}

void SharePage::WireButtons() {
    if (ShareBtn)
        if (auto* b = ShareBtn->GetComponent<Button>()) b->onClick.AddListener(this, &SharePage::ShareClick);
    if (CloseBtn)
        if (auto* b = CloseBtn->GetComponent<Button>()) b->onClick.AddListener(this, &SharePage::Close);
}

bool SharePage::isOpen() const { return PopUp && PopUp->activeInHierarchy(); }

void SharePage::Open() {
    if (!PopUp) return;
    PopUp->SetActive(true);
    // The default text stays when there is no manager or its description is empty.
    if (auto* manager = AdManager::instance; manager && Desc && !manager->ShareDesc.empty())
        Desc->text = manager->ShareDesc;
    PopUpTweens::SlideIn(PopUp.get());
    // The close button starts growing after 2.5 s and takes 0.5 s, so it reaches full size about 3
    // s after opening.
    PopUpTweens::GrowCloseButton(CloseBtn.get(), 0.5f, 2.5f);
}

void SharePage::Close() {
    if (PopUp) PopUp->SetActive(false);
}

void SharePage::ShareClick() {
    // The flag is saved even without a manager, while the share call and the coins need one.
    engine::Preferences::SetString(Keys::IsFBShared, Keys::True);
    if (auto* manager = AdManager::instance) {
        manager->FacebookShare(0);
        // A reward of zero or less adds no coins.
        if (manager->ShareCoins > 0) manager->AddCoinsWithDelay(2, manager->ShareCoins, RewardDescType::Sharing);
    }
    Close();
}

namespace {
const auto registration = engine::RegisterComponent<SharePage>("SharePage")
                              .Field("PopUp", &SharePage::PopUp)
                              .Field("CloseBtn", &SharePage::CloseBtn)
                              .Field("ShareBtn", &SharePage::ShareBtn)
                              .Field("Desc", &SharePage::Desc);
}

}  // namespace Halvorn::Ads
