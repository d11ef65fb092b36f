/*
 * Makes one level button load its level by way of the loading scene. Awake binds the click and
 * Start sets the lock image. The click tests the lock again, so it does not depend on what the
 * image shows.
 */
#include "menu/LoadCurrentLevel.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/MainMenu.h"
#include "menu/MenuWiring.h"
#include "menu/PrefKeys.h"
#include "menu/SceneNames.h"

namespace Halvorn::Track {

void LoadCurrentLevel::Awake() {
    MenuWiring::OnClick(gameObject(), [this] { LoadLevel(); });
}

void LoadCurrentLevel::Start() {
    // A level the progress has opened but the game cannot load stays locked, and says why.
    if (!Progress::IsLevelLocked(currentLevel) && !HasScene())
        engine::Log::Warning("level {} has no scene: its button stays locked", currentLevel);
    checkLocks();
}

bool LoadCurrentLevel::HasScene() const { return world().scenes().HasScene(SceneNames::Level(currentLevel)); }

// Progress and the scene list must both allow the level: one that is unlocked but has no scene
// still counts as locked.
bool LoadCurrentLevel::IsLocked() const { return Progress::IsLevelLocked(currentLevel) || !HasScene(); }

void LoadCurrentLevel::checkLocks() {
    if (lockImage) lockImage->SetActive(IsLocked());
}

void LoadCurrentLevel::LoadLevel() {
    engine::Log::Info("current level {}", currentLevel);
    if (IsLocked()) {
        engine::Log::Info("Locked");
        return;
    }
    // Kept in a static so that the menu's retry button can load the same level again.
    MainMenu::selectedLevel = currentLevel;
    if (MainMenu::_instance) MainMenu::_instance->PlayBtnSound();
    world().scenes().LoadScene(SceneNames::Loading);
    Loading::nextlevel = SceneNames::Level(currentLevel);
}

namespace {
const auto registration = engine::RegisterComponent<LoadCurrentLevel>("LoadCurrentLevel")
                              .Field("currentLevel", &LoadCurrentLevel::currentLevel)
                              .Field("lockImage", &LoadCurrentLevel::lockImage);
}  // namespace

}  // namespace Halvorn::Track
