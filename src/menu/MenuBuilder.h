#pragma once
// Builds the menu scene ("Menu": every page of the menu with its buttons,
// the garage's tram display, the menu cameras and music, in front of the
// backdrop of MenuBackdrop.h) and the loading scene ("Loading") as scene
// documents. The menu's data — the reward of each
// level and the garage's trams with their prices — is read from
// assets/menu/Menu.json (format in docs/menus.md).

#include "engine/serialize.h"

#include <optional>
#include <string>

namespace engine {
class SceneManager;
}

namespace Halvorn::Track::MenuBuilder {

// The menu scene for a description, or nullopt with `error` naming the field.
std::optional<engine::Json> BuildMenu(const engine::Json& description, const std::string& file, std::string* error);
engine::Json BuildLoading();

// Registers the scene sources "Menu" (from <assets>/menu/Menu.json) and "Loading".
void RegisterMenuScenes(engine::SceneManager& scenes);

}  // namespace Halvorn::Track::MenuBuilder
