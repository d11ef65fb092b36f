#include "level/LevelHooks.h"

#include "ads/AdManager.h"
#include "ads/bannerAd.h"
#include "engine/log.h"
#include "engine/object.h"
#include "level/PauseGame.h"
#include "menu/MusicPlayList.h"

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

// The level's one pause page is reached through its own instance.
void PauseGame(engine::GameObject* /*pausePage*/) { Halvorn::Track::PauseGame::Open(); }

void ChangeMusic(engine::GameObject& playList) {
    if (auto* list = playList.GetComponent<MusicPlayList>()) list->ChangeMusic();
    else engine::Log::Info("{}: no music player on it", playList.name);
}

}  // namespace Halvorn::Track::LevelHooks
