// How many solver iterations a coupled train needs: for each count of the
// world (first argument), of the carts' track joints (second, 0: the world's)
// and of the couplings' fixed joints and rods (third, 0: as the level builds
// them), Level1 and six carts on the long line with the autopilot, reporting
// how far the fixed couplings drift from the distance they were built at
// (metres, the largest over the run, and the game time it was reached), how
// far the rods stray from their length, how far a cart strays from its rail
// frame (sideways, metres, and turned, degrees; the largest over every cart),
// whether Level1 is completed and when, and the wall time per simulated
// second. Picking the counts is a trade between the first and the last; the
// defaults are in PhysicsWorld::solverIterations, TrackCart::trackJointIterations
// and the level builder's couplings.

#include "BenchLevels.h"

#include "engine/physics.h"
#include "engine/transform.h"
#include "track/TrackCart.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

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

struct Rod {
    engine::Ref<engine::DistanceJoint> joint;
    float rest;
};

engine::Vector3 RodEnd(const engine::DistanceJoint& j) {
    const engine::Rigidbody* other = j.connectedBody();
    return other ? other->transform()->TransformPoint(j.connectedAnchor) : j.connectedAnchor;
}

float RodLength(const engine::DistanceJoint& j) {
    return engine::Vec3::Distance(j.transform()->TransformPoint(j.anchor), RodEnd(j));
}

std::vector<Rod> Rods(engine::World& world) {
    std::vector<Rod> out;
    for (auto* joint : world.FindObjectsOfType<engine::DistanceJoint>()) out.push_back({joint, RodLength(*joint)});
    return out;
}

struct RailError {
    double sideways = 0, degrees = 0;
};

// The cart against the rail frame its track joint was last given: any offset
// but along the rails, and any turn, is the joint giving way.
RailError OffRail(const Halvorn::Track::TrackCart& cart) {
    const engine::ConfigurableJoint* joint = cart.trackJoint.get();
    if (!joint || !joint->connectedRotation()) return {};
    engine::Vector3 anchor = joint->connectedAnchor;
    engine::Quaternion rotation = *joint->connectedRotation();
    if (const engine::Rigidbody* body = joint->connectedBody()) {
        anchor = body->transform()->TransformPoint(anchor);
        rotation = body->transform()->rotation() * rotation;
    }
    const engine::Transform& t = *cart.transform();
    const engine::Vector3 along = rotation * engine::Vec3::forward;
    const engine::Vector3 offset = t.position() - anchor;
    const engine::Vector3 across = offset - along * engine::Vec3::Dot(offset, along);
    const engine::Quaternion turn = engine::Quat::Inverse(rotation) * t.rotation();
    const double vector = std::sqrt(double(turn.x) * turn.x + double(turn.y) * turn.y + double(turn.z) * turn.z);
    return {engine::Vec3::Magnitude(across), 2 * std::atan2(vector, std::fabs(double(turn.w))) * 180 / M_PI};
}

void Drive(benchmark::State& state, int carts, double seconds) {
    const int iterations = static_cast<int>(state.range(0));
    const int trackIterations = static_cast<int>(state.range(1));
    const int couplingIterations = static_cast<int>(state.range(2));
    bench::QuietLog quiet;
    double drift = 0, driftAt = 0, rodDrift = 0, wall = 0, simulated = 0, completedAt = 0;
    RailError worst;
    bool completed = false, failed = false;
    for (auto _ : state) {
        bench::Level level(carts, [&](engine::World& w) { w.Get<engine::PhysicsWorld>().solverIterations = iterations; });
        if (!level.loaded()) {
            state.SkipWithError("the level did not load");
            return;
        }
        engine::World& world = level.world;
        std::vector<Coupling> couplings = Couplings(world);
        std::vector<Rod> rods = Rods(world);
        for (auto* joint : world.FindObjectsOfType<engine::Joint>())
            if (couplingIterations > 0 && joint->name() == "joint") joint->solverIterations = couplingIterations;
        std::vector<engine::Ref<Halvorn::Track::TrackCart>> riders;
        for (auto* cart : world.FindObjectsOfType<Halvorn::Track::TrackCart>()) {
            cart->trackJointIterations = trackIterations;
            riders.emplace_back(cart);
        }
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
            for (const Rod& r : rods)
                if (r.joint) rodDrift = std::max(rodDrift, double(std::abs(RodLength(*r.joint) - r.rest)));
            for (const auto& cart : riders)
                if (cart) {
                    const RailError e = OffRail(*cart);
                    worst.sideways = std::max(worst.sideways, e.sideways);
                    worst.degrees = std::max(worst.degrees, e.degrees);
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
    state.counters["rod_drift_m"] = rodDrift;
    state.counters["off_rail_m"] = worst.sideways;
    state.counters["off_rail_deg"] = worst.degrees;
    state.counters["completed"] = completed ? 1 : 0;
    state.counters["failed"] = failed ? 1 : 0;
    state.counters["completed_at_s"] = completedAt;
    state.counters["simulated_s_per_wall_s"] = simulated / wall;
}

// The world's count alone, the track joints' at the world's default, and the
// couplings' with the track joints at theirs.
void Counts(benchmark::internal::Benchmark* b) {
    for (int world : {4, 6, 8, 10, 12, 15, 20}) b->Args({world, 0, 0});
    for (int track : {1, 2, 3, 4, 6, 8, 10}) b->Args({15, track, 0});
    for (int coupling : {8, 10, 12, 15}) b->Args({15, 6, coupling});
}

void LevelOne(benchmark::State& state) { Drive(state, 0, 600); }
BENCHMARK(LevelOne)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(Counts);

void LongLineSixCarts(benchmark::State& state) { Drive(state, 6, 120); }
BENCHMARK(LongLineSixCarts)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(Counts);

}  // namespace

BENCHMARK_MAIN();
