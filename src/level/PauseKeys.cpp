/*
 * Turns Escape, P and the screen's pause signal into calls on PauseGame, with gameIsPause choosing
 * between opening and resuming. The id stored in Awake is what OnDestroy needs to end the
 * subscription.
 */
#include "level/PauseKeys.h"

#include "engine/input.h"
#include "engine/log.h"
#include "engine/screen.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "level/PauseGame.h"

namespace Halvorn::Track {

void PauseKeys::Awake() {
    pauseSubscription_ = world().Get<engine::Screen>().SubscribePause([](bool paused) {
        // The callback captures nothing and goes through the static Open, so a signal during an
        // existing pause changes and logs nothing.
        if (paused && PauseGame::Open()) engine::Log::Info("paused: the window lost focus");
    });
}

void PauseKeys::OnDestroy() { world().Get<engine::Screen>().UnsubscribePause(pauseSubscription_); }

void PauseKeys::Update() {
    auto& input = world().Get<engine::Input>();
    if (!input.GetKeyDown(engine::KeyCode::Escape) && !input.GetKeyDown(engine::KeyCode::P)) return;
    if (GameManager::gameIsPause) {
        if (PauseGame::_instance && !PauseGame::_instance->OpenedThisFrame()) PauseGame::_instance->ResumeGame();
    } else {
        PauseGame::Open();
    }
}

namespace {
const auto registration = engine::RegisterComponent<PauseKeys>("PauseKeys");
}  // namespace

}  // namespace Halvorn::Track
