#pragma once
// Game services kept on this machine: the signed-in account, every score with
// its date and the achievements' progress live in one SQLite file beside the
// preferences, so they outlast the run. Its leaderboard and achievement
// screens are pages drawn over the game. A file that is no usable database is
// moved aside to "<path>.corrupt-<UTC time>" and a fresh one started. Where
// there is no file yet, it is made by the first write (a sign-in, a score, a
// step of an achievement); until then the empty tables are read in memory,
// so a run that keeps nothing leaves nothing and pays for no synced writes.

#include "engine/gameservices.h"

#include <string>
#include <vector>

struct sqlite3;

namespace engine {

// What an interactive sign-in answers; the setting "gameServicesSignIn"
// ("accept", "refuse", "fail") chooses it for a run.
enum class SignInOutcome { Accept, Refuse, Fail };

struct LeaderboardEntry {
    long long score = 0;
    std::string date;  // UTC, "2026-12-24T05:01:00Z"
};

struct AchievementProgress {
    std::string id;
    double percent = 0;
    std::string unlockedAt;  // empty while below 100
};

class LocalGameServices final : public GameServicesClient {
public:
    static constexpr const char* kScreenName = "GameServicesScreen";
    static constexpr const char* kCloseName = "GameServicesClose";

    // An empty path keeps everything in memory for the run.
    LocalGameServices(World& world, const std::string& path);
    ~LocalGameServices() override;
    LocalGameServices(const LocalGameServices&) = delete;
    LocalGameServices& operator=(const LocalGameServices&) = delete;

    // "gameservices.sqlite3" in the preference file's folder; empty for an empty path.
    static std::string PathBeside(const std::string& prefsPath);
    static SignInOutcome ParseOutcome(const std::string& setting);

    SignInOutcome signInOutcome = SignInOutcome::Accept;

    void SetDebugLog(bool on) override { debugLog_ = on; }
    void Activate() override { active_ = true; }
    bool IsActive() const override { return active_; }
    void SetDefaultLeaderboard(const std::string& leaderboardId) override { defaultLeaderboard_ = leaderboardId; }
    bool IsAuthenticated() const override { return authenticated_; }
    void Authenticate(bool silent, GameServicesCallback done) override;
    void ShowLeaderboardUI() override;
    void ShowAchievementsUI() override;
    void ReportProgress(const std::string& achievementId, double percent, GameServicesCallback done) override;
    void ReportScore(long long score, const std::string& leaderboardId, GameServicesCallback done) override;
    std::string Describe() const override;

    // Best first.
    std::vector<LeaderboardEntry> Scores(const std::string& leaderboardId) const;
    std::vector<AchievementProgress> Achievements() const;
    bool rememberedAccount() const;
    const std::string& defaultLeaderboard() const { return defaultLeaderboard_; }
    // "leaderboard", "achievements" or empty: the screen up now.
    std::string screenShown() const;

private:
    // With `waitForAWrite`, a path without a file gets one at the first write.
    void OpenDatabase(const std::string& path, bool waitForAWrite);
    bool TryOpen(const std::string& target);
    // Before a write: makes the file when it was not there yet.
    void Writable();
    bool Exec(const char* sql);
    void RememberAccount();
    void ShowScreen(const std::string& kind, const std::string& title, const std::vector<std::string>& rows);
    void Complete(GameServicesCallback done, bool success);

    World& world_;
    sqlite3* db_ = nullptr;
    std::string path_;
    bool inMemory_ = false;
    bool fileToMake_ = false;  // path_ had no file; the first write makes it
    bool debugLog_ = false;
    bool active_ = false;
    bool authenticated_ = false;
    std::string defaultLeaderboard_;
    std::string screenKind_;
    Ref<GameObject> screen_;
};

}  // namespace engine
