/*
 * Shows the sample level-failed panel and leads to the menu or back into the scene. Awake builds
 * the panel unless the scene gives one, then hides it; Open shows it and reports the page to the
 * ad manager. Both buttons load a scene, so the panel needs no closing step of its own.
 */
#include "ads/LevelFailSample.h"

#include "ads/AdManager.h"
#include "ads/InGameSample.h"
#include "ads/PopUpTweens.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/uifactory.h"
#include "engine/world.h"

namespace Halvorn::Ads {

using namespace engine::ui;

LevelFailSample* LevelFailSample::instance = nullptr;

void LevelFailSample::Awake() {
    instance = this;
    // With a panel from the scene this whole block is skipped, so no buttons are made or wired
    // here.
    if (!PopUp) {
        EnsurePopUpCanvas(*this, 26);
        Image* panel = MakePanel(*this, "LevelFailSample", Placement::At({0.5f, 0.5f}, {600, 320}),
                                 {0.35f, 0.14f, 0.14f, 0.97f});
        PopUp = panel->gameObject();
        MakeText(*panel, "SampleLFTitle", Placement::At({0.5f, 1}, {560, 50}, {0, -12}), "Level failed", 32);
        MakeButton(*panel, "SampleLFClose", Placement::At({0.5f, 0}, {240, 56}, {-140, 40}), "Menu",
                   {0.22f, 0.32f, 0.5f, 1})
            ->onClick.AddListener(this, &LevelFailSample::CloseClick);
        MakeButton(*panel, "SampleLFRetry", Placement::At({0.5f, 0}, {240, 56}, {140, 40}), "Retry",
                   {0.22f, 0.32f, 0.5f, 1})
            ->onClick.AddListener(this, &LevelFailSample::RetryClick);
    }
    // Either the scene or the block above has set PopUp by this point, hence no test.
    PopUp->SetActive(false);
}

void LevelFailSample::OnDestroy() {
    if (instance == this) instance = nullptr;
}

bool LevelFailSample::isOpen() const { return PopUp && PopUp->activeInHierarchy(); }

void LevelFailSample::Open() {
    if (PopUp) PopUp->SetActive(true);
    PopUpTweens::SlideIn(PopUp.get());
    // A failed level is reported with a score of 0, where the level-complete page passes its own
    // score.
    if (auto* m = AdManager::instance) m->RunActions(PageType::LF, InGameSample::CurrentLvl, 0);
}

void LevelFailSample::CloseClick() { world().scenes().LoadScene("MenuSample"); }

void LevelFailSample::RetryClick() { world().scenes().LoadScene(world().scenes().GetActiveScene()->name); }

namespace {
const auto registration =
    engine::RegisterComponent<LevelFailSample>("LevelFailSample").Field("PopUp", &LevelFailSample::PopUp);
}

}  // namespace Halvorn::Ads
