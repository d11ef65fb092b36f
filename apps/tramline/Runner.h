#pragma once
// Runs the game's frame loop without a window, at a fixed frame time.

#include "engine/log.h"
#include "engine/world.h"

#include <cstdint>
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
    std::string assets;         // empty: the default assets folder
};

// Sets up logging, the preference store and a world with the game's scenes.
// Everything the headless and windowed runs share.
class GameSession {
public:
    explicit GameSession(RunOptions options);
    ~GameSession();
    // False with `error` set when the set-up failed (log file, first scene).
    bool Start(std::string* error);
    engine::World& world() { return *world_; }
    const RunOptions& options() const { return options_; }

private:
    RunOptions options_;
    std::vector<std::shared_ptr<engine::LogSink>> sinks_;
    std::unique_ptr<engine::World> world_;
};

// The headless run: exit code 0 when the time is up.
int RunHeadless(const RunOptions& options);

}  // namespace tramline
