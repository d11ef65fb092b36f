// Frame time of a level-sized scene (about 50k triangles in view) and of
// Level1's driving view at 1280x720 on whatever OpenGL the offscreen driver
// finds (llvmpipe on these machines).

#include "BenchLevels.h"
#include "engine/backend/FrameBenchmark.h"
#include "engine/camera.h"
#include "engine/light.h"
#include "engine/meshbuilder.h"
#include "engine/proceduralart.h"
#include "engine/transform.h"
#include "engine/ui.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace engine;
using namespace engine::backend;

namespace {

// A track piece whose rails bend a little every frame, as a junction blade does.
class SwingingRails : public Behaviour {
public:
    MeshPtr mesh;
    // The unbent vertices. Each frame bends a copy of these rather than the mesh's current ones,
    // so the offsets do not add up over a long run.
    std::vector<Vector3> rest;
    void Update() override {
        float swing = 0.3f * std::sin(Time::time() * 2.0f);
        std::vector<Vector3> v = rest;
        // The shift grows with the square of the distance along the piece: none at z = 0, a
        // quarter of swing at z = 25, all of it at z = 50. The joint with the piece before
        // therefore stays closed and starts off straight.
        for (auto& p : v) p.x += swing * (p.z / 50.0f) * (p.z / 50.0f);
        mesh->SetVertices(std::move(v));
    }
};

// Ties stand 0.6 apart and each rail is a row of 2-unit boxes, so a 50-unit piece gets 83 ties and
// 25 boxes a rail. The short boxes give SwingingRails vertices all along the rail to move; one
// long box would have them only at its ends.
MeshPtr TrackPiece(float length) {
    MeshBuilder b;
    for (float z = 0.3f; z < length; z += 0.6f) b.AddBox({0, 0.08f, z}, {2.4f, 0.16f, 0.25f});
    for (float x : {-0.72f, 0.72f})
        for (float z = 0; z < length; z += 2.0f) b.AddBox({x, 0.25f, z + 1.0f}, {0.08f, 0.14f, 2.0f});
    return b.Build("Track");
}

struct BenchScene {
    // Declared before world and so destroyed after it: the window outlives the scene drawn in it.
    WindowedRunner runner;
    std::unique_ptr<World> world;
    bool ok = false;

    // When the window cannot be opened, ok stays false and world stays null, so callers must test
    // ok before they touch world.
    BenchScene() {
        WindowOptions options;
        options.width = 1280;
        options.height = 720;
        options.offscreen = true;
        std::string error;
        if (!runner.Open(options, &error)) {
            std::fprintf(stderr, "render benchmark: %s\n", error.c_str());
            return;
        }
        world = std::make_unique<World>();
        Build(*world);
        runner.Attach(*world);
        ok = true;
    }

    static void Build(World& world) {
        GameObject* cam = world.CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 3.2f, -6});
        cam->transform()->SetEulerAngles({8, 0, 0});
        world.CreateGameObject("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, 30, 0});
        CreateGround(world, {0, 0, 300}, 1200);

        std::vector<Vector3> path;
        // Thirteen points, 50 apart, for twelve pieces: the last one, at z = 600, only ends the
        // path handed to CreateScenery.
        for (int i = 0; i <= 12; ++i) path.push_back({0, 0, i * 50.0f});
        auto material = MakeMaterial({0.45f, 0.40f, 0.36f, 1});
        // A double line: the second track runs 4.2 m to the left of the first.
        for (int i = 0; i < 24; ++i) {
            GameObject* piece = world.CreateGameObject("Piece");
            // Pieces 0 to 11 lie on the first track and 12 to 23 beside them; piece 13, for
            // example, takes path[1] and lands at x = -4.2, z = 50.
            piece->transform()->SetPosition(path[static_cast<std::size_t>(i % 12)] + Vector3(i < 12 ? 0 : -4.2f, 0, 0));
            // A mesh of its own for each piece, because the swinging one rewrites its vertices and
            // would bend any piece that shared them. The material is shared.
            MeshPtr mesh = TrackPiece(50);
            piece->AddComponent<MeshFilter>()->mesh = mesh;
            piece->AddComponent<MeshRenderer>()->SetMaterial(material);
            // Only the second piece moves, so a frame carries the cost of one changing mesh among
            // 23 still ones.
            if (i == 1) {
                auto* swing = piece->AddComponent<SwingingRails>();
                swing->mesh = mesh;
                swing->rest = mesh->vertices();
            }
        }
        CreatePlatform(world, {3.2f, 0.35f, 60}, Quat::identity, 60);
        SceneryOptions scenery;
        scenery.spacing = 6.0f;
        scenery.clearance = 6.0f;
        CreateScenery(world, path, 42, scenery);
        BuildHud(world);
    }

