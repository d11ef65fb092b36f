#pragma once
// Drawing the world: every active MeshRenderer with a MeshFilter, seen through
// the camera tagged "MainCamera", lit by one directional light with ambient,
// with fog and a sky gradient, then the 2D layers (UI, overlays) on top.
// The Renderer is a Service that does its work in Render; windowed runs add
// it, headless runs never do.

#include "engine/mesh.h"
#include "engine/world.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Camera;
namespace backend {
class GraphicsDevice;
}

struct RenderSettings {
    // Used when the scene has no active Light.
    Vector3 lightDirection{0.35f, -0.8f, 0.5f};
    Color lightColor{1.0f, 0.96f, 0.88f, 1.0f};
    Color ambient{0.42f, 0.45f, 0.52f, 1.0f};
    bool fog = true;
    Color fogColor{0.72f, 0.80f, 0.88f, 1.0f};
    float fogStart = 80.0f;
    float fogEnd = 450.0f;
    Color skyTop{0.30f, 0.52f, 0.85f, 1.0f};
    Color skyHorizon{0.72f, 0.80f, 0.88f, 1.0f};
    Color skyGround{0.42f, 0.45f, 0.40f, 1.0f};
};

struct RenderStats {
    double frameIntervalMs = 0;  // wall time between the last two Render calls
    double frameMs = 0;       // wall time of the last Render, our code and the OpenGL calls
    double collectMs = 0;     // of that, walking the world, sorting and culling: ours, no OpenGL
    double gpuWaitMs = 0;     // of that, waiting in glFinish (only with Renderer::measureGpu)
    int drawCalls = 0;
    long triangles = 0;
    int culled = 0;           // mesh renderers outside the view
    long meshUploads = 0;     // since the device started
};

// One mesh renderer to draw this frame, in drawing order.
struct DrawItem {
    MeshPtr mesh;
    const Material* material = nullptr;
    Matrix4 model{1.0f};
    int queue = 2000;
    bool blended = false;
    float depth = 0;  // along the camera's forward, for sorting
};

// Every active mesh renderer with a mesh and a material, in drawing order:
// by render queue; opaque ones near to far (cheaper on a software rasteriser),
// blended ones far to near after all opaque ones of their queue.
std::vector<DrawItem> CollectDrawItems(World& world, const Matrix4& worldToCamera);

class Renderer : public Service {
public:
    explicit Renderer(std::shared_ptr<backend::GraphicsDevice> device);
    int order() const override { return 1000; }
    void Render(World& world) override;

    RenderSettings settings;
    // Waits for the GPU at the end of each frame to tell our time from OpenGL's.
    bool measureGpu = false;
    // A corner overlay with the last frame's statistics.
    bool showStats = false;
    const RenderStats& stats() const { return stats_; }
    backend::GraphicsDevice& device() { return *device_; }

    // Drawn after the scene in order of `layer` (the UI canvas is 0), with the
    // device in 2D mode: pixels, origin at the top left.
    using Layer2D = std::function<void(World&, backend::GraphicsDevice&)>;
    int AddLayer2D(int layer, Layer2D draw);
    void RemoveLayer2D(int id);

private:
    void DrawScene(World& world, Camera& camera);
    void DrawStatsOverlay(const RenderStats& last);

    std::shared_ptr<backend::GraphicsDevice> device_;
    RenderStats stats_;
    struct LayerEntry {
        int id, layer;
        Layer2D draw;
    };
    std::vector<LayerEntry> layers_;
    int nextLayerId_ = 1;
    long frames_ = 0;
    std::chrono::steady_clock::time_point lastRender_{};
};

}  // namespace engine
