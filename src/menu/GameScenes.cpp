/*
 * Puts the scene list in its fixed order and installs it before the scenes built in code are
 * registered.
 */
#include "menu/GameScenes.h"

#include "engine/scene.h"
#include "level/LevelBuilder.h"
#include "menu/MenuBuilder.h"
#include "menu/SceneNames.h"

namespace Halvorn::Track {

std::vector<std::string> SceneBuildList() {
    std::vector<std::string> list{FirstSceneName, SceneNames::Menu, SceneNames::Loading};
    // Three scenes come before the levels, so Level1 has position 3 and Level15 position 17.
    for (int n = SceneNames::FirstLevel; n <= SceneNames::LevelCount; ++n) list.push_back(SceneNames::Level(n));
    list.push_back(SceneNames::PushController);
    return list;
}

void SetUpScenes(engine::SceneManager& scenes) {
    scenes.SetBuildList(SceneBuildList());
    LevelBuilder::RegisterLevelScenes(scenes);
    MenuBuilder::RegisterMenuScenes(scenes);
}

}  // namespace Halvorn::Track
