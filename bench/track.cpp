// Costs of the track pieces' hot paths: building a curve, finding the nearest
// point (every physics step of every cart), and rebuilding a piece's mesh
// (every frame of a swinging junction).

#include "track/RailArt.h"
#include "track/Track.h"
#include "track/TrackCurve.h"
#include "track/TrackSwitcher.h"

#include "engine/transform.h"
#include "engine/world.h"

#include <benchmark/benchmark.h>

using namespace engine;
using namespace Halvorn::Track;

namespace {

// A gentle S-bend of the given length class: 5 or 300 units from start to end.
SimpleTransform EndFor(float length) { return SimpleTransform({length * 0.2f, length * 0.05f, length}, Quat::Euler(0, 25, 5)); }

void BM_BuildCurve(benchmark::State& state) {
    SimpleTransform end = EndFor(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        TrackCurve curve(CurveType::HermiteV2, end, Track::DefaultCurveStrength, Track::DefaultCurveStrength);
        benchmark::DoNotOptimize(curve.Length());
    }
}
BENCHMARK(BM_BuildCurve)->Arg(5)->Arg(300);

void BM_GetFraction(benchmark::State& state) {
    float length = static_cast<float>(state.range(0));
    TrackCurve curve(CurveType::HermiteV2, EndFor(length), Track::DefaultCurveStrength, Track::DefaultCurveStrength);
    Vector3 probe(length * 0.1f, 0.3f, length * 0.55f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.GetFraction(probe));
        probe.z += 1e-6f;
    }
}
BENCHMARK(BM_GetFraction)->Arg(5)->Arg(300);

Track* MakeArtPiece(World& world, float length) {
    auto* t = world.CreateGameObject("Piece")->AddComponent<Track>();
    t->endTransform = EndFor(length);
    t->railMesh = RailArt::RailProfile();
    t->tieMesh = RailArt::Tie();
    t->SetDirty(true);
    return t;
}

// A full rebuild as a dirty piece does it: new curve, rails, caps, ties, mesh upload.
void BM_RebuildMesh(benchmark::State& state) {
    World world;
    Track* t = MakeArtPiece(world, static_cast<float>(state.range(0)));
    for (auto _ : state) {
        t->SetDirty(true);
        t->UpdatePath();
        benchmark::DoNotOptimize(t->generatedMesh->vertices().data());
    }
    state.counters["vertices"] = static_cast<double>(t->generatedMesh->vertices().size());
}
BENCHMARK(BM_RebuildMesh)->Arg(5)->Arg(300)->Unit(benchmark::kMicrosecond);

// The worst frame: 100 pieces rebuilt at once (junctions swinging), reported per piece.
void BM_Rebuild100Pieces(benchmark::State& state) {
    World world;
    std::vector<Track*> pieces;
    for (int i = 0; i < 100; ++i) pieces.push_back(MakeArtPiece(world, 5.0f + static_cast<float>(i % 10)));
    for (auto _ : state) {
        for (Track* t : pieces) t->SetDirty(true);
        for (Track* t : pieces) t->UpdatePath();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["per_piece"] =
        benchmark::Counter(static_cast<double>(state.iterations() * 100), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_Rebuild100Pieces)->Unit(benchmark::kMillisecond);

// One frame of a swinging junction on a 5-unit piece: the switcher bends the
// end (a physics step), the piece rebuilds rails, ties and collider (Update).
void BM_SwingFrame(benchmark::State& state) {
    World world;
    Track* junction = MakeArtPiece(world, 5);
    junction->endTransform = SimpleTransform({0, 0, 5}, Quat::identity);
    Track* branch = MakeArtPiece(world, 5);
    SimpleTransform({1, 0, 5}, Quat::Euler(0, 15, 0)).ApplyTo(*branch->transform());
    auto* switcher = junction->gameObject()->AddComponent<TrackSwitcher>();
    switcher->positions = {Ref<Track>(branch)};
    switcher->switchSpeed = 1e9f;  // the swing never ends while measured
    world.Frame(0.02f);
    switcher->Switch(0);
    world.clock().time = 0.5e9;  // halfway
    for (auto _ : state) {
        switcher->FixedUpdate();
        junction->Update();
        benchmark::DoNotOptimize(junction->generatedMesh->vertices().data());
    }
    state.counters["vertices"] = static_cast<double>(junction->generatedMesh->vertices().size());
}
BENCHMARK(BM_SwingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
