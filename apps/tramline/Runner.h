#pragma once
// Runs the game's frame loop without a window, at a fixed frame time.

#include "engine/log.h"
#include "engine/world.h"
#include "tramline/LevelWatch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tramline {

struct RunOptions {
    std::string scene;          // empty: the first scene of the list
    std::optional<double> seconds;
    std::optional<long> frames;
    double dt = 1.0 / 60.0;
    std::uint64_t seed = 0;     // 0: from the clock
    bool seedGiven = false;
    std::string prefsPath;      // empty: the default path
    std::string logFile;
    bool timedLog = false;
    bool offline = false;
    std::string inputFile;      // a player's actions to replay
    std::string traceFile;      // CSV rows per physics step and per level event
    int level = 0;              // start this level as its level button would (0: none)
    bool autopilot = false;     // play the level, or from the menu; exit 0 when completed, 1 when failed
    int autopilotLevels = 0;    // from the menu: stop after this many completed levels (0: keep going)
    bool wrongBranch = false;   // the autopilot takes a branch off its route at every junction
    std::string assets;         // empty: the default assets folder
    std::string ads = "house";  // the ad networks: house, scripted (always ready, no screens) or off
    // Windowed runs.
    int width = 1280, height = 720;
    bool fullScreen = false;
    bool offscreen = false;     // draw without showing a window (screenshots, benchmarks)
    bool fixedDt = false;       // --dt given: every frame advances by dt
    std::string screenshot;     // write a PNG of the frame at `screenshotAt` and exit
    double screenshotAt = 0;
    bool stats = false;
    bool watch = false;         // rebuild the --level whenever its description changes (window and headless)
    int benchFrames = 0;        // measure this many frames and print the timings
};

// Sets up logging, the preference store and a world with the game's scenes.
// Everything the headless and windowed runs share.
class GameSession {
public:
    explicit GameSession(RunOptions options);
    ~GameSession();
    // False with `error` set when the set-up failed (log file, first scene).
    // `beforeFirstScene` plugs services in (the window's) before the first scene awakes.
    bool Start(std::string* error, const std::function<void(engine::World&)>& beforeFirstScene = {});
    engine::World& world() { return *world_; }
    const RunOptions& options() const { return options_; }

private:
    void InstallAdNetworks();
    RunOptions options_;
    std::vector<std::shared_ptr<engine::LogSink>> sinks_;
    std::unique_ptr<engine::World> world_;
};

// The designer's loop of `--level N --watch`, or none.
std::optional<LevelWatch> WatchLevel(const RunOptions& options, engine::World& world);

// The headless run: exit code 0 when the time is up.
int RunHeadless(const RunOptions& options);

// The game in a window until the player closes it; 1 when no window could be
// opened (the message points at --headless).
int RunWindowed(const RunOptions& options);

}  // namespace tramline
