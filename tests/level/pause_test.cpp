// The pause page of a real level scene (the first level as the game builds it).

#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/screen.h"
#include "engine/time.h"
#include "engine/uisystem.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "level/PauseGame.h"
#include "level/PauseKeys.h"
#include "menu/MusicPlayList.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"
#include "menu/PrefKeys.h"

#include <gtest/gtest.h>

using namespace Halvorn::Track;

namespace {

// Pauses on the back key, as the HUD's own keys do.
class PauseOnBack : public engine::Behaviour {
public:
    void Update() override {
        if (world().Get<engine::Input>().GetKeyDown(engine::KeyCode::Escape)) PauseGame::Open();
    }
};

// Loads the first level through the game's own scene list for each test, with preferences kept in
// memory. The flags it checks are statics of GameManager and MainMenu, so they are reset both
// before and after a test.
class PausePage : public ::testing::Test {
protected:
    void SetUp() override {
        // The store has to be in place before the two values are written. The 3 and the 70 are
        // what the restart test expects to find unchanged.
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        engine::Preferences::SetInt(PrefKeys::UnlockedLevels, 3);
        engine::Preferences::SetInt(PrefKeys::TotalMoney, 70);
        MainMenu::ResetStatics();
        GameManager::ResetStatics();
        SetUpScenes(world.scenes());
        // Chosen after the reset of MainMenu's statics and before the scene loads, so that the
        // level starts with this choice.
        MainMenu::selectedLevel = 1;
        ASSERT_TRUE(world.scenes().LoadSceneNow("Level1"));
    }
    void TearDown() override {
        // The time scale is static and outlives this fixture's world; a test that ended while
        // paused could otherwise hand a changed one to the next.
        engine::Time::SetTimeScale(1.0f);
        GameManager::ResetStatics();
        MainMenu::ResetStatics();
    }
    void Run(double seconds) {
        // Rounds to whole frames: 0.1 s is 6.4 frames and runs 6, while 0.5 s runs exactly 32. A
        // step of 1/64 is exact in binary, so the steps themselves carry no rounding error.
        for (long i = 0; i < std::lround(seconds * 64); ++i) world.Frame(1.0f / 64.0f);
    }
    void RunUntilDriving() {
        // Stops at the first frame in which driving is active, and gives up after 1280 frames, or
        // 20 s, so that a stuck opening fails instead of hanging.
        for (int i = 0; i < 64 * 20 && !GameManager::gameIsActive; ++i) world.Frame(1.0f / 64.0f);
        ASSERT_TRUE(GameManager::gameIsActive);
    }
    void Key(engine::KeyCode key) {
        // Press and release are both fed before a single frame, so one call stands for one short
        // tap of the key.
        world.Get<engine::Input>().FeedKey(key, true);
        world.Get<engine::Input>().FeedKey(key, false);
        Run(1.0 / 64.0);
    }
    bool PageShown() { return ui().IsVisible("PausePage"); }
    // Tells visibility by whether Find returns the object, so a hidden HUD counts as absent.
    bool HudShown() { return world.Find("HUD") != nullptr; }
    engine::ui::UISystem& ui() { return engine::ui::UISystem::Of(world); }
    std::string Scene() { return world.scenes().GetActiveScene()->name; }

    engine::World world;
    engine::ScopedLogCapture log;
};

}  // namespace

TEST_F(PausePage, HiddenAtLoadAndPauseDoesNothingBeforeDriving) {
    Run(0.1);
    ASSERT_TRUE(PauseGame::_instance);
    EXPECT_FALSE(PageShown());
    EXPECT_FALSE(PauseGame::Open()) << "the opening sequence is not driving";
    Key(engine::KeyCode::Escape);
    EXPECT_FALSE(GameManager::gameIsPause);
    EXPECT_FALSE(PageShown());
}

