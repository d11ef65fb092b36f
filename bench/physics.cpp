// One physics step of N carts, each held by a configurable joint (free along
// z) to a rail frame in the world that is placed further along a line every
// step, as the track carts are.

#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

struct Carts {
    World world;
    std::vector<ConfigurableJoint*> joints;
    int step = 0;

    explicit Carts(int count) {
        for (int i = 0; i < count; ++i) {
            Vector3 at(float(i) * 4.0f, 0, 0);
            GameObject* cart = world.CreateGameObject("Cart");
            cart->transform()->SetPosition(at);
            cart->AddComponent<Rigidbody>();
            cart->AddComponent<BoxCollider>()->size = {1.5f, 2, 3};
            auto* joint = cart->AddComponent<ConfigurableJoint>();
            joint->xMotion = joint->yMotion = ConfigurableJointMotion::Locked;
            joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
            // The rail side is the constraint's first frame, whose axes the linear limits follow.
            joint->swapBodies = true;
            joint->SetConnectedFrame(at, Quat::identity);
            joints.push_back(joint);
        }
        world.Frame(Clock::kDefaultFixedDelta);
    }
    void Step() {
        ++step;
        for (ConfigurableJoint* j : joints) j->SetConnectedFrame({j->connectedAnchor.x, 0, 0.05f * float(step)}, Quat::identity);
        world.Frame(Clock::kDefaultFixedDelta);  // one frame of one fixed step
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Carts carts(static_cast<int>(state.range(0)));
    for (auto _ : state) carts.Step();
    state.counters["carts"] = static_cast<double>(state.range(0));
    state.counters["perCartStep"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