    // A driving HUD: throttle slider, countdown, junction buttons.
    static void BuildHud(World& world) {
        GameObject* canvasObject = world.CreateGameObject("HUD");
        canvasObject->AddComponent<ui::Canvas>();
        // Both anchors and the pivot get the same point, so the element hangs from one point of
        // its parent with a size of its own, and `at` is the offset from that point.
        auto element = [&](const char* name, Transform* parent, Vector2 anchor, Vector2 size, Vector2 at,
                           Color color) {
            GameObject* g = world.CreateGameObject(name, parent);
            auto* rect = g->AddComponent<ui::UIRect>();
            rect->anchorMin = rect->anchorMax = rect->pivot = anchor;
            rect->sizeOffset = size;
            rect->anchorOffset = at;
            g->AddComponent<ui::Image>()->color = color;
            return g;
        };
        Transform* hud = canvasObject->transform();
        GameObject* track = element("Verticle Slider", hud, {1, 0}, {60, 300}, {-40, 40}, {0, 0, 0, 0.4f});
        auto* slider = track->AddComponent<ui::Slider>();
        slider->direction = ui::Slider::Direction::BottomToTop;
        GameObject* fill = element("Fill", track->transform(), {0.5f, 0}, {-20, 0}, {0, 0}, {0.2f, 0.8f, 0.3f, 0.9f});
        auto* fillImage = fill->GetComponent<ui::Image>();
        fillImage->type = ui::Image::Type::Filled;
        fillImage->fillMethod = ui::Image::FillMethod::Vertical;
        auto* fillRect = fill->GetComponent<ui::UIRect>();
        // element() put both anchors on one point; these spread them over the full height of the
        // slider's track.
        fillRect->anchorMin = {0.5f, 0};
        fillRect->anchorMax = {0.5f, 1};
        slider->fillRect = fillRect;
        slider->SetValue(0.6f);
        // The buttons start at x = 40 and x = 180; at 120 wide, they leave a gap of 20.
        for (int i = 0; i < 2; ++i) {
            GameObject* b = element(i == 0 ? "Left" : "Right", hud, {0, 0}, {120, 80},
                                    {40 + 140.0f * static_cast<float>(i), 40}, {1, 1, 1, 0.85f});
            b->AddComponent<ui::Button>();
        }
        // Not made with element(), which would add an Image: the timer is text alone.
        GameObject* timer = world.CreateGameObject("Timer", hud);
        auto* rect = timer->AddComponent<ui::UIRect>();
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 1};
        rect->sizeOffset = {300, 60};
        rect->anchorOffset = {0, -20};
        auto* text = timer->AddComponent<ui::Text>();
        text->text = "01:23";
        text->fontSize = 44;
        text->alignment = ui::TextAnchor::MiddleCenter;
    }
};

// Built on the first call and kept until exit, so the window opens only when something needs it. A
// failed opening is not tried again, and the benchmarks share one world whose clock runs on from
// one to the next.
BenchScene& TheScene() {
    static BenchScene scene;
    return scene;
}

