/*
 * Turns the world into one drawn frame: the scene through the main camera, then the 2D layers,
 * then the optional statistics box. Render drives it: it resets the counters, opens the device's
 * frame and hands the camera to DrawScene, which gets a sorted list from CollectDrawItems, drops
 * what lies outside the view and draws the rest in list order. The device carries state from step
 * to step, so the frame, the clear, the scene's lighting, the meshes and 2D mode follow one
 * another in that order. stats_ fills along the way and is complete only when Render returns.
 */
#include "engine/render.h"

#include "engine/backend/GraphicsDevice.h"
#include "engine/camera.h"
#include "engine/light.h"
#include "engine/log.h"
#include "engine/screen.h"
#include "engine/transform.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Either sign is enough: a material flagged transparent at queue 2000 blends, and so does an
// unflagged one at 3000.
bool IsBlended(const Material& m) { return m.transparent || m.renderQueue >= 3000; }

// A bounding sphere against the six planes of the clip volume (Gribb and Hartmann).
bool SphereVisible(const Matrix4& viewProjection, const Vector3& center, float radius) {
    // glm stores columns, so after the transpose m[i] is row i. A point is inside when x, y and z
    // all lie between -w and w in clip space; each plane is one of those six tests.
    glm::mat4 m = glm::transpose(viewProjection);
    const Vector4 planes[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (const Vector4& p : planes) {
        // The planes are not normalised; scaling the radius by the normal's length saves the
        // division. With length 2 and radius 3, the sphere is out below -6.
        float len = glm::length(Vector3(p));
        if (glm::dot(Vector3(p), center) + p.w < -radius * len) return false;
    }
    // A sphere near a corner may pass all six planes and still be out of view, which costs a draw
    // but loses nothing visible.
    return true;
}

// The longest axis counts, so that the sphere still covers an unevenly scaled mesh: scales of 1, 3
// and 2 give 3.
float MaxScale(const Matrix4& m) {
    return std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))});
}

}  // namespace

std::vector<DrawItem> CollectDrawItems(World& world, const Matrix4& worldToCamera) {
    std::vector<DrawItem> items;
    for (GameObject* g : world.OrderedView()) {
        if (!g->activeInHierarchy()) continue;
        auto* renderer = g->GetComponent<MeshRenderer>();
        if (!renderer || !renderer->enabled()) continue;
        auto* filter = g->GetComponent<MeshFilter>();
        // The item keeps this bare pointer, so the list has to be used up before a renderer lets
        // go of its material.
        const Material* material = renderer->material().get();
        if (!filter || !filter->mesh || !material) continue;
        DrawItem item;
        item.mesh = filter->mesh;
        item.material = material;
        item.model = g->transform()->localToWorldMatrix();
        item.queue = material->renderQueue;
        item.blended = IsBlended(*material);
        // Column 3 of the model matrix is the object's origin, so sorting goes by the pivot and
        // not by the mesh's centre.
        item.depth = (worldToCamera * item.model[3]).z;
        items.push_back(std::move(item));
    }
    // Blending is compared before the queue, so a transparent material at queue 1000 still follows
    // an opaque one at 2000. Being stable, the sort leaves equal items in the world's order.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.blended != b.blended) return !a.blended;
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.blended ? a.depth > b.depth : a.depth < b.depth;
    });
    return items;
}

Renderer::Renderer(std::shared_ptr<backend::GraphicsDevice> device) : device_(std::move(device)) {}

int Renderer::AddLayer2D(int layer, Layer2D draw) {
    layers_.push_back({nextLayerId_, layer, std::move(draw)});
    // Layers with the same number keep the order they were added in, the later one on top.
    std::stable_sort(layers_.begin(), layers_.end(), [](auto& a, auto& b) { return a.layer < b.layer; });
    return nextLayerId_++;
}

void Renderer::RemoveLayer2D(int id) {
    std::erase_if(layers_, [id](const LayerEntry& e) { return e.id == id; });
}

void Renderer::Render(World& world) {
    // Leaves before touching stats_, which then still describes the last drawn frame.
    if (!device_ || !device_->ready()) return;
    auto start = std::chrono::steady_clock::now();
    // The overlay shows these numbers, since this frame's own times are not known until it ends.
    RenderStats last = stats_;
    stats_ = {};
    // A default time point marks the first frame, which has no interval and leaves it at 0.
    if (lastRender_ != std::chrono::steady_clock::time_point{})
        stats_.frameIntervalMs = std::chrono::duration<double, std::milli>(start - lastRender_).count();
    lastRender_ = start;
    device_->ResetDrawCalls();
    Screen& screen = world.Get<Screen>();
    device_->BeginFrame(screen.width(), screen.height());

    if (Camera* camera = Camera::main())
        DrawScene(world, *camera);
    else
        device_->Clear(Color::Black());

    if (!layers_.empty() || showStats) {
        device_->Begin2D();
        auto layers = layers_;  // a layer may add or remove layers
        // A layer removed by another during this loop is still drawn from the copy, so what it
        // uses must live until the loop ends.
        for (auto& entry : layers) entry.draw(world, *device_);
        if (showStats) DrawStatsOverlay(last);
    }
    if (measureGpu) {
        auto wait = std::chrono::steady_clock::now();
        device_->Finish();
        stats_.gpuWaitMs = MillisecondsSince(wait);
    }
    if (++frames_ % 60 == 0) device_->CollectGarbage();
    // Read after the 2D pass, unlike triangles, which counts only the meshes of DrawScene.
    stats_.drawCalls = device_->drawCalls();
    stats_.meshUploads = device_->meshUploads();
    stats_.frameMs = MillisecondsSince(start);
}

