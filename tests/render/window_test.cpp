/*
 * Exercises WindowedRunner and the services it gives a world, from a failed opening to a real
 * window under X11. The first PumpEvents call with a world attaches it, after which its Screen,
 * Device and Renderer work with the runner's window. Window and world may end in either order, and
 * both orders are tried. Most tests use an offscreen context and are skipped if none can be made.
 */
#include "engine/backend/WindowedRunner.h"
#include "engine/device.h"
#include "engine/screen.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

using namespace engine;
using namespace engine::backend;

namespace {

TEST(Window, WithoutADisplayOpeningFailsWithAMessagePointingAtHeadless) {
    ScopedEnv display("DISPLAY", ":47391");  // no X server answers there
    // A Wayland session or a driver named in the environment could still let SDL open a window, so
    // neither may be present here.
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    WindowedRunner runner;
    WindowOptions options;
    options.width = 64;
    options.height = 48;
    std::string error;
    EXPECT_FALSE(runner.Open(options, &error));
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    EXPECT_FALSE(runner.isOpen());
    // A closed runner neither pumps nor reads frames.
    World world;
    EXPECT_FALSE(runner.PumpEvents(world));
    Image frame;
    EXPECT_FALSE(runner.ReadFrame(frame, &error));
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions options;
        options.width = 96;
        options.height = 64;
        options.offscreen = true;
        std::string error;
        // Skipping in SetUp keeps the test body from running with a closed runner.
        if (!runner.Open(options, &error)) GTEST_SKIP() << "no offscreen OpenGL 3.3 context: " << error;
    }
    WindowedRunner runner;
};

TEST_F(Runner, AttachGivesTheWorldARendererAndTheWindowSize) {
    World world;
    ASSERT_TRUE(runner.PumpEvents(world));
    // The renderer and the size are there right after the pump, before any frame has run.
    EXPECT_NE(world.FindService<Renderer>(), nullptr);
    EXPECT_EQ(world.Get<Screen>().width(), 96);
    EXPECT_EQ(world.Get<Screen>().height(), 64);
    world.Frame(1.0f / 60.0f);
    Image frame;
    std::string error;
    ASSERT_TRUE(runner.ReadFrame(frame, &error)) << error;
    EXPECT_EQ(frame.width, 96);
    EXPECT_EQ(frame.height, 64);
    // The frame is read before this, since OpenGL leaves the back buffer undefined after a swap.
    runner.Present();
}

TEST_F(Runner, PauseIsToldOncePerChangeAndTheClockDoesNotJumpOnReturn) {
    World world;
    runner.PumpEvents(world);
    std::vector<bool> heardByApp, heardByWorld;
    runner.onPauseChanged = [&](bool paused) { heardByApp.push_back(paused); };
    world.Get<Screen>().SubscribePause([&](bool paused) { heardByWorld.push_back(paused); });

    // The result is dropped: the call only sets the point from which the next delta is measured.
    runner.NextDeltaTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_GE(runner.NextDeltaTime(), 0.15f);  // a plain frame counts the real time

    runner.SetPaused(world, true);
    // Repeating the same state is not a change, so neither listener may hear it a second time.
    runner.SetPaused(world, true);
    EXPECT_TRUE(runner.paused());
    EXPECT_TRUE(world.Get<Screen>().applicationPaused());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    runner.SetPaused(world, false);
    // Another 150 ms passed while paused, but the first delta after the return is one nominal
    // frame and not 0.15 s or more.
    EXPECT_FLOAT_EQ(runner.NextDeltaTime(), 1.0f / 60.0f);
    EXPECT_EQ(heardByApp, (std::vector<bool>{true, false}));
    EXPECT_EQ(heardByWorld, (std::vector<bool>{true, false}));
}

TEST_F(Runner, WindowOutlivingItsWorldTakesTheNextOne) {
    {
        // The inner block destroys this world while the runner stays open, so the runner must let
        // go of it before the second one is pumped.
        World first;
        runner.PumpEvents(first);
        EXPECT_FALSE(first.Get<Device>().recording);  // the device acts on the window now
    }
    World second;
    ASSERT_TRUE(runner.PumpEvents(second));
    ASSERT_NE(second.FindService<Renderer>(), nullptr);
    second.Frame(1.0f / 60.0f);
    Image frame;
    std::string error;
    EXPECT_TRUE(runner.ReadFrame(frame, &error)) << error;
    runner.Close();
}

TEST_F(Runner, WorldOutlivingTheWindowStaysSafe) {
    World world;
    runner.PumpEvents(world);
    // The world still holds the services that were tied to the window, and each has to cope with
    // its absence.
    runner.Close();
    world.Frame(1.0f / 60.0f);                // the renderer sees its device gone and draws nothing
    world.Get<Screen>().SetFullScreen(true);  // the window is gone; nothing to switch
    EXPECT_FALSE(world.Get<Screen>().fullScreen());
}

// The real window path (X11 through SDL, not the offscreen driver). Without a
// display the test runs itself again under xvfb-run once.
TEST(Window, RealWindowDrawsPresentsAndTogglesFullScreen) {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none.
    if (!display || !*display) {
        // The variable is set for the nested run below. It stops the test from starting itself
        // again and again when xvfb-run provides no display either.
        if (std::getenv("TRAMLINE_UNDER_XVFB")) GTEST_SKIP() << "xvfb-run gave no display";
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "no display and no xvfb-run: the X11 window path is not tested";
        // Resolved here because inside the shell command /proc/self would mean another process.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string command = "TRAMLINE_UNDER_XVFB=1 xvfb-run -a '" + self +
                              "' --gtest_filter=Window.RealWindowDrawsPresentsAndTogglesFullScreen > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "failed under xvfb-run: " << command;
        // The nested run has done the window part, and this process has no display to repeat it
        // on.
        return;
    }
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    WindowedRunner runner;
    WindowOptions options;
    options.width = 120;
    options.height = 90;
    // Present then need not wait for a display refresh.
    options.vsync = false;
    std::string error;
    ASSERT_TRUE(runner.Open(options, &error)) << error;
    World world;
    ASSERT_TRUE(runner.PumpEvents(world));
    world.Frame(1.0f / 60.0f);
    Image frame;
    ASSERT_TRUE(runner.ReadFrame(frame, &error)) << error;
    // Compared with Screen and not with 120, so the test does not rely on getting exactly the size
    // it asked for.
    EXPECT_EQ(frame.width, world.Get<Screen>().width());
    runner.Present();
    world.Get<Screen>().SetFullScreen(true);
    // Switching through Screen shows in both the runner and the screen at once, without a pump in
    // between.
    EXPECT_TRUE(runner.fullScreen());
    EXPECT_TRUE(world.Get<Screen>().fullScreen());
    world.Get<Screen>().SetFullScreen(false);
    EXPECT_FALSE(runner.fullScreen());
    EXPECT_FALSE(world.Get<Screen>().fullScreen());
    // The device service switches the same window, and the screen follows at the next pump.
    world.Get<Device>().SetFullScreen(true);
    ASSERT_TRUE(runner.PumpEvents(world));
    EXPECT_TRUE(runner.fullScreen());
    EXPECT_TRUE(world.Get<Screen>().fullScreen());
}

}  // namespace
