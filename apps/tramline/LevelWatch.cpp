#include "tramline/LevelWatch.h"

#include "engine/backend/GraphicsDevice.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "level/LevelBuilder.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace tramline {

bool LevelWatch::Poll(engine::World& world, int every) {
    if (read_ && ++calls_ < every) return false;
    calls_ = 0;
    std::string error;
    // A file being saved may be missing for a moment: keep what runs.
    auto text = engine::ReadTextFile(path_, &error);
    if (!text) return false;
    if (!read_) {
        read_ = true;
        text_ = *text;
        return false;
    }
    if (*text == text_) return false;
    text_ = *text;
    return Reload(world);
}

bool LevelWatch::Reload(engine::World& world) {
    std::string error;
    if (!Halvorn::Track::LevelBuilder::BuildFile(path_, &error)) {
        message_ = error;
        engine::Log::Warning("watch: {} refused, the level keeps running:\n{}", path_, error);
        return false;
    }
    message_.clear();
    engine::GameObject* camera = world.Find("MainCamera");
    const bool keep = camera != nullptr;
    const engine::Vector3 position = keep ? camera->transform()->position() : engine::Vector3();
    const engine::Quaternion rotation = keep ? camera->transform()->rotation() : engine::Quaternion();
    if (!world.scenes().LoadSceneNow(scene_)) {
        message_ = "cannot load " + scene_;
        return false;
    }
    if (engine::GameObject* fresh = world.Find("MainCamera"); fresh && keep)
        fresh->transform()->SetPositionAndRotation(position, rotation);
    engine::Log::Info("watch: {} reloaded", path_);
    return true;
}

void LevelWatch::AttachOverlay(engine::World& world) {
    auto* renderer = world.FindService<engine::Renderer>();
    if (!renderer) return;
    renderer->AddLayer2D(100, [this](engine::World&, engine::backend::GraphicsDevice& device) {
        if (message_.empty()) return;
        std::vector<std::string> lines;
        std::stringstream in(message_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        const int size = std::max(14, device.frameHeight() / 40);
        const float pad = static_cast<float>(size) * 0.5f, lineHeight = static_cast<float>(size) * 1.3f;
        const float w = static_cast<float>(device.frameWidth());
        const float h = static_cast<float>(lines.size()) * lineHeight + 2 * pad;
        const engine::Color shade{0.35f, 0, 0, 0.8f};
        device.DrawTriangles2D({{0, 0, 0, 0, shade}, {w, 0, 0, 0, shade}, {w, h, 0, 0, shade},
                                {0, 0, 0, 0, shade}, {w, h, 0, 0, shade}, {0, h, 0, 0, shade}},
                               nullptr);
        for (size_t i = 0; i < lines.size(); ++i)
            device.DrawText(lines[i], size, pad, pad + static_cast<float>(i) * lineHeight, engine::Color{1, 1, 0.85f, 1});
    });
}

}  // namespace tramline
