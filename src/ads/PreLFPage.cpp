/*
 * Shows the page that comes between a crash and the level-failed page. Awake adopts the scene's
 * panel or builds one and leaves it hidden until Open. From there the page can end in two ways:
 * Hide only puts the panel away, while CloseClick also opens the level-failed page.
 */
#include "ads/PreLFPage.h"

#include "ads/AdManager.h"
#include "ads/LevelFailSample.h"
#include "engine/serialize.h"
#include "engine/uifactory.h"

namespace Halvorn::Ads {

using namespace engine::ui;

PreLFPage* PreLFPage::instance = nullptr;

void PreLFPage::Awake() {
    instance = this;
    if (!PopUp) Build();
    // Hides a scene-supplied panel as well as a built one, so both start closed.
    if (PopUp) PopUp->SetActive(false);
}

void PreLFPage::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void PreLFPage::Build() {
    // The order 25 is higher than the 20 that SampleScreen takes by default.
    EnsurePopUpCanvas(*this, 25);
    Image* panel = MakePanel(*this, "PreLFPage", Placement::At({0.5f, 0.5f}, {600, 320}), {0.3f, 0.2f, 0.1f, 0.97f});
    PopUp = panel->gameObject();
    Desc = MakeText(*panel, "SamplePreLFDesc", Placement::At({0.5f, 1}, {560, 50}, {0, -12}), "", 32);
    Button* watch = MakeButton(*panel, "SampleWatchToContinue", Placement::At({0.5f, 0}, {260, 56}, {-150, 40}),
                               "Watch to continue", {0.2f, 0.55f, 0.25f, 1});
    // This button and the continue button share Hide, so neither leads on to the level-failed
    // page.
    watch->onClick.AddListener(this, &PreLFPage::Hide);
    WatchToContinueBtn = watch->gameObject();
    Button* cont = MakeButton(*panel, "SampleContinue", Placement::At({0.5f, 0}, {260, 56}, {150, 40}), "Continue",
                              {0.22f, 0.32f, 0.5f, 1});
    cont->onClick.AddListener(this, &PreLFPage::Hide);
    ContinueBtn = cont->gameObject();
    Button* close = MakeButton(*panel, "SamplePreLFClose", Placement::At({1, 1}, {56, 56}, {-8, -8}), "X",
                               {0.7f, 0.2f, 0.2f, 1});
    close->onClick.AddListener(this, &PreLFPage::CloseClick);
    CloseBtn = close->gameObject();
}

// A panel under an inactive parent also counts as closed, because the whole hierarchy is tested.
bool PreLFPage::isOpen() const { return PopUp && PopUp->activeInHierarchy(); }

void PreLFPage::Open() {
    // The manager's actions for this page are run before the panel is shown.
    if (auto* m = AdManager::instance) m->RunActions(PageType::PreLF, 1, 0);
    if (PopUp) PopUp->SetActive(true);
    if (Desc) Desc->text = "You Crashed";
    if (WatchToContinueBtn) WatchToContinueBtn->SetActive(true);
}

void PreLFPage::Hide() {
    if (PopUp) PopUp->SetActive(false);
}

void PreLFPage::CloseClick() {
    // This page is hidden first, so the two panels are not active together.
    Hide();
    if (auto* page = LevelFailSample::instance) page->Open();
}

namespace {
const auto registration = engine::RegisterComponent<PreLFPage>("PreLFPage")
                              .Field("PopUp", &PreLFPage::PopUp)
                              .Field("CloseBtn", &PreLFPage::CloseBtn)
                              .Field("Desc", &PreLFPage::Desc)
                              .Field("WatchToContinueBtn", &PreLFPage::WatchToContinueBtn)
                              .Field("ContinueBtn", &PreLFPage::ContinueBtn);
}

}  // namespace Halvorn::Ads
