#pragma once
// The designer's loop: while a level runs, its description file is checked
// for changes; a changed description that builds replaces the level in place,
// with the camera where it was, and one that is refused leaves the level
// running and shows the refusal on screen until the file is mended.

#include "engine/world.h"

#include <string>

namespace tramline {

class LevelWatch {
public:
    LevelWatch(std::string path, std::string scene) : path_(std::move(path)), scene_(std::move(scene)) {}

    // Reads the file once every `every` calls (the first call only remembers
    // it); returns true when the level was rebuilt.
    bool Poll(engine::World& world, int every = 30);
    // The refusal being shown, empty while the description is sound.
    const std::string& message() const { return message_; }
    // Draws the refusal over the game in the window.
    void AttachOverlay(engine::World& world);

private:
    bool Reload(engine::World& world);

    std::string path_, scene_, text_, message_;
    bool read_ = false;
    int calls_ = 0;
};

}  // namespace tramline
