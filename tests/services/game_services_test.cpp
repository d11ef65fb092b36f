// Signing in, scores and achievements through the local game services.

#include "ServicesRig.h"

#include <algorithm>
#include <fstream>

namespace ServicesTest {

// The stored IsGoogleAuthenticate flag decides between the two ways to sign in. The first run
// finds none and asks; its success stores "true", which the second rig reads from the same file.
// The inner block ends the first rig before the second starts.
TEST(GameServices, FirstRunAsksInteractivelyAndLaterRunsSignInSilently) {
    TempDir dir;
    {
        ServicesRig run(dir.Prefs());
        run.MakeAll();
        run.manager->RunActions(PageType::Menu, 1, 0);
        EXPECT_TRUE(run.Logged("----------------CheckAutoSignIn 222222222"));
        EXPECT_TRUE(run.Logged("----------- playservices 222222222"));
        EXPECT_EQ(engine::Preferences::GetString(Keys::IsGoogleAuthenticate, "false"), "false")
            << "the answer comes on a later frame";
        run.Frame();
        EXPECT_TRUE(run.Logged(" Signed in!"));
        EXPECT_EQ(engine::Preferences::GetString(Keys::IsGoogleAuthenticate), "true");
    }
    ServicesRig later(dir.Prefs());
    later.MakeAll();
    EXPECT_FALSE(later.services().IsAuthenticated());
    // Called twice on purpose: the count of 1 below shows that the second menu visit does not
    // repeat the check.
    later.manager->RunActions(PageType::Menu, 1, 0);
    later.manager->RunActions(PageType::Menu, 1, 0);
    later.Frame();
    EXPECT_EQ(later.CountLogged("----------------CheckAutoSignIn 111111"), 1) << "once per run";
    EXPECT_TRUE(later.Logged("------------ Google Authenticating in background"));
    EXPECT_FALSE(later.Logged("----------- playservices 111111111")) << "no interactive sign-in";
    EXPECT_TRUE(later.services().IsAuthenticated());
}

TEST(GameServices, ARefusedOrFailedSignInChangesNothingAndTheNextTryAsksAgain) {
    // Each outcome gets a new rig with preferences in memory, so the first cannot affect the
    // second.
    for (auto outcome : {engine::SignInOutcome::Refuse, engine::SignInOutcome::Fail}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        ServicesRig run;
        run.MakeAll();
        // Set before the menu call, which is what starts the sign-in.
        run.services().signInOutcome = outcome;
        run.manager->RunActions(PageType::Menu, 1, 0);
        // Several frames pass, so that the checks below see a finished refusal and not an answer
        // still on its way.
        run.RunFor(0.3);
        EXPECT_FALSE(run.services().IsAuthenticated());
        EXPECT_FALSE(run.Logged(" Signed in!"));
        EXPECT_EQ(engine::Preferences::GetString(Keys::IsGoogleAuthenticate, "false"), "false");
        EXPECT_FALSE(run.services().rememberedAccount());

        // The same rig now accepts. ShowLeaderBoards while signed out starts a new sign-in, which
        // shows that the earlier refusal does not block later tries.
        run.services().signInOutcome = engine::SignInOutcome::Accept;
        run.manager->ShowLeaderBoards();
        run.Frame();
        EXPECT_EQ(engine::Preferences::GetString(Keys::IsGoogleAuthenticate), "true");
    }
}

TEST(GameServices, TheLeaderboardButtonWhileSignedOutSignsInAndShowsNoScreen) {
    ServicesRig run;
    run.MakeAll();
    run.manager->ShowLeaderBoards();
    EXPECT_TRUE(run.Logged("Cannot show leaderboard: not authenticated"));
    EXPECT_TRUE(run.Logged("----------- playservices 222222222"));
    // The sign-in succeeds in this frame, yet the leaderboard does not open by itself; it takes a
    // second press.
    run.Frame();
    EXPECT_EQ(run.services().screenShown(), "");

    // Accepted because the sign-in above has completed. The score then has to appear in the first
    // row of the screen.
    run.manager->SubmitScore(420);
    run.Frame();
    run.manager->ShowLeaderBoards();
    run.Frame();
    EXPECT_EQ(run.services().screenShown(), "leaderboard");
    auto row = run.ui().GetText("GameServicesRow0");
    ASSERT_TRUE(row);
    EXPECT_NE(row->find("420"), std::string::npos) << *row;
    ASSERT_TRUE(run.ui().Tap(engine::LocalGameServices::kCloseName));
    // Two frames give the tap time to be handled and the screen time to go.
    run.Frame();
    run.Frame();
    EXPECT_EQ(run.services().screenShown(), "");

    run.manager->ShowAchievements();
    run.Frame();
    EXPECT_EQ(run.services().screenShown(), "achievements");
}

TEST(GameServices, LevelCompleteReportsScoresAndTheConfiguredAchievements) {
    ServicesRig run;
    run.MakeAll();
    // Level numbers, looked up by position from 0: level 7 is at index 2 and level 13 at index 4,
    // while level 5 is not in the list.
    run.play->UnlockAchievementsInLvls = {2, 4, 7, 10, 13};
    run.manager->AdInPages = {0, 0, 0, 0, 0, 0};

    // The level is looked up even while signed out, so the index is logged although nothing is
    // kept.
    run.manager->RunActions(PageType::LC, 7, 300);
    run.Frame();
    EXPECT_TRUE(run.Logged("--------------- CheckUnlockAchievement 22222222 indx=2"));
    EXPECT_TRUE(run.services().Achievements().empty()) << "signed out: lost, not queued";
    EXPECT_TRUE(run.services().Scores("leaderboard_high_score").empty());

    run.play->SignIn();
    run.Frame();
    // Level 7 with 300 gives an achievement and a score, level 5 with 0 gives neither, and level
    // 13 with 80 gives both. That makes two of each, and the signed-out call before adds none.
    run.manager->RunActions(PageType::LC, 7, 300);
    run.manager->RunActions(PageType::LC, 5, 0);
    run.manager->RunActions(PageType::LC, 13, 80);
    run.Frame();
    auto achievements = run.services().Achievements();
    ASSERT_EQ(achievements.size(), 2u);
    EXPECT_EQ(achievements[0].id, "achievement_at_the_top");
    EXPECT_EQ(achievements[1].id, "achievement_sky_view");
    EXPECT_EQ(achievements[0].percent, 100);
    EXPECT_FALSE(achievements[0].unlockedAt.empty());
    EXPECT_EQ(run.CountLogged("Achievement unlocked True"), 2);

    auto scores = run.services().Scores("leaderboard_high_score");
    ASSERT_EQ(scores.size(), 2u) << "a score of 0 is not submitted";
    EXPECT_EQ(scores[0].score, 300);
    EXPECT_EQ(scores[1].score, 80);
    EXPECT_EQ(scores[0].date.size(), 20u) << scores[0].date;
    EXPECT_EQ(run.CountLogged("Score submitted to LB True"), 2);
}

// A first run that keeps nothing leaves no file; the first write makes it,
// and what was written is there in the next run.
TEST(GameServices, AFreshFolderGetsTheFileAtTheFirstWriteAndNotBefore) {
    TempDir dir;
    const auto file = dir.path / "gameservices.sqlite3";
    {
        ServicesRig run(dir.Prefs());
        run.MakeAll();
        EXPECT_FALSE(run.services().rememberedAccount());
        EXPECT_TRUE(run.services().Scores("leaderboard_high_score").empty());
        EXPECT_TRUE(run.services().Achievements().empty());
        // Goes straight to the client, past the controller, and without a callback, to show that
        // the client itself turns the score away.
        run.services().ReportScore(5, "leaderboard_high_score", nullptr);  // signed out: not kept
        run.Frame();
        EXPECT_FALSE(std::filesystem::exists(file)) << "reading and a refused score make no file";
        EXPECT_NE(run.services().Describe().find(file.string()), std::string::npos) << "the file to be, not memory";
        run.play->SignIn();
        run.Frame();
        ASSERT_TRUE(run.services().IsAuthenticated());
        EXPECT_TRUE(std::filesystem::exists(file)) << "the sign-in is kept";
        run.play->SubmitScoreToLB(40);
        run.Frame();
    }
    // The new rig never signs in: the account and the score are read from the file while signed
    // out.
    ServicesRig later(dir.Prefs());
    later.MakeAll();
    EXPECT_TRUE(later.services().rememberedAccount());
    ASSERT_EQ(later.services().Scores("leaderboard_high_score").size(), 1u);
    EXPECT_EQ(later.services().Scores("leaderboard_high_score")[0].score, 40);
}

TEST(GameServices, ScoresAndAchievementsOutlastTheRun) {
    TempDir dir;
    {
        // The list of levels is left at its default here, and the argument 3 below leads to a
        // single achievement, achievement_controller.
        ServicesRig run(dir.Prefs());
        run.MakeAll();
        run.play->SignIn();
        run.Frame();
        run.play->SubmitScoreToLB(900);
        run.play->Check_UnlockAchievement(3);
        run.Frame();
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path / "gameservices.sqlite3"));
    ServicesRig later(dir.Prefs());
    later.MakeAll();
    ASSERT_EQ(later.services().Scores("leaderboard_high_score").size(), 1u);
    EXPECT_EQ(later.services().Scores("leaderboard_high_score")[0].score, 900);
    ASSERT_EQ(later.services().Achievements().size(), 1u);
    EXPECT_EQ(later.services().Achievements()[0].id, "achievement_controller");
}

}  // namespace ServicesTest

