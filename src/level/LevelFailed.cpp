/*
 * Fills in the failed page's texts when it wakes and, half a second later, runs the "LF" ad
 * actions for the selected level. Level number, outcome and ad flags are read from statics of
 * MainMenu and GameManager, so nothing is handed to the page itself.
 */
#include "level/LevelFailed.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "level/GameManager.h"
#include "menu/AdHooks.h"
#include "menu/MainMenu.h"

#include <string>

namespace Halvorn::Track {

std::string LevelFailed::ReasonText(const std::string& reason) {
    if (reason == "time up") return "Out of time";
    if (reason == "track crossed") return "Wrong track";
    if (reason == "crash") return "Crashed";
    return {};
}

void LevelFailed::Awake() {
    if (levelDisplayTxt) levelDisplayTxt->text = "Level " + std::to_string(MainMenu::selectedLevel);
    // Without a failed outcome the text keeps what the scene gave it; a failure whose reason
    // ReasonText does not know blanks it.
    if (reasonTxt && GameManager::outcome.failed()) reasonTxt->text = ReasonText(GameManager::outcome.reason);
    Invoke(&LevelFailed::ShowAd, 0.5f);
}

void LevelFailed::ShowAd() {
    engine::Log::Info("showad");
    AdHooks::RunActions("LF", MainMenu::selectedLevel, 0);
}

void LevelFailed::CheckAdType() {
    // This branch leaves adType untouched; the other one resets it to 0 after choosing the video.
    if (GameManager::adType == 1) {
        engine::Log::Info("+++ show normal ad here");
        Invoke(&LevelFailed::ShowAd, 0.8f);
    } else {
        engine::Log::Info("+++ show video ad here");
        GameManager::videoAdType = 1;
        Invoke(&LevelFailed::NormalVideo, 1.0f);
        GameManager::adType = 0;
    }
}

namespace {
const auto registration = engine::RegisterComponent<LevelFailed>("LevelFailed")
                              .Field("levelDisplayTxt", &LevelFailed::levelDisplayTxt)
                              .Field("reasonTxt", &LevelFailed::reasonTxt);
}  // namespace

}  // namespace Halvorn::Track
