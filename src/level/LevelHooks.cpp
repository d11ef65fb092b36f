#include "level/LevelHooks.h"

#include "ads/AdManager.h"
#include "ads/bannerAd.h"
#include "engine/log.h"
#include "engine/object.h"

namespace Halvorn::Track::LevelHooks {

void RunInGameAdActions(int level) {
    // The ad scheduler lives in the first scene; a level started on its own
    // (tests, --scene) has none.
    if (Ads::AdManager::instance)
        Ads::AdManager::instance->RunActions(Ads::PageType::InGame, level, 0);
    else
        engine::Log::Info("no ad scheduler instance: in-game page actions for level {} skipped", level);
}

void ShowBanner() {
    if (Ads::bannerAd::instance) Ads::bannerAd::instance->showBanner();
}

void PauseGame(engine::GameObject* /*pausePage*/) {}

void ChangeMusic(engine::GameObject& playList) {
    engine::Log::Info("{}: no music player in this build", playList.name);
}

}  // namespace Halvorn::Track::LevelHooks
