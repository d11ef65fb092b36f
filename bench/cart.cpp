// One physics step of a train of three carts coupled by fixed joints, driven
// round a closed loop of curved pieces: tracking, pushing and the Bullet step.
// The budget is the 20 ms physics step.

#include "track/RailArt.h"
#include "track/Track.h"
#include "track/TrackCart.h"

#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace engine;
using namespace Halvorn::Track;

namespace {

constexpr float kRadius = 30;
constexpr int kPieces = 12;

struct Train {
    World world;
    std::vector<TrackCart*> carts;

    explicit Train(bool coupled) {
        const float turn = 360.0f / kPieces;
        const float rad = turn * Scalar::Deg2Rad;
        const SimpleTransform arc({kRadius * (1 - std::cos(rad)), 0, kRadius * std::sin(rad)}, Quat::Euler(0, turn, 0));
        std::vector<Track*> loop;
        SimpleTransform at = SimpleTransform::identity;
        for (int i = 0; i < kPieces; ++i) {
            GameObject* g = world.CreateGameObject("Piece" + std::to_string(i));
            at.ApplyTo(*g->transform());
            auto* t = g->AddComponent<Track>();
            t->endTransform = arc;
            t->railMesh = RailArt::RailProfile();
            t->tieMesh = RailArt::Tie();
            *t->acceleration = SpeedAndForce{8, 20000, ActDirection::Both};
            *t->brakes = SpeedAndForce{8, 20000, ActDirection::Both};
            if (!loop.empty()) {
                loop.back()->Link(LinkSide::End, t, LinkSide::Start);
            }
            loop.push_back(t);
            at = at * arc;
        }
        loop.back()->Link(LinkSide::End, loop.front(), LinkSide::Start);
        for (Track* t : loop) t->UpdatePath();

        // Three carts 5 m apart along the first piece, the lead one in front.
        Rigidbody* ahead = nullptr;
        for (int i = 0; i < 3; ++i) {
            Track* piece = loop[0];
            SimpleTransform frame = *piece->transform() * piece->Curve().GetPointAt(0.8f - 0.25f * float(i));
            GameObject* g = world.CreateGameObject("Cart" + std::to_string(i + 1));
            frame.ApplyTo(*g->transform());
            auto* rb = g->AddComponent<Rigidbody>();
            rb->mass = 2000;
            g->AddComponent<BoxCollider>()->size = {2.2f, 2.5f, 4.5f};
            auto* cart = g->AddComponent<TrackCart>();
            cart->_currentTrack = piece;
            if (ahead && coupled) g->AddComponent<FixedJoint>()->SetConnectedBody(ahead);
            ahead = rb;
            carts.push_back(cart);
        }
        for (int i = 0; i < 100; ++i) world.Frame(Clock::kDefaultFixedDelta);  // up to speed
    }
};

void BM_TrainPhysicsStep(benchmark::State& state) {
    Train train(state.range(0) != 0);
    for (auto _ : state) train.world.Frame(Clock::kDefaultFixedDelta);  // one frame of one physics step
    bool onTrack = true;
    for (TrackCart* c : train.carts) onTrack = onTrack && c->CurrentTrack();
    if (!onTrack) state.SkipWithError("a cart left the rails");
    state.counters["speed"] = Vec3::Magnitude(train.carts[0]->GetComponent<Rigidbody>()->velocity());
}
// Arg 1: coupled by fixed joints (the train); 0: the same three carts uncoupled.
BENCHMARK(BM_TrainPhysicsStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
