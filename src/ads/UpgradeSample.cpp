/*
 * Runs a sample garage screen around one coin count kept in the preferences. Awake makes the label
 * and buttons unless the scene already gave a label, and Start then writes the count and runs the
 * scheduler's actions for the upgrade page. The label is only a copy: AddCoins stores the new
 * total first and then redraws from the store.
 */
#include "ads/UpgradeSample.h"

#include "ads/AdManager.h"
#include "ads/SampleScreen.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Ads {

namespace Keys = Track::PrefKeys;

UpgradeSample* UpgradeSample::instance = nullptr;

void UpgradeSample::Awake() {
    instance = this;
    if (!CoinsTxt) Build();
}

void UpgradeSample::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UpgradeSample::Build() {
    SampleScreen screen(*this, "UpgradeSample", "Garage sample");
    CoinsTxt = screen.AddText("SampleCoins", "", -90);
    // The scene buttons hold a Ref and test it, so a click handled after this object is gone loads
    // nothing.
    engine::Ref<UpgradeSample> self(this);
    screen.AddButton("SampleBack", "Back", [self] { if (self) self->world().scenes().LoadScene("LevelSelectionSample"); });
    screen.AddButton("SampleWatchVideo", "Watch video", [] {
        if (auto* m = AdManager::instance) m->ShowRewardVideo(1000, RewardType::Coins);
    });
    screen.AddButton("SampleTram", "Tram", [self] { if (self) self->world().scenes().LoadScene("InGameSample"); });
}

void UpgradeSample::Start() {
    RefreshCoins();
    if (auto* m = AdManager::instance) m->RunActions(PageType::Upgrade, 1, 0);
}

void UpgradeSample::RefreshCoins() {
    if (CoinsTxt) CoinsTxt->text = "Coins:" + std::to_string(engine::Preferences::GetInt(Keys::MyCoins, Keys::MyCoinsDefault));
}

void UpgradeSample::AddCoins(int value) {
    // With nothing stored yet the sum starts from MyCoinsDefault, the same fallback the label
    // uses.
    engine::Preferences::SetInt(Keys::MyCoins, engine::Preferences::GetInt(Keys::MyCoins, Keys::MyCoinsDefault) + value);
    RefreshCoins();
    engine::Log::Info("------ Menu Watched video successfully");
}

namespace {
const auto registration =
    engine::RegisterComponent<UpgradeSample>("UpgradeSample").Field("CoinsTxt", &UpgradeSample::CoinsTxt);
}

}  // namespace Halvorn::Ads
