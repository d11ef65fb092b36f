#include "level/LevelHooks.h"

#include "engine/log.h"

namespace Halvorn::Track::LevelHooks {

void RunInGameAdActions(int level) {
    // The ad scheduler lives in the first scene; a level started on its own
    // (tests, --scene) has none.
    engine::Log::Info("no ad scheduler instance: in-game page actions for level {} skipped", level);
}

void ShowBanner() {}

}  // namespace Halvorn::Track::LevelHooks
