#pragma once
// Connects the game to the platform's game services: signs the player in
// (interactively the first time, silently after a success), submits level
// scores to one leaderboard, unlocks one of five achievements on completing
// one of five configured levels, and opens the services' own screens. The
// scheduler calls it from its page actions and forwards.

#include "engine/object.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class GameServicesClient;
}

namespace Halvorn::Services {

class PlayServicesController : public engine::Behaviour {
public:
    static PlayServicesController* instance;

    // Level numbers that unlock an achievement; the position selects it.
    std::vector<int> UnlockAchievementsInLvls{3, 6, 9, 12, 15};
    bool IsCheckedSignIn = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void CheckAutoSignIn();
    void SignIn();
    void SignInCallback(bool success);
    void ShowLeaderBoards();
    void ShowAchievements();
    void Check_UnlockAchievement(int LvlNo);
    void SubmitScoreToLB(int score);

    const std::string& leaderboardId() const { return LeaderboardId; }
    const std::string& achievementId(int index) const { return AchievementIds.at(static_cast<std::size_t>(index)); }

private:
    void PlugIntoScheduler();
    engine::GameServicesClient& client();
    bool authenticated();

    std::array<std::string, 10> AchievementIds;
    std::string LeaderboardId = "leaderboard_high_score";
};

}  // namespace Halvorn::Services
