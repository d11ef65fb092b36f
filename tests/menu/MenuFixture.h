#pragma once
// The game's own menu scene ("Menu", built from assets/menu/Menu.json) in a
// headless world with an in-memory preference store.

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/uisystem.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"
#include "menu/SceneNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Halvorn::Track::testing {

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        MainMenu::ResetStatics();
        GameManager::ResetStatics();
        SetUpScenes(world.scenes());
    }
    void TearDown() override {
        MainMenu::ResetStatics();
        GameManager::ResetStatics();
    }

    // Loads the menu and runs its first frame.
    void LoadMenu() {
        ASSERT_TRUE(world.scenes().LoadSceneNow(SceneNames::Menu));
        Run(kDt);
        ASSERT_TRUE(MainMenu::_instance);
    }
    static constexpr double kDt = 1.0 / 64.0;
    void Run(double seconds) {
        long frames = std::max(1L, std::lround(seconds / kDt));
        for (long i = 0; i < frames; ++i) world.Frame(static_cast<float>(kDt));
    }
    // Waits out the one-second click lock of a page change and the entrance.
    void Settle() { Run(1.5); }
    MainMenu& menu() { return *MainMenu::_instance; }
    int page() { return menu().OpenPage(); }
    engine::ui::UISystem& ui() { return engine::ui::UISystem::Of(world); }
    // Taps an element and lets the next frame route it.
    bool Tap(const std::string& name) {
        bool ok = ui().Tap(name);
        Run(kDt);
        return ok;
    }
    std::string Text(const std::string& name) { return ui().GetText(name).value_or("<none>"); }
    engine::AudioSource* Sound(int index) { return menu().allSounds.at(static_cast<size_t>(index)).get(); }
    std::string Scene() { return world.scenes().GetActiveScene()->name; }
    static int Int(const char* key) { return engine::Preferences::GetInt(key); }

    engine::World world;
    engine::ScopedLogCapture log;
};

}  // namespace Halvorn::Track::testing