void ReportFrameTimings(benchmark::State& state, const FrameTimings& t) {
    state.counters["median_ms"] = t.medianMs;
    state.counters["p95_ms"] = t.p95Ms;
    state.counters["ours_ms"] = t.oursMedianMs;
    state.counters["gl_calls_ms"] = t.submitMedianMs;
    state.counters["glFinish_ms"] = t.finishMedianMs;
    state.counters["triangles"] = static_cast<double>(t.triangles);
}

void BM_FrameAt720p(benchmark::State& state) {
    BenchScene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    // Attached again so that the runner draws this world whatever ran before, and to get hold of
    // its renderer.
    Renderer& renderer = s.runner.Attach(*s.world);
    renderer.measureGpu = true;
    double finish = 0, collect = 0;
    for (auto _ : state) {
        s.world->Frame(1.0f / 60.0f);
        finish += renderer.stats().gpuWaitMs;
        collect += renderer.stats().collectMs;
    }
    // Triangles and draw calls are those of the last frame; the two times below are sums that
    // kAvgIterations divides by the number of frames, so 360 ms over 180 frames reads as 2 ms.
    state.counters["triangles"] = static_cast<double>(renderer.stats().triangles);
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["glFinish_ms"] = benchmark::Counter(finish, benchmark::Counter::kAvgIterations);
    state.counters["collect_ms"] = benchmark::Counter(collect, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameAt720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The distribution the frame-rate overlay cannot show: median and 95th percentile.
void BM_FrameDistributionAt720p(benchmark::State& state) {
    BenchScene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    FrameTimings t;
    // The single iteration covers the whole 300-frame measurement, so the time the library prints
    // is not a frame time; the counters hold those.
    for (auto _ : state) t = MeasureFrames(s.runner, *s.world, 300);
    ReportFrameTimings(state, t);
    std::fprintf(stderr, "%s\n", FormatFrameTimings(t).c_str());
}
BENCHMARK(BM_FrameDistributionAt720p)->Unit(benchmark::kMillisecond)->Iterations(1);

// The busiest level's driving view as the game draws it: Level1 with the
// autopilot, measured from 12 s of game time on (the train under way, the
// station ahead).
void BM_LevelOneDrivingView(benchmark::State& state) {
    BenchScene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    // Declared before level, so it is still in force while the level is torn down.
    bench::QuietLog quiet;
    bench::Level level(0, [&](World& w) { s.runner.Attach(w); });  // before the level awakes, as the game does
    if (!level.loaded()) {
        // The level's world dies on return while the runner lives on, so both ways out from here
        // hand the runner back to the shared scene first.
        s.runner.Attach(*s.world);
        state.SkipWithError("Level1 did not load");
        return;
    }
    while (level.world.clock().time < 12.0) level.world.Frame(1.0f / 60.0f);
    FrameTimings t;
    for (auto _ : state) t = MeasureFrames(s.runner, level.world, 300);
    ReportFrameTimings(state, t);
    state.counters["draw_calls"] = t.drawCalls;
    std::fprintf(stderr, "Level1: %s\n", FormatFrameTimings(t).c_str());
    s.runner.Attach(*s.world);
}
BENCHMARK(BM_LevelOneDrivingView)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// --screenshot=FILE writes a picture of the scene first, to see what is measured.
int main(int argc, char** argv) {
    std::vector<char*> args;
    std::string shot;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // rfind with position 0 is a prefix test. The option is taken out of the arguments passed
        // on to the benchmark library.
        if (a.rfind("--screenshot=", 0) == 0)
            shot = a.substr(13);
        else
            args.push_back(argv[i]);
    }
    // TheScene() is not reached without a file name, so a plain run builds the scene only in the
    // first benchmark that asks for it.
    if (!shot.empty() && TheScene().ok) {
        TheScene().runner.SetShowStats(true);
        for (int i = 0; i < 3; ++i) TheScene().world->Frame(1.0f / 60.0f);
        std::string error;
        if (!TheScene().runner.Screenshot(shot, &error)) std::fprintf(stderr, "%s\n", error.c_str());
        // Switched off again so that the overlay is not part of the frames measured afterwards.
        TheScene().runner.SetShowStats(false);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
