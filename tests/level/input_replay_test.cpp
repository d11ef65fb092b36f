/*
 * Plays scripted input into a running level and checks when each action takes effect and what the
 * log says about it. Two tests add the replay as a world service and advance the fixture with Run,
 * so an action's time is measured against the seconds run so far. The last one starts the real
 * binary and reads its output through a pipe.
 */
#include "LevelFixture.h"

#include "engine/ui.h"
#include "tramline/InputReplay.h"

#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

TEST_F(LevelFixture, ReplayActsAtUnscaledTimesThroughTheUi) {
    Load();
    world.AddService<tramline::InputReplay>(tramline::ParseInputScript(
        "# the HUD is hidden during the opening\n"
        "1 slider Verticle Slider 40\n"
        "9 slider Verticle Slider 60\n"
        "8 tap NoSuchButton\n"
        "8 bogus line\n"));
    auto* slider = world.FindObjectOfType<engine::ui::Slider>(true);
    ASSERT_TRUE(slider);
    EXPECT_TRUE(log->Contains("input script line 5: unknown action 'bogus'")) << "reported at the start";
    Run(2);
    EXPECT_TRUE(log->Contains("input script line 2: no UI object named 'Verticle Slider'"));
    EXPECT_EQ(slider->value(), 0.0f);
    Run(6.5);
    ASSERT_TRUE(Find("HUD"));
    world.clock().timeScale = 0.0f;  // the player acts in real time, also while the game's time stands
    // With 8.5 s already run this ends at 8.9, short of the action due at 9; the next 0.2 s passes
    // it at 9.1.
    Run(0.4);
    EXPECT_EQ(slider->value(), 0.0f);
    Run(0.2);
    EXPECT_NEAR(slider->value(), 60.0f, 1e-3f);
    EXPECT_NEAR(world.clock().time, 8.5, 1e-6);
    EXPECT_TRUE(log->Contains("input script line 4: no UI object named 'NoSuchButton'"));
}

TEST_F(LevelFixture, ReplayedDragIsIgnoredByANonInteractableSlider) {
    Load();
    Run(7.1);
    auto* slider = world.FindObjectOfType<engine::ui::Slider>();
    ASSERT_TRUE(slider);
    slider->interactable = false;
    world.AddService<tramline::InputReplay>(tramline::ParseInputScript("7.2 slider Verticle Slider 80\n"));
    Run(0.5);
    EXPECT_EQ(slider->value(), 0.0f);
}

TEST(HeadlessRun, InputScriptAndTimedLogFromTheCommandLine) {
    auto dir = std::filesystem::temp_directory_path() / ("tramline-replay-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(dir / "input.txt") << "0.5 tap Nowhere\n3 key back\n";
    std::string cmd = std::string(TRAMLINE_BINARY) + " --headless --assets " + TRAMLINE_SOURCE_DIR +
                      "/tests/level/data/assets --scene FixtureLevel --seconds 3 --dt 0.015625 --seed 7 --prefs " +
                      (dir / "prefs.sqlite3").string() + " --log-format timed --input " + (dir / "input.txt").string();
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    // Output is drained to end of file before pclose, so the program cannot block on a full pipe.
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("t=0.000 f=0 info: open"), std::string::npos) << out;
    EXPECT_NE(out.find("info: ######Request ad in game"), std::string::npos) << out;
    EXPECT_NE(out.find("error: input script line 1: no UI object named 'Nowhere'"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}
