#pragma once
// The game's scene list: position 0 the first scene, 1 "Menu", then "Loading",
// "Level1" … "Level15" and "PushController".

#include <string>
#include <vector>

namespace engine {
class SceneManager;
}

namespace Halvorn::Track {

// The name of the first scene (position 0); the game never loads it by name.
inline constexpr const char* FirstSceneName = "Start";

std::vector<std::string> SceneBuildList();

// Installs the build list and every scene that is built in code rather than
// read from assets/scenes/.
void SetUpScenes(engine::SceneManager& scenes);

}  // namespace Halvorn::Track
