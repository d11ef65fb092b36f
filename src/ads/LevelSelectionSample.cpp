/*
 * Runs the level selection page: it builds its own screen when the scene supplies no coin text,
 * shows the saved coin count and moves to other scenes from its buttons. The count lives in
 * preferences, not in the object, so a change is written there first and RefreshCoins then redraws
 * the label from it. Awake has to come before Start, because Start writes into the text that Build
 * creates.
 */
#include "ads/LevelSelectionSample.h"

#include "ads/AdManager.h"
#include "ads/InGameSample.h"
#include "ads/SampleScreen.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Ads {

namespace Keys = Track::PrefKeys;

LevelSelectionSample* LevelSelectionSample::instance = nullptr;

void LevelSelectionSample::Awake() {
    instance = this;
    if (!CoinsTxt) Build();
}

void LevelSelectionSample::OnDestroy() {
    // Clears the pointer only while it still names this page, so a newer page that has taken it
    // over keeps it.
    if (instance == this) instance = nullptr;
}

void LevelSelectionSample::Build() {
    SampleScreen screen(*this, "LevelSelectionSample", "Level selection sample");
    CoinsTxt = screen.AddText("SampleCoins", "", -90);
    engine::Ref<LevelSelectionSample> self(this);
    screen.AddButton("SampleBack", "Back", [self] { if (self) self->world().scenes().LoadScene("MenuSample"); });
    screen.AddButton("SampleWatchVideo", "Watch video", [] {
        if (auto* m = AdManager::instance) m->ShowRewardVideo(1000, RewardType::Coins);
    });
    for (int level = 1; level <= 4; ++level)
        screen.AddButton("SampleLevel" + std::to_string(level), "Level " + std::to_string(level), [self, level] {
            // The static is set before the load, so the choice is in place when the next scene
            // starts.
            InGameSample::CurrentLvl = level;
            if (self) self->world().scenes().LoadScene("UpgradeSample");
        });
}

void LevelSelectionSample::Start() {
    RefreshCoins();
    if (auto* m = AdManager::instance) m->RunActions(PageType::LvlSelection, 1, 0);
}

void LevelSelectionSample::RefreshCoins() {
    if (CoinsTxt) CoinsTxt->text = "Coins:" + std::to_string(engine::Preferences::GetInt(Keys::MyCoins, Keys::MyCoinsDefault));
}

void LevelSelectionSample::AddCoins(int value) {
    engine::Preferences::SetInt(Keys::MyCoins, engine::Preferences::GetInt(Keys::MyCoins, Keys::MyCoinsDefault) + value);
    RefreshCoins();
    engine::Log::Info("------ Menu Watched video successfully");
}

namespace {
const auto registration =
    engine::RegisterComponent<LevelSelectionSample>("LevelSelectionSample").Field("CoinsTxt", &LevelSelectionSample::CoinsTxt);
}

}  // namespace Halvorn::Ads
