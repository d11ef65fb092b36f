#pragma once
// The designer's loop: while a level runs, its description file is checked
// for changes; a changed description that builds replaces the level in place,
// with the camera where it was, and one that is refused (or a file that is
// gone, or caught half-written while an editor saves it) leaves the level
// running and shows why on screen until the file is mended. A description
// already refused at start-up is shown over the empty first scene, and the
// level opens as soon as the file builds.

#include "engine/world.h"

#include <optional>
#include <string>

namespace engine {
class SceneManager;
}

namespace tramline {

class LevelWatch {
public:
    LevelWatch(std::string path, std::string scene) : path_(std::move(path)), scene_(std::move(scene)) {}

    // The description `--level N --watch` follows, under the scenes' assets.
    static std::string DescriptionOf(const engine::SceneManager& scenes, int level);
    // Makes the level's scene known even while its description is missing,
    // so that it can be loaded once the file appears.
    static void RegisterLevel(engine::SceneManager& scenes, int level);

    // Reads the file once every `every` calls; returns true when the level
    // was (re)built. The first read only remembers the file when the level
    // is running already, and shows the refusal when it is not.
    bool Poll(engine::World& world, int every = 30);
    // The refusal being shown, empty while the description is sound.
    const std::string& message() const { return message_; }
    // The line above it: what the game does meanwhile.
    const std::string& headline() const { return headline_; }
    // Draws the refusal over the game in the window.
    void AttachOverlay(engine::World& world);

private:
    bool Running(engine::World& world) const;
    bool Reload(engine::World& world);
    void Refuse(engine::World& world, const std::string& why);

    std::string path_, scene_, message_, headline_;
    std::optional<std::string> text_;  // the file as last read; empty while it cannot be read
    bool read_ = false;
    int calls_ = 0;
};

}  // namespace tramline
