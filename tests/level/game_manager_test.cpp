/*
 * Loads a fixture level and steps simulated time with Run, checking timed sequences just before
 * and just after the moment of a change. The opening comes first: the doors close at 2 s, the
 * camera flies from 4 s to 7 s, then driving starts. Tests of a later phase wait for that, then
 * call ReachedStation or CartParked directly. An ending replaces the level with the Menu scene, so
 * results are read from statics, preferences and the log.
 */
#include "LevelFixture.h"

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/transform.h"
#include "engine/uisystem.h"
#include "level/Timer.h"
#include "menu/PrefKeys.h"

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::Vector3;

namespace {

// The whole history of fired triggers, newest last. Call it only while the level is loaded, since
// Handle must be found.
std::vector<std::string> HandleTriggers(engine::World& world) {
    return world.Find("Handle")->GetComponent<engine::Animator>()->firedTriggers();
}

bool Near(const Vector3& a, const Vector3& b, float tol = 1e-3f) { return engine::Vec3::Distance(a, b) < tol; }

}  // namespace

TEST_F(LevelFixture, OpeningSequenceThenStartGame) {
    Load();
    // Find passes over inactive objects, so no result here means hidden; the same call succeeds
    // once the game has started.
    EXPECT_FALSE(Find("HUD")) << "the HUD is hidden from the first frame";
    EXPECT_TRUE(Find("HandAccel")) << "level 1 shows the accelerate hand at once";
    EXPECT_TRUE(GameManager::_instance->firstAccelHelp);
    Vector3 cameraStart = Find("MainCamera")->transform()->position();

    // The checks bracket the 2 s mark: 1.98 s is still early, and the next 0.04 s makes 2.02 s.
    Run(1.98);  // boarding wait of 2 s
    EXPECT_TRUE(HandleTriggers(world).empty());
    Run(0.04);
    EXPECT_EQ(HandleTriggers(world), std::vector<std::string>{"Close"});
    Run(1.9);  // 2 s before the camera flight
    EXPECT_TRUE(Near(Find("MainCamera")->transform()->position(), cameraStart));
    EXPECT_FALSE(GameManager::gameIsActive);
    Run(0.2);
    EXPECT_FALSE(Near(Find("MainCamera")->transform()->position(), cameraStart)) << "the flight started at 4 s";
    Run(2.9);  // 7 s: flight over, StartGame
    EXPECT_TRUE(Near(Find("MainCamera")->transform()->position(), {0, 3, -6}, 1e-2f));
    EXPECT_TRUE(GameManager::gameIsActive);
    EXPECT_TRUE(Find("HUD"));
    EXPECT_EQ(engine::ui::UISystem::Of(world).GetText("TimerText"), "1:59") << "the first tick runs at once";
    EXPECT_TRUE(log->Contains("######Request ad in game"));
}

TEST_F(LevelFixture, HelpHandOnlyOnLevelOne) {
    Load([](engine::Json& d) { Object(d, "Level")["components"][0]["fields"]["currentLevel"] = 2; });
    Run(0.1);
    EXPECT_FALSE(Find("HandAccel"));
    EXPECT_FALSE(GameManager::_instance->firstAccelHelp);
}

TEST_F(LevelFixture, StationStopTimeline) {
    Load();
    Run(8);  // driving
    ASSERT_TRUE(GameManager::gameIsActive);
    // The stop's times count from this call. State, HUD and door change at once, with no frame run
    // in between.
    Find("Level")->GetComponent<GameManager>()->ReachedStation();
    EXPECT_FALSE(GameManager::gameIsActive);
    EXPECT_FALSE(Find("HUD"));
    EXPECT_EQ(HandleTriggers(world).back(), "Open");
    Run(3.02);
    EXPECT_TRUE(Near(Find("MainCamera")->transform()->position(), {6, 2, 0}, 1e-2f)) << "platform view at 3 s";
    EXPECT_TRUE(Find("MiddleStop"));
    Run(1.0);  // 4 s: StationComplete
    EXPECT_FALSE(Find("MiddleStop"));
    EXPECT_EQ(HandleTriggers(world).back(), "Close");
    EXPECT_FALSE(GameManager::gameIsActive);
    Run(1.96);
    EXPECT_FALSE(GameManager::gameIsActive);
    Run(0.04);  // 6 s: EnableControls
    EXPECT_TRUE(GameManager::gameIsActive);
    EXPECT_TRUE(Find("HUD"));
    EXPECT_TRUE(Near(Find("MainCamera")->transform()->position(), {0, 3, -6}, 1e-2f));
}

TEST_F(LevelFixture, TimerKeepsCountingThroughTheStationStop) {
    Load();
    Run(7.01);
    auto& ui = engine::ui::UISystem::Of(world);
    ASSERT_EQ(ui.GetText("TimerText"), "1:59");
    Find("Level")->GetComponent<GameManager>()->ReachedStation();
    // Ten ticks take 1:59 to 1:49, although the stop holds the controls for 6 of these seconds.
    Run(10);
    EXPECT_EQ(ui.GetText("TimerText"), "1:49");
}

