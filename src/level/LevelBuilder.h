#pragma once
// Turns a compact level description (assets/levels/LevelN.json: the line as a
// chain of pieces, its branches at junctions, triggers at distances along
// them, the station, the park place, the countdown, the train and the trams)
// into a level scene document with every object the level vocabulary needs:
// LevelDescription parses and checks it, LevelGeometry lays the lines out, and
// the LevelEmitters write the scene. The format is in docs/levels.md.

#include "engine/serialize.h"

#include <optional>
#include <string>

namespace engine {
class SceneManager;
}

namespace Halvorn::Track::LevelBuilder {

// The scene document of a description, or nullopt with `error` naming the
// file and the field ("assets/levels/Level1.json: line[2].curve: ...").
std::optional<engine::Json> Build(const engine::Json& description, const std::string& file, std::string* error);
std::optional<engine::Json> BuildFile(const std::string& path, std::string* error);

// Registers a scene source "Level" + n for every assets/levels/LevelN.json.
void RegisterLevelScenes(engine::SceneManager& scenes);

}  // namespace Halvorn::Track::LevelBuilder
