/*
 * Loads the menu when the scene starts, unless an ad manager already exists at that moment; in
 * that case it does nothing and leaves the step to that layer.
 */
#include "menu/FirstSceneStart.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/AdHooks.h"
#include "menu/SceneNames.h"

namespace Halvorn::Track {

void FirstSceneStart::Start() {
    if (AdHooks::SchedulerPresent()) return;
    engine::Log::Info("first scene: opening the menu");
    world().scenes().LoadScene(SceneNames::MenuPosition);
}

namespace {
const auto registration = engine::RegisterComponent<FirstSceneStart>("FirstSceneStart");
}  // namespace

}  // namespace Halvorn::Track