namespace ServicesTest {

TEST(GameServices, ADamagedFileIsMovedAsideAndAFreshOneStarted) {
    TempDir dir;
    const auto file = dir.path / "gameservices.sqlite3";
    // Plain text where SQLite expects its own header, so the file cannot be opened as a database.
    // It is closed at the end of this statement, before the rig looks at it.
    std::ofstream(file) << "this is no database, just some text that is long enough to look like a header";
    {
        ServicesRig run(dir.Prefs());
        run.MakeAll();
        EXPECT_NE(run.services().Describe().find(file.string()), std::string::npos) << "a fresh file, not memory";
        run.play->SignIn();
        run.Frame();
        run.play->SubmitScoreToLB(12);
        run.Frame();
    }
    // The second start must accept the fresh file as it is. Finding the score shows that it was
    // kept, and the single aside counted below shows that nothing was moved again.
    ServicesRig later(dir.Prefs());
    later.MakeAll();
    EXPECT_EQ(later.services().Scores("leaderboard_high_score").size(), 1u);
    int asides = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        asides += entry.path().filename().string().starts_with("gameservices.sqlite3.corrupt-") ? 1 : 0;
    EXPECT_EQ(asides, 1);
}

// Each damaged file is kept, also two within one second, and its WAL goes with
// it so that it is not replayed into the fresh database.
TEST(GameServices, EveryDamagedFileIsKeptWithItsCompanions) {
    TempDir dir;
    const auto file = dir.path / "gameservices.sqlite3";
    // The rig lives inside the loop body, so its database is closed before the next round replaces
    // the file.
    for (int i = 0; i < 2; ++i) {
        // In the second round this removes the fresh database made in the first, so that a damaged
        // file can take its place.
        std::filesystem::remove(file);
        std::ofstream(file) << "damaged copy " << i << ", not a database but long enough to look like a header";
        // SQLite looks for a log under the database's name plus "-wal", so one left behind would
        // belong to the fresh file.
        std::ofstream(file.string() + "-wal") << "stale log " << i;
        ServicesRig run(dir.Prefs());
        run.MakeAll();
        EXPECT_NE(run.services().Describe().find(file.string()), std::string::npos) << "a fresh file, not memory";
    }
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        const std::string name = entry.path().filename().string();
        // Companions carry the same prefix as the file they belong to, so they are left out;
        // otherwise kept would hold more than the two damaged files.
        const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (name.starts_with("gameservices.sqlite3.corrupt-") && !companion) {
            std::ifstream in(entry.path());
            kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // The log must have moved under the new name too: the aside's full name followed by
            // "-wal".
            EXPECT_TRUE(std::filesystem::exists(entry.path().string() + "-wal")) << name << " lost its log";
        }
    }
    // A directory is listed in no fixed order, so the contents are sorted to put copy 0 before
    // copy 1.
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 2u);
    // rfind with position 0 tests the start of the text. One file from each round shows that the
    // second aside did not overwrite the first.
    EXPECT_EQ(kept[0].rfind("damaged copy 0", 0), 0u);
    EXPECT_EQ(kept[1].rfind("damaged copy 1", 0), 0u);
}

}  // namespace ServicesTest
