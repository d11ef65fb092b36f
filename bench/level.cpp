// A whole first-level run headless with the autopilot: simulated seconds per
// wall-clock second, and the cost of one frame of the level while driving.

#include "tramline/Runner.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"
#include "tramline/Autopilot.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct QuietLog {
    QuietLog() {
        sink = std::make_shared<engine::CaptureLogSink>();
        engine::Log::AddSink(sink);
    }
    ~QuietLog() { engine::Log::RemoveSink(sink); }
    std::shared_ptr<engine::CaptureLogSink> sink;
};

void LevelOneWithAutopilot(benchmark::State& state) {
    QuietLog quiet;
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        Halvorn::Track::MainMenu::ResetStatics();
        Halvorn::Track::MainMenu::selectedLevel = 1;
        engine::World world;
        world.random().InitState(1);
        Halvorn::Track::SetUpScenes(world.scenes());
        auto& pilot = world.AddService<tramline::Autopilot>();
        if (!world.scenes().LoadSceneNow("Level1")) {
            state.SkipWithError("Level1 did not load");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        while (!pilot.result() && world.clock().unscaledTime < 600) world.Frame(1.0f / 60.0f);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += world.clock().unscaledTime;
        if (!pilot.result() || !*pilot.result()) state.SkipWithError("the autopilot did not complete Level1");
    }
    state.counters["simulated_s_per_wall_s"] = simulated / wall;
    state.counters["simulated_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}
BENCHMARK(LevelOneWithAutopilot)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame (1/50 s: exactly one physics step) of Level1 while the train drives.
void LevelOneDrivingFrame(benchmark::State& state) {
    QuietLog quiet;
    engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
    Halvorn::Track::MainMenu::ResetStatics();
    Halvorn::Track::MainMenu::selectedLevel = 1;
    engine::World world;
    Halvorn::Track::SetUpScenes(world.scenes());
    auto& pilot = world.AddService<tramline::Autopilot>();
    if (!world.scenes().LoadSceneNow("Level1")) {
        state.SkipWithError("Level1 did not load");
        return;
    }
    for (int i = 0; i < 50 * 12; ++i) world.Frame(0.02f);  // opening over, driving
    for (auto _ : state) {
        world.Frame(0.02f);
        if (pilot.result()) state.SkipWithError("the level ended during the measurement");
    }
}
BENCHMARK(LevelOneDrivingFrame)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

BENCHMARK_MAIN();
