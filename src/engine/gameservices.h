#pragma once
// The platform's game services: signing the player in, leaderboards,
// achievements with progress, and the services' own screens. Completions are
// delivered on the main thread from the service's BeginFrame, on a frame after
// the call that asked, as a remote service answers.

#include "engine/world.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

using GameServicesCallback = std::function<void(bool success)>;

class GameServicesClient {
public:
    virtual ~GameServicesClient() = default;
    virtual void SetDebugLog(bool on) = 0;
    // Makes this client the one the game's social calls go to.
    virtual void Activate() = 0;
    virtual bool IsActive() const = 0;
    virtual void SetDefaultLeaderboard(const std::string& leaderboardId) = 0;
    virtual bool IsAuthenticated() const = 0;
    // A silent sign-in asks nothing of the player and succeeds only for an
    // account that signed in before.
    virtual void Authenticate(bool silent, GameServicesCallback done) = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void ShowAchievementsUI() = 0;
    // percent 100 unlocks the achievement.
    virtual void ReportProgress(const std::string& achievementId, double percent, GameServicesCallback done) = 0;
    virtual void ReportScore(long long score, const std::string& leaderboardId, GameServicesCallback done) = 0;
    // One line naming the client, for logs.
    virtual std::string Describe() const = 0;
};

class GameServices final : public Service {
public:
    static GameServices& Of(World& world);

    // The client in use; the local one (beside the preferences) until another is installed.
    GameServicesClient& client();
    void Install(std::unique_ptr<GameServicesClient> client);

    // Runs `completion` at the start of a later frame.
    void Post(std::function<void()> completion);
    void BeginFrame(World& world) override;
    std::size_t pending() const { return queue_.size(); }

private:
    std::unique_ptr<GameServicesClient> client_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace engine
