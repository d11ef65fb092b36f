/*
 * Bridges the ad manager's hooks to the platform's game services client. The manager's calls for
 * sign-in, scores, achievements and the services' screens arrive through closures installed by
 * PlugIntoScheduler, and each is checked against the client's authentication before anything is
 * sent. Start loads the leaderboard and achievement identifiers from the device settings, so it
 * has to run before scores or achievements are reported under configured names. A successful
 * sign-in is remembered in the preferences, which decides whether the next automatic attempt is
 * silent or interactive.
 */
#include "services/PlayServicesController.h"

#include "ads/AdManager.h"
#include "engine/device.h"
#include "engine/gameservices.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Services {

using engine::Log;
namespace Keys = Track::PrefKeys;

PlayServicesController* PlayServicesController::instance = nullptr;

namespace {

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// The identifiers the services' console issues; the settings may replace them.
constexpr std::array<const char*, 5> kAchievementNames{
    "achievement_controller", "achievement_scenic", "achievement_at_the_top", "achievement_above_earth",
    "achievement_sky_view"};

}  // namespace

void PlayServicesController::Awake() {
    instance = this;
    PlugIntoScheduler();
}

void PlayServicesController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Runs from both Awake and Start. Hooks are assigned rather than added, so the second run replaces
// the first closures and one call from the manager still reaches this component once. Without a
// manager nothing is installed.
void PlayServicesController::PlugIntoScheduler() {
    auto* manager = Ads::AdManager::instance;
    if (!manager) return;
    engine::Ref<PlayServicesController> self(this);
    auto& h = manager->hooks;
    h.signIn = [self] { if (self) self->CheckAutoSignIn(); };
    h.showLeaderBoards = [self] { if (self) self->ShowLeaderBoards(); };
    h.showAchievements = [self] { if (self) self->ShowAchievements(); };
    h.submitScore = [self](int score) { if (self) self->SubmitScoreToLB(score); };
    h.unlockAchievements = [self](int level) { if (self) self->Check_UnlockAchievement(level); };
}

engine::GameServicesClient& PlayServicesController::client() { return engine::GameServices::Of(world()).client(); }

bool PlayServicesController::authenticated() { return client().IsAuthenticated(); }

void PlayServicesController::Start() {
    // The scheduler may have been created after this component.
    PlugIntoScheduler();
    auto& c = client();
    c.SetDebugLog(true);
    c.Activate();
    auto& device = world().Get<engine::Device>();
    // An empty setting keeps the built-in identifier. The choice has to be made before
    // SetDefaultLeaderboard, and SubmitScoreToLB later reports to the same LeaderboardId.
    if (auto id = device.Setting("leaderboardHighScore"); !id.empty()) LeaderboardId = id;
    c.SetDefaultLeaderboard(LeaderboardId);
    Log::Info("---------- play services authenticated={}", TrueFalse(c.IsAuthenticated()));
    // Fills the first five of the ten slots, using the built-in name where a setting is empty. The
    // other slots stay empty, which Check_UnlockAchievement reads as no achievement.
    for (std::size_t i = 0; i < kAchievementNames.size(); ++i) {
        auto id = device.Setting(kAchievementNames[i]);
        AchievementIds[i] = id.empty() ? kAchievementNames[i] : id;
    }
}

void PlayServicesController::CheckAutoSignIn() {
    // The automatic attempt is made once per component. The flag is set when the attempt starts,
    // not when it succeeds, so a failure is not retried from here; opening the leaderboard or
    // achievements can still start a sign-in.
    if (IsCheckedSignIn) return;
    Log::Info("----------------CheckAutoSignIn 111111");
    // A preference that was never written reads as False and leads to the interactive sign-in. Any
    // other value means an earlier success, so the silent form is used.
    if (engine::Preferences::GetString(Keys::IsGoogleAuthenticate, Keys::False) == Keys::False) {
        Log::Info("----------------CheckAutoSignIn 222222222");
        SignIn();
    } else {
        Log::Info("----------------CheckAutoSignIn 333333");
        Log::Info("------------ Google Authenticating in background");
        engine::Ref<PlayServicesController> self(this);
        client().Authenticate(true, [self](bool success) { if (self) self->SignInCallback(success); });
    }
    IsCheckedSignIn = true;
}

