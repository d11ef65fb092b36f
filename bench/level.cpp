// Whole levels headless with the autopilot: simulated seconds per wall-clock
// second, and the cost of one frame while driving, for Level1 and for a line
// five times as long with six carts (built here from Level1's description),
// so that the two show whether a frame's cost grows with the scenery.

#include "BenchLevels.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using bench::Level;
using bench::QuietLog;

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
