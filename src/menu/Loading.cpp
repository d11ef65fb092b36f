/*
 * Brings in the scene named by the static nextlevel while the loading screen is shown. Start
 * schedules NextScene, which stores the asynchronous operation, and Update then reads that
 * operation each frame, moving the displays or going back to the menu if it failed. The name must
 * be set before this scene starts, since Start replaces an empty one with the menu.
 */
#include "menu/Loading.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/AdHooks.h"
#include "menu/SceneNames.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::Track {

std::string Loading::nextlevel;
Loading* Loading::instance = nullptr;

Loading* Loading::_instance() {
    if (!instance)
        if (engine::World* world = engine::World::Current()) instance = world->FindObjectOfType<Loading>();
    return instance;
}

void Loading::Awake() { AdHooks::RunActions("ShowNewAd", 1, 0); }

void Loading::Start() {
    instance = this;
    Invoke(&Loading::NextScene, 0.1f);
    progressScaleValue = 0.0f;
    if (nextlevel.empty()) nextlevel = SceneNames::Menu;
    AdHooks::ShowMediumBanner();
}

void Loading::OnDestroy() {
    // A newer controller may already have registered itself; its pointer must stay.
    if (instance == this) instance = nullptr;
}

void Loading::NextScene() {
    engine::Log::Info("loading {}", nextlevel);
    AsyncOperationObj = world().scenes().LoadSceneAsync(nextlevel);
}

void Loading::Update() {
    if (!AsyncOperationObj) return;
    if (AsyncOperationObj->failed()) {
        // A scene that cannot be built would leave the player on this screen for good.
        engine::Log::Error("loading: '{}' failed ({}); back to the menu", nextlevel, AsyncOperationObj->error());
        // Without the reset the next Update would log the failure and request the menu again.
        AsyncOperationObj.reset();
        world().scenes().LoadScene(SceneNames::Menu);
        return;
    }
    ShowProgress(AsyncOperationObj->progress);
}

// Full from p of about 0.87 on; p = 0.5 gives 0.575.
float Loading::BarValue(float p) { return std::clamp(p * 1.15f, 0.0f, 1.0f); }

// For p = 0.5 this is 50 * 1.115 = 55.75, shown as 56%.
std::string Loading::PercentText(float p) {
    // Single precision as the display has always computed it; halfway goes to even.
    float scaled = p * 100.0f;
    scaled *= 1.115f;
    return std::to_string(static_cast<long>(std::nearbyint(scaled))) + "%";
}

void Loading::ShowProgress(float p) {
    progressScaleValue = BarValue(p);
    if (fillBar) fillBar->fillAmount = progressScaleValue;
    if (slider) slider->SetValueWithoutNotify(progressScaleValue);
    if (progressTxt) progressTxt->text = PercentText(p);
}

namespace {
const auto registration = engine::RegisterComponent<Loading>("Loading")
                              .Field("fillBar", &Loading::fillBar)
                              .Field("slider", &Loading::slider)
                              .Field("progressTxt", &Loading::progressTxt);
}  // namespace

}  // namespace Halvorn::Track