void PlayServicesController::SignIn() {
    Log::Info("----------- playservices 111111111");
    // An already authenticated player causes no request and no callback, so the stored flag is not
    // touched on this path.
    if (authenticated()) return;
    Log::Info("----------- playservices 222222222");
    engine::Ref<PlayServicesController> self(this);
    client().Authenticate(false, [self](bool success) { if (self) self->SignInCallback(success); });
}

void PlayServicesController::SignInCallback(bool success) {
    // Only success writes the flag. A failure leaves an earlier True in place, so later automatic
    // attempts stay silent.
    if (success) {
        Log::Info(" Signed in!");
        engine::Trace::Note(world(), "game services", "signed in");
        engine::Preferences::SetString(Keys::IsGoogleAuthenticate, Keys::True);
    } else {
        Log::Warning("----------- playservices sign-in failed");
        engine::Trace::Note(world(), "game services", "sign-in failed");
    }
}

void PlayServicesController::ShowLeaderBoards() {
    Log::Info("ShowLeaderBoards called");
    if (authenticated()) {
        Log::Info("ShowLeaderBoards UI called instance={}", client().Describe());
        client().ShowLeaderboardUI();
    } else {
        // The sign-in reports back later, and SignInCallback does not open the screen, so the
        // player has to ask for it again. ShowAchievements behaves the same way.
        SignIn();
        Log::Info("Cannot show leaderboard: not authenticated");
    }
}

void PlayServicesController::ShowAchievements() {
    Log::Info("ShowAchievements called");
    if (authenticated()) {
        Log::Info("ShowAchievements UI called={}", client().Describe());
        client().ShowAchievementsUI();
    } else {
        SignIn();
        Log::Info("Cannot show Achievements, not logged in");
    }
}

void PlayServicesController::Check_UnlockAchievement(int LvlNo) {
    Log::Info("--------------- CheckUnlockAchievement 1111 lvlno={}", LvlNo);
    // The position in the list picks the achievement. With the default list, level 9 is found at
    // index 2 and reports the third identifier, while level 7 is not found and ends the call. If a
    // level is listed twice, the first position counts.
    auto it = std::find(UnlockAchievementsInLvls.begin(), UnlockAchievementsInLvls.end(), LvlNo);
    if (it == UnlockAchievementsInLvls.end()) return;
    const auto index = static_cast<std::size_t>(it - UnlockAchievementsInLvls.begin());
    Log::Info("--------------- CheckUnlockAchievement 22222222 indx={}", index);
    // Positions past the filled IDs have no achievement.
    if (index >= AchievementIds.size() || AchievementIds[index].empty()) return;
    // Nothing is queued for an unauthenticated player. Unlocks are not remembered here either, so
    // completing the same level again sends the report again.
    if (!authenticated()) return;
    engine::Trace::Note(world(), "achievement", AchievementIds[index]);
    client().ReportProgress(AchievementIds[index], 100,
                            [](bool ok) { Log::Info("Achievement unlocked {}", TrueFalse(ok)); });
}

void PlayServicesController::SubmitScoreToLB(int score) {
    // A score reached while signed out is dropped, not kept for a later sign-in.
    if (!authenticated()) return;
    engine::Trace::Note(world(), "score submitted", std::to_string(score));
    client().ReportScore(score, LeaderboardId, [](bool ok) { Log::Info("Score submitted to LB {}", TrueFalse(ok)); });
}

namespace {
const auto registration = engine::RegisterComponent<PlayServicesController>("PlayServicesController")
                              .Field("UnlockAchievementsInLvls", &PlayServicesController::UnlockAchievementsInLvls);
}

}  // namespace Halvorn::Services
