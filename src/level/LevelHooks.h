#pragma once
// The level's calls into services that other subsystems provide (the
// advertising layer, the pause page, the music player), made only when they
// exist: a level scene plays the same with or without them.

namespace engine {
class GameObject;
}

namespace Halvorn::Track::LevelHooks {

// The ad scheduler's in-game page actions for `level` (score 0).
void RunInGameAdActions(int level);
// The bottom banner.
void ShowBanner();
// The HUD's pause button while the game is active: opens the pause page and
// pauses play (PauseGame::Open).
void PauseGame(engine::GameObject* pausePage);
// The HUD's music button: the next track of the level's playlist object.
void ChangeMusic(engine::GameObject& playList);

}  // namespace Halvorn::Track::LevelHooks
