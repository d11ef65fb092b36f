#include "tramline/LevelWatch.h"

#include "engine/backend/GraphicsDevice.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "level/LevelBuilder.h"
#include "menu/SceneNames.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace tramline {

std::string LevelWatch::DescriptionOf(const engine::SceneManager& scenes, int level) {
    return scenes.assetRoot() + "/levels/" + Halvorn::Track::SceneNames::Level(level) + ".json";
}

void LevelWatch::RegisterLevel(engine::SceneManager& scenes, int level) {
    const std::string scene = Halvorn::Track::SceneNames::Level(level);
    if (scenes.HasScene(scene)) return;
    scenes.RegisterSource(scene, [path = DescriptionOf(scenes, level)](std::string* error) {
        return Halvorn::Track::LevelBuilder::BuildFile(path, error);
    });
}

bool LevelWatch::Poll(engine::World& world, int every) {
    if (read_ && ++calls_ < every) return false;
    calls_ = 0;
    std::string error;
    // Compared by content: an editor's rename over the file, or a delete
    // and write, is a change like any other.
    std::optional<std::string> text = engine::ReadTextFile(path_, &error);
    if (read_ && text == text_) return false;
    const bool first = !read_;
    read_ = true;
    text_ = std::move(text);
    if (!text_) {
        Refuse(world, error + " (deleted, or being replaced?)");
        return false;
    }
    if (text_->find_first_not_of(" \t\r\n") == std::string::npos) {
        // An editor that truncates the file before writing it out leaves it so for a moment.
        Refuse(world, path_ + ": empty (still being saved?)");
        return false;
    }
    if (first && Running(world)) return false;
    return Reload(world);
}

bool LevelWatch::Running(engine::World& world) const {
    const engine::Scene* active = world.scenes().GetActiveScene();
    return active && active->name == scene_;
}

void LevelWatch::Refuse(engine::World& world, const std::string& why) {
    message_ = why;
    if (Running(world)) {
        headline_ = "The level's description is refused; the level keeps running until the file is mended:";
        engine::Log::Warning("watch: {} refused, the level keeps running:\n{}", path_, why);
    } else {
        headline_ = "The level's description is refused; the level opens as soon as the file is mended:";
        engine::Log::Warning("watch: {} refused, waiting for it to be mended:\n{}", path_, why);
    }
}

bool LevelWatch::Reload(engine::World& world) {
    // Built once, from the text just compared: the scene loads this document
    // instead of reading and building the file a second time.
    std::string error;
    std::optional<engine::Json> description = engine::ParseJsonText(*text_, path_, &error);
    std::optional<engine::Json> document =
        description ? Halvorn::Track::LevelBuilder::Build(*description, path_, &error) : std::nullopt;
    if (!document) {
        Refuse(world, error);
        return false;
    }
    // Another scene (the empty first one, or the menu after the level
    // ended) has no camera of the level's to keep.
    const bool running = Running(world);
    engine::GameObject* camera = running ? world.Find("MainCamera") : nullptr;
    const bool keep = camera != nullptr;
    const engine::Vector3 position = keep ? camera->transform()->position() : engine::Vector3();
    const engine::Quaternion rotation = keep ? camera->transform()->rotation() : engine::Quaternion();
    if (!world.scenes().LoadSceneNow(scene_, std::move(*document))) {
        Refuse(world, "the level " + scene_ + " could not be loaded (see the log)");
        return false;
    }
    message_.clear();
    // A pop-up that held the old level's time does not hold the new one.
    world.clock().timeScale = 1.0f;
    if (engine::GameObject* fresh = world.Find("MainCamera"); fresh && keep)
        fresh->transform()->SetPositionAndRotation(position, rotation);
    engine::Log::Info("watch: {} {}", path_, running ? "reloaded" : "loaded");
    return true;
}

void LevelWatch::AttachOverlay(engine::World& world) {
    auto* renderer = world.FindService<engine::Renderer>();
    if (!renderer) return;
    renderer->AddLayer2D(100, [this](engine::World&, engine::backend::GraphicsDevice& device) {
        if (message_.empty()) return;
        std::vector<std::string> lines{headline_};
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
