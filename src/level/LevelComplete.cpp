/*
 * Pays out a finished level and runs the buttons of its page. The payment happens in Awake and the
 * button animation in OnEnable, so showing the page again replays the animation without paying
 * twice. Pay reads the selected level and GameManager's outcome, both shared state that must be
 * set before this component is created. It stores the new totals, fills the texts, and then hands
 * the paid score to the ad hooks.
 */
#include "level/LevelComplete.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "engine/tween.h"
#include "level/GameManager.h"
#include "level/Timer.h"
#include "menu/AdHooks.h"
#include "menu/MainMenu.h"
#include "menu/MenuWiring.h"
#include "menu/PrefKeys.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace Halvorn::Track {

using engine::Preferences;

void LevelComplete::Awake() {
    Pay();
    MenuWiring::OnClick(watchVideoBtn, [this] { WatchVideoForReward(); });
    MenuWiring::OnClick(shareBtn, [this] { ShareOnFb(); });
}

void LevelComplete::OnEnable() { TweenObjects(); }

int LevelComplete::RewardOf(int level) const {
    // Levels count from 1 and the table from 0: with three entries, levels 1 to 3 read indices 0
    // to 2, while 0 and 4 are logged and pay nothing.
    if (level < 1 || level > static_cast<int>(levelScores.size())) {
        engine::Log::Error("level complete: no reward for level {} (levelScores has {} entries)", level,
                           levelScores.size());
        return 0;
    }
    return levelScores[static_cast<size_t>(level - 1)];
}

void LevelComplete::Pay() {
    int reward = RewardOf(MainMenu::selectedLevel);
    // The same reward goes into both totals: a balance of 250 and a score of 900 with a reward of
    // 100 become 350 and 1000.
    int money = Preferences::GetInt(PrefKeys::TotalMoney) + reward;
    int score = Preferences::GetInt(PrefKeys::TotalScore) + reward;
    Preferences::SetInt(PrefKeys::TotalMoney, money);
    Preferences::SetInt(PrefKeys::TotalScore, score);
    // The texts are optional; one left unset is skipped and the payment stands.
    if (levelScoreTxt) levelScoreTxt->text = std::to_string(reward);
    if (totalScoreTxt) totalScoreTxt->text = std::to_string(score);
    if (totalMoneyTxt) totalMoneyTxt->text = std::to_string(money);
    if (timeLeftTxt && GameManager::outcome.completed()) {
        // Rounded down to whole seconds before the split: 125.8 becomes 125, which is 2 minutes
        // and 5 seconds. The text is left as it was unless the outcome is a completed level.
        float left = std::floor(GameManager::outcome.timeLeft);
        float minutes = std::floor(left / 60.0f);
        timeLeftTxt->text = Timer::Format(minutes, left - minutes * 60.0f);
    }
    // Puts the payment into the shared outcome, where code outside this page can read it.
    GameManager::outcome.coins = reward;
    engine::Trace::Note(world(), "reward",
                        fmt::format("level {} coins {} totalmoney {}", MainMenu::selectedLevel, reward, money));
    engine::Log::Info("level {} reward {}: totalmoney {}, totalScore {}", MainMenu::selectedLevel, reward, money,
                      score);
    GameManager::adType += 1;
    // Must be set before ShowAd, which passes this field on and would otherwise report a score of
    // 0.
    paidScore_ = score;
    ShowAd();
    AdHooks::HideBanner();
}

// Uses the score remembered from Pay, so a later call reports the same number even if the stored
// total has changed since.
void LevelComplete::ShowAd() { AdHooks::RunActions("LC", MainMenu::selectedLevel, paidScore_); }

void LevelComplete::WatchVideoForReward() { AdHooks::ShowRewardVideo(100); }

void LevelComplete::ShareOnFb() { AdHooks::FacebookShare(0); }

void LevelComplete::Share() { AdHooks::FBShare(); }

void LevelComplete::TweenObjects() {
    // The rising delays start the buttons one after another: the first moves after 0.1 s, and the
    // last starts at 0.7 s and ends at 1.2 s. Buttons that are not set are passed over.
    const std::pair<engine::GameObject*, float> buttons[] = {{replyBtn, 0.1f}, {nextBtn, 0.2f},  {watchVideoBtn, 0.3f},
                                                             {mgBtn, 0.5f},    {shareBtn, 0.6f}, {homeBtn, 0.7f}};
    for (auto [button, delay] : buttons)
        if (button)
            engine::Tween::MoveFrom(button,
                                    {{"x", 500}, {"time", 0.5f}, {"easetype", "easeOutExpo"}, {"delay", delay}});
}

namespace {
const auto registration = engine::RegisterComponent<LevelComplete>("LevelComplete")
                              .Field("levelScoreTxt", &LevelComplete::levelScoreTxt)
                              .Field("totalScoreTxt", &LevelComplete::totalScoreTxt)
                              .Field("totalMoneyTxt", &LevelComplete::totalMoneyTxt)
                              .Field("levelNumTxt", &LevelComplete::levelNumTxt)
                              .Field("timeLeftTxt", &LevelComplete::timeLeftTxt)
                              .Field("levelScores", &LevelComplete::levelScores)
                              .Field("replyBtn", &LevelComplete::replyBtn)
                              .Field("nextBtn", &LevelComplete::nextBtn)
                              .Field("watchVideoBtn", &LevelComplete::watchVideoBtn)
                              .Field("mgBtn", &LevelComplete::mgBtn)
                              .Field("shareBtn", &LevelComplete::shareBtn)
                              .Field("homeBtn", &LevelComplete::homeBtn);
}  // namespace

}  // namespace Halvorn::Track
