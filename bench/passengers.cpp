// One frame of a crowd of passengers walking their waypoints with character
// controllers and swinging figures: the walk step, the controller sweeps and
// the figures' poses. The budget is a frame of 1/60 s.

#include "tram/CharactersAi.h"
#include "tram/PassengerFigure.h"

#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <benchmark/benchmark.h>

using namespace engine;
using namespace Halvorn::Track;

namespace {

struct Crowd {
    World world;

    explicit Crowd(int count) {
        GameObject* floor = world.CreateGameObject("Floor");
        // The box is 1 high and centred at -0.5, so its top lies at y = 0, the height at which
        // corners and passengers are placed.
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
        std::vector<GameObject*> corners;
        for (Vector3 at : {Vector3(-20, 0, -20), Vector3(20, 0, -20), Vector3(20, 0, 20), Vector3(-20, 0, 20)}) {
            corners.push_back(world.CreateGameObject("Corner"));
            corners.back()->transform()->SetPosition(at);
        }
        for (int i = 0; i < count; ++i) {
            GameObject* holder = world.CreateGameObject("Holder");
            GameObject* p = world.CreateGameObject("Passenger", holder->transform());
            // Rows of ten, 2 apart; the integer division picks the row. Passenger 23 is in column
            // 3 of row 2, at x = -4, z = -6.
            p->transform()->SetPosition({static_cast<float>(i % 10) * 2 - 10, 0, static_cast<float>(i / 10) * 2 - 10});
            auto* c = p->AddComponent<CharacterController>();
            c->radius = 0.25f;
            c->height = 1.6f;
            c->center = {0, 0.82f, 0};
            p->AddComponent<PassengerFigure>();
            auto* walker = p->AddComponent<CharactersAi>();
            // Each route starts one corner later than the previous passenger's, so the crowd
            // spreads over all four: passenger 6 gets corners 2, 3, 0, 1.
            for (int k = 0; k < 4; ++k) walker->waypoint.emplace_back(corners[static_cast<size_t>((i + k) % 4)]);
            walker->patrolSpeed = 1.5f;
        }
        // Half a second of frames runs here, so first-frame work stays out of the timings.
        for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60.0f);
    }
};

void BM_PassengerFrame(benchmark::State& state) {
    // Built once, outside the timed loop; each iteration continues the walk where the last one
    // left it.
    Crowd crowd(static_cast<int>(state.range(0)));
    for (auto _ : state) crowd.world.Frame(1.0f / 60.0f);
    state.SetLabel(std::to_string(state.range(0)) + " passengers");
}
BENCHMARK(BM_PassengerFrame)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
