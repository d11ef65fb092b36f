/*
 * Shows a full-screen picture after a delay and fades it in. Awake adopts or builds the page,
 * wires its buttons and gives the ad manager two hooks, one to open the page and one to renew its
 * picture. Open only schedules showMenuAd, which activates the page and starts the fade by setting
 * fadeElapsed_ to zero; Update then carries the fade forward until it marks it finished.
 */
#include "ads/MenuAdPage.h"

#include "ads/AdManager.h"
#include "ads/PopUpTweens.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/uifactory.h"

#include <algorithm>

namespace Halvorn::Ads {

using namespace engine::ui;

MenuAdPage* MenuAdPage::instance = nullptr;

void MenuAdPage::Awake() {
    instance = this;
    if (!Page) BuildPage();
    if (MenuAdImg)
        if (auto* b = MenuAdImg->GetComponent<Button>()) b->onClick.AddListener(this, &MenuAdPage::MenuAdClick);
    if (CloseBtn)
        if (auto* b = CloseBtn->GetComponent<Button>()) b->onClick.AddListener(this, &MenuAdPage::Close);
    if (auto* manager = AdManager::instance) {
        // The hooks stay with the manager, so they hold a Ref and test it before calling into the
        // page.
        engine::Ref<MenuAdPage> self(this);
        manager->hooks.openMenuAd = [self] { if (self) self->Open(); };
        // The texture argument is ignored; SetMenuAdTexture reads the picture from the manager
        // instead.
        manager->hooks.setMenuAdTexture = [self](std::shared_ptr<engine::Texture>) {
            if (self) self->SetMenuAdTexture();
        };
    }
    if (Page) Page->SetActive(false);
}

void MenuAdPage::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MenuAdPage::BuildPage() {
    EnsurePopUpCanvas(*this, 50);
    Image* backdrop = MakePanel(*this, "MenuAdPage", Placement::Fill(), {0, 0, 0, 0.85f});
    Page = backdrop->gameObject();
    Button* picture = MakeButton(*backdrop, "MenuAdImg", Placement::At({0.5f, 0.5f}, {680, 424}), "", engine::Color::White());
    MenuAdImg = picture->GetComponent<Image>();
    if (MenuAdImg) MenuAdImg->preserveAspect = true;
    CloseBtn = MakeButton(*backdrop, "MenuAdClose", Placement::At({1, 1}, {64, 64}, {-20, -20}), "X",
                          {0.7f, 0.2f, 0.2f, 1})
                   ->gameObject();
}

bool MenuAdPage::isOpen() const { return Page && Page->activeInHierarchy(); }

float MenuAdPage::pictureOpacity() const { return MenuAdImg ? MenuAdImg->color.a : 0; }

void MenuAdPage::Open() {
    const float delay = AdManager::instance ? AdManager::instance->menuAdDelay : 1;
    Invoke(&MenuAdPage::showMenuAd, delay);
}

void MenuAdPage::showMenuAd() {
    if (Page) Page->SetActive(true);
    if (MenuAdImg) MenuAdImg->color.a = 0;
    // Zero counts as a running fade, since Update skips only values below 0.
    fadeElapsed_ = 0;
    PopUpTweens::GrowCloseButton(CloseBtn.get(), 0.4f, 2.5f);
}

void MenuAdPage::Update() {
    // The fade runs on unscaled time: the page may open while the game waits.
    if (fadeElapsed_ < 0 || !MenuAdImg) return;
    fadeElapsed_ += engine::Time::unscaledDeltaTime();
    // With a one-second fade, 0.25 s gives an opacity of 0.25; a last frame that overshoots to
    // 1.02 s is held at 1.
    MenuAdImg->color.a = std::min(1.0f, fadeElapsed_ / kFadeSeconds);
    if (fadeElapsed_ >= kFadeSeconds) fadeElapsed_ = -1;
}

void MenuAdPage::SetMenuAdTexture() {
    if (auto* manager = AdManager::instance; manager && MenuAdImg) MenuAdImg->texture = manager->menuAdImg;
}

void MenuAdPage::MenuAdClick() {
    // Without a manager the link is empty, and the tap then just closes the page.
    const std::string link = AdManager::instance ? AdManager::instance->MenuAdLinkTo : std::string();
    engine::Log::Info("MenuAdLink={}", link);
    if (!link.empty()) world().Get<engine::Device>().OpenURL(link);
    Close();
}

void MenuAdPage::Close() {
    // Ends a fade that is still running, so Update leaves the hidden picture alone.
    fadeElapsed_ = -1;
    if (Page) Page->SetActive(false);
}

namespace {
const auto registration = engine::RegisterComponent<MenuAdPage>("MenuAdPage")
                              .Field("Page", &MenuAdPage::Page)
                              .Field("MenuAdImg", &MenuAdPage::MenuAdImg)
                              .Field("CloseBtn", &MenuAdPage::CloseBtn);
}

}  // namespace Halvorn::Ads
