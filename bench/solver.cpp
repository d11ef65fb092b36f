// How many solver iterations a coupled train needs: for each count, Level1
// and six carts on the long line with the autopilot, reporting how far the
// fixed couplings drift from the distance they were built at (metres, the
// largest over the run, and the game time it was reached), whether Level1 is
// completed and when, and the wall time per simulated second. Picking the
// count is a trade between the first and the last; the default is in
// PhysicsWorld::solverIterations.

#include "BenchLevels.h"

#include "engine/physics.h"
#include "engine/transform.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Refs: the level's objects are gone once it ends and the menu is loaded.
struct Coupling {
    engine::Ref<engine::Transform> a;
    engine::Ref<engine::Transform> b;
    float rest;
};

std::vector<Coupling> Couplings(engine::World& world) {
    std::vector<Coupling> out;
    for (auto* joint : world.FindObjectsOfType<engine::FixedJoint>())
        if (engine::Rigidbody* other = joint->connectedBody()) {
            engine::Transform* a = joint->transform();
            engine::Transform* b = other->transform();
            out.push_back({a, b, engine::Vec3::Distance(a->position(), b->position())});
        }
    return out;
}

void Drive(benchmark::State& state, int carts, double seconds) {
    const int iterations = static_cast<int>(state.range(0));
    bench::QuietLog quiet;
    double drift = 0, driftAt = 0, wall = 0, simulated = 0, completedAt = 0;
    bool completed = false, failed = false;
    for (auto _ : state) {
        bench::Level level(carts, [&](engine::World& w) { w.Get<engine::PhysicsWorld>().solverIterations = iterations; });
        if (!level.loaded()) {
            state.SkipWithError("the level did not load");
            return;
        }
        engine::World& world = level.world;
        std::vector<Coupling> couplings = Couplings(world);
        auto start = std::chrono::steady_clock::now();
        while (!level.pilot->result() && world.clock().unscaledTime < seconds) {
            world.Frame(1.0f / 60.0f);
            for (const Coupling& c : couplings)
                if (c.a && c.b) {
                    const double off = std::abs(engine::Vec3::Distance(c.a->position(), c.b->position()) - c.rest);
                    if (off > drift) {
                        drift = off;
                        driftAt = world.clock().time;
                    }
                }
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += world.clock().unscaledTime;
        completed = level.pilot->result() && *level.pilot->result();
        failed = level.pilot->result() && !*level.pilot->result();
        completedAt = completed ? world.clock().time : 0;
    }
    state.counters["coupling_drift_m"] = drift;
    state.counters["drift_at_s"] = driftAt;
    state.counters["completed"] = completed ? 1 : 0;
    state.counters["failed"] = failed ? 1 : 0;
    state.counters["completed_at_s"] = completedAt;
    state.counters["simulated_s_per_wall_s"] = simulated / wall;
}

void LevelOne(benchmark::State& state) { Drive(state, 0, 600); }
BENCHMARK(LevelOne)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(4)->Arg(6)->Arg(8)->Arg(10)->Arg(12)->Arg(15)->Arg(20);

void LongLineSixCarts(benchmark::State& state) { Drive(state, 6, 120); }
BENCHMARK(LongLineSixCarts)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(4)->Arg(6)->Arg(8)->Arg(10)->Arg(12)->Arg(15)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
