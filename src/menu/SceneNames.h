#pragma once
// The scene names the game loads by name, and the positions of the scene list.

#include <string>

namespace Halvorn::Track::SceneNames {

inline constexpr const char* Menu = "Menu";
inline constexpr const char* Loading = "Loading";
inline constexpr const char* PushController = "PushController";
inline constexpr int FirstLevel = 1;
inline constexpr int LevelCount = 15;
inline constexpr int FirstScenePosition = 0;
inline constexpr int MenuPosition = 1;

// "Level" followed by the level number, without padding: "Level1" … "Level15".
std::string Level(int number);

// The level number of a scene named "Level" + n, or 0 for any other name.
int LevelNumber(const std::string& sceneName);

}  // namespace Halvorn::Track::SceneNames