void Renderer::DrawStatsOverlay(const RenderStats& last) {
    std::string lines[2] = {
        fmt::format("{:.1f} ms/frame ({:.1f} ms drawing)", last.frameIntervalMs, last.frameMs),
        fmt::format("{} draw calls, {} triangles", last.drawCalls, last.triangles)};
    // A height of 1080 gives 22 pixels; 480 would give 10 and is raised to 12.
    int size = std::max(12, device_->frameHeight() / 48);
    float width = 0;
    for (auto& line : lines) width = std::max(width, device_->MeasureText(line, size).x);
    float pad = static_cast<float>(size) * 0.4f, lineHeight = static_cast<float>(size) * 1.25f;
    float w = width + 2 * pad, h = 2 * lineHeight + 2 * pad;
    Color shade{0, 0, 0, 0.55f};
    // Two triangles make the box, drawn before the text so that the text lies on top. At size 22
    // it is 72.6 high: two lines of 27.5 and two pads of 8.8.
    device_->DrawTriangles2D({{0, 0, 0, 0, shade}, {w, 0, 0, 0, shade}, {w, h, 0, 0, shade},
                              {0, 0, 0, 0, shade}, {w, h, 0, 0, shade}, {0, h, 0, 0, shade}},
                             nullptr);
    for (int i = 0; i < 2; ++i)
        device_->DrawText(lines[i], size, pad, pad + static_cast<float>(i) * lineHeight, Color{1, 1, 0.8f, 1});
}

void Renderer::DrawScene(World& world, Camera& camera) {
    float aspect = static_cast<float>(device_->frameWidth()) / static_cast<float>(device_->frameHeight());
    Matrix4 view = camera.worldToCameraMatrix();
    Matrix4 viewProjection = camera.projectionMatrix(aspect) * view;

    const bool sky = camera.clearFlags != CameraClearFlags::SolidColor;
    device_->Clear(sky ? settings.skyHorizon : camera.backgroundColor);

    backend::SceneLighting lighting;
    lighting.viewProjection = viewProjection;
    lighting.cameraPosition = camera.transform()->position();
    lighting.lightDirection = settings.lightDirection;
    lighting.lightColor = settings.lightColor;
    if (Light* light = world.FindObjectOfType<Light>(); light && light->enabled()) {
        lighting.lightDirection = light->transform()->forward();
        lighting.lightColor = {light->color.r * light->intensity, light->color.g * light->intensity,
                               light->color.b * light->intensity, 1};
    }
    lighting.ambient = settings.ambient;
    lighting.fog = settings.fog;
    lighting.fogColor = settings.fogColor;
    lighting.fogStart = settings.fogStart;
    // Fog must be full by the far plane, or meshes would be cut off there while still showing: 450
    // with a far plane at 300 becomes 300.
    lighting.fogEnd = std::min(settings.fogEnd, camera.farClipPlane);
    device_->BeginScene(lighting);

    auto collectStart = std::chrono::steady_clock::now();
    std::vector<DrawItem> items = CollectDrawItems(world, view);
    stats_.collectMs = MillisecondsSince(collectStart);
    // The sky goes between the opaque and the blended meshes: it only shades
    // the pixels the opaque ones left, and blended ones mix with it.
    auto drawSky = [&, drawn = false]() mutable {
        // Called before each blended mesh and once after the loop; drawn lets only the first call
        // through.
        if (!sky || drawn) return;
        device_->DrawSky(glm::inverse(viewProjection), settings.skyTop, settings.skyHorizon, settings.skyGround);
        drawn = true;
    };
    for (const DrawItem& item : items) {
        if (item.blended) drawSky();
        // The culling sphere comes from the prepared mesh, so even a mesh that proves to be off
        // screen is prepared first.
        const backend::GpuMesh& gpu = device_->Prepare(item.mesh);
        if (!gpu.valid) continue;
        Vector3 center = MultiplyPoint(item.model, gpu.center);
        if (!SphereVisible(viewProjection, center, gpu.radius * MaxScale(item.model))) {
            ++stats_.culled;
            continue;
        }
        stats_.triangles += device_->DrawMesh(gpu, item.model, *item.material, item.blended);
    }
    // Covers a frame without blended meshes, where the loop has not drawn the sky.
    drawSky();
}

}  // namespace engine
