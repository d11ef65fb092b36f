/*
 * Times whole frames of a windowed world and condenses the samples into medians and a 95th
 * percentile. MeasureFrames drives the runner and world, splits each frame by subtracting the
 * renderer's own counters, and sends each series through Percentile; FormatFrameTimings turns the
 * result into text.
 */
#include "engine/backend/FrameBenchmark.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace engine::backend {

namespace {

// Nearest rank, rounded half up: 4 values at p 0.5 give 1.5 + 0.5 = 2, the third smallest. Sorts
// its own copy, so the caller's order survives.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

FrameTimings MeasureFrames(WindowedRunner& runner, World& world, int frames, float dt) {
    Renderer& renderer = runner.Attach(world);
    bool measured = renderer.measureGpu;
    renderer.measureGpu = true;
    for (int i = 0; i < 5; ++i) {
        runner.PumpEvents(world);
        world.Frame(dt);
    }
    std::vector<double> total, ours, submit, finish;
    for (int i = 0; i < std::max(frames, 1); ++i) {
        runner.PumpEvents(world);
        auto start = std::chrono::steady_clock::now();
        world.Frame(dt);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const RenderStats& s = renderer.stats();
        total.push_back(ms);
        finish.push_back(s.gpuWaitMs);
        // With ms 10, frameMs 8, collectMs 1 and gpuWaitMs 3, submit is 4 and ours 3; with the
        // wait of 3 they add up to 10.
        submit.push_back(s.frameMs - s.gpuWaitMs - s.collectMs);
        ours.push_back(ms - s.frameMs + s.collectMs);
    }
    renderer.measureGpu = measured;
    FrameTimings t;
    t.frames = static_cast<int>(total.size());
    t.medianMs = Percentile(total, 0.5);
    t.p95Ms = Percentile(total, 0.95);
    t.oursMedianMs = Percentile(ours, 0.5);
    t.submitMedianMs = Percentile(submit, 0.5);
    t.finishMedianMs = Percentile(finish, 0.5);
    t.triangles = renderer.stats().triangles;
    t.drawCalls = renderer.stats().drawCalls;
    return t;
}

std::string FormatFrameTimings(const FrameTimings& t) {
    return fmt::format(
        "{} frames, {} triangles, {} draw calls: median {:.2f} ms, 95th percentile {:.2f} ms; "
        "median split: our code {:.2f} ms, OpenGL calls {:.2f} ms, glFinish {:.2f} ms",
        t.frames, t.triangles, t.drawCalls, t.medianMs, t.p95Ms, t.oursMedianMs, t.submitMedianMs, t.finishMedianMs);
}

}  // namespace engine::backend
