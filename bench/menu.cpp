// Opening the menu scene: building its document from the menu data and
// creating every page, and one frame of the menu page. The menu opens
// synchronously after a level, so its load is a frame the player sees.

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"
#include "menu/SceneNames.h"

#include <benchmark/benchmark.h>

using namespace Halvorn::Track;

static void BM_LoadMenuScene(benchmark::State& state) {
    engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
    engine::World world;
    SetUpScenes(world.scenes());
    for (auto _ : state) {
        MainMenu::ResetStatics();
        bool ok = world.scenes().LoadSceneNow(SceneNames::Menu);
        benchmark::DoNotOptimize(ok);
        // The game runs a frame after every load, which tidies the world's
        // behaviour lists; without it every load would scan the leftovers of all before.
        state.PauseTiming();
        world.Frame(1.0f / 60.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadMenuScene)->Unit(benchmark::kMillisecond);

static void BM_MenuFrame(benchmark::State& state) {
    engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
    engine::World world;
    SetUpScenes(world.scenes());
    world.scenes().LoadSceneNow(SceneNames::Menu);
    for (int i = 0; i < 120; ++i) world.Frame(1.0f / 60.0f);
    for (auto _ : state) world.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
