#pragma once
// A small real level scene for the level-controller tests: cameras, HUD with
// countdown and throttle, two trams with doors and a handle, run headless.

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "level/LevelBuilder.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Halvorn::Track::testing {

// The game's own description of level n.
inline std::string LevelPath(int n) {
    return std::string(TRAMLINE_SOURCE_DIR) + "/assets/levels/Level" + std::to_string(n) + ".json";
}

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
        ASSERT_TRUE(LoadScene("Fixture", std::move(*doc)));
    }
    // Makes `scene` the source of the scene `name` and loads it.
    ::testing::AssertionResult LoadScene(const std::string& name, engine::Json scene) {
        world.scenes().RegisterSource(name, [s = std::move(scene)](std::string*) { return s; });
        if (!world.scenes().LoadSceneNow(name)) return ::testing::AssertionFailure() << "scene " << name << " did not load";
        return ::testing::AssertionSuccess();
    }
    // Builds a level from `description` (as the file `file`), lets `edit`
    // change the built scene, and loads it as `name`.
    ::testing::AssertionResult LoadBuilt(const engine::Json& description, const std::string& file, const std::string& name,
                                         const std::function<void(engine::Json&)>& edit = {}) {
        std::string error;
        auto scene = LevelBuilder::Build(description, file, &error);
        if (!scene) return ::testing::AssertionFailure() << error;
        if (edit) edit(*scene);
        return LoadScene(name, std::move(*scene));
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
