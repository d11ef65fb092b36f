// Whole levels headless with the autopilot: simulated seconds per wall-clock
// second, and the cost of one frame while driving, for Level1 and for a line
// five times as long with six carts (built here from Level1's description),
// so that the two show whether a frame's cost grows with the scenery.

#include "tramline/Runner.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "level/LevelBuilder.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"
#include "tramline/Autopilot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

namespace {

struct QuietLog {
    QuietLog() {
        sink = std::make_shared<engine::CaptureLogSink>();
        engine::Log::AddSink(sink);
    }
    ~QuietLog() { engine::Log::RemoveSink(sink); }
    std::shared_ptr<engine::CaptureLogSink> sink;
};

double PieceLength(const engine::Json& piece) {
    if (piece.contains("straight")) return piece["straight"].get<double>();
    const auto& c = piece["curve"];
    return c["radius"].get<double>() * std::abs(c["angle"].get<double>()) * std::numbers::pi / 180.0;
}

// Level1 with the unnamed pieces between the depot and the station repeated
// so that the line is about five times as long, `carts` carts, and time enough.
engine::Json LongLine(int carts) {
    std::ifstream in(engine::DefaultAssetRoot() + "/levels/Level1.json");
    engine::Json level = engine::Json::parse(in);
    const engine::Json& line = level["line"];
    double total = 0;
    for (const auto& piece : line) total += PieceLength(piece);
    engine::Json middle = engine::Json::array();
    double middleLength = 0;
    size_t station = 1;
    while (station < line.size() && !line[station].contains("name")) {
        middle.push_back(line[station]);
        middleLength += PieceLength(line[station]);
        ++station;
    }
    const int copies = static_cast<int>(std::ceil(4 * total / middleLength));
    engine::Json longer = engine::Json::array();
    longer.push_back(line[0]);
    for (int i = 0; i < copies; ++i)
        for (const auto& piece : middle) longer.push_back(piece);
    for (size_t i = station; i < line.size(); ++i) longer.push_back(line[i]);
    const double shift = (copies - 1) * middleLength;
    for (auto& trigger : level["triggers"]) trigger["at"] = trigger["at"].get<double>() + shift;
    level["park"]["at"] = level["park"]["at"].get<double>() + shift;
    level["line"] = longer;
    level["train"]["carts"] = carts;
    level["countdown"] = {{"minutes", 20}, {"seconds", 0}};
    return level;
}

struct Level {
    engine::World world;
    tramline::Autopilot* pilot = nullptr;
    int objects = 0;

    // carts == 0: Level1 as it is; otherwise the long line with that many carts.
    explicit Level(int carts) {
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        Halvorn::Track::MainMenu::ResetStatics();
        Halvorn::Track::MainMenu::selectedLevel = 1;
        world.random().InitState(1);
        Halvorn::Track::SetUpScenes(world.scenes());
        if (carts > 0) {
            engine::Json description = LongLine(carts);
            world.scenes().RegisterSource("Level1", [description](std::string* error) {
                auto scene = Halvorn::Track::LevelBuilder::Build(description, "long line", error);
                if (!scene) std::fprintf(stderr, "long line: %s\n", error->c_str());
                return scene;
            });
        }
        pilot = &world.AddService<tramline::Autopilot>();
        if (world.scenes().LoadSceneNow("Level1")) objects = static_cast<int>(world.Ordered().size());
    }
    bool loaded() const { return objects > 0; }
};

void RunLevel(benchmark::State& state, int carts, double seconds) {
    QuietLog quiet;
    double simulated = 0, wall = 0;
    int objects = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Level level(carts);
        if (!level.loaded()) {
            state.SkipWithError("the level did not load");
            return;
        }
        objects = level.objects;
        engine::World& world = level.world;
        while (!level.pilot->result() && world.clock().unscaledTime < seconds) world.Frame(1.0f / 60.0f);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += world.clock().unscaledTime;
        if (level.pilot->result() && !*level.pilot->result()) state.SkipWithError("the autopilot failed the level");
    }
    state.counters["simulated_s_per_wall_s"] = simulated / wall;
    state.counters["simulated_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    state.counters["objects"] = objects;
}

// Loading included, to the end of the level.
void LevelOneWithAutopilot(benchmark::State& state) { RunLevel(state, 0, 600); }
BENCHMARK(LevelOneWithAutopilot)->Unit(benchmark::kMillisecond)->Iterations(5);

// Loading included, the first two minutes of the long line.
void LongLineWithAutopilot(benchmark::State& state) { RunLevel(state, 6, 120); }
BENCHMARK(LongLineWithAutopilot)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame (1/50 s: exactly one physics step) while the train drives.
void DrivingFrame(benchmark::State& state, int carts) {
    QuietLog quiet;
    Level level(carts);
    if (!level.loaded()) {
        state.SkipWithError("the level did not load");
        return;
    }
    for (int i = 0; i < 50 * 12; ++i) level.world.Frame(0.02f);  // opening over, driving
    for (auto _ : state) {
        level.world.Frame(0.02f);
        if (level.pilot->result()) state.SkipWithError("the level ended during the measurement");
    }
    state.counters["objects"] = level.objects;
}
void LevelOneDrivingFrame(benchmark::State& state) { DrivingFrame(state, 0); }
BENCHMARK(LevelOneDrivingFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);
// The same two carts on the long line: what the scenery alone adds.
void LongLineTwoCartsDrivingFrame(benchmark::State& state) { DrivingFrame(state, 2); }
BENCHMARK(LongLineTwoCartsDrivingFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);
void LongLineDrivingFrame(benchmark::State& state) { DrivingFrame(state, 6); }
BENCHMARK(LongLineDrivingFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
