#pragma once
// A small real level scene for the level-controller tests: cameras, HUD with
// countdown and throttle, two trams with doors and a handle, run headless.

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Halvorn::Track::testing {

class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        MainMenu::ResetStatics();
        GameManager::ResetStatics();
        SetUpScenes(world.scenes());
    }
    void TearDown() override { GameManager::ResetStatics(); }

    // Loads the fixture level, optionally changing it first.
    void Load(const std::function<void(engine::Json&)>& edit = {}) {
        std::string error;
        auto doc = engine::ParseJsonFile(std::string(TRAMLINE_SOURCE_DIR) + "/tests/level/data/assets/scenes/FixtureLevel.json", &error);
        ASSERT_TRUE(doc) << error;
        if (edit) edit(*doc);
        world.scenes().RegisterSource("Fixture", [d = *doc](std::string*) { return d; });
        ASSERT_TRUE(world.scenes().LoadSceneNow("Fixture"));
    }
    static engine::Json& Object(engine::Json& doc, const std::string& name) {
        for (auto& o : doc["objects"])
            if (o["name"] == name) return o;
        throw std::runtime_error("no object " + name);
    }

    // Runs frames of 1/64 s (exact in binary, so times add up exactly) for
    // `seconds` of game time, rounded to whole frames.
    static constexpr double kDt = 1.0 / 64.0;
    void Run(double seconds) {
        long frames = std::lround(seconds / kDt);
        for (long i = 0; i < frames; ++i) world.Frame(static_cast<float>(kDt));
    }
    double now() const { return world.clock().time; }
    engine::GameObject* Find(const char* name) { return world.Find(name); }

    engine::World world;
    engine::ScopedLogCapture log;
};

}  // namespace Halvorn::Track::testing
