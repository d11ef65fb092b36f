/*
 * Runs a sample level that ends on the level-complete page or the pre-fail page. Start locks both
 * buttons, shows the level number, reports the page to the ad manager and sets the timer that
 * unlocks them. A tap then opens the matching page through its static instance, or does nothing if
 * that page isn't there.
 */
#include "ads/InGameSample.h"

#include "ads/AdManager.h"
#include "ads/LevelCompleteSample.h"
#include "ads/PreLFPage.h"
#include "ads/SampleScreen.h"
#include "engine/serialize.h"

namespace Halvorn::Ads {

// Static, so the level-complete and level-fail pages can report the same number without a
// reference to this object.
int InGameSample::CurrentLvl = 1;

void InGameSample::Awake() {
    // LCBtn alone decides: once the scene sets it nothing is built, so LvlNo and LFBtn may still
    // be null and are tested before use.
    if (!LCBtn) Build();
}

void InGameSample::Build() {
    SampleScreen screen(*this, "InGameSample", "Level sample");
    LvlNo = screen.AddText("SampleLevelNo", "", -90);
    LCBtn = screen.AddButton("SampleComplete", "Complete", [this] { LevelCompleteClick(); });
    LFBtn = screen.AddButton("SampleFail", "Fail", [this] { LevelFailClick(); });
}

void InGameSample::Start() {
    if (LCBtn) LCBtn->interactable = false;
    if (LFBtn) LFBtn->interactable = false;
    if (LvlNo) LvlNo->text = "Level" + std::to_string(CurrentLvl);
    if (auto* m = AdManager::instance) m->RunActions(PageType::InGame, CurrentLvl, 0);
    Invoke(&InGameSample::EnableBtns, kButtonsAfter);
}

void InGameSample::EnableBtns() {
    if (LCBtn) LCBtn->interactable = true;
    if (LFBtn) LFBtn->interactable = true;
}

void InGameSample::LevelCompleteClick() {
    if (auto* page = LevelCompleteSample::instance) page->Open();
}

void InGameSample::LevelFailClick() {
    if (auto* page = PreLFPage::instance) page->Open();
}

namespace {
const auto registration = engine::RegisterComponent<InGameSample>("InGameSample")
                              .Field("LvlNo", &InGameSample::LvlNo)
                              .Field("LCBtn", &InGameSample::LCBtn)
                              .Field("LFBtn", &InGameSample::LFBtn);
}

}  // namespace Halvorn::Ads
