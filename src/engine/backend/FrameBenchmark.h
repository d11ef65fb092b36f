#pragma once
// Frame times of a windowed world over a number of frames, split into the time
// in our code, the time handing work to OpenGL and the time waiting for it to
// finish, for `--bench-frames` and bench/render.

#include "engine/backend/WindowedRunner.h"

#include <string>

namespace engine::backend {

struct FrameTimings {
    int frames = 0;
    double medianMs = 0, p95Ms = 0;     // whole frame: World::Frame, drawing and glFinish
    double oursMedianMs = 0;            // the frame loop and the renderer's walk over the world
    double submitMedianMs = 0;          // the renderer's OpenGL calls
    double finishMedianMs = 0;          // waiting in glFinish for the rasteriser
    long triangles = 0;                 // in the last frame
    int drawCalls = 0;
};

// Runs `frames` frames of `dt` seconds (after a few unmeasured ones that upload
// meshes and warm caches) with a glFinish at the end of each.
FrameTimings MeasureFrames(WindowedRunner& runner, World& world, int frames, float dt = 1.0f / 60.0f);
std::string FormatFrameTimings(const FrameTimings& timings);

}  // namespace engine::backend