TEST_F(LevelFixture, ParkingCompletesAndUnlocks) {
    // In these rows the expected value is the larger of the stored one and selected + 1: replaying
    // level 3 with 7 stored gives max(7, 4) = 7, while finishing 7 gives 8.
    const struct {
        int selected, stored, expected;
    } cases[] = {{3, 7, 7}, {7, 7, 8}, {15, 15, 16}, {1, 0, 2}};
    for (auto c : cases) {
        // GoogleTest calls SetUp once per test, so it is called again here for each row. The
        // preference and the selection must follow it and precede Load.
        SetUp();
        engine::Preferences::SetInt(PrefKeys::UnlockedLevels, c.stored);
        MainMenu::selectedLevel = c.selected;
        Load();
        Run(8);
        Find("Level")->GetComponent<GameManager>()->CartParked();
        EXPECT_FALSE(GameManager::gameIsActive);
        Run(1.18);
        EXPECT_EQ(world.scenes().GetActiveScene()->name, "Fixture");
        Run(0.04);
        EXPECT_EQ(world.scenes().GetActiveScene()->name, "Menu") << "completion loads the menu 1.2 s after parking";
        // The menu has read and cleared the flags by now; the outcome stays.
        EXPECT_TRUE(GameManager::outcome.completed());
        EXPECT_EQ(GameManager::outcome.level, c.selected);
        EXPECT_EQ(MainMenu::_instance->OpenPage(), MainMenu::LevelCompletePage);
        EXPECT_EQ(engine::Preferences::GetInt(PrefKeys::UnlockedLevels), c.expected)
            << c.selected << " with " << c.stored;
        EXPECT_TRUE(log->Contains("levelcomplete"));
        // Keeps this row's levelcomplete from satisfying the next row's check.
        log->Clear();
    }
}

TEST_F(LevelFixture, ParkingAfterAFailureEndsAsFailure) {
    // Stored equals selected, the case in which a success would raise the value to 2, so an
    // unchanged 1 shows the unlock was skipped.
    engine::Preferences::SetInt(PrefKeys::UnlockedLevels, 1);
    MainMenu::selectedLevel = 1;
    Load();
    Run(8);
    auto* gm = Find("Level")->GetComponent<GameManager>();
    gm->isLevelFailed = true;
    gm->CartParked();
    Run(1.3);
    EXPECT_TRUE(log->Contains("levelfailed"));
    EXPECT_TRUE(log->Contains("+++failed"));
    EXPECT_TRUE(GameManager::outcome.failed());
    EXPECT_EQ(GameManager::outcome.reason, "parked after a failure");
    EXPECT_EQ(MainMenu::_instance->OpenPage(), MainMenu::LevelFailedPage);
    EXPECT_EQ(engine::Preferences::GetInt(PrefKeys::UnlockedLevels), 1) << "no unlock on failure";
    EXPECT_EQ(world.scenes().GetActiveScene()->name, "Menu");
}

TEST_F(LevelFixture, TimeUpFailsTheLevel) {
    Load([](engine::Json& d) {
        // With 0:05 set, the immediate tick of StartGame shows 0:04 at 7 s, and four more ticks
        // reach zero at 11 s.
        auto& f = Object(d, "Timer")["components"][0]["fields"];
        f["Minutes"] = 0;
        f["Seconds"] = 5;
    });
    Run(7.01);  // StartGame: 0:04
    EXPECT_EQ(engine::ui::UISystem::Of(world).GetText("TimerText"), "0:04");
    Run(3.9);
    EXPECT_FALSE(log->Contains("Time Up"));
    Run(0.2);  // 4 s after StartTime
    EXPECT_TRUE(log->Contains("Time Up"));
    EXPECT_TRUE(log->Contains("+++failed"));
    EXPECT_TRUE(GameManager::outcome.failed());
    EXPECT_EQ(GameManager::outcome.reason, "time up");
    EXPECT_EQ(GameManager::outcome.timeLeft, 0.0f);
    // The menu is active at most 0.2 s after time runs out, without the 1.2 s wait that follows
    // parking.
    EXPECT_EQ(world.scenes().GetActiveScene()->name, "Menu");
}

TEST_F(LevelFixture, TimeScaleZeroHoldsTheOpening) {
    Load();
    world.clock().timeScale = 0.0f;
    // Frames still run for 30 s, but the opening waits on scaled time. None of it counts, so the
    // full 7 s are needed afterwards.
    Run(30);
    EXPECT_TRUE(HandleTriggers(world).empty());
    EXPECT_FALSE(GameManager::gameIsActive);
    world.clock().timeScale = 1.0f;
    Run(7.1);
    EXPECT_TRUE(GameManager::gameIsActive);
}
