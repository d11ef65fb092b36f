// One physics step of a built level's train of 1, 3 or 6 carts, on a bend and
// on a slope, so that the cost per cart is on record; with and without the
// trace file written.

#include "BenchLevels.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "level/LevelBuilder.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"
#include "track/SpeedControl.h"
#include "track/Track.h"
#include "track/TrackCart.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

std::string Line(bool bend, int carts) {
    const std::string piece = bend ? R"({"name": "Test", "curve": {"radius": 60, "angle": 120}})"
                                   : R"({"name": "Test", "slope": {"length": 200, "rise": 12}})";
    return R"({"level": 2, "boardingTime": 0.5, "drive": {"targetSpeed": 8, "maxForce": 24000},
               "line": [{"straight": 90}, )" + piece + R"(, {"straight": 300}], "train": {"carts": )" +
           std::to_string(carts) + "}}";
}

// range(0): 1 bend, 0 slope; range(1): carts; range(2): 1 with the trace written.
void TrainStep(benchmark::State& state) {
    bench::QuietLog quiet;
    engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
    Halvorn::Track::MainMenu::ResetStatics();
    engine::World world;
    Halvorn::Track::SetUpScenes(world.scenes());
    std::string error;
    auto scene = Halvorn::Track::LevelBuilder::Build(engine::Json::parse(Line(state.range(0) != 0, int(state.range(1)))),
                                                     "Bench.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string tracePath = (std::filesystem::temp_directory_path() / "tramline_bench_trace.csv").string();
    if (state.range(2) && !world.AddService<engine::Trace>().Open(tracePath, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    world.scenes().RegisterSource("Bench", [s = *scene](std::string*) { return s; });
    world.scenes().LoadSceneNow("Bench");
    auto* control = world.Find("Control")->GetComponent<Halvorn::Track::SpeedControl>();
    auto* lead = world.Find("Cart1")->GetComponent<Halvorn::Track::TrackCart>();
    for (int i = 0; i < 100; ++i) world.Frame(engine::Clock::kDefaultFixedDelta);
    control->courses[0].speedSlider->SetValue(10);
    // Until the lead cart is on the piece measured.
    for (int i = 0; i < 3000 && !(lead->CurrentTrack() && lead->CurrentTrack()->name() == "Test"); ++i)
        world.Frame(engine::Clock::kDefaultFixedDelta);
    for (auto _ : state) world.Frame(engine::Clock::kDefaultFixedDelta);  // one physics step
    if (!lead->CurrentTrack() || lead->CurrentTrack()->name() != "Test") state.SkipWithError("the lead cart left the piece");
    if (state.range(2)) std::filesystem::remove(tracePath);
}
BENCHMARK(TrainStep)
    ->ArgNames({"bend", "carts", "trace"})
    ->ArgsProduct({{1, 0}, {1, 3, 6}, {0}})
    ->Args({1, 6, 1})
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
