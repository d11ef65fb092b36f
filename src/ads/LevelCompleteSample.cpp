/*
 * Shows the sample level-complete panel, with a reward that a fully watched video doubles, and
 * leads to the menu or back into the scene. Awake registers the instance, builds the panel if the
 * scene has none and hides it. Open shows it, writes the reward and reports the page to the ad
 * manager with InGameSample's level and the score. The reward is a number kept on this page;
 * nothing here adds it to the wallet.
 */
#include "ads/LevelCompleteSample.h"

#include "ads/AdManager.h"
#include "ads/InGameSample.h"
#include "ads/PopUpTweens.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/uifactory.h"
#include "engine/world.h"

namespace Halvorn::Ads {

using namespace engine::ui;

LevelCompleteSample* LevelCompleteSample::instance = nullptr;

void LevelCompleteSample::Awake() {
    instance = this;
    if (!PopUp) Build();
    if (PopUp) PopUp->SetActive(false);
}

void LevelCompleteSample::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void LevelCompleteSample::Build() {
    EnsurePopUpCanvas(*this, 25);
    Image* panel = MakePanel(*this, "LevelCompleteSample", Placement::At({0.5f, 0.5f}, {600, 380}),
                             {0.15f, 0.3f, 0.2f, 0.97f});
    PopUp = panel->gameObject();
    MakeText(*panel, "SampleLCTitle", Placement::At({0.5f, 1}, {560, 50}, {0, -12}), "Level complete", 32);
    CoinsTxt = MakeText(*panel, "SampleLCCoins", Placement::At({0.5f, 1}, {560, 40}, {0, -70}), "", 26);
    // One row per button: object name, label, offset from the panel's bottom centre, and the
    // method to call. Retry and Next share ReloadClick.
    struct Spec { const char* name; const char* label; float x, y; void (LevelCompleteSample::*click)(); };
    const Spec specs[] = {{"SampleLCClose", "Menu", -150, 110, &LevelCompleteSample::CloseClick},
                          {"SampleLCRetry", "Retry", 150, 110, &LevelCompleteSample::ReloadClick},
                          {"SampleLCNext", "Next", -150, 40, &LevelCompleteSample::ReloadClick},
                          {"SampleLCDouble", "Double reward", 150, 40, &LevelCompleteSample::DoubleRewardClick}};
    for (const auto& s : specs) {
        Button* b = MakeButton(*panel, s.name, Placement::At({0.5f, 0}, {260, 56}, {s.x, s.y}), s.label,
                               {0.22f, 0.32f, 0.5f, 1});
        b->onClick.AddListener(this, s.click);
        // The handler identifies the button to keep, as DoubleRewardClick stands in one row only;
        // the others need no reference after this loop.
        if (s.click == &LevelCompleteSample::DoubleRewardClick) DoubleRewardBtn = b;
    }
}

bool LevelCompleteSample::isOpen() const { return PopUp && PopUp->activeInHierarchy(); }

void LevelCompleteSample::Open() {
    if (PopUp) PopUp->SetActive(true);
    // Written at each opening from the member, so a doubling done earlier on this object still
    // shows.
    if (CoinsTxt) CoinsTxt->text = "Reward:" + std::to_string(LvlCompleteCoins);
    PopUpTweens::SlideIn(PopUp.get());
    if (auto* m = AdManager::instance) m->RunActions(PageType::LC, InGameSample::CurrentLvl, score);
}

void LevelCompleteSample::CloseClick() { world().scenes().LoadScene("MenuSample"); }

// Loads the running scene again under its own name, so the page works in whichever scene it is
// placed.
void LevelCompleteSample::ReloadClick() { world().scenes().LoadScene(world().scenes().GetActiveScene()->name); }

void LevelCompleteSample::DoubleRewardClick() {
    auto* m = AdManager::instance;
    if (!m) return;
    // Menu or Retry may unload this page before the video ends; the callback then finds the Ref
    // empty and changes nothing.
    engine::Ref<LevelCompleteSample> self(this);
    m->ShowRewardVideoWithCallback([self](bool rewarded) {
        if (!rewarded || !self) return;
        // The member is changed before the text is rebuilt from it: the default 1000 becomes 2000
        // and the line reads "Reward:2000".
        self->LvlCompleteCoins *= 2;
        if (self->CoinsTxt) self->CoinsTxt->text = "Reward:" + std::to_string(self->LvlCompleteCoins);
    });
}

namespace {
const auto registration = engine::RegisterComponent<LevelCompleteSample>("LevelCompleteSample")
                              .Field("PopUp", &LevelCompleteSample::PopUp)
                              .Field("CoinsTxt", &LevelCompleteSample::CoinsTxt)
                              .Field("LvlCompleteCoins", &LevelCompleteSample::LvlCompleteCoins)
                              .Field("DoubleRewardBtn", &LevelCompleteSample::DoubleRewardBtn)
                              .Field("score", &LevelCompleteSample::score);
}

}  // namespace Halvorn::Ads
