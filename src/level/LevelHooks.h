#pragma once
// The level's calls into the advertising layer, made only when its single
// instances exist: a level scene plays the same with or without them.

namespace Halvorn::Track::LevelHooks {

// The ad scheduler's in-game page actions for `level` (score 0).
void RunInGameAdActions(int level);
// The bottom banner.
void ShowBanner();

}  // namespace Halvorn::Track::LevelHooks
