// Loading the longest line a level description may have (100 straight
// pieces of 1000 m): building the scene, its scenery, and the rail colliders
// the first physics step welds.

#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "level/LevelBuilder.h"
#include "menu/GameScenes.h"

#include <benchmark/benchmark.h>

using namespace Halvorn::Track;

namespace {

engine::Json LongestLine() {
    engine::Json d{{"level", 4}, {"line", engine::Json::array()}};
    for (int i = 0; i < 100; ++i) d["line"].push_back({{"straight", 1000}});
    return d;
}

void BM_LoadLongestLine(benchmark::State& state) {
    engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
    std::string error;
    auto scene = LevelBuilder::Build(LongestLine(), "Level4.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        engine::World world;
        SetUpScenes(world.scenes());
        world.scenes().RegisterSource("Long", [&](std::string*) { return *scene; });
        if (!world.scenes().LoadSceneNow("Long")) state.SkipWithError("the level did not load");
        world.Frame(0.02f);
    }
}
BENCHMARK(BM_LoadLongestLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