TEST_F(PausePage, PauseAndResumeWithoutABanner) {
    RunUntilDriving();
    ASSERT_TRUE(PauseGame::Open());
    EXPECT_TRUE(GameManager::gameIsPause);
    EXPECT_TRUE(PageShown());
    EXPECT_FALSE(HudShown());
    // The line shows the state from before the pause: gameIsPause is still False in it although
    // the flag is true by now.
    EXPECT_TRUE(log->Contains("gameIsPause False gameIsActive True"));
    EXPECT_FALSE(PauseGame::Open()) << "a second pause does nothing";
    double before = world.clock().time;
    Run(0.5);
    // Half a second of frames must move the game clock by more than 0.4 s; with a time scale of
    // zero it would stand still.
    EXPECT_GT(world.clock().time, before + 0.4) << "without the medium banner time keeps running";
    ASSERT_TRUE(ui().Tap("resumeBtn"));
    Run(1.0 / 64.0);
    EXPECT_FALSE(GameManager::gameIsPause);
    EXPECT_FALSE(PageShown());
    EXPECT_TRUE(HudShown());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(PausePage, BackKeyAndPToggleAndLostFocusPauses) {
    RunUntilDriving();
    const engine::KeyCode keys[] = {engine::KeyCode::Escape, engine::KeyCode::P};
    for (engine::KeyCode key : keys) {
        Key(key);
        EXPECT_TRUE(GameManager::gameIsPause) << engine::KeyCodeName(key);
        EXPECT_TRUE(PageShown());
        Key(key);
        EXPECT_FALSE(GameManager::gameIsPause) << engine::KeyCodeName(key);
        EXPECT_TRUE(HudShown());
    }
    // Another handler of the same press that updates first (the HUD's keys) opens
    // the page: this press must not also close it.
    world.CreateGameObject("OtherPauseKey")->AddComponent<PauseOnBack>();
    // The level's own PauseKeys goes and a new one is created after the other handler, so that it
    // updates second. The frame that follows lets the exchange settle before a key is pressed.
    world.Destroy(world.Find("PauseKeys"));
    world.CreateGameObject("PauseKeysAfter")->AddComponent<PauseKeys>();
    Run(1.0 / 64.0);
    Key(engine::KeyCode::Escape);
    EXPECT_TRUE(GameManager::gameIsPause);
    // On this press the other handler's Open finds the game already paused and does nothing, which
    // leaves PauseKeys to close the page.
    Key(engine::KeyCode::Escape);
    EXPECT_FALSE(GameManager::gameIsPause) << "the next press resumes";

    // The checks follow without a frame in between, so losing focus has to pause within the report
    // itself.
    world.Get<engine::Screen>().ReportPaused(true);
    EXPECT_TRUE(GameManager::gameIsPause);
    EXPECT_TRUE(PageShown());
    world.Get<engine::Screen>().ReportPaused(false);
    EXPECT_TRUE(GameManager::gameIsPause) << "coming back keeps the page up for the player";
}

TEST_F(PausePage, RestartReloadsTheSameLevelAndKeepsProgress) {
    RunUntilDriving();
    ASSERT_TRUE(PauseGame::Open());
    ASSERT_TRUE(ui().Tap("restartBtn"));
    Run(1.0 / 64.0);
    EXPECT_EQ(Scene(), "Loading");
    EXPECT_EQ(Loading::nextlevel, "Level1");
    // Allows up to 200 frames, a little over 3 s, for the loading scene to pass on to the level.
    for (int i = 0; i < 200 && Scene() != "Level1"; ++i) Run(1.0 / 64.0);
    EXPECT_EQ(Scene(), "Level1");
    EXPECT_FALSE(GameManager::gameIsPause) << "cleared by the new level controller";
    EXPECT_EQ(engine::Preferences::GetInt(PrefKeys::UnlockedLevels), 3);
    EXPECT_EQ(engine::Preferences::GetInt(PrefKeys::TotalMoney), 70);
}

TEST_F(PausePage, HomeLeavesForTheMenuPageWithoutAResult) {
    RunUntilDriving();
    ASSERT_TRUE(PauseGame::Open());
    ASSERT_TRUE(ui().Tap("homeBtn"));
    Run(1.0 / 64.0);
    EXPECT_EQ(Scene(), "Menu");
    // The menu scene is active already; one more frame goes by before its MainMenu instance is
    // used.
    Run(1.0 / 64.0);
    ASSERT_TRUE(MainMenu::_instance);
    EXPECT_EQ(MainMenu::_instance->OpenPage(), MainMenu::MenuPage);
    EXPECT_TRUE(GameManager::gameIsActive) << "leaving from the pause page does not touch gameIsActive";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(PausePage, HudButtonsReachThePausePageAndThePlaylist) {
    RunUntilDriving();
    auto* list = world.Find("MusicPlayList")->GetComponent<MusicPlayList>();
    ASSERT_TRUE(list);
    // The first sound must be playing here, or the step from index 0 to 1 below would prove
    // nothing about stopping the old track.
    ASSERT_TRUE(list->allSounds.at(0)->isPlaying()) << "the level music starts with the level";
    ASSERT_TRUE(ui().Tap("MusicButton"));
    Run(1.0 / 64.0);
    EXPECT_EQ(list->musicIndx, 1);
    EXPECT_TRUE(list->allSounds.at(1)->isPlaying());
    EXPECT_FALSE(list->allSounds.at(0)->isPlaying());
    ASSERT_TRUE(ui().Tap("PauseButton"));
    Run(1.0 / 64.0);
    EXPECT_TRUE(GameManager::gameIsPause);
    EXPECT_TRUE(PageShown());
    EXPECT_FALSE(HudShown());
}
