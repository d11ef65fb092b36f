/*
 * Checks the strip of level buttons, their locks and the loading screen that leads into a level.
 * StripX picks the strip's position from the number of unlocked levels and StepX moves between the
 * same positions for the arrows; both are checked as plain functions, as is the loading progress.
 * The other tests run the scenes: an open level's button stores the choice in
 * MainMenu::selectedLevel and Loading::nextlevel and brings up the loading scene, which goes on to
 * that level or back to the menu. A level opens only if it is unlocked and has a scene, so tests
 * register empty scenes before the menu loads.
 */
#include "MenuFixture.h"

#include "engine/ui.h"
#include "menu/LevelSelection.h"
#include "menu/LoadCurrentLevel.h"
#include "menu/Loading.h"
#include "menu/PrefKeys.h"

#include <fmt/format.h>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::Preferences;

// The argument is the count of unlocked levels. Up to 3 there is no value; 4 to 6 give 627, 7 to 9
// give 213, 10 to 12 give -184, and from 13 on it is -591, even at 16, past the last level.
TEST(LevelStrip, ScrollsByPagesOfThree) {
    const struct {
        int u;
        std::optional<float> x;
    } cases[] = {{0, {}},     {1, {}},       {3, {}},       {4, 627.0f},   {6, 627.0f},  {7, 213.0f},
                 {9, 213.0f}, {10, -184.0f}, {12, -184.0f}, {13, -591.0f}, {16, -591.0f}};
    for (auto c : cases) EXPECT_EQ(LevelSelection::StripX(c.u), c.x) << c.u;
}

// The stops are 900, 627, 213, -184 and -591. Step 1 goes to the next lower x, towards later
// levels, and -1 back. At an end, or with step 0, there is no target.
TEST(LevelStrip, ArrowsStepBetweenThePagesAndStopAtTheEnds) {
    const struct {
        // A strip between or beyond the stops goes to the nearest one in the step's direction:
        // 1034 with step 1 goes to 900. A position within a fraction of a stop counts as on it, so
        // 213.4 goes on to -184 rather than to 213.
        float x;
        int step;
        std::optional<float> to;
    } cases[] = {{900, 1, 627.0f},    {900, -1, {}},       {627, 1, 213.0f},   {627, -1, 900.0f},
                 {-184, 1, -591.0f}, {-184, -1, 213.0f},  {-591, 1, {}},      {-591, -1, -184.0f},
                 {1034, 1, 900.0f},  {-600, -1, -591.0f}, {213.4f, 1, -184.0f}, {0, 0, {}}};
    for (auto c : cases) EXPECT_EQ(LevelSelection::StepX(c.x, c.step), c.to) << c.x << " " << c.step;
}

TEST_F(MenuFixture, EveryLevelButtonCanBeBroughtOnScreen) {
    Preferences::SetInt(PrefKeys::UnlockedLevels, 15);
    // An empty object list is enough for a scene that loads, and without a scene the level would
    // be locked.
    world.scenes().RegisterSource(SceneNames::Level(1), [](std::string*) {
        return std::optional<engine::Json>(engine::Json{{"objects", engine::Json::array()}});
    });
    LoadMenu();
    Settle();
    ASSERT_TRUE(Tap("levelSelectionBtn"));
    Settle();
    auto* strip = world.Find("LevelStrip")->transform();
    auto* prev = world.Find("levelsPrevBtn")->GetComponent<engine::ui::Button>();
    auto* next = world.Find("levelsNextBtn")->GetComponent<engine::ui::Button>();
    // With 15 levels unlocked the strip opens at its last stop, so the test has to walk back to
    // the first.
    EXPECT_EQ(strip->localPosition().x, -591.0f);
    EXPECT_FALSE(next->interactable);
    EXPECT_FALSE(ui().Tap("Level1Btn")) << "the first level is off screen at the end of the strip";
    // Four presses pass -184, 213 and 627 to reach 900. Each waits only one frame, so the arrows
    // must not start the click lock of a page change.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Tap("levelsPrevBtn"));
    EXPECT_EQ(strip->localPosition().x, 900.0f);
    EXPECT_FALSE(prev->interactable);
    EXPECT_TRUE(next->interactable);
    EXPECT_FALSE(ui().Tap("Level15Btn"));
    ASSERT_TRUE(Tap("Level1Btn"));
    EXPECT_EQ(MainMenu::selectedLevel, 1);
}

TEST(LoadingProgress, BarAndPercentage) {
    const struct {
        float p, bar;
        const char* text;
    } cases[] = {{0.0f, 0.0f, "0%"},    {0.5f, 0.575f, "56%"}, {0.9f, 1.0f, "100%"},
                 {0.3f, 0.345f, "33%"}, {1.0f, 1.0f, "112%"},  {0.8924f, 1.0f, "100%"}};
    for (auto c : cases) {
        EXPECT_NEAR(Loading::BarValue(c.p), c.bar, 1e-6f) << c.p;
        EXPECT_EQ(Loading::PercentText(c.p), c.text) << c.p;
    }
}

TEST_F(MenuFixture, LockMarksFollowUnlockedLevelsAndLockedButtonsDoNothing) {
    Preferences::SetInt(PrefKeys::UnlockedLevels, 5);
    // Every level up to 5 has a scene here, whatever the assets hold.
    for (int n = 1; n <= 5; ++n)
        world.scenes().RegisterSource(SceneNames::Level(n), [](std::string*) {
            return std::optional<engine::Json>(engine::Json{{"objects", engine::Json::array()}});
        });
    LoadMenu();
    Settle();
    ASSERT_TRUE(Tap("levelSelectionBtn"));
    Settle();
    for (auto* button : world.FindObjectsOfType<LoadCurrentLevel>()) {
        // Checked both ways: levels 1 to 5 must show no lock and those from 6 on must show one.
        EXPECT_EQ(button->lockImage->activeSelf(), button->currentLevel > 5) << button->currentLevel;
    }
    EXPECT_EQ(world.Find("LevelStrip")->transform()->localPosition().x, 627.0f);
    auto* six = world.Find("Level6Btn")->GetComponent<LoadCurrentLevel>();
    // Called directly, so the refusal has to come from LoadLevel itself and not from the click
    // lock or a button out of view.
    six->LoadLevel();
    Run(kDt);
    EXPECT_EQ(Scene(), SceneNames::Menu);
    // A refused level must leave the earlier choice alone.
    EXPECT_EQ(MainMenu::selectedLevel, 1);
    EXPECT_TRUE(log->Contains("Locked"));
    auto* five = world.Find("Level5Btn")->GetComponent<LoadCurrentLevel>();
    five->LoadLevel();
    Run(kDt);
    EXPECT_EQ(Scene(), SceneNames::Loading);
    EXPECT_EQ(MainMenu::selectedLevel, 5);
    EXPECT_EQ(Loading::nextlevel, "Level5");
}

TEST_F(MenuFixture, AnOpenLevelWithoutASceneShowsLockedAndSaysWhy) {
    // More than the 15 levels there are, so a missing scene is the only reason left for a lock.
    Preferences::SetInt(PrefKeys::UnlockedLevels, 16);
    world.scenes().RegisterSource("Level1", [](std::string*) {
        return std::optional<engine::Json>(engine::Json{{"objects", engine::Json::array()}});
    });
    LoadMenu();
    Settle();
    ASSERT_TRUE(Tap("levelSelectionBtn"));
    Settle();
    for (int n = 1; n <= SceneNames::LevelCount; ++n) {
        // Levels that do have a scene are passed over, so the test need not change when the assets
        // gain one.
        if (world.scenes().HasScene(SceneNames::Level(n))) continue;
        auto* button = world.Find(fmt::format("Level{}Btn", n))->GetComponent<LoadCurrentLevel>();
        EXPECT_TRUE(button->lockImage->activeSelf()) << n;
        EXPECT_TRUE(log->Contains(fmt::format("level {} has no scene", n))) << n;
        button->LoadLevel();
        Run(kDt);
        EXPECT_EQ(Scene(), SceneNames::Menu) << n;
    }
}

TEST_F(MenuFixture, LoadingShowsTheRealProgressAndFallsBackToTheMenu) {
    // Set before the scene loads, because the loading scene takes its target from here.
    Loading::nextlevel = "Level1";
    ASSERT_TRUE(world.scenes().LoadSceneNow(SceneNames::Loading));
    std::vector<std::string> texts;
    // At most 120 frames, just under two seconds, so a stuck load ends in a failed check rather
    // than an endless loop.
    for (int i = 0; i < 120 && Scene() == SceneNames::Loading; ++i) {
        Run(kDt);
        std::string t = ui().GetText("ProgressText").value_or("");
        // Only changes are kept, and an empty or absent text is skipped; two entries therefore
        // prove that the text moved.
        if (!t.empty() && (texts.empty() || texts.back() != t)) texts.push_back(t);
    }
    EXPECT_EQ(Scene(), "Level1");
    ASSERT_GE(texts.size(), 2u) << "the text moved with the load";
    EXPECT_EQ(texts.front(), "0%");

    Loading::nextlevel.clear();
    ASSERT_TRUE(world.scenes().LoadSceneNow(SceneNames::Loading));
    Run(1.0);
    EXPECT_EQ(Scene(), SceneNames::Menu) << "no level chosen: back to the menu";

    Loading::nextlevel = "NoSuchScene";
    ASSERT_TRUE(world.scenes().LoadSceneNow(SceneNames::Loading));
    Run(1.0);
    EXPECT_EQ(Scene(), SceneNames::Menu) << "a scene that cannot load does not strand the player";
}
